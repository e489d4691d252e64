// A vision save point: a cloud built in six pieces while the fights linked
// to it are won (its spawners report their fractions killed), then a save
// sequence each time the hero steps in: camera paths, the vision movie once,
// the save box, further camera paths, and a short rewind window. Its status
// (started, built, movie played, first visit over) outlives reloads in the
// factory record of its owner key.

#include "scripts/encounters/vision/VeshVisionProcs.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/encounters/vision/VeshVisionVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWsavepoint.h"

namespace encounters::vision
{
namespace
{
constexpr uint32_t kIoManagerKey = 0xb60024a9u, kMenuKey = 0x0e0001f6u, kMainKey = 0x32002673u,
                   kMessagesKey = 0x32002670u, kSaveBoxModelKey = 0x320036c9u, kPathModelKey = 0x3200026eu;
// The pump slot runs the message track and the main slot the build and visit track; DestroyPieces
// clears both. kFirstVisitOnly is a bit of i_Flags.
constexpr int32_t kPumpSlot = 0, kMainSlot = 2, kSound = int32_t(0xf00500f5u), kFirstVisitOnly = 4;
// Step 5 of the visit does not begin while the hero's word at kHeroStateWord holds this value.
constexpr int32_t kHeroBusyState = 21;
constexpr uint32_t kHeroStateWord = 1208;

// The order here is the order of KeyIndex: an entry is looked up by its position, so a key must be
// added to both at the same place. Entries marked '(' are fetched as objects, '\'' as functions
// and '*' as models.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', kIoManagerKey},
                          enemy::KeyRef{'(', enemy::kGlobalKey}, enemy::KeyRef{'(', kMenuKey},
                          enemy::KeyRef{'(', enemy::kVcrManagerKey}, enemy::KeyRef{'\'', kMainKey},
                          enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'*', kSaveBoxModelKey},
                          enemy::KeyRef{'*', kPathModelKey}, enemy::KeyRef{'(', 0x2e004bd3u},
                          enemy::KeyRef{'(', 0x2e004bd4u}, enemy::KeyRef{'(', 0x2e005667u},
                          enemy::KeyRef{'(', 0x2e004bdau}, enemy::KeyRef{'(', 0x2e00566du},
                          enemy::KeyRef{'(', 0x2e0124aeu}, enemy::KeyRef{'(', 0x2e0056c3u},
                          enemy::KeyRef{'(', 0x2e0124b5u});
enum KeyIndex : size_t
{
    kHero,
    kIoManager,
    kGlobal,
    kMenu,
    kVcr,
    kMain,
    kMessages,
    kSaveBoxModel,
    kPathModel,
    kTemplateA,
    kTemplateB,
    kTemplateC,
    kTemplateD,
    kTemplateE,
    kTemplateF,
    kTemplateTop,
    kTemplateBase,
};

/// Build-phase steps: piece A waits for 0.15, then B..E for 0.2..0.8, the
/// last three pieces for 1.0; kBuilt ends the phase.
enum BuildStep : int32_t
{
    // The values are not in build order: the phase runs 1, 2, 20, 21, 22, 3, 17, so steps must be
    // compared for equality and not by size.
    kBuildStart = 0,
    kWaitA = 1,
    kWaitB = 2,
    kWaitC = 20,
    kWaitD = 21,
    kWaitE = 22,
    kWaitF = 3,
    kBuilt = 17,
};

OBJ_tdst_GameObject* Self()
{
    return AI_gpst_CurrentGameObject;
}

OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

bool IsOfModel(OBJ_tdst_GameObject* o, size_t which)
{
    const AI_tdst_Model* model = g_Keys.Model(which);
    return o && model && enemy::HasModel(o, model);
}

void StartMain(Vars& v)
{
    // b_Started makes repeated calls do nothing; otherwise each report would put the main track
    // into its slot again.
    if (v.Get(b_Started)) return;
    v.Set(b_Started, 1);
    if (AI_tdst_Function* main = g_Keys.Function(kMain)) AI_EvalFunc_AITrackChange_C(kMainSlot, main);
}

