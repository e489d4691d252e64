// The trap's cycle (start-up 1-3, active 4-6, ending 7-9 in track slot
// 2), the active phase's set-up by kind, the sliding motion, the
// BladeWall's side choice, and the hits: the arming of zone 3, the hit
// test within the kind's reach of the hero, the two victim slots and the
// hurt message.
//
// A state that waits ends the track's pass until its time has passed since
// mf_StateTime; such a pass does nothing more, not even the hit test.

#include "scripts/encounters/objects/TrapProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "ai/AIhandles.h"
#include "scripts/encounters/objects/TrapInternal.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::trap;

namespace
{
constexpr int32_t kStartAction = int32_t(0x80000002u), kSideBAction = int32_t(0x80000004u),
                  kSideAAction = int32_t(0x80000005u), kEndAction = int32_t(0x80000007u);
// kVictimTags is the mask a victim's zone 2 tag must meet, and kRoom is the most objects one
// contact query can return.
constexpr int32_t kEmissionOff = 0x40000, kEmissionOn = 64, kFxModifiers = 15, kVictimTags = 0x43, kRoom = 16;
constexpr uint32_t kGlobalReachWord = 480, kHeroWord908 = 908, kHeroWord1208 = 1208;

// The time runs from mf_StateTime, so a state that waits relies on Stamp or IO_Traps_fnv_SetState
// having been called on the way in.
bool Waited(const Vars& v, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(v.Get(mf_StateTime), seconds) != 0;
}

// The tracks read this bit as the sign that the current action has ended, and hold or change state
// by it.
bool EndBit(OBJ_tdst_GameObject* trap)
{
    return AI_EvalFunc_ACTGetStateBit_C(trap) != 0;
}

void Stamp(Vars& v)
{
    v.Set(mf_StateTime, AI_EvalFunc_TIMEGet_C());
}

constexpr Var<VarType::Obj> kFx[3] = {mo_Fx1, mo_Fx2, mo_Fx3};

// The count is the number of particle objects the kind uses, 3 for kind 5 and 1 for kind 9.
// Turning on also clears the flag that stops emission.
void Emit(Vars& v, int32_t count, bool on)
{
    for (int32_t i = 0; i < count; ++i)
        if (OBJ_tdst_GameObject* o = v.Object(kFx[i]))
            AI_EvalFunc_SFXParticleSetFlags_C(o, on ? kEmissionOn : kEmissionOff, on ? kEmissionOff : 0);
}

// Both flags are written along with the switch, so the follower in Trap.cpp sees no difference and
// does not apply it a second time. FxOff does the same.
void FxOn(OBJ_tdst_GameObject* trap, Vars& v)
{
    AI_EvalFunc_MDFDisable_C(trap, kFxModifiers, -1, 0);
    v.Set(mb_FxOff, 0);
    v.Set(mb_FxOffApplied, 0);
}

void FxOff(OBJ_tdst_GameObject* trap, Vars& v)
{
    AI_EvalFunc_MDFDisable_C(trap, kFxModifiers, -1, 1);
    v.Set(mb_FxOff, 1);
    v.Set(mb_FxOffApplied, 1);
}

void SourcesAt(OBJ_tdst_GameObject* trap, std::initializer_list<uint32_t> emitters)
{
    // The axes are turned a quarter about x compared with the strike particles in Trap.cpp. Each
    // emitter that can be found gets one source at the trap's position.
    const MATH_tdst_Vector at = enemy::PosOf(trap), i{1, 0, 0}, j{0, 0, -1}, k{0, 1, 0};
    for (uint32_t key : emitters)
        if (OBJ_tdst_GameObject* e = AI2C_RefToObject(enemy::ResolveKeyHandle('(', key)))
            AI_EvalFunc_SFXParticleAddSource_C(e, &at, &i, &j, &k, nullptr);
}

/// The active phase's set-up of the kind.
void BeginKind(OBJ_tdst_GameObject* trap, Vars& v)
{
    v.Set(mf_TravelTarget, 0.0f);
    v.Set(mf_Travel, 0.0f);
    v.Set(mf_TravelTarget, v.Get(mf_TravelDistance));
    // The rest position is taken anew at each start of the active phase, so the slide is measured
    // from where the trap stands now and not from where it was created.
    v.Set(mv_RestPos, enemy::PosOf(trap));
    v.Set(mv_SlidePos, enemy::PosOf(trap));
    v.Set(mv_RestSight, enemy::SightOf(trap));
    switch (v.Get(mi_Kind))
    {
    // Kind 1 leaves without arming because start-up armed it when the hero came into reach; its
    // time here opens the half second that KindOneDone measures.
    case 1: v.Set(mf_KindTime, AI_EvalFunc_TIMEGet_C()); return;
    case 3: v.Set(mi_HitVariant, 1); break;
    case 5:
        FxOn(trap, v);
        // The collision objects are on only from here until the ending track switches them off
        // again.
        AI_EvalFunc_COLChangeActiveCobs_C(trap, 0xff, 0);
        break;
    case 6: IO_Traps_fnv_BladeWallChooseSide(trap); break;
    case 8: AI_EvalFunc_COLChangeActiveCobs_C(trap, 0xff, 0); break;
    case 9:
        FxOn(trap, v);
        if (OBJ_tdst_GameObject* o = v.Object(mo_Fx1)) AI_EvalFunc_SFXParticleSetFlags_C(o, 0, kEmissionOff);
        break;
    default: break;
    }
    IO_Traps_fnv_ArmHitZone(trap);
}

bool KindOneDone(OBJ_tdst_GameObject* trap, const Vars& v)
{
    int32_t inReach = 0;
    IO_Traps_fnv_HeroInReach(trap, &inReach);
    // The phase ends when the hero leaves reach or after half a second, whichever comes first.
    return !inReach || AI_EvalFunc_TIMEElapsed_C(v.Get(mf_KindTime), 0.5f);
}

// For kinds 5, 8 and 9 this question also moves the trap one step, so it must be asked once per
// pass. Kinds 3, 4 and 6 never finish by themselves and end by a stop or by the end of their
// action; an unknown kind is done at once.
bool KindDone(OBJ_tdst_GameObject* trap, const Vars& v)
{
    int32_t done = 0;
    switch (v.Get(mi_Kind))
    {
    case 1: return KindOneDone(trap, v);
    case 3:
    case 4:
    case 6: IO_Traps_fnv_NeverDone(trap, &done); return done != 0;
    case 5:
    case 8:
    case 9: IO_Traps_fnv_SlideDone(trap, &done); return done != 0;
    default: return true;
    }
}

// These are squares, to be compared without a root: 2 units for kinds 1 and 9, 3 for kind 5, 4 for
// kind 8 and 10 for the rest.
float ReachSquared(int32_t kind)
{
    if (kind == 1 || kind == 9) return 4.0f;
    if (kind == 5) return 9.0f;
    if (kind == 8) return 16.0f;
    return 100.0f;
}

// The local x axis in world space, brought to length 1 so that it can serve as a direction and be
// multiplied by distances.
MATH_tdst_Vector SideOf(OBJ_tdst_GameObject* o)
{
    const MATH_tdst_Vector x{1, 0, 0};
    const MATH_tdst_Vector w = AI_EvalFunc_MATHLocalToWorldVector_C(o, &x);
    return AI_EvalFunc_MATHNormalizeVector_C(&w);
}

MATH_tdst_Vector Neg(const MATH_tdst_Vector& v)
{
    return {-v.x, -v.y, -v.z};
}

bool Candidate(OBJ_tdst_GameObject* o)
{
    return o && (AI_EvalFunc_COLGetZoneTag_C(o, 2) & kVictimTags);
}

void HitThrough(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject* striker, const OBJ_tdst_GameObject* const* list,
                int32_t n, bool grab)
{
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = const_cast<OBJ_tdst_GameObject*>(list[i]);
        if (!Candidate(o)) continue;
        // Grabbing happens before the victim test, so an object hit a moment ago is attached as
        // well, even though it is not hurt again.
        if (grab) AI_EvalFunc_OBJAttachToFather_C(o, trap);
        int32_t fresh = 0;
        IO_Traps_fnv_AddVictim(trap, &fresh, o);
        // Only a newly recorded victim is hurt, which limits a lasting contact to one message per
        // rehit delay.
        if (fresh) IO_Traps_fnv_SendHurt(trap, o, striker);
    }
}

