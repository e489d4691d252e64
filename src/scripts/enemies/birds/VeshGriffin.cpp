// The griffin: its initialisation and registration, the wait at its rest
// place reacting to the hero, the push the player resists, its twelve
// weapons on the skeleton with their hit test, and its station.
//
// Input action 1 while the station has not registered yet is reported and
// ignored: the push needs the station's spot.

#include "scripts/enemies/birds/VeshGriffinProcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "anim/ANIplayer.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/birds/VeshGriffinVars.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::birds;
using namespace enemy::griffin;

namespace
{
// kWait16Key and kPushKey select the track functions VeshGriffin_Trk_Wait16 and
// VeshGriffin_Trk_Push, while kRegisteredKey names the object that VeshGriffin_Register hands to
// the managers.
constexpr uint32_t kWait16Key = 0x33000e18u, kPushKey = 0x33001176u, kRegisteredKey = 0x3300115cu;
// Entry i belongs with entry i of kBones, so the two tables must be reordered together. The
// position matters too: VeshGriffin_fnv_PlaceWeapons orients the first and the last weapon
// differently from the ten between them.
constexpr uint32_t kWeaponKeys[kWeapons] = {0x0a000799u, 0x0a00079au, 0x33000e8cu, 0x0a00079bu,
                                            0x33000e8du, 0x0a00079cu, 0x0a00079du, 0x0a00079eu,
                                            0x33000e94u, 0x33000e95u, 0x33000e96u, 0x33000e97u};
constexpr int32_t kBones[kWeapons] = {30, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// A quarter turn (90 degrees) and 30 degrees, the sector borders used by React.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f, kSixthPi = std::numbers::pi_v<float> / 6.0f;

LayoutCheck g_Check{"VeshGriffin", kVarTable, kBufferSize};
LayoutCheck g_StationCheck{"VeshGriffinStation", griffinstation::kVarTable, griffinstation::kBufferSize};

/// The running griffin's variables (its model is the content's: any model
/// with the layout).
Vars Current()
{
    // An object without the griffin's layout gives an empty Vars, so callers must test Valid()
    // before any Get or Set.
    if (!HoldsLayout(AI_gpst_CurrentGameObject, 0, g_Check)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

Vars Of(OBJ_tdst_GameObject* griffin)
{
    return HoldsLayout(griffin, 0, g_Check) ? Vars(AI_InstanceOfObject(griffin)) : Vars(nullptr);
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{0, 0, 0};
    // A null object yields the origin, not an error.
    if (o) AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

bool Busy(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_ACTTestItemFlags_C(self, 1) != 0;
}

bool Ended(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_ACTGetStateBit_C(self) != 0;
}

/// The hero's angle from the rest place's reference direction (flat).
float HeroAngle(const Vars& v, const MATH_tdst_Vector& d)
{
    // Height is dropped before the angle is taken, so a hero above or below the griffin changes
    // only the distance used by Wait, not the sector.
    MATH_tdst_Vector flat{d.x, d.y, 0.0f}, rest = v.Get(v_RestSight);
    flat = Normalised(flat);
    const MATH_tdst_Vector up{0, 0, 1};
    const float a = AI_EvalFunc_MATHSignedAngle_C(&rest, &flat, &up);
    // A direction without a usable angle counts as 0, which React treats as straight ahead.
    return std::isfinite(a) ? a : 0.0f;
}

// Picks an action from the hero's distance and sector. From 5 units on it is the idle action 2;
// nearer, the sector decides: 6 within 30 degrees, 7 and 8 between 30 and 90 degrees on the
// negative and positive side, 9 and 10 beyond. At distance 3 and 0.8 rad (about 46 degrees) action
// 8 starts. The near reactions go through StartAction, so each begins with an empty hit list.
void React(OBJ_tdst_GameObject* self, float a, float distance)
{
    if (distance >= 5.0f) return VeshGriffin_fnv_SetAction(self, 2);
    if (std::fabs(a) <= kSixthPi) return VeshGriffin_fnv_StartAction(self, 6);
    if (a > -kHalfPi && a < -kSixthPi) return VeshGriffin_fnv_StartAction(self, 7);
    if (a > kSixthPi && a < kHalfPi) return VeshGriffin_fnv_StartAction(self, 8);
    if (a < -kHalfPi) return VeshGriffin_fnv_StartAction(self, 9);
    if (a > kHalfPi) return VeshGriffin_fnv_StartAction(self, 10);
    // Exactly a quarter turn aside: no reaction this frame.
}

// One of two channels gets the weight, chosen by the sign of f_HeroSide: -0.5 gives channel 1 a
// weight of 0.5, and 0.5 gives it to channel 2. The reset comes first because only one side is
// written afterwards.
void LeanTowardHero(OBJ_tdst_GameObject* self, const Vars& v)
{
    const float side = v.Get(f_HeroSide);
    AI_EvalFunc_ANIResetChannels_C(self);
    if (side < 0.0f)
        AI_EvalFunc_ANISetChannelWeight_C(self, 1, -side);
    else
        AI_EvalFunc_ANISetChannelWeight_C(self, 2, side);
    AI_EvalFunc_ANISetMainChannelFlag_C(self, 1);
    AI_EvalFunc_ANIUpdateNow_C(self);
}

void StartPush(OBJ_tdst_GameObject* self, Vars& v, float offset)
{
    OBJ_tdst_GameObject* station = v.Object(o_Station);
    if (!station)
    {
        Report("VeshGriffin_Trk_Wait", "no station yet: the push is ignored", self);
        return;
    }
    // Must come before o_Spot is read, since this call is what copies the station's spot into the
    // griffin.
    VeshGriffinStation_fnv_ApplyToGriffin(station, self);
    MATH_tdst_Vector at = Pos(v.Object(o_Spot));
    // The griffin stands offset units from the spot on the negative x side and looks along
    // positive x, towards it. With the spot at x = 40 and an offset of 16 it is put at x = 24.
    at.x -= offset;
    AI_EvalFunc_OBJSetPos_C(self, &at);
    AI_EvalFunc_COLSetZonesOffset_C(self, &at);
    const MATH_tdst_Vector sight{1, 0, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
    VeshGriffin_fnv_SetAction(self, 4);
    v.Set(b_Resisting, 0);
    // The four seconds of resistance that VeshGriffin_Trk_Push measures count from here at the
    // earliest.
    v.Set(f_ResistStart, Now());
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, 0x1);
    AI_EvalFunc_COLChangeActiveCobs_C(self, 0, 255);
    // From here VeshGriffin_Trk_Push takes over from the wait, so the placement and timer above
    // must already be done.
    ChangeTrack(kPushKey);
}

int Wait(float offset)
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    v.Set(o_Hero, AI_ObjectToValue(hero));
    // Measured from the stored rest position, not from where the griffin's object is now; the
    // length used by React includes height.
    const MATH_tdst_Vector d = Sub(Pos(hero), v.Get(v_RestPosition));
    const float a = HeroAngle(v, d);
    // Scales the angle to -1..1 with a quarter turn as full scale: 45 degrees gives 0.5, and 120
    // degrees is clamped to 1. LeanTowardHero relies on this range for its weights.
    v.Set(f_HeroSide, std::clamp(a, -kHalfPi, kHalfPi) / kHalfPi);
    // A reaction is chosen only when no action is running or the current one has ended; otherwise
    // it would be restarted every frame.
    if (!Busy(self) || Ended(self)) React(self, a, Length(d));
    if (v.Get(i_Action) == 2) LeanTowardHero(self, v);
    // Tested after the reaction, so on the frame of the press the push's action 4 replaces
    // whatever React has just set.
    if (AI_EvalFunc_INOIsActionJustPressed_C(0, 1)) StartPush(self, v, offset);
    return 1000;
}

/// The hero's push vector and, unless the player resists, its push mode.
void PushHero(OBJ_tdst_GameObject* hero, MATH_tdst_Vector p, bool resisting)
{
    hero::Vars h(AI_InstanceOfObject(hero));
    if (!h.Valid()) return;
    // While the player resists, the mode is left as it is, but the shrinking vector below is still
    // written.
    if (!resisting) h.Set(hero::i_PushKind, 1);
    h.Set(hero::v_PushVector, p);
}

/// Bits 0-2, 3-5 and 6-8 of the next item's key as attack type, direction
/// and attacker parameter of a kind-4, source-1 hurt.
AI_tdst_Message HurtMessage(OBJ_tdst_GameObject* self)
{
    const int32_t key = AI_EvalFunc_ACTGetNextItemKey_C(self);
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(self);
    m.f_Float1 = 10.0f;
    // The three fields land in separate bit ranges on top of the constant 20. A key of 153 has the
    // parts 1, 3 and 2, which gives 20 + 0x100 + 0x3000 + 0x40000.
    m.l_Int1 = 20 + (key & 0x7) * 0x100 + ((key >> 3) & 0x7) * 0x1000 + ((key >> 6) & 0x7) * 0x20000;
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJGetSight_C(self, &sight);
    m.af_Vector2[0] = sight.x, m.af_Vector2[1] = sight.y, m.af_Vector2[2] = sight.z;
    m.l_Id = msg::kHurt;
    return m;
}

bool Listed(const Vars& v, OBJ_tdst_GameObject* o)
{
    // Capping the count at kMaxHits keeps the loop inside the array whatever the stored count
    // says.
    for (int32_t i = 0; i < std::min(v.Get(i_HitCount), kMaxHits); ++i)
        if (AI_ValueToObject(v.Get(ao_HitList, i)) == o) return true;
    return false;
}

void WeaponHits(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* weapon)
{
    uint32_t words[kMaxHits] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), kMaxHits};
    // The results go into the local words buffer, which holds five handles; the clamp keeps the
    // loop below within it.
    const int32_t n = std::clamp(AI_EvalFunc_COLGetCollidingObjects_C(weapon, &found, 3, 2, 1, 0, 1), 0, kMaxHits);
    if (n == 0) return;
    const AI_tdst_Message hurt = HurtMessage(self);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // The list is shared by all the weapons and lasts until StartAction clears it, so a target
        // touched by several weapons during one action is hurt once. Objects without a bit of 0x43
        // in their zone tag are passed over.
        if (!o || o == self || !(AI_EvalFunc_COLGetZoneTag_C(o, 2) & 0x43) || Listed(v, o)) continue;
        // With five targets listed, a further one gets no message, because it could not be
        // remembered and would be hurt again every frame.
        if (v.Get(i_HitCount) >= kMaxHits) continue;
        v.Set(ao_HitList, v.Get(i_HitCount), AI_ObjectToValue(o));
        v.Set(i_HitCount, v.Get(i_HitCount) + 1);
        // Each target is sent its own copy, so nothing done to one message carries over to the
        // next.
        AI_tdst_Message m = hurt;
        AI_EvalFunc_MSGSend_C(o, &m);
    }
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int VeshGriffin_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_DYNSetActiveFlag_C(self);
    AI_EvalFunc_DYNChangeFlags_C(self, 0x4, 0);
    const MATH_tdst_Vector gravity{0, 0, -25.0f};
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    for (int32_t i = 0; i < kWeapons; ++i)
    {
        // An entry that yields no object does no harm here: placement, activation and the hit test
        // each skip it.
        v.Set(ao_Weapons, i, AI_ObjectToValue(ObjectOfKey(kWeaponKeys[i])));
        v.Set(ao_Bones, i, AI_ObjectToValue(AI_EvalFunc_ANIGetBoneObject_C(self, kBones[i])));
    }
    // Runs after the loop because it reaches the weapons through ao_Weapons; -1 switches all
    // twelve off.
    VeshGriffin_fn_SetWeaponActivation(self, -1, 0);
    VeshGriffin_fnv_SetAction(self, 2);
    AI_EvalFunc_OBJSetTimeFactor_C(self, 1.0f);
    PutInSlot2(kWait16Key);
    return 1000;
}

int VeshGriffin_Trk_Wait16()
{
    return Wait(16.0f);
}

int VeshGriffin_Trk_Wait15()
{
    return Wait(15.0f);
}

// Each frame turns the direction from the rest position to the hero into a push whose length is
// f_PushStrength, then decides on the griffin's next action. Holding input action 15 shrinks the
// strength, and four unbroken seconds of it bring on action 19.
int VeshGriffin_Trk_Push()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* hero = ObjectOfKey(kHeroObjectKey);
    const MATH_tdst_Vector h = Pos(hero), rest = v.Get(v_RestPosition);
    if (v.Get(i_Action) != 19)
    {
        // The sideways speed is 1.5 times the hero's y offset from the rest position: 2 units
        // aside gives a speed of 3. During action 19 the speed is not set here.
        const MATH_tdst_Vector speed{0, 1.5f * (h.y - rest.y), 0};
        AI_EvalFunc_DYNSetSpeed_C(self, &speed);
    }
    MATH_tdst_Vector p{h.x - rest.x, h.y - rest.y, 0};
    // The mask saved here is put back after PushHero, so a return added in between would leave the
    // 0x20 change in place.
    const int32_t mask = AI_EvalFunc_COLGetFilterMask_C(self);
    AI_EvalFunc_COLChangeFilterMask_C(self, 0x20, 0);
    const bool resisting = AI_EvalFunc_INOIsActionDown_C(0, 15) != 0;
    v.Set(b_Resisting, resisting ? 1 : 0);
    // Resisting takes 7 per second off the strength down to 0, and otherwise it gains 2 per second
    // up to 6.5. From 0 the full push takes 3.25 seconds to build, and resisting undoes it in just
    // under one.
    const float dt = FrameTime();
    if (resisting)
        v.Set(f_PushStrength, std::max(v.Get(f_PushStrength) - dt * 7.0f, 0.0f));
    else
    {
        // Restarted on every frame without resistance, so the timer measures only the current
        // unbroken hold.
        v.Set(f_ResistStart, Now());
        v.Set(f_PushStrength, std::min(v.Get(f_PushStrength) + dt * 2.0f, 6.5f));
    }
    AI_EvalFunc_MATHSetVectorNorm_C(&p, v.Get(f_PushStrength));
    PushHero(hero, p, resisting);
    AI_EvalFunc_COLSetFilterMask_C(self, mask);
    // The push has been refreshed by now; only the choice of the next action waits for the running
    // one to end.
    if (Busy(self) && !Ended(self)) return 1000;
    if (!resisting) v.Set(f_ResistStart, Now());
    if (Now() - v.Get(f_ResistStart) >= 4.0f)
    {
        v.Set(b_Resisting, 0);
        // Restarting the timer makes another action 19 need four more seconds of holding.
        v.Set(f_ResistStart, Now());
        VeshGriffin_fnv_StartAction(self, 19);
    }
    else
        AI_EvalFunc_ACTSetActionEx_C(self, int32_t(0x80000004u), 4, 16, 0);
    return 1000;
}