void Notify(OBJ_tdst_GameObject* vision, int32_t notice)
{
    // A notice of -1 stands for none.
    if (notice == -1) return;
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 352;
    m.l_Int2 = notice;
    m.ul_Sender = enemy::RefOf(vision);
    IO_Manager_fnv_NotifyListeners(g_Keys.Object(kIoManager), &m);
}

/// Makes the piece of the template at the vision (plus the height) when its variable is still 0.
void MakePiece(OBJ_tdst_GameObject* vision, Vars& v, Var<VarType::Obj> piece, size_t which, float height = 0.0f)
{
    // A reference already stored means the piece was made, so a step that runs again does not
    // double it.
    if (v.Get(piece)) return;
    OBJ_tdst_GameObject* source = g_Keys.Object(which);
    if (!source)
    {
        // Build moves on to its next step all the same, so a missing template costs one piece and
        // does not hold up the visit.
        enemy::ReportMissing("VeshVision_trk_Main", g_Keys.Key(which));
        return;
    }
    MATH_tdst_Vector at = enemy::PosOf(vision);
    at.z += height;
    OBJ_tdst_GameObject* made = AI_EvalFunc_OBJDuplicate_C(source, &at, source);
    if (!made) return;
    AI_EvalFunc_OBJResetWorld_C(made);
    v.Set(piece, enemy::RefOf(made));
}

/// The build phase; true once it is over.
bool Build(OBJ_tdst_GameObject* vision, Vars& v)
{
    if (v.Get(i_BuildStep) == kBuildStart) v.Set(i_BuildStep, kWaitA);
    const float p = v.Get(f_Progress);
    // One call goes through as many steps as the progress allows. At 0.5 it makes A, B and C and
    // returns false at kWaitD; at 1.0, as after the reload of a finished vision, it makes all the
    // pieces in one run and returns true.
    for (;;)
    {
        const int32_t step = v.Get(i_BuildStep);
        // Skipped in kWaitA, where piece A is not made yet.
        if (step != kWaitA && step != kBuilt) VeshVision_fnv_AnimatePieceA(vision);
        switch (step)
        {
        case kWaitA:
            if (p < 0.15f) return false;
            MakePiece(vision, v, o_PieceA, kTemplateA, 0.1501f);
            v.Set(f_PieceATime, AI_EvalFunc_TIMEGet_C());
            v.Set(i_BuildStep, kWaitB);
            VeshVision_fnv_AnimatePieceA(vision);
            break;
        case kWaitB:
            if (p < 0.2f) return false;
            MakePiece(vision, v, o_PieceB, kTemplateB);
            v.Set(i_BuildStep, kWaitC);
            break;
        case kWaitC:
            if (p < 0.4f) return false;
            MakePiece(vision, v, o_PieceC, kTemplateC);
            v.Set(i_BuildStep, kWaitD);
            break;
        case kWaitD:
            if (p < 0.6f) return false;
            MakePiece(vision, v, o_PieceD, kTemplateD);
            v.Set(i_BuildStep, kWaitE);
            break;
        case kWaitE:
            if (p < 0.8f) return false;
            MakePiece(vision, v, o_PieceE, kTemplateE);
            v.Set(i_BuildStep, kWaitF);
            break;
        case kWaitF:
            if (p < 1.0f) return false;
            MakePiece(vision, v, o_PieceF, kTemplateF);
            MakePiece(vision, v, o_PieceTop, kTemplateTop, 3.0f);
            MakePiece(vision, v, o_PieceBase, kTemplateBase);
            AI_EvalFunc_SNDPlay_C(vision, 2, kSound);
            v.Set(i_BuildStep, kBuilt);
            break;
        case kBuilt: return true;
        // An unknown step begins the phase again; pieces already stored are not made twice.
        default: v.Set(i_BuildStep, kWaitA); break;
        }
    }
}