/// The objects touching zone 3 of the asker; at most kRoom.
int32_t Touching(OBJ_tdst_GameObject* asker, OBJ_tdst_GameObject** out, int32_t required, int32_t selector)
{
    // The query fills plain words, which are turned into object pointers afterwards. The count is
    // held between 0 and kRoom, so out must have room for kRoom entries.
    uint32_t words[kRoom] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kRoom)};
    int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(asker, &list, 3, 2, required, 0, selector);
    n = n < 0 ? 0 : n > kRoom ? kRoom : n;
    for (int32_t i = 0; i < n; ++i) out[i] = AI_ValueToObject(words[i]);
    return n;
}

// The trap's zone and those of its linked weapons always switch together. Writing both flags tells
// the follower that nothing is left to apply.
void ZoneBit(OBJ_tdst_GameObject* trap, Vars& v, bool on)
{
    AI_EvalFunc_COLChangeActiveZones_C(trap, on ? kHitZoneBit : 0, on ? 0 : kHitZoneBit);
    for (int32_t k = 0; k < kLinked; ++k)
        if (OBJ_tdst_GameObject* o = Named(v.Get(mao_Linked, k)))
            AI_EvalFunc_COLChangeActiveZones_C(o, on ? kHitZoneBit : 0, on ? 0 : kHitZoneBit);
    v.Set(mb_HitZoneOn, on ? 1 : 0);
    v.Set(mb_HitZoneApplied, on ? 1 : 0);
}
}  // namespace