int VeshGriffin_Trk_Weapons()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!Current().Valid()) return 1000;
    // Weapons are moved onto the bones before the test, so that it sees this frame's placement.
    VeshGriffin_fnv_PlaceWeapons(self);
    VeshGriffin_fnv_CheckWeaponHits(self);
    return 1000;
}

int VeshGriffin_Register()
{
    OBJ_tdst_GameObject* object = ObjectOfKey(kRegisteredKey);
    if (!object) return ReportMissing("VeshGriffin_Register", kRegisteredKey), 1000;
    int32_t taken = 0;
    // The two managers are looked up independently; if one is absent, the other still gets the
    // actor.
    if (OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey)) Fight_Manager_fnb_AddActor(fight, &taken, 1, object);
    if (OBJ_tdst_GameObject* actors = ObjectOfKey(kActorManagerKey)) Actor_Manager_fnv_AddActor(actors, 1, object);
    return 1000;
}

int VeshGriffinStation_Register()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!HoldsLayout(self, 0, g_StationCheck)) return 1000;
    const griffinstation::Vars s(AI_gpst_CurrentInstance);
    Vars g = Of(s.Object(griffinstation::o_Griffin));
    // This link is what StartPush looks for; until it is set, a press of input action 1 has no
    // effect beyond the report.
    if (g.Valid())
        g.Set(o_Station, AI_ObjectToValue(self));
    else
        Report("VeshGriffinStation_Register", "its griffin is not a griffin", self);
    return 1000;
}

