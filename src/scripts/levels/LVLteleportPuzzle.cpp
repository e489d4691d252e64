// The teleport sequence puzzle (see LVLteleportPuzzle.h). The message loop
// takes the triggers' touches and leaves; the transfer on slot 0 waits for
// the hero to reach the absorb target, then places him at the next station
// or back at a start point; slot 1 holds the scenes, the chant or the call
// loop, and the loop sound runs on its own track.

#include "scripts/levels/LVLteleportPuzzle.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"

namespace
{
using lvl::TeleportPuzzleVars;
using V = MATH_tdst_Vector;
constexpr const char* kModel = "Teleport_Puzzle";
constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr int32_t kRequest = 2, kAbsorb = 241, kTouch = 110, kLeave = 111, kTouchValue = 206, kLeaveValue = 207;
// Transfer runs on slot 0. Scenes, Chant and CallLoop take turns on slot 1, where putting one in
// replaces the one before. kLastStep is the last step index that can still lead to another
// station.
constexpr int32_t kTransferSlot = 0, kVoiceSlot = 1, kSoundSlot = 2, kLastStep = 7, kScenes = 7, kChantLines = 7,
                  kChantWrap = 14;
constexpr int32_t kSoundCategory = 2;
// The near limit is a squared distance, so 25 stands for 5 units and LoopSound needs no square
// root.
constexpr float kChantDelay = 0.5f, kNearSquared = 25.0f, kFarVolume = -96.0f;
constexpr int32_t kH = lvl::kTeleportSceneBank, kC = lvl::kTeleportCallBank;

// The function references here feed ToSlot, and hero serves SendAbsorb. Refresh has to run before
// any of them is read; it resolves the keys again only when the cache asks for it.
struct TeleportRefs
{
    AI2C_KeyCache cache;
    uint32_t hero = 0, transfer = 0, chant = 0, scenes = 0, callLoop = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        hero = AI_ResolveKey('(', kHeroKey);
        transfer = AI_ResolveKey('\'', lvl::kTeleportTransferKey);
        chant = AI_ResolveKey('\'', lvl::kTeleportChantKey);
        scenes = AI_ResolveKey('\'', lvl::kTeleportScenesKey);
        callLoop = AI_ResolveKey('\'', lvl::kTeleportCallLoopKey);
    }
};
TeleportRefs g_TeleportRefs;

// Can return null, so each entry point tests the result before using the puzzle's state.
TeleportPuzzleVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<TeleportPuzzleVars>(object);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// The object of a station's role; null for a station outside the 17 rows
/// or the array's dimension words.
OBJ_tdst_GameObject* Cell(const TeleportPuzzleVars& v, int32_t station, int32_t role)
{
    // The array is flat, one row per station: in rows 10 wide, role 2 of station 3 is element 32.
    // A stored width below the number of roles would make rows overlap, so it is raised to that
    // number.
    const int64_t columns = v.l_StationsColumns < uint32_t(lvl::kTeleportRoles) ? lvl::kTeleportRoles : v.l_StationsColumns;
    if (station < 0 || station >= lvl::kTeleportStations || uint32_t(station) >= v.l_StationsRows) return nullptr;
    // Worked out in 64 bits because the width comes from the variable buffer and a large one could
    // overflow 32 bits.
    const int64_t index = role + int64_t(station) * columns;
    // A stored width above the number of roles can still push a valid station past the end of the
    // array, so the index is tested as well.
    if (index >= lvl::kTeleportStations * lvl::kTeleportRoles) return nullptr;
    return Named(v.ao_Stations[index]);
}

/// The station whose trigger step k expects; -1 outside the steps.
int32_t StationOfStep(const TeleportPuzzleVars& v, int32_t step)
{
    return step >= 0 && step < lvl::kTeleportSteps ? v.ai_StationOfStep[step] : -1;
}

// The station a step leads to. A negative result, from the table or from a step outside it, tells
// Transfer that the sequence is over.
int32_t DestinationOfStep(const TeleportPuzzleVars& v, int32_t step)
{
    return step >= 0 && step < lvl::kTeleportDestinations ? v.ai_DestinationOfStep[step] : -1;
}