OBJ_tdst_GameObject* Hero()
{
    return g_Keys.Object(kHero);
}

void ToHero(OBJ_tdst_GameObject* vision, int32_t id, int32_t value3, int32_t value4)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    m.ul_Sender = enemy::RefOf(vision);
    // Only a message with id 2 carries the vision, its position and its direction; the 7/3 sent at
    // the end of a visit leaves those fields zero.
    if (id == 2)
    {
        m.ul_Object2 = enemy::RefOf(vision);
        const MATH_tdst_Vector p = enemy::PosOf(vision), s = enemy::SightOf(vision);
        m.af_Vector1[0] = p.x, m.af_Vector1[1] = p.y, m.af_Vector1[2] = p.z;
        m.af_Vector2[0] = s.x, m.af_Vector2[1] = s.y, m.af_Vector2[2] = s.z;
    }
    if (OBJ_tdst_GameObject* hero = Hero()) AI_EvalFunc_MSGSend_C(hero, &m);
}

/// The vision phase, one frame.
void Vision(OBJ_tdst_GameObject* vision, Vars& v)
{
    // The steps run 5, 6, 7, 14, 15, 12, 9, 8, 13 and back to 5. Where a branch does not return,
    // the loop takes the next step in the same run; a return leaves the rest to the next run.
    for (;;)
    {
        const int32_t step = v.Get(i_VisionStep);
        if (step >= 0 && step <= 4)
        {
            v.Set(f_VisionTime, AI_EvalFunc_TIMEGet_C());
            v.Set(i_VisionStep, 5);
        }
        else if (step == 5)
        {
            // A visit begins only with no hold in force and the hero inside, available and not in
            // the busy state; until then this step is tested again each run.
            if (v.Get(i_HoldCount) > 0 || !VeshVision_fnb_IsHeroInside(vision)) return;
            int32_t available = 0;
            Kaelor_fnb_IsAvailable(Hero(), &available);
            if (enemy::WordOf(Hero(), kHeroStateWord) == kHeroBusyState || !available) return;
            ToHero(vision, 2, 241, 19);
            v.Set(i_VisionStep, 6);
            Notify(vision, v.Get(i_ArrivalNotice));
            AI_EvalFunc_EVEPlayerStop_C();
            AI_EvalFunc_EVEPlayerUseTime_C(10.0f);
        }
        else if (step == 6)
        {
            if (v.Get(i_HoldCount) > 0)
            {
                // A hold that arrives now takes the visit back to the waiting step, so the hero's
                // message is sent again once the hold is released and the visit restarts.
                v.Set(i_VisionStep, 5);
                continue;
            }
            int32_t dead = 0;
            Kaelor_fnb_IsDead(Hero(), &dead);
            if (!dead) return;
            // Category 1 stays paused through the paths, the movie and the save box until step 8
            // resumes it, so a new way out of the sequence must not skip that step.
            SND_PauseCategory(1);
            v.Set(i_VisionStep, 7);
        }
        else if (step == 7)
        {
            if (!VeshVision_fnb_RunPathsBefore(vision)) return;
            AI_EvalFunc_SFXCreateType25_C(-1, 0.0f, 10000000.0f, 0.0f);
            v.Set(i_VisionStep, 14);
        }
        else if (step == 14)
        {
            // The movie is started on the first pass only, since PlayVision sets b_MoviePlayed;
            // the sector is activated on each pass.
            if (VeshVision_fnb_IsMovieUnplayed(vision)) VeshVision_fnv_PlayVision(vision);
            AI_EvalFunc_SFXCreateType25_C(-1, 0.0f, 10000000.0f, 0.0f);
            VeshVision_fnv_ActivateSector(vision);
            v.Set(i_VisionStep, 15);
            return;
        }
        else if (step == 15 || step == 11)
        {
            // Steps 15 and 12 each use up one run, so step 9 is first tested three runs after step
            // 14.
            v.Set(i_VisionStep, 12);
            return;
        }
        else if (step == 12)
        {
            v.Set(i_VisionStep, 9);
            return;
        }
        else if (step == 9)
        {
            // The save box waits until the global object has no request pending, and opens once
            // for each pass because the step moves on in the same run.
            if (!Global_fnb_NoRequestPending(g_Keys.Object(kGlobal))) return;
            AI_EvalFunc_SFXCreateType25_C(-1, 0.0f, 0.0f, 0.1f);
            VeshVision_fnv_OpenSaveBox(vision, 0);
            v.Set(i_VisionStep, 8);
            return;
        }
        else if (step == 8)
        {
            if (!VeshVision_fnb_RunPathsAfter(vision)) return;
            SND_ResumeCategory(1);
            v.Set(i_VisionStep, 13);
        }
        else if (step == 13)
        {
            AI_EvalFunc_EVEPlayerStart_C();
            VCR_Manager_fnv_SetAvailableTime(g_Keys.Object(kVcr), 2.0f);
            ToHero(vision, 7, 3, 0);
            Notify(vision, v.Get(i_EndNotice));
            v.Set(i_VisionStep, 5);
            v.Set(b_ReplayOnRelease, 0);
            // Set only now, after RunPathsAfter has read the flag for this visit, so a first visit
            // still gets its own path.
            v.Set(i_Flags, v.Get(i_Flags) | kStatusVisited);
            // Returns the paths to state 0 so the next visit runs them again. The after-paths are
            // also reset as objects here, because RunPathsAfter does not do it; the before-paths
            // are reset as they start.
            for (int32_t i = 0; i < kPaths; ++i)
            {
                if (v.Get(ao_PathsBefore, i)) v.Set(ai_PathsBeforeState, i, 0);
                if (OBJ_tdst_GameObject* path = Obj(v.Get(ao_PathsAfter, i)))
                {
                    v.Set(ai_PathsAfterState, i, 0);
                    ScriptedPath_fnv_Reset(path);
                }
            }
            return;
        }
        else
            return;
    }
}

