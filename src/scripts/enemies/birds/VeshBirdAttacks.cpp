// The flying creature's attacks: the dive, the hover attacks behind and in
// front of the hero, the retreat after a hit, the weapon hit test with its
// hit list, and the repulsion by a hero who counters.

#include "scripts/enemies/birds/VeshBirdProcs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/birds/VeshBirdCommon.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"

using namespace enemy;
using namespace enemy::bird;

namespace
{
// The bit is 1 << 3, the mask form of zone 3; the two must change together. kMaxHits sizes the
// query's result array.
constexpr int32_t kMaxHits = 3, kWeaponZone = 3, kWeaponZoneBit = 0x8;
constexpr uint32_t kRepulseSound = 0xf0030024u;
// The low centre lies 1.0 below the rest centre on the zone's y axis.
const MATH_tdst_Vector kRestCentre{0, -0.5f, 0}, kLowCentre{0, -1.5f, 0};

// Builds the message once for a whole test: the bird as sender, its damage, and its sight as the
// direction.
AI_tdst_Message HurtMessage(OBJ_tdst_GameObject* self, const Vars& v)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(self);
    m.f_Float1 = v.Get(f_Damage);
    // Gives 0x4014, or 0x4514 while action 12 plays.
    m.l_Int1 = 0x14 + 0x4000 + (AI_EvalFunc_ACTGetAction_C(self) == 12 ? 0x500 : 0);
    const MATH_tdst_Vector sight = SightOf(self);
    m.af_Vector2[0] = sight.x, m.af_Vector2[1] = sight.y, m.af_Vector2[2] = sight.z;
    m.l_Id = msg::kHurt;
    return m;
}

constexpr HitList kHits{i_HitCount, ao_HitList};

/// Strikes the object unless it is no target or already struck.
void StrikeObject(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* o, AI_tdst_Message& hurt)
{
    if (!EnterHitList(v, kHits, self, o)) return;
    // Each struck object gets its own copy, as MSGSend takes a pointer it could write through and
    // the next object needs the original values.
    AI_tdst_Message m = hurt;
    AI_EvalFunc_MSGSend_C(o, &m);
    OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey);
    // Read after the blow has been sent. Without a fight manager the status is 0, and the bird is
    // not repulsed.
    const int32_t status = fight ? Fight_Manager_fni_GetActorAttackStatus(fight, o) : 0;
    if (status == 70 || status == 230) VeshBird_fnv_Repulse(self);
}

// Holds back the weapon test until the action has passed frame 30, so the opening of a hover
// attack cannot strike. The hit count is not needed here.
void CheckIfLate(OBJ_tdst_GameObject* self)
{
    if (AI_EvalFunc_ANIGetFrame_C(self, 0) > 30.0f)
    {
        int32_t hits = 0;
        VeshBird_fn_CheckForWeaponCollision(self, &hits);
    }
}

void BackToPatrolIfFree(OBJ_tdst_GameObject* self, const Vars& v)
{
    if (!v.Get(b_Engaged)) VeshBird_fnv_StartPatrol(self);
}

// The common start of the retreat and both hover attacks. It empties the hit list, so objects
// struck in the previous attack can be struck again, and restarts both timers before it sets
// action and track.
void StartHover(OBJ_tdst_GameObject* bird, int32_t action, uint32_t track, const char* procedure)
{
    Scope t = On(bird, procedure);
    if (!t) return;
    Vars& v = t.V();
    VeshBird_fnv_ClearHitList(bird);
    v.Set(f_WaitStart, Now());
    v.Set(f_PhaseStart, Now());
    v.Set(i_State, kAttack);
    v.Set(i_StateCode, 302);
    SetAction(bird, action);
    ChangeTrack(track);
}

MATH_tdst_Vector Up(const MATH_tdst_Vector& o)
{
    return Add(o, MATH_tdst_Vector{0, 0, 0.5f});
}
}  // namespace