// Follows i_StepIndex to its station and then to that station's voice object. It is null while the
// index is -1, and it changes as soon as the index does, so callers must update the index first.
OBJ_tdst_GameObject* CurrentVoice(const TeleportPuzzleVars& v)
{
    return Cell(v, StationOfStep(v, v.i_StepIndex), lvl::kTeleportVoice);
}

// An unresolved function leaves the slot running what it had.
void ToSlot(int32_t slot, uint32_t functionRef)
{
    if (AI_tdst_Function* f = AI_ValueToFunction(functionRef)) AI_EvalFunc_AITrackChange_C(slot, f);
}

// No object gives the origin instead of an error, so a caller that must tell the two apart checks
// the object itself.
V PosOf(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    if (o) AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

V Unit(const V& d)
{
    return AI_EvalFunc_MATHNormalizeVector_C(&d);
}

/// The hero to the point, facing along the sight.
void Place(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* at, const V& sight)
{
    if (!hero || !at) return;
    const V p = PosOf(at);
    Kaelor_fnv_TeleportTo(hero, &p, &sight);
}

/// The hero to the point, facing the look object.
void PlaceFacing(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* at, OBJ_tdst_GameObject* look)
{
    if (!at) return;
    const V a = PosOf(at), b = PosOf(look);
    // The facing is the unit vector from the point to the look object: from (1, 0, 0) to (1, 5, 0)
    // it is (0, 1, 0). The hero is checked in Place.
    Place(hero, at, Unit({b.x - a.x, b.y - a.y, b.z - a.z}));
}

void StopLoopSound(TeleportPuzzleVars& v)
{
    // A negative handle means no sound is held. Storing -1 afterwards makes LoopSound start a new
    // one, on the station that is current by then.
    if (v.i_LoopSoundHandle >= 0) SND_Stop(v.i_LoopSoundHandle, 0.0f);
    v.i_LoopSoundHandle = -1;
}

void PlayOn(OBJ_tdst_GameObject* o, int32_t key)
{
    // A sound key of 0 means none is set for this event.
    if (o && key) AI_EvalFunc_SNDPlay_C(o, kSoundCategory, key);
}

/// Count call pairs: the hero's call (its first with the first delay), each
/// answered by the current station.
void QueueCalls(const TeleportPuzzleVars& v, OBJ_tdst_GameObject* hero, const float* delays, int count)
{
    // Read once for all pairs, so i_StepIndex must already name the station that should answer.
    // The delays array needs at least count entries.
    OBJ_tdst_GameObject* station = CurrentVoice(v);
    for (int k = 0; k < count; ++k)
    {
        // With delays 10, 20, 20 and count 3 this makes six entries: hero 10, station 1, hero 20,
        // station 1, hero 20, station 1.
        AI_EvalFunc_SNDPlayVoice_C(hero, kC, 0, 0, delays[k]);
        AI_EvalFunc_SNDPlayVoice_C(station, kC, 1, 0, 1.0f);
    }
}

// A touch comes as id 110 alone or as id 2 with 206 in l_Int1; the same id 2 with 207 is a leave.
bool IsTouch(const AI_tdst_Message& m)
{
    return m.l_Id == kTouch || (m.l_Id == kRequest && m.l_Int1 == kTouchValue);
}
bool IsLeave(const AI_tdst_Message& m)
{
    return m.l_Id == kLeave || (m.l_Id == kRequest && m.l_Int1 == kLeaveValue);
}

/// One line of a scene: the hero (H) or the current station (S).
struct SceneLine
{
    bool hero;
    int32_t line, mode;
    float delay;
};
// Points at one of the constant line arrays below and owns nothing.
struct Scene
{
    const SceneLine* lines;
    int count;
};
// The first line of each scene has mode 3 and the others mode 0, the same pattern as the opening
// voice line in Transfer and Chant. Each delay belongs to its own line.
constexpr SceneLine kScene0[] = {{true, 7, 3, 2.0f},   {false, 8, 0, 1.0f},  {true, 9, 0, 0.5f},  {false, 10, 0, 10.0f},
                                 {false, 11, 0, 2.0f}, {true, 12, 0, 0.5f},  {false, 13, 0, 5.0f}};
constexpr SceneLine kScene1[] = {{true, 14, 3, 2.0f}, {false, 10, 0, 5.0f}, {false, 11, 0, 15.0f}, {true, 15, 0, 0.5f}};
constexpr SceneLine kScene2[] = {{true, 14, 3, 2.0f}, {false, 16, 0, 5.0f}, {true, 17, 0, 0.5f}, {true, 7, 0, 0.5f},
                                 {false, 18, 0, 5.0f}};
constexpr SceneLine kScene3[] = {{true, 19, 3, 2.0f}, {false, 20, 0, 0.5f}, {true, 21, 0, 0.5f}};
constexpr SceneLine kScene4[] = {{true, 30, 3, 2.0f},  {true, 22, 0, 2.0f}, {false, 23, 0, 0.5f},
                                 {true, 24, 0, 0.5f},  {false, 25, 0, 5.0f}, {true, 26, 0, 0.5f}};
constexpr SceneLine kScene5[] = {{false, 27, 3, 5.0f}, {true, 22, 0, 5.0f}, {true, 28, 0, 1.0f}, {false, 29, 0, 0.5f}};
constexpr SceneLine kScene6[] = {{true, 14, 3, 2.0f}, {true, 14, 0, 10.0f}};
template <size_t N>
constexpr Scene Of(const SceneLine (&lines)[N])
{
    // The count comes from the array's type, so a scene can gain or lose lines without another
    // edit.
    return {lines, int(N)};
}
// Indexed by i_SceneIndex, which is compared with i_StepIndex before a scene starts: entry k
// belongs to step k, and the order must stay that of the steps.
constexpr Scene kSceneTable[kScenes] = {Of(kScene0), Of(kScene1), Of(kScene2), Of(kScene3),
                                        Of(kScene4), Of(kScene5), Of(kScene6)};
}  // namespace