/// One step of a run of the paths from..to of the set; true once complete.
bool RunPaths(OBJ_tdst_GameObject* vision, Vars& v, Words<VarType::Obj> paths, Words<VarType::I32> states,
              int32_t from, int32_t to, bool resetFirst)
{
    // State of a path: 0 not begun, 1 waiting for its delay, 2 started, 4 finished. Each call
    // passes over the finished ones and works on the first that is not, so the paths run one after
    // another and the stored state tells the next call where to go on.
    for (int32_t i = from; i <= to; ++i)
    {
        OBJ_tdst_GameObject* path = Obj(v.Get(paths, i));
        if (!path) continue;
        int32_t state = v.Get(states, i);
        if (state == 4) continue;
        if (!IsOfModel(path, kPathModel))
            enemy::Report("VeshVision_fnb_RunPaths", "AI Error: Object is NOT a scripted Path", path);
        if (state == 0)
        {
            if (resetFirst) ScriptedPath_fnv_Reset(path);
            // One time serves the whole set, because a single path waits at a time.
            v.Set(f_PathTime, AI_EvalFunc_TIMEGet_C());
            state = 1;
        }
        if (state == 1)
        {
            // A path with a delay of 1.5 that begins at time 10 gets its start message in the
            // first run at or after 11.5.
            if (AI_EvalFunc_TIMEGet_C() - v.Get(f_PathTime) < v.Get(af_PathDelays, i))
            {
                v.Set(states, i, state);
                return false;
            }
            AI_tdst_Message m{};
            m.l_Id = 110;
            m.ul_Sender = enemy::RefOf(vision);
            AI_EvalFunc_MSGSend_C(path, &m);
            // State 2 is stored below even when the path is not finished, so the start message is
            // not sent a second time.
            state = 2;
        }
        int32_t finished = 0;
        ScriptedPath_fnb_IsFinished(path, &finished);
        if (!finished)
        {
            v.Set(states, i, state);
            return false;
        }
        v.Set(states, i, 4);
        v.Set(f_PathTime, AI_EvalFunc_TIMEGet_C());
    }
    return true;
}
}  // namespace
}  // namespace encounters::vision

