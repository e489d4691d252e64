// The breakable object's model: initialisation, messages, the break and
// its pieces track, the state applied after a restore, saving and the grid
// mark.
//
// A break (a blow, message 110 or the registry's sweep) happens once: the
// object leaves the registry, its collisions go off, its type-28 modifier
// plays the break with its sound, and 3 s later it is made inactive. Every
// later request finds mf_BreakTime set and does nothing.

#include "scripts/encounters/objects/BreakableProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/AIfactory.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyGrid.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::breakable;

namespace
{
constexpr uint32_t kMessageTrackKey = 0x0800146au, kPiecesTrackKey = 0x3300015fu, kPulseKey = 0x320031fau;
// In the flag calls of this model the second argument holds the bits to switch on and the third
// the bits to switch off, so kDynBroken in second place marks a break and in third place undoes
// it.
constexpr int32_t kIoType = 10, kAtRest = 0x4000, kDynBroken = 0x40000, kGridMark = 32, kWallOption = 1;
constexpr int32_t kMeleeClass = 4, kMeleeSubType = 1, kStoreState = 1, kOrder = 64;
// kPulseReach2 is a squared distance, 3 * 3, so the reach test needs no square root.
constexpr float kPiecesTime = 3.0f, kPulseReach2 = 9.0f;
constexpr const char* kModel = "IO_Breakable";

// The entries are fetched by position through KeyIndex, so both lists must keep the same order.
// The four '(' entries are read as objects and the two quote entries as functions.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                          enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', kPulseKey},
                          enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kPiecesTrackKey});
enum KeyIndex : size_t
{
    kManager,
    kGameState,
    kHero,
    kPulse,
    kMessageTrack,
    kPiecesTrack,
};

enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

/// The object of a procedure, made the current object; invalid without one
/// or for an object whose variables are not the model's.
struct Breakable : objects::ObjectTarget<Vars>
{
    // Procedures nest: BreakNow holds an object's variables while SetBroken opens them again.
    // Callers read the new stamp through their own Vars afterwards, so all of them must work on
    // the one block.
    explicit Breakable(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kMessageTrack), g_Check, kModel, "not a breakable")
    {
    }
};

bool RegistryOpen()
{
    return enemy::WordOf(g_Keys.Object(kGameState), objects::kRegistryOpenWord) != 0;
}

bool Broken(const Vars& v)
{
    // The stamp serves both as the broken flag and as the start of the pieces' 3 s, so writing 0
    // would make the object intact again.
    return v.Get(mf_BreakTime) != 0.0f;
}

/// The object's place on the grid, when a grid holds it.
bool OnGrid(OBJ_tdst_GameObject* object)
{
    // The count comes first, so the position is not looked up when there is no grid.
    return AI_EvalFunc_GRIDGetAllGridsCount_C() > 0 && enemy::OnGrid(object, enemy::PosOf(object));
}

void Register(OBJ_tdst_GameObject* object, bool on)
{
    OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
    // A request made while the registry is closed is dropped, not kept for later; this holds for
    // removal as well as for adding.
    if (!manager || !RegistryOpen()) return;
    if (on) IO_Manager_fnv_AddObject(manager, kIoType, object);
    else IO_Manager_fnv_RemoveObject(manager, kIoType, object);
}

/// A break stamped at AI time 0 would read as intact: the stamp is kept
/// above 0.
void SetTime(OBJ_tdst_GameObject* object, Vars& v, float t)
{
    if (t <= 0.0f) t = 1e-6f;
    // Traced before the write, while the old value can still be read.
    objects::IO_TraceWord(object, kModel, "mf_BreakTime", v.Get(mf_BreakTime), t);
    v.Set(mf_BreakTime, t);
}

/// The shake pulse when the hero stands less than 3 from the object.
void PulseNearHero(OBJ_tdst_GameObject* object, float duration, float strength)
{
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (!hero) return;
    const MATH_tdst_Vector a = enemy::PosOf(object), b = enemy::PosOf(hero);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // The limit itself is outside: offsets 2, 2, 0 give 8 and pulse, while 2, 2, 1 give 9 and do
    // not.
    if (dx * dx + dy * dy + dz * dz >= kPulseReach2) return;
    if (OBJ_tdst_GameObject* pulse = g_Keys.Object(kPulse)) fnv_AddTimedPulse(pulse, 1, duration, strength, strength);
}