// ---------------------------------------------------------------- procedures
void VeshGriffin_fnv_SetAction(OBJ_tdst_GameObject* griffin, int32_t action)
{
    Vars v = Of(griffin);
    if (!v.Valid()) return Report("VeshGriffin_fnv_SetAction", "not an object of its model");
    AI_EvalFunc_ACTSetAction_C(griffin, action);
    const ANI_tdst_Anim* anim = ANI_GetAnim(griffin);
    // Read after the action is set: if the object then has a next action pending, the animation's
    // transition action is recorded in place of the requested one.
    const int32_t set = AI_EvalFunc_ACTHasNextAction_C(griffin) && anim ? int32_t(anim->w_TransitionAction) : action;
    // Clearing the top bit lets i_Action be compared with plain numbers such as 2 and 19.
    v.Set(i_Action, set & 0x7fffffff);
}

void VeshGriffin_fnv_StartAction(OBJ_tdst_GameObject* griffin, int32_t action)
{
    // An emptied list lets targets hurt during the previous action be hurt again by this one.
    VeshGriffin_fnv_ClearHitList(griffin);
    VeshGriffin_fnv_SetAction(griffin, action);
}

void VeshGriffin_fnv_ClearHitList(OBJ_tdst_GameObject* griffin)
{
    Vars v = Of(griffin);
    if (!v.Valid()) return;
    // The zero count alone empties the list for Listed; the entries are cleared as well so no old
    // handles stay behind.
    v.Set(i_HitCount, 0);
    for (int32_t i = 0; i < kMaxHits; ++i) v.Set(ao_HitList, i, 0u);
}