// ---------------------------------------------------------------- procedures of the cycle

void IO_Traps_fnv_SetState(OBJ_tdst_GameObject* trap, int32_t state)
{
    Trap t(trap, "IO_Traps_fnv_SetState");
    if (!t) return;
    // Each phase has one track function in slot 2, started by its first state: 1, 4 or 7. State 0
    // empties the slot, and any other value is only recorded and stamped.
    const KeyIndex track = state == 1 ? kStartUp : state == 4 ? kActive : kEnding;
    if (state == 0) AI_EvalFunc_AITrackClear_C(2);
    else if (state == 1 || state == 4 || state == 7)
    {
        if (AI_tdst_Function* f = Keys().Function(track)) AI_EvalFunc_AITrackChange_C(2, f);
        else enemy::ReportMissing(kModel, Keys().Key(track));
    }
    // The stamp starts the wait of the new state. State and time are written even when the
    // function is missing, after the report.
    Stamp(t.V());
    SetState(trap, t.V(), state);
}

void IO_Traps_fnv_NeverDone(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = 0;
}

void IO_Traps_fnv_SlideDone(OBJ_tdst_GameObject* trap, int32_t* out)
{
    *out = 0;
    Trap t(trap, "IO_Traps_fnv_SlideDone");
    if (!t) return;
    Vars& v = t.V();
    const float was = v.Get(mf_Travel);
    float travel = was;
    // With a distance of 3, a speed of 2 and a 0.1 s frame the step is 0.2, so the trap needs 15
    // passes out and 15 back.
    const float target = v.Get(mf_TravelTarget), step = AI_EvalFunc_TIMEGetFrameTime_C() * v.Get(mf_TravelSpeed);
    if (std::isfinite(step) && step > 0.0f && travel != target)
        travel = travel < target ? std::min(travel + step, target) : std::max(travel - step, target);
    else if (!std::isfinite(step) || !std::isfinite(travel)) travel = target;
    v.Set(mf_Travel, travel);
    objects::IO_TraceWord(trap, kModel, "mf_Travel", was, travel);
    const MATH_tdst_Vector local{0, -travel, 0};
    const MATH_tdst_Vector along = AI_EvalFunc_MATHLocalToWorldVector_C(trap, &local);
    const MATH_tdst_Vector rest = v.Get(mv_RestPos);
    // The position is rebuilt from the rest position and the whole travel, so rounding does not
    // add up over many frames.
    const MATH_tdst_Vector at{rest.x + along.x, rest.y + along.y, rest.z + along.z};
    v.Set(mv_SlidePos, at);
    AI_EvalFunc_OBJSetPos_C(trap, &at);
    if (travel != target) return;
    // At full extension the trap turns back without looking at a stop. A stop is taken up only
    // once it is fully retracted, and without one it slides out again.
    if (target > 0.0f) v.Set(mf_TravelTarget, 0.0f);
    else if (v.Get(mb_StopRequested)) *out = 1;
    else v.Set(mf_TravelTarget, v.Get(mf_TravelDistance));
}