/// What follows every break: the modifier's break request, the sound and the pieces track.
void BreakEffects(OBJ_tdst_GameObject* object, const Vars& v)
{
    AI_EvalFunc_MDF28Request_C(object, 0, 0);
    AI_EvalFunc_SNDPlay_C(object, 0, v.Get(mk_BreakSound));
    // The call names a slot and a function but no object, so the breaking object must already be
    // the current one, which the caller's Breakable sees to.
    if (AI_tdst_Function* pieces = g_Keys.Function(kPiecesTrack)) AI_EvalFunc_AITrackChange_C(2, pieces);
    else enemy::ReportMissing(kModel, kPiecesTrackKey);
}

/// Breaks an intact object; with a pulse when duration is above 0.
void BreakNow(OBJ_tdst_GameObject* object, Vars& v, float duration, float strength)
{
    // There is no test for an earlier break here; callers make it. The stamp is set before the
    // pieces track starts, because that track measures its 3 s from it.
    IO_Breakable_fnv_SetBroken(object);
    IO_Breakable_fnv_UnmarkGrid(object);
    if (duration > 0.0f) PulseNearHero(object, duration, strength);
    BreakEffects(object, v);
}

bool MeleeHit(const AI_tdst_Message& m)
{
    // The lowest four bits hold the class and the next four the sub-type, so 0x14 passes and 0x24
    // does not. Higher bits are ignored: 0x114 passes too.
    return (m.l_Int1 & 0xf) == kMeleeClass && (m.l_Int1 >> 4 & 0xf) == kMeleeSubType;
}

void SetKindValues(Vars& v)
{
    const int32_t kind = v.Get(mi_BreakKind);
    static constexpr float kValues[] = {10.0f, 50.0f, 200.0f, 1000.0f};
    // Kinds run in three groups of four that share the same values: kind 6 gives 6 % 4 = 2, so
    // 200, and kind 9 gives 50. The range test also keeps a negative kind from indexing before the
    // table; such a kind leaves mf_BreakValue as it was.
    if (kind >= 0 && kind <= 11) v.Set(mf_BreakValue, kValues[kind % 4]);
    // The middle group, kinds 4 to 7, has its own sound; every other kind, even one out of range,
    // gets the second.
    v.Set(mk_BreakSound, int32_t(kind >= 4 && kind <= 7 ? 0xf006001du : 0xf006001eu));
    v.Set(mf_BreakParam4, 4.0f);
    v.Set(mf_BreakParam24, 20.0f);
}
}  // namespace

// ---------------------------------------------------------------- procedures

void IO_Breakable_fnv_SetBroken(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    Register(object, false);
    AI_EvalFunc_DYNChangeFlags_C(object, kDynBroken, 0);
    // Each call stamps anew, so calling this on a broken object moves its break time.
    SetTime(object, b.V(), AI_EvalFunc_TIMEGet_C());
    AI_EvalFunc_COLChangeActiveZones_C(object, 0, 0xffff);
    AI_EvalFunc_COLChangeActiveCobs_C(object, 0, 0xff);
}

void IO_Breakable_fnv_IsBroken(OBJ_tdst_GameObject* object, int32_t* out)
{
    // An object that is not a breakable reads as 0, the same as an intact one. out is written in
    // either case and must not be null.
    Breakable b(object);
    *out = b && Broken(b.V()) ? 1 : 0;
}

void IO_Breakable_fnv_RestoreState(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    const int32_t key = b.V().Get(mk_owner);
    // The record has to be loaded first, because the flag test and the read below take no key and
    // work on the loaded record.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    if (AI_EvalFunc_FACTGetInteger_C() == 0) return;
    // A restored break is silent: no modifier request, sound or pieces track, and the object goes
    // inactive at once instead of after 3 s.
    IO_Breakable_fnv_SetBroken(object);
    AI_EvalFunc_OBJSetInactive_C(object, 1);
}

void IO_Breakable_fnv_SaveState(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    const int32_t key = b.V().Get(mk_owner);
    if (key == -1) return;
    // A first save finds no record and creates one. Only 1 or 0 is stored, not the time, so a
    // restored break gets a fresh stamp.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(Broken(b.V()) ? 1 : 0);
}