// Strikes what the weapon zone touches and returns the size of the hit list, not the hits of this
// call alone. With the zone inactive the caller still receives the count so far.
void VeshBird_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bird, int32_t* out)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fn_CheckForWeaponCollision");
    if (!t) return;
    Vars& v = t.V();
    *out = v.Get(i_HitCount);
    if (!(AI_EvalFunc_COLGetActiveZones_C(bird) & kWeaponZoneBit)) return;
    int32_t heroStatus = 0;
    if (OBJ_tdst_GameObject* hero = Hero()) Kaelor_fni_GetAttackStatus(hero, &heroStatus);
    // The zone is lowered only for the query below and put back right after it, before any blow is
    // sent.
    if (heroStatus == 20) AI_EvalFunc_COLSetZoneCenter_C(bird, kWeaponZone, &kLowCentre);
    uint32_t words[kMaxHits] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), kMaxHits};
    // The result bounds the loop over a three-word local array, so it is forced into 0 to 3.
    const int32_t n = std::clamp(AI_EvalFunc_COLGetCollidingObjects_C(bird, &found, kWeaponZone, 2, 1, 0, 1), 0, kMaxHits);
    AI_EvalFunc_COLSetZoneCenter_C(bird, kWeaponZone, &kRestCentre);
    if (n > 0)
    {
        AI_tdst_Message hurt = HurtMessage(bird, v);
        for (int32_t i = 0; i < n; ++i) StrikeObject(bird, v, AI_ValueToObject(words[i]), hurt);
    }
    *out = v.Get(i_HitCount);
}

void VeshBird_fnv_ClearHitList(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_ClearHitList");
    if (!t) return;
    ClearHitList(t.V(), kHits);
}

void VeshBird_fnv_Repulse(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_Repulse");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector h = HeroPos(), away = Sub(PosOf(bird), h);
    const float n = Length(away);
    // A point 0.4 from the hero toward the bird: with the bird 2.0 away along x the scale is 0.2
    // and the offset (0.4, 0, 0). At distance 0 the zero vector is used as it is, which avoids the
    // division.
    MATH_tdst_Vector p = Add(h, n > 0.0f ? Scale(away, 0.4f / n) : away);
    p.z += 1.2f;
    if (OBJ_tdst_GameObject* sparks = v.Object(o_RepulseParticles))
    {
        const MATH_tdst_Vector none{0, 0, 0};
        AI_EvalFunc_SFXParticleAddSource_C(sparks, &p, &none, &none, &none, nullptr);
    }
    AI_EvalFunc_SNDPlay_C(bird, 2, int32_t(kRepulseSound));
    // State code 301 selects the dive's repulsion, action 24; the hover attacks and the retreat
    // carry 302 and get action 17.
    if (v.Get(i_StateCode) == 301)
    {
        Report("VeshBird_fnv_Repulse", "C_ACT_Dive_Repulsion", bird);
        SetAction(bird, 24);
    }
    else
    {
        Report("VeshBird_fnv_Repulse", "C_ACT_Attack_Repulsion", bird);
        SetAction(bird, 17);
    }
    // The end track waits for this action to finish and then starts the retreat.
    PutInSlot2(kRepulsionEndKey);
}

int VeshBird_Trk_RepulsionEnd()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (Current().Valid() && ActionEnded(self)) VeshBird_fnv_StartRetreat(self);
    return 1000;
}