// Travel, target and position go back together; resetting only one would leave the stored slide at
// odds with where the trap stands.
void IO_Traps_fnv_ResetTravel(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_ResetTravel");
    if (!t) return;
    t.V().Set(mf_TravelTarget, 0.0f);
    t.V().Set(mf_Travel, 0.0f);
    const MATH_tdst_Vector rest = t.V().Get(mv_RestPos);
    t.V().Set(mv_SlidePos, rest);
    AI_EvalFunc_OBJSetPos_C(trap, &rest);
}

void IO_Traps_fnv_SideOfWall(OBJ_tdst_GameObject* trap, int32_t* out, const MATH_tdst_Vector& point)
{
    *out = 0;
    if (!trap) return;
    const MATH_tdst_Vector at = enemy::PosOf(trap), sight = enemy::SightOf(trap), side = SideOf(trap);
    auto crossZ = [&](const MATH_tdst_Vector& from) {
        MATH_tdst_Vector d{point.x - from.x, point.y - from.y, point.z - from.z};
        d = AI_EvalFunc_MATHNormalizeVector_C(&d);
        // The sign tells on which side of the line through from, running along the sight, the
        // point lies.
        return sight.x * d.y - sight.y * d.x;
    };
    // The point must lie on the same side of a second line, 4 units along the side axis, or the
    // answer is 0. With the trap at the origin, sight (0,-1,0) and side (1,0,0), a point at x = 6
    // gives 2, x = 2 gives 0 and x = -6 gives 1.
    if (crossZ(at) > 0.0f)
        *out = crossZ({at.x + 4 * side.x, at.y + 4 * side.y, at.z + 4 * side.z}) > 0.0f ? 2 : 0;
    else
        *out = crossZ({at.x - 4 * side.x, at.y - 4 * side.y, at.z - 4 * side.z}) <= 0.0f ? 1 : 0;
}

void IO_Traps_fnv_BladeWallChooseSide(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_BladeWallChooseSide");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* actor = v.Object(mo_TriggerActor);
    if (!actor) return enemy::Report(kModel, "The Trigger Actor is invalid", trap);
    int32_t side = 0;
    IO_Traps_fnv_SideOfWall(trap, &side, enemy::PosOf(actor));
    // Between the two lines the previous choice stays. Otherwise exactly one of the two flags is
    // set, and the active track picks its action from them.
    if (side == 0) return;
    v.Set(mb_SideA, side == 2 ? 1 : 0);
    v.Set(mb_SideB, side == 1 ? 1 : 0);
}

// ---------------------------------------------------------------- hits

void IO_Traps_fnv_ArmHitZone(OBJ_tdst_GameObject* trap)
{
    if (Trap t{trap, "IO_Traps_fnv_ArmHitZone"}) ZoneBit(trap, t.V(), true);
}

void IO_Traps_fnv_DisarmHitZone(OBJ_tdst_GameObject* trap)
{
    if (Trap t{trap, "IO_Traps_fnv_DisarmHitZone"}) ZoneBit(trap, t.V(), false);
}