using namespace encounters::vision;

// ---------------------------------------------------------------- registered functions

int VeshVision_trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied by value, so the handling below does not depend on the queue's own storage.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTake_C(self, 0);
        // With invalid variables the messages are still taken out, which lets the loop end.
        if (!v.Valid()) continue;
        OBJ_tdst_GameObject* sender = Obj(m.ul_Sender);
        if (m.l_Id == 110)
        {
            // Any sender of 110 starts the main track. The save box also sends the visit to step
            // 9, which opens the box again, and a path sends it straight to step 14.
            StartMain(v);
            if (IsOfModel(sender, kSaveBoxModel))
            {
                VeshVision_fnv_ActivateSector(self);
                v.Set(i_VisionStep, 9);
            }
            else if (IsOfModel(sender, kPathModel))
                v.Set(i_VisionStep, 14);
        }
        else if (m.l_Id == 2 && m.l_Int1 == 555)
        {
            StartMain(v);
            // Once the progress is 1 further reports are ignored, so o_OnComplete is not told
            // again.
            if (!v.Get(b_NeedsSpawners) || v.Get(f_Progress) >= 1.0f) continue;
            const int32_t slot = VeshVision_fni_GetSpawnerSlot(self, sender);
            if (slot < 0) continue;
            // A spawner's progress does not go down: 0.6 followed by 0.4 stays 0.6.
            v.Set(af_SpawnerProgress, slot, std::max(v.Get(af_SpawnerProgress, slot), m.f_Float1));
            if (VeshVision_fnb_AllSpawnersDone(self))
            {
                if (OBJ_tdst_GameObject* done = v.Object(o_OnComplete))
                {
                    AI_tdst_Message c{};
                    c.l_Id = 110;
                    c.ul_Sender = enemy::RefOf(self);
                    AI_EvalFunc_MSGSend_C(done, &c);
                }
                // Written as exactly 1.0 instead of the computed mean, because SaveStatus tests
                // for equality and the last build step needs the full value.
                v.Set(f_Progress, 1.0f);
            }
            else
                v.Set(f_Progress, VeshVision_fnf_GetProgress(self));
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            VeshVision_fnv_SaveStatus(self);
        else if (m.l_Id == 7 && m.l_Int1 == 2)
            v.Set(i_HoldCount, v.Get(i_HoldCount) + 1);
        else if (m.l_Id == 7 && m.l_Int1 == 3)
        {
            // Holds are counted, so two holds need two releases; an extra release stops at 0.
            v.Set(i_HoldCount, std::max(0, v.Get(i_HoldCount) - 1));
            // The release that ends the last hold restarts the visit at step 14 if the hero is
            // inside and b_ReplayOnRelease is set.
            if (VeshVision_fnb_IsHeroInside(self) && v.Get(b_ReplayOnRelease) && v.Get(i_HoldCount) == 0)
                v.Set(i_VisionStep, 14);
        }
    }
    return AI_Cl_CompiledDone;
}

int VeshVision_trk_Init()
{
    OBJ_tdst_GameObject* self = Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_Started, 0);
    for (int32_t i = 0; i < kPaths; ++i)
    {
        v.Set(ai_PathsAfterState, i, 0);
        v.Set(ai_PathsBeforeState, i, 0);
    }
    // i_SpawnerCount is left alone, so spawners that counted themselves before this runs stay
    // counted.
    for (int32_t k = 0; k < kSpawnerSlots; ++k)
    {
        v.Set(ao_Spawners, k, 0u);
        v.Set(af_SpawnerProgress, k, 0.0f);
    }
    // A vision without spawners ignores progress reports, so it is complete from the start and its
    // pieces are made in the first run of Build.
    if (!v.Get(b_NeedsSpawners)) v.Set(f_Progress, 1.0f);
    return AI_Cl_CompiledDone;
}