// ================================================================ procedures

void Teleport_Puzzle_fnv_SendAbsorb(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* target, int32_t arrival)
{
    // The hero comes from his fixed key here, not from o_Hero, so this works before LinkHero has
    // run. Without him no message goes out.
    g_TeleportRefs.Refresh();
    OBJ_tdst_GameObject* hero = AI_ValueToObject(g_TeleportRefs.hero);
    if (!hero) return;
    AI_tdst_Message m{};
    m.l_Id = kRequest;
    m.l_Int1 = kAbsorb;
    // Sent twice in a transfer: with 2 when the hero is drawn in at a station, with 4 when he
    // comes out at the new place.
    m.l_Int2 = arrival ? 4 : 2;
    m.ul_Object2 = target ? enemy::RefOf(target) : 0u;
    // The direction is the target's own sight. Without a target both the object reference and the
    // vector stay 0.
    if (target)
    {
        V sight{0, 0, 0};
        AI_EvalFunc_OBJGetSight_C(target, &sight);
        m.af_Vector2[0] = sight.x, m.af_Vector2[1] = sight.y, m.af_Vector2[2] = sight.z;
    }
    m.ul_Sender = enemy::RefOf(puzzle);
    AI_EvalFunc_MSGSend_C(hero, &m);
}

void Teleport_Puzzle_fnv_NotifyExit(OBJ_tdst_GameObject* puzzle)
{
    // Sends the exit trigger a plain touch with the puzzle as sender. Without a trigger the end of
    // the puzzle is simply not announced.
    const TeleportPuzzleVars* v = VarsOf(puzzle);
    OBJ_tdst_GameObject* exit = v ? Named(v->o_ExitTrigger) : nullptr;
    if (!exit) return;
    AI_tdst_Message m{};
    m.l_Id = kTouch;
    m.ul_Sender = enemy::RefOf(puzzle);
    AI_EvalFunc_MSGSend_C(exit, &m);
}