void IO_Traps_fnv_AddVictim(OBJ_tdst_GameObject* trap, int32_t* out, OBJ_tdst_GameObject* victim)
{
    *out = 0;
    Trap t(trap, "IO_Traps_fnv_AddVictim");
    if (!t || !victim) return;
    Vars& v = t.V();
    const uint32_t ref = enemy::RefOf(victim);
    // All slots are searched for the victim before a free one is taken. With slot 0 empty and the
    // victim in slot 1, a single loop would record it twice and hurt it again.
    for (int32_t i = 0; i < kVictims; ++i)
        if (v.Get(mao_Victim, i) == ref) return;
    for (int32_t i = 0; i < kVictims; ++i)
    {
        if (v.Get(mao_Victim, i) != 0u) continue;
        v.Set(mao_Victim, i, ref);
        // This time is what ExpireVictims measures the rehit delay from.
        v.Set(maf_VictimTime, i, AI_EvalFunc_TIMEGet_C());
        *out = 1;
        return;
    }
    // Both slots taken: the victim is not recorded, so it is not hurt.
    enemy::Report(kModel, "No more place in the array", trap);
}

void IO_Traps_fnv_SendHurt(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject* victim, OBJ_tdst_GameObject* striker)
{
    Trap t(trap, "IO_Traps_fnv_SendHurt");
    if (!t || !victim) return;
    Vars& v = t.V();
    const int32_t kind = v.Get(mi_Kind);
    // The striker is the weapon that touched, or the trap itself when its own zone did; most
    // positions and directions below come from it.
    OBJ_tdst_GameObject* s = striker ? striker : trap;
    MATH_tdst_Vector at{0, 0, 0}, dir{0, 0, 0};
    float damage = 0.0f;
    switch (kind)
    {
    case 1: damage = 30; at = enemy::PosOf(trap); dir = enemy::SightOf(trap); break;
    case 3:
        damage = 40;
        at = enemy::PosOf(s);
        // The two weapons push opposite ways: the one in slot 0 along the trap's side axis, any
        // other striker against it.
        dir = s == Named(v.Get(mao_Linked, 0)) ? SideOf(trap) : Neg(SideOf(trap));
        break;
    case 4:
        damage = 50;
        at = enemy::PosOf(s);
        dir = SideOf(s);
        // The push turns round in the second half of the animation: with 40 frames, frames above
        // 20 use the opposite direction.
        if (AI_EvalFunc_ANIGetFrame_C(trap, 0) > float(AI_EvalFunc_ANIGetFrameCount_C(trap, 0) / 2)) dir = Neg(dir);
        break;
    case 5: damage = 20; at = enemy::PosOf(s); dir = enemy::SightOf(s); break;
    case 6:
        damage = 75;
        at = enemy::PosOf(s);
        dir = SideOf(s);
        // The blade wall's side goes into the packed integer below. The other kinds leave
        // mi_HurtSide as it is.
        v.Set(mi_HurtSide, v.Get(mb_SideB) ? 1 : 2);
        break;
    case 8: damage = 50; at = enemy::PosOf(trap); dir = enemy::SightOf(trap); break;
    case 9: damage = 30; at = enemy::PosOf(trap); dir = enemy::SightOf(trap); break;
    // The message is still sent for such a kind, with zero damage and zero vectors.
    default: enemy::Report(kModel, "a trap kind outside the table hurts with nothing", trap); break;
    }
    AI_tdst_Message m{};
    m.ul_Sender = enemy::RefOf(trap);
    m.ul_Object2 = enemy::RefOf(s);
    m.af_Vector1[0] = at.x, m.af_Vector1[1] = at.y, m.af_Vector1[2] = at.z;
    m.af_Vector2[0] = dir.x, m.af_Vector2[1] = dir.y, m.af_Vector2[2] = dir.z;
    m.f_Float1 = damage;
    // Hurt type and side are packed into one integer. Kind 6 with type 4 and side 2 gives 1 + 64 +
    // 4096 * 514 = 2105409. The type must stay below 256, or it would run into the side's part.
    m.l_Int1 = 1 + 16 * v.Get(mi_HurtType) + 4096 * (512 + v.Get(mi_HurtSide));
    m.l_Int2 = kind == 3 || kind == 8 ? v.Get(mi_HitVariant) : 0;
    m.l_Id = enemy::msg::kHurt;
    objects::IO_TraceSend(trap, kModel, m, victim);
    AI_EvalFunc_MSGSend_C(victim, &m);
}

