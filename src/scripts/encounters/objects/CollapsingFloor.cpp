// The collapsing floor's model: set-up (slab boxes, ground rays, restored
// groups), its messages, the main track's group states and saving.
//
// Group states: 1 armed, 2 triggered, 4 shaking, 8 fall starts, 16
// falling, 32 landed, 64 finishing, 128 done. A falling slab integrates
// z' = 2z - z_prev + dt^2 a and is clamped between its landing height and
// its current height, so it never rises; within 0.1 of its landing point
// on every axis it is put there.

#include "scripts/encounters/objects/CollapsingFloorProcs.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::floor;

namespace
{
constexpr const char* kModel = "IO_CollapsingFloor";
constexpr uint32_t kMessageKey = 0x080013e8u, kMainKey = 0x080013e9u, kPulseKey = 0x320031fau;
constexpr uint32_t kDefaultTrigger = 0x25000443u, kDefaultFall = 0x0800148bu;
// The states are rising powers of two, so a plain comparison tells how far a group has come: above
// kArmed it is saved as fallen, and from kFinishing on Resync leaves it alone. kSoundBit lies
// outside kStateMask, so flag and state share one word.
constexpr int32_t kArmed = 1, kTriggered = 2, kShaking = 4, kFallStarts = 8, kFalling = 16, kLanded = 32,
                  kFinishing = 64, kDone = 128, kSoundBit = 0x2000, kStateMask = 0x3ff, kWarning = 700;
// Where the set-up ray finds no ground, the landing point is this far below the slab: one at z 30
// lands at z -98.
constexpr float kPitDrop = 128.0f, kEnlarge = 1.03f;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'\'', kMessageKey},
                          enemy::KeyRef{'\'', kMainKey}, enemy::KeyRef{'(', kPulseKey},
                          enemy::KeyRef{'(', kDefaultTrigger}, enemy::KeyRef{'(', kDefaultFall});
// The enumerators index g_Keys in the order of its initialiser list, so adding or moving a key
// means changing both.
enum KeyIndex : size_t
{
    kHero,
    kMessageTrack,
    kMainTrack,
    kPulse,
    kTriggerEmitter,
    kFallEmitter,
};
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