int VeshVision_trk_Start()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The saved status comes back before the message track is installed, so reports are handled
    // against the restored progress.
    VeshVision_fnv_RestoreStatus(self);
    if (AI_tdst_Function* pump = g_Keys.Function(kMessages)) AI_EvalFunc_AITrackChange_C(kPumpSlot, pump);
    // Does nothing when RestoreStatus has already started the main track.
    if (v.Get(b_StartAtOnce)) StartMain(v);
    return AI_Cl_CompiledDone;
}

int VeshVision_trk_Main()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    // Vision is reached only when Build answers true, so no visit begins while the cloud is
    // unfinished.
    if (v.Valid() && Build(self, v)) Vision(self, v);
    return AI_Cl_CompiledDone;
}

int VeshVision_trk_Save()
{
    VeshVision_fnv_SaveStatus(Self());
    return AI_Cl_CompiledDone;
}

int VeshVision_trk_SaveAndClear()
{
    VeshVision_fnv_SaveStatus(Self());
    VeshVision_fnv_DestroyPieces(Self());
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

void VeshVision_fnv_AddSpawner(OBJ_tdst_GameObject* vision)
{
    Vars v(AI_InstanceOfObject(vision));
    // Raises the divisor in GetProgress, where a counted spawner that has not reported adds 0 to
    // the sum.
    if (v.Valid()) v.Set(i_SpawnerCount, v.Get(i_SpawnerCount) + 1);
}

// Finds the spawner's slot or gives it the first free one, so a spawner's later reports land in
// the same place. -1 means that no slot is free, and the message track then drops the report.
int32_t VeshVision_fni_GetSpawnerSlot(OBJ_tdst_GameObject* vision, OBJ_tdst_GameObject* spawner)
{
    Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return -1;
    if (!spawner) enemy::Report("VeshVision_fni_GetSpawnerSlot", "AI Error: invalid Spawner", vision);
    for (int32_t k = 0; spawner && k < kSpawnerSlots; ++k)
        if (v.Get(ao_Spawners, k) && Obj(v.Get(ao_Spawners, k)) == spawner) return k;
    for (int32_t k = 0; k < kSpawnerSlots; ++k)
        if (!v.Get(ao_Spawners, k))
        {
            // A report without a sender keeps its slot empty: it does not count.
            if (spawner) v.Set(ao_Spawners, k, enemy::RefOf(spawner));
            return k;
        }
    return -1;
}

int32_t VeshVision_fnb_AllSpawnersDone(OBJ_tdst_GameObject* vision)
{
    const Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return 1;
    for (int32_t k = 0; k < kSpawnerSlots; ++k)
        if (v.Get(ao_Spawners, k) && v.Get(af_SpawnerProgress, k) < 1.0f) return 0;
    return 1;
}

float VeshVision_fnf_GetProgress(OBJ_tdst_GameObject* vision)
{
    const Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return 0.0f;
    // Mean over the counted spawners: with 3 counted and reports of 1.0 and 0.5 the result is 1.5
    // / 3 = 0.5, enough for piece C but not for D.
    float sum = 0.0f;
    int32_t used = 0;
    for (int32_t k = 0; k < kSpawnerSlots; ++k)
        if (v.Get(ao_Spawners, k))
        {
            sum += v.Get(af_SpawnerProgress, k);
            ++used;
        }
    // A report before any spawner counted itself divides by the used slots.
    const int32_t count = v.Get(i_SpawnerCount) > 0 ? v.Get(i_SpawnerCount) : used;
    return count > 0 ? sum / float(count) : 0.0f;
}

int32_t VeshVision_fnb_IsHeroInside(OBJ_tdst_GameObject* vision)
{
    OBJ_tdst_GameObject* hero = Hero();
    if (!vision || !hero || !AI_EvalFunc_COLBVIntersectOther_C(vision, hero)) return 0;
    // Overlapping volumes are not enough; Kaelor_fnb_CanFollowPath has to agree as well.
    int32_t free = 0;
    Kaelor_fnb_CanFollowPath(hero, &free);
    return free ? 1 : 0;
}

int32_t VeshVision_fnb_RunPathsBefore(OBJ_tdst_GameObject* vision)
{
    Vars v(AI_InstanceOfObject(vision));
    // Answering 1 for invalid variables lets the caller go on instead of waiting for paths that
    // cannot run.
    if (!v.Valid()) return 1;
    AI2C_ScopedTarget scope(vision);
    return RunPaths(vision, v, ao_PathsBefore, ai_PathsBeforeState, 0, kPaths - 1, true) ? 1 : 0;
}

int32_t VeshVision_fnb_RunPathsAfter(OBJ_tdst_GameObject* vision)
{
    Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return 1;
    AI2C_ScopedTarget scope(vision);
    int32_t from = 0, to = kPaths - 1;
    // With kFirstVisitOnly, path 0 belongs to the first visit and paths 1 to kPaths - 1 to the
    // later ones; without it each visit runs them all.
    if (v.Get(i_Flags) & kFirstVisitOnly)
    {
        if (v.Get(i_Flags) & kStatusVisited)
            from = 1;
        else
            to = 0;
    }
    return RunPaths(vision, v, ao_PathsAfter, ai_PathsAfterState, from, to, false) ? 1 : 0;
}

void VeshVision_fnv_PlayVision(OBJ_tdst_GameObject* vision)
{
    Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return;
    // Set even for chapter 0, where no movie is started.
    v.Set(b_MoviePlayed, 1);
    // Chapter 3 with index 2 gives movie number 2 + 10 * 3 = 32.
    if (v.Get(i_Chapter) != 0) AI_EvalFunc_VIDEOPlayNumber_C(0, v.Get(i_VisionIndex) + 10 * v.Get(i_Chapter), 1, 0);
}

int32_t VeshVision_fnb_IsMovieUnplayed(OBJ_tdst_GameObject* vision)
{
    const Vars v(AI_InstanceOfObject(vision));
    return v.Valid() && !v.Get(b_MoviePlayed) ? 1 : 0;
}

void VeshVision_fnv_ActivateSector(OBJ_tdst_GameObject* vision)
{
    const Vars v(AI_InstanceOfObject(vision));
    if (OBJ_tdst_GameObject* sector = v.Valid() ? v.Object(o_Sector) : nullptr) Sector_fnv_Activate(sector);
}

void VeshVision_fnv_OpenSaveBox(OBJ_tdst_GameObject* vision, int32_t flag)
{
    const Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid() || flag != 0) return;
    Global_fnv_EmptyHook(g_Keys.Object(kGlobal));
    SaveGameMessageBox(g_Keys.Object(kMenu), v.Get(i_Chapter), v.Get(i_VisionIndex));
}