void VeshGriffin_fn_SetWeaponActivation(OBJ_tdst_GameObject* griffin, int32_t index, int32_t on)
{
    Vars v = Of(griffin);
    if (!v.Valid()) return;
    if (index > kWeapons - 1)
        return Report("VeshGriffin->fn_SetWeaponActivation", "Invalid weapon index.", griffin);
    if (index < -1) return;
    // One loop serves both cases: -1 runs from 0 to 11, while 4 runs from 4 to 4.
    for (int32_t i = index < 0 ? 0 : index; i <= (index < 0 ? kWeapons - 1 : index); ++i)
    {
        if (OBJ_tdst_GameObject* weapon = AI_ValueToObject(v.Get(ao_Weapons, i)))
            AI_EvalFunc_COLChangeActiveZones_C(weapon, on ? 0x8 : 0, on ? 0 : 0x8);
        // Set even if the weapon object is missing, which is why VeshGriffin_fnv_CheckWeaponHits
        // tests the object as well as the flag.
        v.Set(ab_WeaponActive, i, on ? 1 : 0);
    }
}

void VeshGriffin_fnv_PlaceWeapons(OBJ_tdst_GameObject* griffin)
{
    Vars v = Of(griffin);
    if (!v.Valid()) return;
    // Inactive weapons are placed too, so one that is switched on is already at its bone.
    for (int32_t i = 0; i < kWeapons; ++i)
    {
        OBJ_tdst_GameObject* weapon = AI_ValueToObject(v.Get(ao_Weapons, i));
        OBJ_tdst_GameObject* bone = AI_ValueToObject(v.Get(ao_Bones, i));
        if (!weapon || !bone) continue;
        MATH_tdst_Vector at = Pos(bone), sight{}, side{};
        AI_EvalFunc_OBJGetSight_C(bone, &sight);
        AI_EvalFunc_OBJGetSide_C(bone, &side);
        if (i == 0)
        {
            // The first weapon sits 0.8 behind its bone and faces backwards: a bone at the origin
            // looking along (1, 0, 0) puts it at (-0.8, 0, 0), looking along (-1, 0, 0).
            const MATH_tdst_Vector back = Scale(sight, -1.0f);
            at = Add(at, Scale(back, 0.8f));
            AI_EvalFunc_OBJSetPos_C(weapon, &at);
            AI_EvalFunc_OBJSetSight_C(weapon, &back);
        }
        else if (i < kWeapons - 1)
        {
            AI_EvalFunc_OBJSetPos_C(weapon, &at);
            AI_EvalFunc_OBJSetSight_C(weapon, &side);
        }
        else
        {
            // The last weapon looks against the bone's side vector and needs an explicit up
            // vector, the reversed sight, to fix its roll.
            const MATH_tdst_Vector s = Scale(side, -1.0f), up = Scale(sight, -1.0f);
            AI_EvalFunc_OBJSetPos_C(weapon, &at);
            AI_EvalFunc_OBJSetSightUp_C(weapon, &s, &up);
        }
    }
}