void Teleport_Puzzle_fnv_ApplyStepEffects(OBJ_tdst_GameObject* puzzle, int32_t step)
{
    const TeleportPuzzleVars* v = VarsOf(puzzle);
    if (!v) return;
    // The force runs from the station's voice object toward its absorb target, between 10 and 15
    // units strong. With the voice at the origin and the target at (0, 0, 4), sign 1 gives (0, 0,
    // 10) to (0, 0, 15), and sign -1 the same pointing back.
    const auto apply = [v](int32_t station, float sign) {
        OBJ_tdst_GameObject* effect = Cell(*v, station, lvl::kTeleportEffect);
        if (!effect) return;
        const V a = PosOf(Cell(*v, station, lvl::kTeleportVoice)), b = PosOf(Cell(*v, station, lvl::kTeleportAbsorb));
        const V d = Unit({b.x - a.x, b.y - a.y, b.z - a.z});
        const V low{sign * 10.0f * d.x, sign * 10.0f * d.y, sign * 10.0f * d.z};
        const V high{sign * 15.0f * d.x, sign * 15.0f * d.y, sign * 15.0f * d.z};
        AI_EvalFunc_MDF18SetForces_C(effect, &low, &high);
    };
    // The station left gets the force toward its absorb target, the station reached the opposite
    // one. A station of -1 finds no effect object and is skipped.
    apply(StationOfStep(*v, step), 1.0f);
    apply(DestinationOfStep(*v, step), -1.0f);
}

void Teleport_Puzzle_fnv_ResetEffects(OBJ_tdst_GameObject* puzzle, int32_t first)
{
    const TeleportPuzzleVars* v = VarsOf(puzzle);
    if (!v) return;
    const V zero{0, 0, 0};
    // A negative first counts as 0; a first past the last station resets nothing.
    for (int32_t s = first < 0 ? 0 : first; s < lvl::kTeleportStations; ++s)
        if (OBJ_tdst_GameObject* effect = Cell(*v, s, lvl::kTeleportEffect))
        {
            AI_EvalFunc_MDF18SetForces_C(effect, &zero, &zero);
            AI_EvalFunc_MDF18Reset_C(effect);
        }
}

void Teleport_Puzzle_fnv_RestoreEffects(OBJ_tdst_GameObject* puzzle)
{
    const TeleportPuzzleVars* v = VarsOf(puzzle);
    if (!v) return;
    // Everything is cleared first, then the finished steps are replayed in order. With i_StepIndex
    // 3 these are steps 0, 1 and 2; at 0 or -1 no force is set.
    Teleport_Puzzle_fnv_ResetEffects(puzzle, 0);
    for (int32_t k = 0; k < v->i_StepIndex && k < lvl::kTeleportSteps; ++k)
        Teleport_Puzzle_fnv_ApplyStepEffects(puzzle, k);
}

// ================================================================ registered