void VeshVision_fnv_AnimatePieceA(OBJ_tdst_GameObject* vision)
{
    const Vars v(AI_InstanceOfObject(vision));
    OBJ_tdst_GameObject* piece = v.Valid() ? v.Object(o_PieceA) : nullptr;
    if (!piece) return;
    // x grows from 0 to 1 over 1.5 seconds. After 0.75 seconds it is 0.5, which gives parameter 3
    // the value 0.1 and parameter 4 the value 0.25. Past 1 the parameters keep what they were last
    // given.
    const float x = (AI_EvalFunc_TIMEGet_C() - v.Get(f_PieceATime)) / 1.5f;
    if (x > 1.0f) return;
    AI_EvalFunc_MDF23SetParam_C(piece, 0, 10, 5.880313f * x);
    AI_EvalFunc_MDF23SetParam_C(piece, 0, 0, 2.822687f * x);
    AI_EvalFunc_MDF23SetParam_C(piece, 0, 3, 0.2f * x);
    AI_EvalFunc_MDF23SetParam_C(piece, 0, 4, 0.5f * x);
}

void VeshVision_fnv_SaveStatus(OBJ_tdst_GameObject* vision)
{
    const Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(vision);
    // Key -1 means that the vision has no record to write to.
    if (v.Get(k_OwnerKey) == -1)
    {
        enemy::Report("VeshVision_fnv_SaveStatus", "SFX VeshVision - Will NOT be saved", vision);
        return;
    }
    const int32_t flags = v.Get(i_Flags);
    // A first-visit-only vision saved during a visit, for example at step 8 after the save box was
    // opened, already counts as visited, though i_Flags gets the bit only in step 13.
    const bool visited = ((flags & kFirstVisitOnly) && v.Get(f_Progress) == 1.0f && v.Get(i_VisionStep) != 5) ||
                         (flags & kStatusVisited);
    const int32_t status = (v.Get(b_Started) ? kStatusStarted : 0) | (v.Get(f_Progress) == 1.0f ? kStatusBuilt : 0) |
                           (v.Get(b_MoviePlayed) ? kStatusMovie : 0) | (visited ? kStatusVisited : 0);
    // The key picks the record that the integer is then written to, so this order must stay.
    AI_EvalFunc_FACTInitKey_C(v.Get(k_OwnerKey));
    AI_EvalFunc_FACTSetInteger_C(status);
}