void IO_Traps_fnv_TestHits(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_TestHits");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* hero = Keys().Object(kHero);
    if (!hero) return;
    const MATH_tdst_Vector h = enemy::PosOf(hero), p = enemy::PosOf(trap);
    const float dx = h.x - p.x, dy = h.y - p.y, dz = h.z - p.z;
    // This cheap test spares the contact queries while the hero is far away. For kind 5 a hero 2.5
    // units off passes (6.25 < 9) and one at 3 does not. It also means that nobody is hurt while
    // the hero is out of reach.
    if (!(dx * dx + dy * dy < ReachSquared(v.Get(mi_Kind))) || !(std::fabs(dz) < 10.0f)) return;
    OBJ_tdst_GameObject* list[kRoom] = {};
    int32_t n = Touching(trap, list, 3, 1);
    // Contacts of the trap's own zone come first and end the test, so the weapons are asked only
    // when there are none. These contacts never grab.
    if (n > 0) return HitThrough(trap, trap, list, n, false);
    for (int32_t k = 0; k < kLinked; ++k)
    {
        OBJ_tdst_GameObject* linked = Named(v.Get(mao_Linked, k));
        if (!linked) continue;
        n = Touching(linked, list, -1, 0);
        // A grabbed victim is attached to the trap, not to the weapon that touched it.
        HitThrough(trap, linked, list, n, v.Get(mb_GrabVictims) != 0);
    }
}

void IO_Traps_fnv_HeroInReach(OBJ_tdst_GameObject* trap, int32_t* out)
{
    *out = 0;
    Trap t(trap, "IO_Traps_fnv_HeroInReach");
    if (!t || t.V().Get(mi_Kind) != 1) return;
    OBJ_tdst_GameObject* hero = Keys().Object(kHero);
    if (!hero) return;
    const MATH_tdst_Vector h = enemy::PosOf(hero), p = enemy::PosOf(trap);
    const float dx = h.x - p.x, dy = h.y - p.y, dz = h.z - p.z;
    // Only inside a sphere of 3 units is the contact query made; unlike TestHits, the height
    // counts in the distance here.
    if (!(dx * dx + dy * dy + dz * dz < 9.0f)) return;
    uint32_t words[kRoom] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kRoom)};
    if (AI_EvalFunc_COLGetCollidingObjects_C(trap, &list, 2, 2, 3, 0, 1) <= 0) return;
    // The global word is set on any contact, even when the hero turns out not to be ready below
    // and the answer stays 0.
    enemy::SetWordOf(Keys().Object(kGlobal), kGlobalReachWord, 1);
    const bool ready = enemy::WordOf(hero, kHeroWord908) == 2 || enemy::WordOf(hero, kHeroWord1208) != 3;
    int32_t life = 0;
    Kaelor_fni_GetLife(hero, &life);
    *out = ready && life > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the tracks