int VeshBird_Trk_Dive()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    int32_t hits = 0;
    VeshBird_fn_CheckForWeaponCollision(self, &hits);
    if (AI_EvalFunc_COLReportExists_C(self, 128))
    {
        // Contact with the hero ends the dive in a retreat; contact with anything else plays
        // action 13 and waits in the repelled track before a new approach.
        if (AI_EvalFunc_COLGetReportOtherObject_C(self, 128) == Hero())
            VeshBird_fnv_StartRetreat(self);
        else
        {
            SetAction(self, 13);
            ChangeTrack(kRepelledKey);
        }
    }
    const MATH_tdst_Vector d = Sub(HeroPos(), v.Get(v_Position));
    // The dive gains 20 units of speed per second, for example 0.4 in a frame of 0.02 s.
    v.Set(f_DiveSpeed, v.Get(f_DiveSpeed) + FrameTime() * 20.0f);
    // The direction is taken afresh each frame, so the dive follows a moving hero.
    v.Set(v_Velocity, Scale(Normalised(d), v.Get(f_DiveSpeed)));
    LookAtHero(self, v, FrameTime() * 3.0f, kUp);
    GiveSpeed(self, v);
    return 1000;
}

// Keeps turning toward the hero until the action ends. The hit list is emptied before the
// approach, so that the next attack can strike the hero again.
int VeshBird_Trk_Repelled()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    LookAtHero(self, v, FrameTime() * 3.0f, kUp);
    if (!ActionEnded(self)) return 1000;
    VeshBird_fnv_ClearHitList(self);
    VeshBird_fnv_StartApproach(self);
    return 1000;
}

// ---------------------------------------------------------------- retreat
void VeshBird_fnv_StartRetreat(OBJ_tdst_GameObject* bird)
{
    StartHover(bird, 11, kRetreatKey, "VeshBird_fnv_StartRetreat");
}

namespace
{
void HoverAboveHero(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(v_Target, Add(HeroPos(), MATH_tdst_Vector{0, 0, 1.5f}));
    if (ActionEnded(self))
    {
        // f_PhaseStart was set when the retreat began. Before 10 s have passed, action 11 is set
        // again, which sends the retreat track back to the flight to the hover point.
        if (Now() - v.Get(f_PhaseStart) >= 10.0f)
            VeshBird_fnv_StartApproach(self);
        else
            SetAction(self, 11);
    }
    if (IsZero(v.Get(v_Velocity))) return VeshBird_fnv_StartApproach(self);
    const MATH_tdst_Vector up = Bank(v, 20.0f, FrameTime(), true);
    const MATH_tdst_Vector sight = SightToHero(v, FrameTime() * 5.0f);
    // A sight or up vector of zero gives no orientation, so the bird then keeps its present one.
    if (!IsZero(sight) && !IsZero(up)) AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
}

void FlyToHoverPoint(OBJ_tdst_GameObject* self, Vars& v)
{
    if (OBJ_tdst_GameObject* sector = v.Object(o_Sector))
    {
        MATH_tdst_Vector p{0, 0, 0};
        Sector_fnv_GetHoverPoint(sector, &p, self);
        v.Set(v_Target, p);
        // A point still at zero is taken as no hover point, and the bird approaches again.
        if (IsZero(p)) VeshBird_fnv_StartApproach(self);
    }
    // Saved before steering overwrites it, so both the old and the new velocity are at hand.
    v.Set(v_PrevVelocity, v.Get(v_Velocity));
    MATH_tdst_Vector velocity = v.Get(v_Velocity), target = v.Get(v_Target), out{};
    VeshBird_fnv_SteerToTarget(self, &out, &target, &velocity);
    v.Set(v_Velocity, velocity);
    GiveSpeed(self, v);
    LookAtHero(self, v, FrameTime() * 5.0f, Bank(v, 20.0f, FrameTime(), true));
    // Within 1.0 of the target the action becomes 9, and that number makes the track hover above
    // the hero from the next frame on.
    if (Length(Sub(v.Get(v_Position), v.Get(v_Target))) <= 1.0f) SetAction(self, 9);
    if (ActionEnded(self)) SetAction(self, 11);
}
}  // namespace