void VeshVision_fnv_RestoreStatus(OBJ_tdst_GameObject* vision)
{
    Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid() || v.Get(k_OwnerKey) == -1) return;
    AI2C_ScopedTarget scope(vision);
    // Without a usable record the values set by VeshVision_trk_Init stand.
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(k_OwnerKey)) || !AI_EvalFunc_FACTHasFlags_C(0x20)) return;
    const int32_t status = AI_EvalFunc_FACTGetInteger_C();
    // b_Started is cleared so that StartMain gets past its own guard. The progress goes to 0 here
    // and the built bit below raises it to 1, so the order of the two tests matters; a partial
    // progress is not part of the status.
    if (status & kStatusStarted)
    {
        v.Set(f_Progress, 0.0f);
        v.Set(b_Started, 0);
        StartMain(v);
    }
    if (status & kStatusBuilt)
    {
        v.Set(f_Progress, 1.0f);
        for (int32_t k = 0; k < kSpawnerSlots; ++k) v.Set(af_SpawnerProgress, k, 1.0f);
    }
    if (status & kStatusMovie) v.Set(b_MoviePlayed, 1);
    if (status & kStatusVisited)
    {
        v.Set(b_ReplayOnRelease, 0);
        // RunPathsAfter looks at the visited bit only together with kFirstVisitOnly, so it is put
        // back only in that case.
        if (v.Get(i_Flags) & kFirstVisitOnly) v.Set(i_Flags, v.Get(i_Flags) | kStatusVisited);
    }
}

void VeshVision_fnv_DestroyPieces(OBJ_tdst_GameObject* vision)
{
    Vars v(AI_InstanceOfObject(vision));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(vision);
    const Var<VarType::Obj> pieces[] = {o_PieceA, o_PieceB, o_PieceC, o_PieceD,
                                        o_PieceE, o_PieceF, o_PieceTop, o_PieceBase};
    for (const auto& piece : pieces)
    {
        OBJ_tdst_GameObject* o = v.Object(piece);
        if (!o) continue;
        // Cleared before the destroy call, so a repeated call passes over the pieces already
        // handled.
        v.Set(piece, 0u);
        if (AI_EvalFunc_OBJ_Destroy_C(o) != AI_Cl_CompiledDone) return;
    }
    // Reached only when each destroy call answered done; an early return above leaves both tracks
    // in their slots.
    AI_EvalFunc_AITrackClear_C(kPumpSlot);
    AI_EvalFunc_AITrackClear_C(kMainSlot);
}