int IO_Traps_StartUpTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_StartUpTrack");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    // This goes on with the counter that set-up began, so the cycle holds back until it reaches 8,
    // by which time set-up's own threshold of 2 has been passed.
    if (v.Get(mi_FrameCount) < 8)
    {
        v.Set(mi_FrameCount, v.Get(mi_FrameCount) + 1);
        return AI_Cl_CompiledDone;
    }
    const int32_t kind = v.Get(mi_Kind);
    // The states are tested one after the other, not as alternatives, so a trap without a start
    // action goes from 1 through 3 to 4 in one pass.
    if (v.Get(mi_State) == 1)
    {
        if (!Waited(v, v.Get(mf_StartDelay))) return AI_Cl_CompiledDone;
        if (kind == 1)
        {
            // Kind 1 may wait in state 1 for a long time, so a stop is taken here and leads
            // straight to rest without the ending.
            if (v.Get(mb_StopRequested))
            {
                SetState(self, v, 0);
                v.Set(mb_StopRequested, 0);
                AI_EvalFunc_AITrackClear_C(2);
                return AI_Cl_CompiledDone;
            }
            int32_t inReach = 0;
            IO_Traps_fnv_HeroInReach(self, &inReach);
            // Kind 1 stays in state 1 and asks again each pass until the hero comes into reach.
            if (!inReach) return AI_Cl_CompiledDone;
            IO_Traps_fnv_ArmHitZone(self);
            SourcesAt(self, {0x87004b6du, 0x87004b6fu});
        }
        // Kind 4 is armed early because its start action can already hit; state 2 tests for that.
        if (kind == 4) IO_Traps_fnv_ArmHitZone(self);
        if (kind == 8) SourcesAt(self, {0x87004b71u});
        if (v.Get(mb_StartAction))
        {
            AI_EvalFunc_ACTSetAction_C(self, kStartAction);
            SetState(self, v, 2);
        }
        else
        {
            SetState(self, v, 3);
            Stamp(v);
        }
    }
    if (v.Get(mi_State) == 2)
    {
        if (kind == 4) IO_Traps_fnv_TestHits(self);
        if (EndBit(self))
        {
            SetState(self, v, 3);
            Stamp(v);
        }
    }
    if (v.Get(mi_State) == 3)
    {
        // Emission starts just before the active phase. A stop that came during start-up skips
        // that phase and goes to the ending.
        if (!v.Get(mb_StopRequested))
        {
            if (kind == 6) IO_Traps_fnv_BladeWallChooseSide(self);
            if (kind == 5) Emit(v, 3, true);
            if (kind == 9) Emit(v, 1, true);
            IO_Traps_fnv_SetState(self, 4);
        }
        else IO_Traps_fnv_SetState(self, 7);
    }
    IO_Traps_fnv_TestHits(self);
    return AI_Cl_CompiledDone;
}

int IO_Traps_ActiveTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_ActiveTrack");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    const int32_t kind = v.Get(mi_Kind);
    if (v.Get(mi_State) == 4)
    {
        if (!Waited(v, v.Get(mf_ActiveDelay))) return AI_Cl_CompiledDone;
        // The speed target comes before PlayAction, but the action still starts at the present
        // factor; BlendSpeed then moves it to the active speed.
        v.Set(mf_StateTime, 0.0f);
        IO_Traps_fnv_SetSpeedTarget(self, v.Get(mf_ActiveSpeed));
        if (v.Get(mb_SideA)) IO_Traps_fnv_PlayAction(self, kSideAAction);
        else if (v.Get(mb_SideB)) IO_Traps_fnv_PlayAction(self, kSideBAction);
        BeginKind(self, v);
        SetState(self, v, 5);
        return AI_Cl_CompiledDone;
    }
    if (v.Get(mi_State) == 5)
    {
        // The side A action is repeated each time it ends, except for the blade wall, for which
        // its end means the stroke is over.
        if (kind != 6 && v.Get(mb_SideA) && EndBit(self)) IO_Traps_fnv_PlayAction(self, kSideAAction);
        // Hits are tested before the done question because that question moves a sliding trap.
        IO_Traps_fnv_TestHits(self);
        // Asked in every pass and kept in a variable: inside the condition below it could be
        // skipped, and the slide would miss a step.
        const bool done = KindDone(self, v);
        const bool struck = (v.Get(mb_SideB) || (kind == 6 && v.Get(mb_SideA))) && EndBit(self);
        // A sliding trap takes a stop through its done test: it finishes its
        // extension and retracts before it ends, never leaving its blade out.
        const bool sliding = kind == 5 || kind == 8 || kind == 9;
        if (struck || (v.Get(mb_StopRequested) && !sliding) || done)
        {
            SetState(self, v, 6);
            // Zero marks the first pass of state 6, where the time is taken and the zone disarmed
            // once.
            v.Set(mf_StateTime, 0.0f);
        }
        return AI_Cl_CompiledDone;
    }
    if (v.Get(mi_State) != 6) return AI_Cl_CompiledDone;
    if (v.Get(mf_StateTime) == 0.0f)
    {
        Stamp(v);
        // Kind 1 stays armed through the pause and the ending action; state 9 disarms it.
        if (kind != 1) IO_Traps_fnv_DisarmHitZone(self);
    }
    if (v.Get(mb_StopRequested))
    {
        // A stop waits for the running action to end, so the ending does not cut it off.
        if (!EndBit(self)) return AI_Cl_CompiledDone;
        IO_Traps_fnv_SetSpeedTarget(self, 1.0f);
        IO_Traps_fnv_SetState(self, 7);
        return AI_Cl_CompiledDone;
    }
    if (!Waited(v, v.Get(mf_RepeatPause))) return AI_Cl_CompiledDone;
    // Kind 1 strikes once per cycle and goes to the ending, where it waits to rearm; the other
    // kinds strike again from here.
    if (kind == 1)
    {
        IO_Traps_fnv_SetSpeedTarget(self, 1.0f);
        IO_Traps_fnv_SetState(self, 7);
        return AI_Cl_CompiledDone;
    }
    if (kind == 6)
    {
        // The side is chosen again for each stroke, because the actor may have moved to the other
        // side since the last one.
        IO_Traps_fnv_BladeWallChooseSide(self);
        AI_EvalFunc_ACTSetAction_C(self, v.Get(mb_SideA) ? 5 : 4);
    }
    else if (v.Get(mb_SideB))
    {
        AI_EvalFunc_ACTSetAction_C(self, 4);
        v.Set(mi_HitVariant, 1);
    }
    v.Set(mf_StateTime, 0.0f);
    // The return goes to state 5 and not 4, so BeginKind is not repeated and the stored rest
    // position stays. That is why the zone has to be armed here again.
    SetState(self, v, 5);
    IO_Traps_fnv_ArmHitZone(self);
    return AI_Cl_CompiledDone;
}