int Teleport_Puzzle_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TeleportPuzzleVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    // Step and scene index start equal, which lets the first touch of the start trigger play scene
    // 0. b_FirstRound sends a mistake back to the first point until the restart step has been
    // reached.
    v->i_StepIndex = 0;
    v->b_Arrived = 0;
    v->b_Finished = 0;
    v->i_SceneIndex = 0;
    v->b_FirstRound = 1;
    v->i_ChantIndex = 0;
    Teleport_Puzzle_fnv_ResetEffects(self, 0);
    AI_EvalFunc_MSGEnable_C(self);
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_LinkHero()
{
    // Transfer, the scenes and the calls find the hero through this reference. Without a main
    // actor it is 0, and Transfer then waits.
    if (TeleportPuzzleVars* v = VarsOf(AI_gpst_CurrentGameObject))
        v->o_Hero = AI_gpst_MainActors[0] ? enemy::RefOf(AI_gpst_MainActors[0]) : 0u;
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_RestoreEffects()
{
    Teleport_Puzzle_fnv_RestoreEffects(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TeleportPuzzleVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    g_TeleportRefs.Refresh();
    OBJ_tdst_GameObject* exitTrigger = Named(v->o_ExitTrigger);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is copied out, as the handling below sends messages and changes tracks
        // before it is done with the fields.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        OBJ_tdst_GameObject* sender = m.ul_Sender ? AI_ValueToObject(m.ul_Sender) : nullptr;
        // After the end only the exit trigger is still served. Any other message is used up and
        // ends the pass, and the rest stay queued for the next one.
        if (v->b_Finished && (!sender || sender != exitTrigger)) break;
        if (IsTouch(m))
        {
            // Tested before the puzzle's own triggers and before b_Arrived, so the way out does
            // not depend on the state of a transfer.
            if (sender && sender == exitTrigger)
            {
                if (OBJ_tdst_GameObject* target = Named(v->o_ExitTarget))
                {
                    V sight{0, 0, 0};
                    AI_EvalFunc_OBJGetSight_C(target, &sight);
                    Place(Named(v->o_Hero), target, Unit(sight));
                }
                continue;
            }
            if (sender && sender == Named(v->o_StartTrigger))
            {
                // The scene plays only while the one for this step is still due. Scenes moves the
                // index on, so a second touch does not start it again.
                if (v->i_StepIndex == v->i_SceneIndex)
                {
                    StopLoopSound(*v);
                    ToSlot(kVoiceSlot, g_TeleportRefs.scenes);
                }
                continue;
            }
            // Until Transfer has finished the arrival, a station touch must not begin another
            // transfer. The message is used up and the pass ends.
            if (v->b_Arrived) break;
            const int32_t current = StationOfStep(*v, v->i_StepIndex);
            OBJ_tdst_GameObject* expected = Cell(*v, current, lvl::kTeleportTrigger);
            if (sender && sender == expected)
            {
                // The right station: the index stays as it is, because Transfer needs it to find
                // the destination and moves it on itself.
                Teleport_Puzzle_fnv_SendAbsorb(self, Cell(*v, current, lvl::kTeleportAbsorb), 0);
                ToSlot(kTransferSlot, g_TeleportRefs.transfer);
                continue;
            }
            // The touch is not the expected one, so the rows are searched for the station it
            // belongs to; the first match ends the search.
            int32_t station = -1;
            for (int32_t s = 0; s < lvl::kTeleportStations && station < 0; ++s)
                if (sender && Cell(*v, s, lvl::kTeleportTrigger) == sender) station = s;
            if (station < 0)
            {
                // Not a station's trigger: no row to send the hero to.
                enemy::Report(kModel, "the touch comes from no station's trigger", self);
                continue;
            }
            // A wrong station draws the hero in just like the right one. The difference is the
            // index of -1, which makes Transfer put him back at a start point instead of at the
            // next station.
            Teleport_Puzzle_fnv_SendAbsorb(self, Cell(*v, station, lvl::kTeleportAbsorb), 0);
            v->i_StepIndex = -1;
            ToSlot(kTransferSlot, g_TeleportRefs.transfer);
        }
        else if (IsLeave(m))
        {
            // Leaving ends whatever slot 1 runs and skips the voice in progress. The scene index
            // goes back to the current step: after scene 0 it was 1, now it is 0 again, and the
            // next start touch replays that scene.
            AI_EvalFunc_AITrackClear_C(kVoiceSlot);
            AI_EvalFunc_SNDSkipVoice_C();
            v->i_SceneIndex = v->i_StepIndex;
            v->i_LoopSoundHandle = 0;
        }
    }
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_Transfer()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TeleportPuzzleVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = Named(v->o_Hero);
    // Runs in two rounds on slot 0, each waiting for the hero's flag: the first moves him, the
    // second ends the arrival. Without a hero the flag stays 0 and the pass returns.
    int32_t reached = 0;
    if (hero) Kaelor_fnb_IsDead(hero, &reached);
    if (!reached) return AI_Cl_CompiledDone;
    g_TeleportRefs.Refresh();
    // Second round: the hero gets his controls back, and clearing b_Arrived lets Main accept
    // station touches again. The function then takes itself off its track.
    if (v->b_Arrived)
    {
        Kaelor_fnv_EnableControls(hero, 1);
        v->b_Arrived = 0;
        AI_EvalFunc_AITrackCurClear_C();
        return AI_Cl_CompiledDone;
    }
    // Index -1 was left by Main for a wrong station. The hero returns to the first point and step
    // 0, or, once the restart step was reached, to the restart point and i_RestartStep.
    if (v->i_StepIndex < 0)
    {
        if (v->b_FirstRound)
        {
            PlaceFacing(hero, Named(v->o_FirstPoint), Named(v->o_FirstLook));
            Teleport_Puzzle_fnv_SendAbsorb(self, Named(v->o_FirstLook), 1);
            v->i_StepIndex = 0;
        }
        else
        {
            PlaceFacing(hero, Named(v->o_RestartPoint), Named(v->o_RestartLook));
            Teleport_Puzzle_fnv_SendAbsorb(self, Named(v->o_RestartLook), 1);
            v->i_StepIndex = v->i_RestartStep;
        }
        StopLoopSound(*v);
        // Chant measures its delay from this mark, so it has to be set before Chant goes on the
        // slot.
        v->f_ChantMark = AI_EvalFunc_TIMEGet_C();
        AI_EvalFunc_AITrackClear_C(kVoiceSlot);
        ToSlot(kVoiceSlot, g_TeleportRefs.chant);
        AI_EvalFunc_SFXCreateType25_C(int32_t(0xFFFFFFFFu), 0.1f, 0.1f, 0.2f);
        PlayOn(hero, v->k_TransferSound);
        Teleport_Puzzle_fnv_ResetEffects(self, 0);
    }
    else if (v->i_StepIndex > kLastStep || DestinationOfStep(*v, v->i_StepIndex) < 0)
    {
        PlayOn(hero, v->k_DoneSound);
        AI_EvalFunc_AITrackClear_C(kVoiceSlot);
        AI_EvalFunc_AITrackClear_C(kSoundSlot);
        AI_EvalFunc_AITrackCurClear_C();
        AI_EvalFunc_SNDSkipVoice_C();
        // Set before the exit trigger is told, so from here on Main serves only messages that come
        // from that trigger.
        v->b_Finished = 1;
        Teleport_Puzzle_fnv_NotifyExit(self);
        return AI_Cl_CompiledDone;
    }
    else
    {
        const int32_t next = DestinationOfStep(*v, v->i_StepIndex);
        OBJ_tdst_GameObject* voice = Cell(*v, next, lvl::kTeleportVoice);
        PlaceFacing(hero, Cell(*v, next, lvl::kTeleportArrival), voice);
        Teleport_Puzzle_fnv_SendAbsorb(self, voice, 1);
        // Must come before the increment: the forces belong to the step just made, while the scene
        // and the calls below need the new one.
        Teleport_Puzzle_fnv_ApplyStepEffects(self, v->i_StepIndex);
        ++v->i_StepIndex;
        StopLoopSound(*v);
        AI_EvalFunc_AITrackClear_C(kVoiceSlot);
        // A scene is played when it is due, otherwise calls. If the hero was sent back to step 0
        // with scene 3 next, steps 1 and 2 bring calls and step 3 brings the scene.
        if (v->i_StepIndex == v->i_SceneIndex)
            ToSlot(kVoiceSlot, g_TeleportRefs.scenes);
        else
        {
            // The first pair is queued by hand because its opening call uses mode 3 and a delay of
            // 2; the three further pairs go through QueueCalls.
            AI_EvalFunc_SNDPlayVoice_C(hero, kC, 0, 3, 2.0f);
            AI_EvalFunc_SNDPlayVoice_C(CurrentVoice(*v), kC, 1, 0, 1.0f);
            const float delays[3] = {20.0f, 20.0f, 20.0f};
            QueueCalls(*v, hero, delays, 3);
            ToSlot(kVoiceSlot, g_TeleportRefs.callLoop);
        }
        // The index grows by one per transfer, so an equality test catches the restart step. From
        // then on a mistake costs only the way back to the restart point.
        if (v->i_StepIndex == v->i_RestartStep) v->b_FirstRound = 0;
    }
    // Set for a restart as well as for a normal step. Transfer stays on its track and finishes the
    // arrival when the hero's flag is next seen.
    v->b_Arrived = 1;
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_Chant()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TeleportPuzzleVars* v = VarsOf(self);
    // Passes before the delay is over change nothing, so the function waits on its slot until it
    // can speak.
    if (!v || !AI_EvalFunc_TIMEElapsed_C(v->f_ChantMark, kChantDelay)) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = Named(v->o_Hero);
    // Indices 0 to 6 have a line. From 7 to 14 the hero says nothing here and the call loop alone
    // follows, so repeated mistakes do not always bring a chant line.
    if (v->i_ChantIndex < kChantLines)
    {
        AI_EvalFunc_SNDPlayVoice_C(hero, kH, v->i_ChantIndex, 3, 0.0f);
        const float delays[3] = {10.0f, 20.0f, 20.0f};
        QueueCalls(*v, hero, delays, 3);
    }
    // Counts up on silent rounds too: after 14 it would be 15, which is above the wrap and becomes
    // 0, giving a cycle of 15 rounds.
    if (++v->i_ChantIndex > kChantWrap) v->i_ChantIndex = 0;
    g_TeleportRefs.Refresh();
    // Hands the slot to CallLoop, so one start of Chant speaks at most one line.
    ToSlot(kVoiceSlot, g_TeleportRefs.callLoop);
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_CallLoop()
{
    const TeleportPuzzleVars* v = VarsOf(AI_gpst_CurrentGameObject);
    // New calls are added only once the queue has run out. This keeps them behind a scene or chant
    // line and stops the queue from growing with each pass.
    if (!v || !AI_EvalFunc_SNDIsVoiceQueueEmpty_C()) return AI_Cl_CompiledDone;
    const float delays[3] = {20.0f, 20.0f, 20.0f};
    QueueCalls(*v, Named(v->o_Hero), delays, 3);
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_Scenes()
{
    TeleportPuzzleVars* v = VarsOf(AI_gpst_CurrentGameObject);
    if (!v) return AI_Cl_CompiledDone;
    // An index outside the table queues no lines, but the slot still goes on to the call loop.
    if (v->i_SceneIndex >= 0 && v->i_SceneIndex < kScenes)
    {
        OBJ_tdst_GameObject* hero = Named(v->o_Hero);
        // The station's lines come from the voice of the current step, not of the scene index,
        // which is why the starters compare the two first.
        OBJ_tdst_GameObject* station = CurrentVoice(*v);
        const Scene& scene = kSceneTable[v->i_SceneIndex];
        for (int k = 0; k < scene.count; ++k)
        {
            const SceneLine& l = scene.lines[k];
            AI_EvalFunc_SNDPlayVoice_C(l.hero ? hero : station, kH, l.line, l.mode, l.delay);
        }
        // Marks this scene as done and makes the next one due, which Transfer checks after the
        // next step.
        ++v->i_SceneIndex;
    }
    g_TeleportRefs.Refresh();
    ToSlot(kVoiceSlot, g_TeleportRefs.callLoop);
    return AI_Cl_CompiledDone;
}

int Teleport_Puzzle_LoopSound()
{
    TeleportPuzzleVars* v = VarsOf(AI_gpst_CurrentGameObject);
    // Silent while the index is -1, when no station is current, and when no sound is set or it is
    // switched off.
    if (!v || v->i_StepIndex < 0 || !v->k_LoopSound || !v->b_LoopSoundOn) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* voice = CurrentVoice(*v);
    if (!voice) return AI_Cl_CompiledDone;
    // Started again when no handle is held or the sound has ended; otherwise the running one is
    // kept and only its volume is set below.
    if (v->i_LoopSoundHandle < 0 || !SND_IsPlaying(v->i_LoopSoundHandle))
        v->i_LoopSoundHandle = AI_EvalFunc_SNDPlayTracked_C(voice, kSoundCategory, v->k_LoopSound);
    const V a = PosOf(voice), b = PosOf(Named(v->o_Hero));
    const float d2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    // The volume has two levels and no fade: a hero offset by (3, 3, 0) gives 18 and full volume,
    // (4, 4, 0) gives 32 and -96. Exactly 25 counts as far.
    SND_SetObjectVolume(voice, kSoundCategory, d2 < kNearSquared ? 0.0f : kFarVolume);
    return AI_Cl_CompiledDone;
}