// Binds the variables of the instance being run, after its layout check. The entry points test
// Valid() on the result before they read anything.
Vars Running()
{
    g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

using V = MATH_tdst_Vector;

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

// Clamped to 0 to 25 before it bounds a loop, so an out-of-range count in the block cannot index
// past the per-group arrays.
int32_t Groups(const Vars& v)
{
    return std::clamp(v.Get(mi_GroupsInUse), 0, kGroups);
}

int32_t Slabs(const Vars& v, int32_t g)
{
    return std::clamp(v.Get(mai_SlabCount, g), 0, kSlabs);
}

// The grid is indexed slab first, group second. An empty entry (0) gives null without a lookup.
OBJ_tdst_GameObject* Slab(const Vars& v, int32_t g, int32_t j)
{
    const uint32_t ref = v.Get(mao_Slabs, j, g);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

int32_t StateOf(const Vars& v, int32_t g)
{
    return v.Get(mai_GroupWord, g) & kStateMask;
}

// Replaces the state and keeps bits 13 to 15, so the sound flag survives a state change: word
// 0x2004 set to state 8 becomes 0x2008. The trace comes first because it reports the old state.
void SetGroupState(OBJ_tdst_GameObject* self, Vars& v, int32_t g, int32_t state)
{
    const int32_t word = v.Get(mai_GroupWord, g);
    objects::IO_TraceWord(self, kModel, "group", word & kStateMask, state);
    v.Set(mai_GroupWord, g, (word & 0xe000) | state);
}

/// The point inside the slab's world box enlarged by 1.03.
bool OnSlab(OBJ_tdst_GameObject* slab, const V& p)
{
    // The bounding corners are offsets from the slab's position, so scaling them widens the box
    // around that position: an offset of 2 reaches 2.06.
    const V at = enemy::PosOf(slab), lo = AI_EvalFunc_COLGetBVMin_C(slab), hi = AI_EvalFunc_COLGetBVMax_C(slab);
    return p.x >= at.x + kEnlarge * lo.x && p.x <= at.x + kEnlarge * hi.x && p.y >= at.y + kEnlarge * lo.y &&
           p.y <= at.y + kEnlarge * hi.y && p.z >= at.z + kEnlarge * lo.z && p.z <= at.z + kEnlarge * hi.z;
}

// Cheap first test for Armed: the slabs are tried one by one only for an actor inside the group's
// common box.
bool InBox(const Vars& v, int32_t g, const V& p)
{
    const V lo = v.Get(mav_GroupBox, 0, g), hi = v.Get(mav_GroupBox, 1, g);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Adds one particle source per slab, at the slab's own position unless "at" is given. A value of
// "only" from 0 up limits it to that slab, which lets Fall emit for the slab it is moving; without
// an emitter nothing happens.
void Sources(const Vars& v, Var<VarType::Obj> emitter, int32_t g, Var<VarType::Vec> i, Var<VarType::Vec> j,
             Var<VarType::Vec> k, const V* at = nullptr, int32_t only = -1)
{
    OBJ_tdst_GameObject* e = v.Object(emitter);
    if (!e) return;
    const V a = v.Get(i), b = v.Get(j), c = v.Get(k);
    for (int32_t s = 0; s < Slabs(v, g); ++s)
    {
        if (only >= 0 && s != only) continue;
        OBJ_tdst_GameObject* slab = Slab(v, g, s);
        if (!slab) continue;
        const V p = at ? *at : enemy::PosOf(slab);
        AI_EvalFunc_SFXParticleAddSource_C(e, &p, &a, &b, &c, nullptr);
    }
}

// Slab 0 stands for the whole group as the place of its sounds; if it does not resolve, the group
// stays silent.
void PlayOnFirst(const Vars& v, int32_t g, int32_t kind, int32_t sound)
{
    if (OBJ_tdst_GameObject* first = Slab(v, g, 0)) AI_EvalFunc_SNDPlay_C(first, kind, sound);
}

void SlabCobs(OBJ_tdst_GameObject* slab, bool on)
{
    AI_EvalFunc_COLChangeActiveCobs_C(slab, on ? 0xff : 0, on ? 0 : 0xff);
}

// Does nothing unless the grid update is enabled and a grid exists. The rectangle is the group's
// set-up box, so set-up and landing address the same area even though the slabs have moved.
void GridMark(OBJ_tdst_GameObject* self, Vars& v, int32_t g, int32_t amount)
{
    if (!v.Get(mb_UpdateGrid) || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    v.Set(mv_GridMin, v.Get(mav_GroupBox, 0, g));
    v.Set(mv_GridMax, v.Get(mav_GroupBox, 1, g));
    const V a = v.Get(mv_GridMin), b = v.Get(mv_GridMax);
    AI_EvalFunc_GRIDAddRectValue_C(self, &a, &b, amount);
}

/// Step 4 of the set-up for one slab; answers false at an empty entry.
bool SetUpSlab(OBJ_tdst_GameObject* self, Vars& v, int32_t g, int32_t j)
{
    OBJ_tdst_GameObject* slab = Slab(v, g, j);
    // The first empty entry ends the group's list: slabs entered after a gap are not counted and
    // take no part.
    if (!slab) return false;
    AI_EvalFunc_OBJSetDesignFlags_C(slab, 1 | 32, 0);
    v.Set(mai_SlabCount, g, j + 1);
    v.Set(maf_GroupTimer, g, 0.0f);
    const V at = enemy::PosOf(slab);
    // Serves twice: as the rest position the shake swings around, and as the previous position of
    // the first fall step, which makes a slab start without speed.
    v.Set(mav_PrevPos, j, g, at);
    const V lo = Add(at, AI_EvalFunc_COLGetBVMin_C(slab)), hi = Add(at, AI_EvalFunc_COLGetBVMax_C(slab));
    V boxLo = v.Get(mav_GroupBox, 0, g), boxHi = v.Get(mav_GroupBox, 1, g);
    boxLo = {std::min(boxLo.x, lo.x), std::min(boxLo.y, lo.y), std::min(boxLo.z, lo.z)};
    boxHi = {std::max(boxHi.x, hi.x), std::max(boxHi.y, hi.y), std::max(boxHi.z, hi.z)};
    boxLo.z *= 0.99f;
    boxHi.z *= 1.01f;
    v.Set(mav_GroupBox, 0, g, boxLo);
    v.Set(mav_GroupBox, 1, g, boxHi);
    static constexpr float kPresets[] = {-10.0f, -40.0f, -80.0f};
    // Presets outside 0 to 2 take the nearest one. With a scale of 0.5, preset 1 gives an
    // acceleration of -20; a positive scale pulls downwards.
    const int32_t preset = std::clamp(v.Get(mi_FallPreset), 0, 2);
    v.Set(maf_Accel, j, g, v.Get(mf_AccelScale) * kPresets[preset]);
    if (v.Get(maf_DriftSpeed, j, g) > 0.0f)
    {
        // Normalised so that the drift speed alone decides how far a slab drifts in a frame.
        V d{AI_EvalFunc_MATHRandFloat_C(-1, 1), AI_EvalFunc_MATHRandFloat_C(-1, 1), AI_EvalFunc_MATHRandFloat_C(-1, 1)};
        v.Set(mav_DriftDir, j, g, AI_EvalFunc_MATHNormalizeVector_C(&d));
    }
    // The ray starts mf_RayHeight above the slab's position. The landing point is found once,
    // here, and both the fall and the restore rely on it.
    const V origin = Add(at, {0, 0, v.Get(mf_RayHeight)}), ray{0, 0, -v.Get(mf_RayLength)};
    if (AI_EvalFunc_COLRayCast_C(self, &origin, &ray, -1, 0, 0, 1))
    {
        V hit{}, normal{};
        AI_EvalFunc_COLGetRayHitPoint_C(self, &hit);
        AI_EvalFunc_COLGetRayHitNormal_C(self, &normal);
        v.Set(mav_LandPoint, j, g, hit);
        v.Set(mav_GroundNormal, j, g, normal);
    }
    else v.Set(mav_LandPoint, j, g, Add(at, {0, 0, -kPitDrop}));
    // Design flag 8 accompanies the fall: FallStarts passes it in the first mask, while set-up and
    // landing pass it in the second.
    AI_EvalFunc_OBJSetDesignFlags_C(slab, 0, 8);
    return true;
}

void SetUpGroup(OBJ_tdst_GameObject* self, Vars& v, int32_t g)
{
    // The box starts inside out, so the first slab's corners replace these values in the min and
    // max.
    v.Set(mav_GroupBox, 0, g, {1e7f, 1e7f, 1e7f});
    v.Set(mav_GroupBox, 1, g, {-1e7f, -1e7f, -1e7f});
    v.Set(mai_SlabCount, g, 0);
    v.Set(mab_SoundBit, g, 0);
    for (int32_t j = 0; j < kSlabs && SetUpSlab(self, v, g, j); ++j) {}
    // An empty group is neither counted nor armed. The loops visit indices 0 to count - 1, so the
    // filled groups must come first: with only groups 0 and 2 filled the count is 2 and group 2 is
    // not visited.
    if (Slabs(v, g) == 0) return;
    v.Set(mi_GroupsInUse, v.Get(mi_GroupsInUse) + 1);
    const bool all = v.Get(mb_AllTriggered) != 0;
    SetGroupState(self, v, g, all ? kTriggered : kArmed);
    if (v.Get(mb_RandomOffset))
    {
        // For an armed group this is a delay that the triggered step adds to the current time:
        // with 0.4 and a shaking time of 2, an occupied group shakes for 2.4.
        const float r = AI_EvalFunc_MATHRandFloat_C(0, 1);
        v.Set(maf_GroupTimer, g, all ? AI_EvalFunc_TIMEGet_C() - r : r);
    }
    // Must follow the slab loop, which builds the box marked here.
    GridMark(self, v, g, 134);
}

/// A group that fell (saved bit 1) is put down at once.
void PutDown(OBJ_tdst_GameObject* self, Vars& v, int32_t g)
{
    // Jumps straight to the last state, so a restored group makes no sound, emits nothing and is
    // ignored by Step. The landing points must already be set.
    SetGroupState(self, v, g, kDone);
    for (int32_t j = 0; j < Slabs(v, g); ++j)
    {
        OBJ_tdst_GameObject* slab = Slab(v, g, j);
        if (!slab) continue;
        const V p = v.Get(mav_LandPoint, j, g);
        AI_EvalFunc_OBJSetPos_C(slab, &p);
        if (!v.Get(mb_DeactivateLanded)) continue;
        AI_EvalFunc_OBJSetInactive_C(slab, 1);
        SlabCobs(slab, false);
    }
}

void Restore(OBJ_tdst_GameObject* self, Vars& v)
{
    // An owner of -1 means nothing is stored. A key that is missing or holds no integer leaves the
    // groups as set-up made them.
    const int32_t key = v.Get(mk_owner);
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    // Group 0 is the highest of n bits: with three groups, 5 (binary 101) puts down groups 0 and
    // 2. The number of groups in use must therefore equal that at saving.
    const int32_t bits = AI_EvalFunc_FACTGetInteger_C(), n = Groups(v);
    for (int32_t g = 0; g < n; ++g)
        if (bits >> (n - 1 - g) & 1) PutDown(self, v, g);
}

/// The actors that trigger groups: the hero, and the companion when enabled.
int32_t Actors(const Vars& v, OBJ_tdst_GameObject* out[2])
{
    int32_t n = 0;
    // The list is packed, so without a hero the companion takes entry 0; callers use only the
    // first n entries.
    if (OBJ_tdst_GameObject* hero = g_Keys.Object(kHero)) out[n++] = hero;
    if (v.Get(mb_CompanionTriggers))
        if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1)) out[n++] = companion;
    return n;
}

// Triggers the group when an actor is over one of its slabs. The warned flags belong to the whole
// frame, so an actor touching several groups gets one message.
void Armed(OBJ_tdst_GameObject* self, Vars& v, int32_t g, OBJ_tdst_GameObject* const* actors, int32_t n,
           bool* warned)
{
    for (int32_t a = 0; a < n; ++a)
    {
        const V p = enemy::PosOf(actors[a]);
        if (!InBox(v, g, p)) continue;
        for (int32_t j = 0; j < Slabs(v, g); ++j)
        {
            OBJ_tdst_GameObject* slab = Slab(v, g, j);
            if (!slab || !OnSlab(slab, p)) continue;
            if (!warned[a])
            {
                // This message is filled in for the trace; the send below passes the same id and
                // value itself.
                AI_tdst_Message m{};
                m.ul_Sender = enemy::RefOf(self);
                m.l_Int1 = kWarning;
                m.l_Id = enemy::msg::kEvent;
                objects::IO_TraceSend(self, kModel, m, actors[a]);
                AI_EvalFunc_MSGSendId_C(actors[a], enemy::msg::kEvent, kWarning);
                warned[a] = true;
            }
            SetGroupState(self, v, g, kTriggered);
            // Leaves only the slab loop, so a second actor on the group is still warned in this
            // call.
            break;
        }
    }
}

// Answers true while the group goes on shaking. It ends when the time is up or when no actor is on
// a slab; with no actors at all it ends at once.
bool Shaking(OBJ_tdst_GameObject* self, Vars& v, int32_t g, OBJ_tdst_GameObject* const* actors, int32_t n,
             bool* rumble)
{
    const float now = AI_EvalFunc_TIMEGet_C(), timer = v.Get(maf_GroupTimer, g);
    if (now - timer >= v.Get(mf_ShakeTime)) return false;
    bool occupied = false;
    for (int32_t a = 0; a < n; ++a)
        for (int32_t j = 0; j < Slabs(v, g); ++j)
        {
            OBJ_tdst_GameObject* slab = Slab(v, g, j);
            if (!slab) continue;
            if (v.Get(mb_AlwaysOccupied) || OnSlab(slab, enemy::PosOf(actors[a]))) occupied = true;
            if (AI_EvalFunc_COLReportExists_C(actors[0], 64)) *rumble = true;
            if (v.Get(mab_NoShake, g)) continue;
            // The offset is applied to the stored rest position, not to the current one, so it
            // does not add up from frame to frame.
            const V rest = v.Get(mav_PrevPos, j, g);
            // Each slab swings by 0.02 at its own rate, 50 radians per time unit for slab 0 and
            // 150 for slab 2, so they do not move as one.
            const V p = Add(rest, {0, 0, 0.02f * std::cos((now - timer) * 50.0f * float(j + 1))});
            AI_EvalFunc_OBJSetPos_C(slab, &p);
        }
    if (occupied) return true;
    // Moves the start back by a full shaking time, so the timer too reads as run out after an
    // early end.
    v.Set(maf_GroupTimer, g, timer - v.Get(mf_ShakeTime));
    (void)self;
    return false;
}

void FallStarts(Vars& v, int32_t g)
{
    // The fall-start particles go to the emitter tested (the falling one).
    if (v.Object(mo_FallEmitter)) Sources(v, mo_FallEmitter, g, mv_TriggerDirI, mv_TriggerDirJ, mv_TriggerDirK);
    for (int32_t j = 0; j < Slabs(v, g); ++j)
    {
        OBJ_tdst_GameObject* slab = Slab(v, g, j);
        if (!slab) continue;
        if (v.Get(mb_CobsOffAtFall)) SlabCobs(slab, false);
        AI_EvalFunc_OBJSetDesignFlags_C(slab, 8, 0);
    }
    // The flag is cleared only when there is an end sound to play; otherwise it stays set through
    // the later states, because SetGroupState keeps it.
    if (v.Get(mk_ShakeSound) && v.Get(mk_ShakeEndSound))
    {
        PlayOnFirst(v, g, v.Get(mi_ShakeSoundKind), v.Get(mk_ShakeEndSound));
        v.Set(mai_GroupWord, g, v.Get(mai_GroupWord, g) & ~kSoundBit);
    }
    PlayOnFirst(v, g, v.Get(mi_FallSoundKind), v.Get(mk_FallSound));
}

/// One step of the fall; answers whether a slab is still above its landing height.
bool Fall(Vars& v, int32_t g, float dt)
{
    bool above = false;
    for (int32_t j = 0; j < Slabs(v, g); ++j)
    {
        OBJ_tdst_GameObject* slab = Slab(v, g, j);
        if (!slab) continue;
        const V land = v.Get(mav_LandPoint, j, g), at = enemy::PosOf(slab);
        // A slab at or below its landing height is finished: it is not moved again and does not
        // hold the group in the falling state.
        if (!(at.z > land.z)) continue;
        const V here = at;
        Sources(v, mo_FallEmitter, g, mv_FallDirI, mv_FallDirJ, mv_FallDirK, &here, j);
        // Speed is implied by the last two heights. At 10, coming from 10.1, with acceleration -40
        // and dt 0.1: 20 - 10.1 - 0.4 = 9.5.
        const float z = 2.0f * at.z - v.Get(mav_PrevPos, j, g).z + dt * dt * v.Get(maf_Accel, j, g);
        V next{at.x, at.y, z};
        // A height that is not finite fails this test and is replaced by the landing height in the
        // other branch. The clamp's bounds are in order because the slab is above its landing
        // height here.
        if (std::fabs(next.x - land.x) <= 0.1f && std::fabs(next.y - land.y) <= 0.1f && std::fabs(z - land.z) <= 0.1f)
            next = land;
        else next.z = std::isfinite(z) ? std::clamp(z, land.z, at.z) : land.z;
        // Stores the position before the move, from which the next step derives the speed. It
        // overwrites the rest position, so a group cannot go back to shaking after this.
        v.Set(mav_PrevPos, j, g, at);
        const float speed = v.Get(maf_DriftSpeed, j, g);
        // Added after the clamp, so the drift's z part counts in the height test below.
        if (speed > 0.0f) next = Add(next, v.Get(mav_DriftDir, j, g), dt * speed);
        AI_EvalFunc_OBJSetPos_C(slab, &next);
        above = above || next.z > land.z;
    }
    return above;
}

// Advances one group, normally by one state per frame; only the end of a fall runs on into the
// landing step in the same call. A group that is done matches no branch.
void Step(OBJ_tdst_GameObject* self, Vars& v, int32_t g, OBJ_tdst_GameObject* const* actors, int32_t n, bool* warned,
          bool* rumble)
{
    const int32_t state = StateOf(v, g);
    if (state == kArmed) return Armed(self, v, g, actors, n, warned);
    if (state == kTriggered)
    {
        // Turns the stored delay (0 or a random part) into the time from which shaking is
        // measured.
        v.Set(maf_GroupTimer, g, AI_EvalFunc_TIMEGet_C() + v.Get(maf_GroupTimer, g));
        PlayOnFirst(v, g, v.Get(mi_TriggerSoundKind), v.Get(mk_TriggerSound));
        if (v.Get(mk_ShakeSound))
        {
            PlayOnFirst(v, g, v.Get(mi_ShakeSoundKind), v.Get(mk_ShakeSound));
            v.Set(mai_GroupWord, g, v.Get(mai_GroupWord, g) | kSoundBit);
        }
        Sources(v, mo_TriggerEmitter, g, mv_TriggerDirI, mv_TriggerDirJ, mv_TriggerDirK);
        return SetGroupState(self, v, g, kShaking);
    }
    if (state == kShaking)
    {
        if (!Shaking(self, v, g, actors, n, rumble)) SetGroupState(self, v, g, kFallStarts);
        return;
    }
    if (state == kFallStarts)
    {
        FallStarts(v, g);
        return SetGroupState(self, v, g, kFalling);
    }
    if (state == kFalling)
    {
        // The group lands as a whole: it stays here until its last slab is down.
        if (Fall(v, g, AI_EvalFunc_TIMEGetFrameTime_C())) return;
        for (int32_t j = 0; j < Slabs(v, g); ++j)
            if (OBJ_tdst_GameObject* slab = Slab(v, g, j)) AI_EvalFunc_OBJSetDesignFlags_C(slab, 0, 8);
        SetGroupState(self, v, g, kLanded);
    }
    // Reads the state again, since the local copy still says falling when the branch above has
    // just set landed.
    if (StateOf(v, g) == kLanded)
    {
        GridMark(self, v, g, 128);
        PlayOnFirst(v, g, v.Get(mi_LandSoundKind), v.Get(mk_LandSound));
        if (!v.Get(mb_NoLandParticles)) Sources(v, mo_LandEmitter, g, mv_LandDirI, mv_LandDirJ, mv_LandDirK);
        SetGroupState(self, v, g, kFinishing);
        return;
    }
    if (state == kFinishing)
    {
        // Runs a frame after the landing, so the landing sound and particles are started while the
        // slabs are still active.
        if (v.Get(mb_DeactivateLanded))
            for (int32_t j = 0; j < Slabs(v, g); ++j)
                if (OBJ_tdst_GameObject* slab = Slab(v, g, j))
                {
                    AI_EvalFunc_OBJSetInactive_C(slab, 1);
                    SlabCobs(slab, false);
                }
        SetGroupState(self, v, g, kDone);
    }
}
}  // namespace

// Packs the groups for the owner key; Restore reads the same order. Any state past armed counts,
// so a group still shaking comes back fallen: done, armed, shaking gives 4 + 1 = 5.
int32_t IO_CollapsingFloor_fni_SavedBits(OBJ_tdst_GameObject* floor)
{
    AI_tdst_Instance* instance = floor ? AI_InstanceOfObject(floor) : nullptr;
    // The main track's function identifies the model; any other object gives 0 instead of having
    // its variables read as a floor's.
    if (!instance || !enemy::ModelHasFunction(floor, g_Keys.Function(kMainTrack))) return 0;
    g_Check.Check(instance);
    const Vars v(instance);
    const int32_t n = Groups(v);
    int32_t bits = 0;
    for (int32_t g = 0; g < n; ++g)
        if (StateOf(v, g) > kArmed) bits |= 1 << (n - 1 - g);
    return bits;
}

int IO_CollapsingFloor_Setup()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    AI_EvalFunc_AISetOrder_C(self, 64);
    AI_EvalFunc_MSGEnable_C(self);
    if (v.Get(mf_RayLength) == 0.0f) v.Set(mf_RayLength, -1.0f);
    // Without a trigger emitter the default pair is used: a fall emitter set on its own is
    // replaced too, and the landing emitter is cleared.
    if (v.Get(mo_TriggerEmitter) == 0u)
    {
        v.Set(mo_TriggerEmitter, enemy::RefOf(g_Keys.Object(kTriggerEmitter)));
        v.Set(mo_FallEmitter, enemy::RefOf(g_Keys.Object(kFallEmitter)));
        v.Set(mb_NoLandParticles, 0);
        v.Set(mo_LandEmitter, 0u);
    }
    v.Set(mb_StopReceived, 0);
    // SetUpGroup adds one for each filled group, so a repeated set-up must start from 0.
    v.Set(mi_GroupsInUse, 0);
    for (int32_t g = 0; g < kGroups; ++g) SetUpGroup(self, v, g);
    // Needs the final group count and the landing points, so it comes after the loop.
    Restore(self, v);
    if (AI_tdst_Function* track = g_Keys.Function(kMessageTrack)) AI_EvalFunc_AITrackChange_C(0, track);
    // The main track runs in slot 2 while the floor is active.
    AI_tdst_Function* main = g_Keys.Function(kMainTrack);
    // An inactive floor has no main track, so stepping on it does nothing until the start message
    // arrives.
    if (v.Get(mb_Active) && main) AI_EvalFunc_AITrackChange_C(2, main);
    else AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int IO_CollapsingFloor_MessageTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Acts only on an inactive floor; once active, further start messages are taken and
        // dropped.
        if (m.l_Id == enemy::msg::kStart && !v.Get(mb_Active))
        {
            v.Set(mb_Active, 1);
            // Groups past armed, such as those put down by the restore, keep their state.
            for (int32_t g = 0; g < Groups(v); ++g)
                if (StateOf(v, g) == kArmed) SetGroupState(self, v, g, kTriggered);
            if (AI_tdst_Function* main = g_Keys.Function(kMainTrack)) AI_EvalFunc_AITrackChange_C(2, main);
        }
        else if (m.l_Id == enemy::msg::kStop) v.Set(mb_StopReceived, 1);
        else if (m.l_Id == enemy::msg::kState && m.l_Int1 == 1) IO_CollapsingFloor_Save();
    }
    return AI_Cl_CompiledDone;
}