void IO_Breakable_fnv_UnmarkGrid(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    // Without a mark of its own the object leaves the cell alone, since the value there would not
    // be its own.
    if (!b || !b.V().Get(mb_GridMarked) || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    const MATH_tdst_Vector at = enemy::PosOf(object);
    // The option is set for this one write and put back to 0 so that it does not carry over into
    // later grid calls.
    AI_EvalFunc_GRIDSetOptions_C(kWallOption);
    enemy::SetCellValue(object, at, 0);
    AI_EvalFunc_GRIDSetOptions_C(0);
    b.V().Set(mb_GridMarked, 0);
}

void IO_Breakable_fnv_MarkGrid(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b || b.V().Get(mb_GridMarked) || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    // The cell is taken from the present position here and again when unmarking, so the object has
    // to stand in the same cell for both.
    enemy::SetCellValue(object, enemy::PosOf(object), kGridMark);
    b.V().Set(mb_GridMarked, 1);
}

void IO_Breakable_fnv_Break(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    // A second request ends here, before it can replay the effects or restart the 3 s.
    if (!b || Broken(b.V())) return;
    AI_EvalFunc_OBJSetDesignFlags_C(object, 0, kAtRest);
    BreakNow(object, b.V(), 0.125f, 140.0f);
}

// ---------------------------------------------------------------- registered functions

int IO_Breakable_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    SetKindValues(v);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_OBJSetCustomBits_C(self, 3, 0);
    // The present mask is read and 64 added to it, which keeps the other filter bits.
    AI_EvalFunc_COLSetFilterMask_C(self, AI_EvalFunc_COLGetFilterMask_C(self) | 64);
    // Must come before the test below: an object restored as broken is then neither marked on the
    // grid nor registered.
    IO_Breakable_fnv_RestoreState(self);
    if (!Broken(v))
    {
        if (OnGrid(self)) IO_Breakable_fnv_MarkGrid(self);
        Register(self, true);
    }
    if (AI_tdst_Function* track = g_Keys.Function(kMessageTrack)) AI_EvalFunc_AITrackChange_C(0, track);
    else enemy::ReportMissing(kModel, kMessageTrackKey);
    return AI_Cl_CompiledDone;
}

int IO_Breakable_MessageTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied by value, so handling does not depend on the queue's storage after the message is
        // taken.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Of two blows waiting in the same frame, the first sets the stamp and the second finds
        // the object broken.
        if (m.l_Id == enemy::msg::kHurt && !Broken(v) && MeleeHit(m)) BreakNow(self, v, 0.15f, 150.0f);
        else if (m.l_Id == enemy::msg::kStart && !Broken(v)) BreakNow(self, v, 0.0f, 0.0f);
        else if (m.l_Id == enemy::msg::kState && m.l_Int1 == kStoreState) IO_Breakable_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_Breakable_ApplyState()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    // mb_GridMarked tells which state the world still shows. Broken but marked means the break has
    // not been applied yet; when the stamp and the mark already agree, neither branch runs.
    if (Broken(v) && v.Get(mb_GridMarked))
    {
        AI_EvalFunc_DYNChangeFlags_C(self, kDynBroken, 0);
        AI_EvalFunc_COLChangeActiveZones_C(self, 0, 0xffff);
        AI_EvalFunc_COLChangeActiveCobs_C(self, 0, 0xff);
        AI_EvalFunc_OBJSetInactive_C(self, 1);
        AI_EvalFunc_OBJSetVisualFlags_C(self, 0, 8);
        IO_Breakable_fnv_UnmarkGrid(self);
    }
    else if (!Broken(v) && !v.Get(mb_GridMarked))
    {
        // The reverse of the branch above, with the on and off arguments swapped, followed by the
        // mark and the registration that an intact object has.
        AI_EvalFunc_DYNChangeFlags_C(self, 0, kDynBroken);
        AI_EvalFunc_COLChangeActiveZones_C(self, 0xffff, 0);
        AI_EvalFunc_COLChangeActiveCobs_C(self, 0xff, 0);
        AI_EvalFunc_OBJSetInactive_C(self, 0);
        AI_EvalFunc_OBJSetVisualFlags_C(self, 8, 0);
        IO_Breakable_fnv_MarkGrid(self);
        Register(self, true);
    }
    return AI_Cl_CompiledDone;
}

int IO_Breakable_PiecesTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    if (!AI_EvalFunc_TIMEElapsed_C(b.V().Get(mf_BreakTime), kPiecesTime)) return AI_Cl_CompiledDone;
    // Only after the time test, because this call renews the stamp and would otherwise restart the
    // wait on every run.
    IO_Breakable_fnv_SetBroken(self);
    AI_EvalFunc_OBJSetInactive_C(self, 1);
    IO_Breakable_fnv_UnmarkGrid(self);
    // Ends this track, so the clean-up runs once.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int IO_Breakable_OnRemove()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    IO_Breakable_fnv_SaveState(self);
    // A broken object left the registry in SetBroken, so only an intact one still has an entry and
    // possibly a mark to take back.
    if (!Broken(b.V()))
    {
        Register(self, false);
        IO_Breakable_fnv_UnmarkGrid(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_Breakable_Save()
{
    IO_Breakable_fnv_SaveState(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