int IO_Traps_EndingTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_EndingTrack");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    const int32_t kind = v.Get(mi_Kind);
    if (v.Get(mi_State) == 7)
    {
        if (!Waited(v, v.Get(mf_EndDelay))) return AI_Cl_CompiledDone;
        // Particles and collision objects go off as soon as the end delay is over, before the
        // ending action plays.
        if (kind == 5 || kind == 9) FxOff(self, v);
        if (kind == 5 || kind == 8) AI_EvalFunc_COLChangeActiveCobs_C(self, 0, 0xff);
        // Kind 4 is armed again so that its ending action can hit as well; state 8 runs the test
        // and state 9 disarms it.
        if (kind == 4) IO_Traps_fnv_ArmHitZone(self);
        if (v.Get(mb_EndAction))
        {
            AI_EvalFunc_ACTSetAction_C(self, kEndAction);
            SetState(self, v, 8);
        }
        else SetState(self, v, 9);
    }
    if (v.Get(mi_State) == 8)
    {
        if (kind == 4) IO_Traps_fnv_TestHits(self);
        if (!EndBit(self)) return AI_Cl_CompiledDone;
        SetState(self, v, 9);
        // The rearm delay of kind 1 counts from the end of the action. Without an ending action it
        // counts from the entry into state 7.
        if (kind == 1) Stamp(v);
    }
    if (v.Get(mi_State) != 9) return AI_Cl_CompiledDone;
    IO_Traps_fnv_DisarmHitZone(self);
    if (v.Get(mb_StopRequested))
    {
        // Only a stop turns the emitters off and puts the trap back at its rest position; taking
        // up the request also clears it.
        if (kind == 9 || kind == 5)
        {
            Emit(v, kind == 5 ? 3 : 1, false);
            IO_Traps_fnv_ResetTravel(self);
        }
        v.Set(mb_StopRequested, 0);
    }
    else if (kind == 1)
    {
        // Without a stop, kind 1 goes back to state 1 by itself after the delay and waits for the
        // hero again.
        if (Waited(v, v.Get(mf_RearmDelay))) IO_Traps_fnv_SetState(self, 1);
        return AI_Cl_CompiledDone;
    }
    // The start itself also raised this counter and a stop clears it, so a stopped trap goes on to
    // rest unless a new start came during the ending. However many starts were counted, one new
    // cycle follows.
    if (v.Get(mi_Retrigger) != 0)
    {
        IO_Traps_fnv_SetState(self, 1);
        v.Set(mi_Retrigger, 0);
        return AI_Cl_CompiledDone;
    }
    // Rest is state 0 with slot 2 empty, and Trigger starts a new cycle only from state 0.
    SetState(self, v, 0);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}