int IO_CollapsingFloor_MainTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* actors[2] = {};
    const int32_t n = Actors(v, actors);
    // Shared by the groups of this frame: each actor is warned at most once, and many shaking
    // groups give a single pulse.
    bool warned[2] = {false, false}, rumble = false;
    for (int32_t g = 0; g < Groups(v); ++g) Step(self, v, g, actors, n, warned, &rumble);
    OBJ_tdst_GameObject* pulse = g_Keys.Object(kPulse);
    if (rumble && pulse) fnv_AddTimedPulse(pulse, 1, 0.001f, 110.0f, 120.0f);
    return AI_Cl_CompiledDone;
}

int IO_CollapsingFloor_Save()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const int32_t key = v.Get(mk_owner);
    if (key == -1) return AI_Cl_CompiledDone;
    const int32_t bits = IO_CollapsingFloor_fni_SavedBits(self);
    // Creates the key on the first save; the integer is then written to the key just loaded or
    // created.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(bits);
    return AI_Cl_CompiledDone;
}

// Brings the slabs' flags, collisions, activity and shaking sound back in line with the group
// words, without changing any group's state.
int IO_CollapsingFloor_Resync()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    for (int32_t g = 0; g < Groups(v); ++g)
    {
        const int32_t state = StateOf(v, g);
        // Finishing and done groups are left alone, so slabs already switched off are not woken.
        if (state >= kFinishing) continue;
        for (int32_t j = 0; j < Slabs(v, g); ++j)
        {
            OBJ_tdst_GameObject* slab = Slab(v, g, j);
            if (!slab) continue;
            AI_EvalFunc_OBJSetDesignFlags_C(slab, state == kFalling ? 8 : 0, state == kFalling ? 0 : 8);
            if (state < kFallStarts) SlabCobs(slab, true);
            if (v.Get(mb_DeactivateLanded))
            {
                AI_EvalFunc_OBJSetInactive_C(slab, 0);
                SlabCobs(slab, true);
            }
        }
        const int32_t bit = v.Get(mai_GroupWord, g) & kSoundBit ? 1 : 0;
        // mab_SoundBit holds the flag as this function last saw it, so the sound is touched only
        // when the flag has changed since.
        if (bit == v.Get(mab_SoundBit, g)) continue;
        if (state == kShaking && !bit) AI_EvalFunc_SNDPlayForced_C(Slab(v, g, 0), v.Get(mi_ShakeSoundKind), v.Get(mk_ShakeSound));
        else if (state != kShaking && bit && v.Get(mk_ShakeSound) && v.Get(mk_ShakeEndSound))
            PlayOnFirst(v, g, v.Get(mi_ShakeSoundKind), v.Get(mk_ShakeEndSound));
        v.Set(mab_SoundBit, g, bit);
    }
    (void)self;
    return AI_Cl_CompiledDone;
}