void VeshGriffin_fnv_CheckWeaponHits(OBJ_tdst_GameObject* griffin)
{
    Vars v = Of(griffin);
    if (!v.Valid()) return;
    // Every active weapon works on the same v, so a target recorded by one weapon is already
    // listed for the next in the same frame.
    for (int32_t i = 0; i < kWeapons; ++i)
        if (v.Get(ab_WeaponActive, i))
            if (OBJ_tdst_GameObject* weapon = AI_ValueToObject(v.Get(ao_Weapons, i))) WeaponHits(griffin, v, weapon);
}

void VeshGriffinStation_fnv_ApplyToGriffin(OBJ_tdst_GameObject* station, OBJ_tdst_GameObject* griffin)
{
    Vars g = Of(griffin);
    if (!g.Valid() || !HoldsLayout(station, 0, g_StationCheck)) return;
    const griffinstation::Vars s(AI_InstanceOfObject(station));
    g.Set(i_StationFlag, s.Get(griffinstation::i_Flag));
    // A nonzero flag ends the copy here, and the griffin keeps its earlier parameter and spot.
    if (s.Get(griffinstation::i_Flag) != 0) return;
    g.Set(i_StationParam, s.Get(griffinstation::i_Param));
    g.Set(o_Spot, s.Get(griffinstation::o_Spot));
}