int VeshBird_Trk_Retreat()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // The action number serves as the phase of the retreat: 9 hovers above the hero, any other
    // flies to the hover point.
    if (AI_EvalFunc_ACTGetAction_C(self) == 9)
        HoverAboveHero(self, v);
    else
        FlyToHoverPoint(self, v);
    if (HeroCrouchedBehind(HeroState())) VeshBird_fnv_StartApproach(self);
    BackToPatrolIfFree(self, v);
    CheckIfLate(self);
    return 1000;
}

// ---------------------------------------------------------------- hover attacks
void VeshBird_fnv_StartRearHover(OBJ_tdst_GameObject* bird)
{
    StartHover(bird, HeroState() == 9 ? 31 : 9, kRearHoverKey, "VeshBird_fnv_StartRearHover");
}

void VeshBird_fnv_StartFrontHover(OBJ_tdst_GameObject* bird)
{
    StartHover(bird, 9, kFrontHoverKey, "VeshBird_fnv_StartFrontHover");
}

int VeshBird_Trk_RearHover()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    const MATH_tdst_Vector h = HeroPos(), s = SightOf(Hero());
    const int32_t state = HeroState();
    v.Set(v_Target, h);
    // The target lies behind the hero, 0.5 up and against his sight. With the hero at the origin
    // looking along (0, 1, 0) it is (0, -1, 0.5), and in state 9, at half the distance, (0, -0.5,
    // 0.5). Any other state ends the attack.
    if (state == 7 || state == 8)
        v.Set(v_Target, Sub(Up(h), s));
    else if (state == 9)
        v.Set(v_Target, Sub(Up(h), Scale(s, 0.5f)));
    else
        VeshBird_fnv_StartApproach(self);
    BackToPatrolIfFree(self, v);
    CheckIfLate(self);
    if (ActionEnded(self))
    {
        VeshBird_fnv_ClearHitList(self);
        VeshBird_fnv_StartApproach(self);
    }
    v.Set(v_PrevVelocity, v.Get(v_Velocity));
    MATH_tdst_Vector velocity = v.Get(v_Velocity), target = v.Get(v_Target), out{};
    VeshBird_fnv_SteerToTarget(self, &out, &target, &velocity);
    v.Set(v_Velocity, velocity);
    LookAtHero(self, v, FrameTime() * 5.0f, Bank(v, 20.0f, FrameTime(), true));
    return 1000;
}

int VeshBird_Trk_FrontHover()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    BackToPatrolIfFree(self, v);
    // Hero state 7 ends the front attack at once, by falling through to the approach below; so
    // does the end of the action.
    if (HeroState() != 7)
    {
        const MATH_tdst_Vector target = Up(HeroPos());
        v.Set(v_Target, target);
        // A large start value, so the bird counts as far away if the call does not fill it in.
        float d2 = 999.0f;
        VeshBird_fnf_GetHoverDistance2(self, &d2, &target);
        // Below 3.0 the bit 0x20 is passed as the first mask and 0 as the second; from 3.0 on they
        // are exchanged, so the change is undone when the bird moves off.
        AI_EvalFunc_COLChangeFilterMask_C(self, d2 < 3.0f ? 0x20 : 0, d2 < 3.0f ? 0 : 0x20);
        CheckIfLate(self);
        if (!ActionEnded(self))
        {
            v.Set(v_PrevVelocity, v.Get(v_Velocity));
            MATH_tdst_Vector velocity = v.Get(v_Velocity), t = target, out{};
            VeshBird_fnv_SteerToTarget(self, &out, &t, &velocity);
            // Very close to the target only the vertical part of the velocity is kept, so the bird
            // does not push on over the ground.
            if (d2 < 1.5f) velocity.x = 0.0f, velocity.y = 0.0f;
            v.Set(v_Velocity, velocity);
            LookAtHero(self, v, FrameTime() * 5.0f, Bank(v, 20.0f, FrameTime(), true));
            return 1000;
        }
    }
    VeshBird_fnv_StartApproach(self);
    return 1000;
}
