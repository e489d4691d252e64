// The fight manager's target questions and hit bookkeeping: the layout
// target an enemy should fight, the nearest registered actor, the hits a
// target took in its current series, engagement and cooldown stamps, the
// hero's teleport-attack permission, and the order messages the enemies
// send each other.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/hero/HeroFightManager.h"

using namespace encounters::fight;
using enemy::layouts::Manager;
using enemy::layouts::Now;
using V = MATH_tdst_Vector;

namespace
{
// Control flag bit that RunsAi tests. Passes and GetNearestRegistered skip an actor that lacks it.
constexpr int32_t kRunsAi = 0x40000;
constexpr int32_t kOrderId = 2048, kNoticeId = 2;
// kEngageReach is a distance; the other three are spans compared with differences of Now().
constexpr float kCompanionRest = 30.0f, kHitOld = 2.0f, kEngageReach = 10.0f, kTeleportDelay = 2.0f;
// kTeleportNear is a distance, the other two are time spans. kTeleportHitWait serves three tests
// in MayTeleportAttack, so changing it moves all of them.
constexpr float kTeleportHitWait = 15.0f, kTeleportNear = 5.0f, kTeleportRepeat = 10.0f;

// Null answers false, so the result of AI2C_RefToObject can be passed in without a check of its
// own.
bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

float Distance(const V& a, const V& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

float Length(const V& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

/// The index of a layout target, after the scope resolved it; -1 else.
int32_t IndexOf(const Manager& m, OBJ_tdst_GameObject* actor)
{
    return m.IndexOf(actor);
}

/// The number of occupied slots 0..4 of target index t (the manager's own
/// holds count).
int32_t Occupied(const Manager& m, int32_t t)
{
    // Walks all kSlots rather than SlotCount(t), so an occupant beyond the target's current slot
    // count is still counted, unlike in NearestOccupant.
    int32_t n = 0;
    for (int32_t s = 0; s < kSlots; ++s) n += m.Occupant(t, s) != 0;
    return n;
}

/// The distance from target t to its nearest occupant (not the manager,
/// not the excluded one); 9999 with none.
float NearestOccupant(const Manager& m, int32_t t, OBJ_tdst_GameObject* excluded)
{
    // The start value doubles as the answer for an empty layout. It lies far above kTeleportNear,
    // so MayTeleportAttack treats "nobody there" like "nobody near".
    float best = 9999.0f;
    OBJ_tdst_GameObject* target = m.TargetOf(t);
    const V at = enemy::PosOf(target);
    for (int32_t s = 0; s < m.SlotCount(t); ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        OBJ_tdst_GameObject* occupant = AI2C_RefToObject(o);
        // Skips empty slots, slots the manager holds itself, references that no longer resolve and
        // the excluded actor.
        if (!o || m.IsBlocked(o) || !occupant || (excluded && occupant == excluded)) continue;
        best = std::fmin(best, Distance(at, enemy::PosOf(occupant)));
    }
    return best;
}

AI_tdst_Message Order(int32_t kind)
{
    // Zero-filled first, so the fields an order kind does not use go out as 0. The Now() stamp
    // tells the receiver when the order was made.
    AI_tdst_Message m{};
    m.l_Id = kOrderId;
    m.l_Int1 = kind;
    m.f_Float1 = Now();
    return m;
}

void Put(float* to, const V& v)
{
    to[0] = v.x, to[1] = v.y, to[2] = v.z;
}

/// The aim point of an actor by its model.
V AimPoint(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    // Starts at zero so that the point is defined even if the call leaves it unwritten.
    V p{0, 0, 0};
    Fight_Manager_fnv_GetActorAimPoint(manager, &p, actor);
    return p;
}

/// Whether the layout target t passes the tests its criteria bits ask for.
bool Passes(Manager& m, int32_t t, OBJ_tdst_GameObject* asking, const V& point, const V& reach, float maxAngle,
            float lowest, float highest, int32_t criteria)
{
    Vars& v = m.V();
    OBJ_tdst_GameObject* target = m.TargetOf(t);
    // Asked whatever the criteria say: an empty target entry or an actor without the AI flag never
    // passes, and the code below can rely on a non-null target.
    if (!RunsAi(target)) return false;
    OBJ_tdst_GameObject* hero = AI2C_RefToObject(1);
    OBJ_tdst_GameObject* companion = AI2C_RefToObject(2);
    const float cooldown = v.Get(af_TargetCooldown, t);
    // Bits 0x200 and 0x400 each do two things: they rule out the hero or the companion, and they
    // also rule out any target whose cooldown is still running.
    if ((criteria & 0x200) && (target == hero || cooldown > 0.0f)) return false;
    if ((criteria & 0x400) && (target == companion || cooldown > 0.0f)) return false;
    const float engaged = v.Get(af_TargetEngageTime, t);
    // Applies without a criteria bit. The companion is refused until 30 after its engagement
    // stamp: stamped at 100, it fails at 120 and passes at 130. A stamp of 0 means it was never
    // engaged and skips the wait.
    if (engaged != 0.0f && target == companion && !(Now() - engaged >= kCompanionRest)) return false;
    const int32_t cell = v.Get(ai_TargetCellValue, t);
    // Refuses a cell value with both bits of 0x18 set, or one that is exactly 16. So 24, 25 and 16
    // fail, while 17 passes.
    if ((criteria & 0x800) && ((cell & 0x18) == 0x18 || cell == 16)) return false;
    if ((criteria & 0x2000) && (cell & 0x20)) return false;
    const V at = enemy::PosOf(target);
    if ((criteria & 0x1000) && !(lowest <= at.z && at.z <= highest)) return false;
    if (criteria & 0x100)
    {
        const int32_t n = Occupied(m, t);
        // The companion's layout takes a single occupant; any other is refused once its count
        // equals the capacity. With a capacity of 3, two occupants leave the hero available but
        // not the companion. Fight_Manager_fnb_IsLayoutFull applies the same rule.
        if (target == companion ? n != 0 : n == v.Get(i_LayoutCapacity)) return false;
    }
    const float distance = Distance(at, point);
    // Only the length of reach counts here: (3, 4, 0) allows targets up to 5 from the point. Its
    // direction matters in the angle test below.
    if ((criteria & 1) && !(distance <= Length(reach))) return false;
    if (criteria & (2 | 0x80))
    {
        const V from = AimPoint(m.Obj(), asking), to = AimPoint(m.Obj(), target);
        const V d{to.x - from.x, to.y - from.y, to.z - from.z};
        const float n = Length(d);
        // Coinciding aim points have no direction, and dividing by n would give NaN. No ray is
        // cast then, hit stays null, and both ray tests refuse the target.
        const V dir = n > 0.0f ? V{d.x / n, d.y / n, d.z / n} : V{0, 0, 0};
        OBJ_tdst_GameObject* hit =
            n > 0.0f ? AI_EvalFunc_COLRayCastDir_C(asking, &from, &dir, distance, -1, 0, 0, 1) : nullptr;
        // Bit 2 wants a clear line, so the first thing hit must be the target itself. Bit 0x80
        // wants a blocked one, so something else must be hit first. With both set, bit 2 decides.
        if (criteria & 2)
        {
            if (hit != target) return false;
        }
        else if (!hit || hit == target)
            return false;
    }
    // Angle between reach and the line from the asking actor to the target, in radians, from the
    // dot product over both lengths. With reach (1, 0, 0) and a target offset of (1, 1, 0), c is
    // 0.707 and the angle 0.785, which passes a maxAngle of 1.
    if (criteria & 4)
    {
        const V a = enemy::PosOf(asking);
        const V d{at.x - a.x, at.y - a.y, at.z - a.z};
        const float n = Length(d) * Length(reach);
        // A zero length on either side counts as straight ahead (cosine 1) instead of dividing by
        // zero.
        const float c = n > 0.0f ? (d.x * reach.x + d.y * reach.y + d.z * reach.z) / n : 1.0f;
        // Rounding can push the cosine slightly past 1, where acos returns NaN and the target
        // would be refused; the clamp prevents that.
        if (!(std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) <= maxAngle)) return false;
    }
    if (criteria & (8 | 0x10))
    {
        int32_t life = 0;
        Fight_Manager_fni_GetActorLife(m.Obj(), &life, target);
        // Bit 8 asks for a target with life left, bit 0x10 for one with life below 1. If both are
        // set, bit 8 decides.
        if ((criteria & 8) ? life == 0 : !(life < 1)) return false;
    }
    return true;
}
}  // namespace

// Out-parameter form of the overload that returns the index, which does the work.
void Fight_Manager_fni_GetTargetIndex(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = Fight_Manager_fni_GetTargetIndex(manager, actor);
}

// Sends every registered attacker a notice carrying the code and the sender's id. Mode 1 is the
// only one handled; any other is reported and nothing is sent.
void Fight_Manager_fnv_NotifyAttackers(OBJ_tdst_GameObject* manager, int32_t senderId, int32_t mode, int32_t code)
{
    Manager m(manager, "Fight_Manager_fnv_NotifyAttackers");
    if (!m) return;
    if (mode != 1)
    {
        enemy::Report("Fight_Manager_fnv_NotifyAttackers", "AI Error: Notification NOT supported");
        return;
    }
    for (int32_t i = 0; i < kAttackers; ++i)
    {
        OBJ_tdst_GameObject* a = AI2C_RefToObject(m.V().Get(ao_Attackers, i));
        if (!a) continue;
        // Built anew for each attacker, so nothing a send might change in one notice reaches the
        // next.
        AI_tdst_Message notice{};
        notice.l_Id = kNoticeId;
        notice.l_Int1 = code;
        notice.l_Int2 = senderId;
        AI_EvalFunc_MSGSend_C(a, &notice);
    }
}

void Fight_Manager_fno_GetBestTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t type,
                                     OBJ_tdst_GameObject* asking, const V& point, const V& reach, float maxAngle,
                                     float lowest, float highest, int32_t criteria)
{
    *out = nullptr;
    Manager m(manager, "Fight_Manager_fno_GetBestTarget");
    if (!m) return;
    // Type 2 ignores the criteria, the angle and the height range: it returns the registered
    // attacker nearest to point + reach. For point (1, 0, 0) and reach (0, 5, 0) it measures from
    // (1, 5, 0).
    if (type == 2)
    {
        const V at{point.x + reach.x, point.y + reach.y, point.z + reach.z};
        float best = 0.0f;
        for (int32_t i = 0; i < kAttackers; ++i)
        {
            OBJ_tdst_GameObject* a = AI2C_RefToObject(m.V().Get(ao_Attackers, i));
            if (!a) continue;
            const float d = Distance(enemy::PosOf(a), at);
            // The test on *out accepts the first attacker unconditionally, which is why best can
            // start at 0.
            if (!*out || d < best) *out = a, best = d;
        }
        return;
    }
    // Any type other than 1 or 2 ends with a null result.
    if (type != 1) return;
    float best = 99999.0f;
    for (int32_t t = 0; t < kLayouts; ++t)
    {
        if (!Passes(m, t, asking, point, reach, maxAngle, lowest, highest, criteria)) continue;
        OBJ_tdst_GameObject* target = m.TargetOf(t);
        const float d = Distance(enemy::PosOf(target), point);
        // Bit 0x20 keeps the nearest target, bit 0x40 the farthest, and neither keeps the last one
        // that passes. For passing distances 4, 9 and 6 in index order the picks are 4, 9 and 6.
        // Equal distances go to the later index.
        if (criteria & 0x20)
        {
            if (d > best) continue;
        }
        else if (criteria & 0x40)
        {
            // best starts at 99999, so without the test on *out no ordinary distance could become
            // the first pick.
            if (d < best && *out) continue;
        }
        best = d;
        *out = target;
    }
}

// Same search as GetBestTarget. direction arrives there as reach, so its length limits the
// distance and a unit vector would allow only 1.
void Fight_Manager_fno_FindLayoutTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t type,
                                        OBJ_tdst_GameObject* actor, const V& position, const V& direction,
                                        float halfAngle, float lowest, float highest, int32_t flags)
{
    Fight_Manager_fno_GetBestTarget(manager, out, type, actor, position, direction, halfAngle, lowest, highest, flags);
}

// Searches the registered targets (list 1) or attackers (list 2) for the entry nearest to the
// actor. Any other list number leaves the result null without a report.
void Fight_Manager_fno_GetNearestRegistered(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                            OBJ_tdst_GameObject* actor, int32_t list, float maxDistance)
{
    *out = nullptr;
    Manager m(manager, "Fight_Manager_fno_GetNearestRegistered");
    if (!m) return;
    if (!actor)
    {
        enemy::Report("Fight_Manager_fno_GetNearestRegistered", "Invalid Actor");
        return;
    }
    if (list != 1 && list != 2) return;
    const Words<VarType::Obj> entries = list == 1 ? ao_Targets : ao_Attackers;
    const V at = enemy::PosOf(actor);
    float best = 999999.875f;
    for (int32_t i = 0; i < int32_t(entries.count); ++i)
    {
        OBJ_tdst_GameObject* o = AI2C_RefToObject(m.V().Get(entries, i));
        if (!RunsAi(o)) continue;
        const float d = Distance(enemy::PosOf(o), at);
        // Both limits are strict: an entry exactly at maxDistance is not taken, and of two equally
        // near ones the earlier stays.
        if (d < maxDistance && d < best) best = d, *out = o;
    }
}

// Only the hero, object reference 1, sets this stamp; other attackers are ignored. A fresh stamp
// makes MayTeleportAttack refuse for the next 15.
void Fight_Manager_fnv_NoteHeroHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker)
{
    Manager m(manager, "Fight_Manager_fnv_NoteHeroHit");
    if (m && attacker && attacker == AI2C_RefToObject(1)) m.V().Set(f_HeroLastHitTime, Now());
}

// Records one hit on a layout target: its own count, the shared time of the last hit and, if none
// is running, the start of the series. An actor that is no layout target changes nothing.
void Fight_Manager_fnv_CountHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_CountHit");
    if (!m) return;
    const int32_t t = IndexOf(m, actor);
    if (t < 0) return;
    const float now = Now();
    m.V().Set(ai_TargetHits, t, m.V().Get(ai_TargetHits, t) + 1);
    m.V().Set(f_LastHitTime, now);
    // 0 means no series is running, so only the first hit after a reset sets the start. Hits at 50
    // and 53 leave the start at 50 and the last hit at 53.
    if (m.V().Get(f_HitSeriesStart) == 0.0f) m.V().Set(f_HitSeriesStart, now);
}

// Ends the series for all targets at once. f_LastHitTime is kept, so MayTeleportAttack can still
// tell how recent the last hit was.
void Fight_Manager_fnv_ResetHitSeries(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_ResetHitSeries");
    if (!m) return;
    for (int32_t t = 0; t < kLayouts; ++t) m.V().Set(ai_TargetHits, t, 0);
    m.V().Set(f_HitSeriesStart, 0.0f);
}

// True for a layout target with at least one counted hit. b_EngageDeclared is a single flag for
// the whole manager, so once it is set every layout target counts as engaged.
void Fight_Manager_fnb_IsTargetEngaged(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_IsTargetEngaged");
    if (!m) return;
    const int32_t t = IndexOf(m, actor);
    *out = t >= 0 && (m.V().Get(ai_TargetHits, t) >= 1 || m.V().Get(b_EngageDeclared) != 0);
}

// The actor only acts as a gate: it must be a layout target, but the flag written is the
// manager-wide one. *out is 0 in every case, so it does not tell whether the flag was set.
void Fight_Manager_fnv_SetEngageDeclared(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                         int32_t value)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnv_SetEngageDeclared");
    if (m && IndexOf(m, actor) >= 0) m.V().Set(b_EngageDeclared, value);
}

// Separate from CountHit: it touches neither the hit count nor the series, only the stamp that
// IsTargetHitOld reads.
void Fight_Manager_fnv_StampTargetHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_StampTargetHit");
    if (!m) return;
    const int32_t t = IndexOf(m, actor);
    if (t >= 0) m.V().Set(af_TargetHitTime, t, Now());
}

// A target stamped at 10 becomes old at 12. An actor that is no layout target answers 0, the same
// as a recent hit.
void Fight_Manager_fnb_IsTargetHitOld(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_IsTargetHitOld");
    if (!m) return;
    const int32_t t = IndexOf(m, actor);
    *out = t >= 0 && Now() - m.V().Get(af_TargetHitTime, t) >= kHitOld;
}

// Measures from the stamp StampEngagement writes. A target whose stamp is still 0 passes once
// Now() itself has reached 2.
void Fight_Manager_fnb_TeleportDelayOver(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_TeleportDelayOver");
    if (!m) return;
    const int32_t t = IndexOf(m, target);
    *out = t >= 0 && Now() - m.V().Get(af_TargetEngageTime, t) >= kTeleportDelay;
}

// Stamps only when the actor is less than 10 from the point. Each new stamp restarts both the
// companion's rest in Passes and the wait in TeleportDelayOver.
void Fight_Manager_fnv_StampEngagement(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor, const V& point)
{
    Manager m(manager, "Fight_Manager_fnv_StampEngagement");
    if (!m || !actor) return;
    const int32_t t = IndexOf(m, actor);
    if (t >= 0 && Distance(enemy::PosOf(actor), point) < kEngageReach) m.V().Set(af_TargetEngageTime, t, Now());
}

// Takes one frame time off each running cooldown, so it has to run exactly once a frame; a second
// call would make cooldowns end early.
void Fight_Manager_fnv_CountDownCooldowns(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_CountDownCooldowns");
    if (!m) return;
    const float dt = enemy::layouts::FrameTime();
    for (int32_t t = 0; t < kLayouts; ++t)
    {
        const float c = m.V().Get(af_TargetCooldown, t);
        // Clamped at 0, since a frame is usually longer than what is left: 0.01 minus 0.03 ends at
        // 0.
        if (c > 0.0f) m.V().Set(af_TargetCooldown, t, std::fmax(0.0f, c - dt));
    }
}

void Fight_Manager_fnb_MayTeleportAttack(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                         OBJ_tdst_GameObject* excluded)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_MayTeleportAttack");
    if (!m || !actor || actor != AI2C_RefToObject(1)) return;
    const Vars& v = m.V();
    const float now = Now();
    // Two conditions hold for both cases below: the hero has collision report 64, and its last
    // hit, or last noted teleport attack, is at least 15 old.
    if (!AI_EvalFunc_COLReportExists_C(actor, 64) || !(now - v.Get(f_HeroLastHitTime) >= kTeleportHitWait)) return;
    const int32_t t = IndexOf(m, actor);
    // The -1 for a hero without a layout is below kTeleportNear, so it takes the same path as an
    // enemy standing close.
    const float d = t < 0 ? -1.0f : NearestOccupant(m, t, excluded);
    // With nobody within 5, the answer needs a hit series that began at least 15 ago. Otherwise
    // the last teleport must be at least 10 old and the last counted hit less than 15 old.
    if (d > kTeleportNear)
    {
        const float series = v.Get(f_HitSeriesStart);
        *out = series != 0.0f && now - series >= kTeleportHitWait;
        return;
    }
    *out = now - v.Get(f_LastTeleportTime) >= kTeleportRepeat && now - v.Get(f_LastHitTime) < kTeleportHitWait;
    // Debug trace, neither shown nor logged: "Teleport Attack".
}

// Writes the hero's hit stamp as well. After a teleport at 100, MayTeleportAttack therefore
// refuses until 115, past the 10 that kTeleportRepeat alone would ask for.
void Fight_Manager_fnv_NoteTeleportAttack(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_NoteTeleportAttack");
    if (!m) return;
    const float now = Now();
    m.V().Set(f_LastTeleportTime, now);
    m.V().Set(f_HeroLastHitTime, now);
}

// Gives -1 when there is no answer and 9999 when the layout has no occupant that counts. An index
// of -1, which the index lookup gives for an unknown actor, is accepted silently; other bad
// indices are reported.
void Fight_Manager_fnf_GetNearestOccupantDistance(OBJ_tdst_GameObject* manager, float* out, int32_t t,
                                                  OBJ_tdst_GameObject* excluded)
{
    *out = -1.0f;
    Manager m(manager, "Fight_Manager_fnf_GetNearestOccupantDistance");
    if (!m || t == -1) return;
    if (t < 0 || t >= kLayouts)
    {
        enemy::Report("Fight_Manager_fnf_GetNearestOccupantDistance", "AI Error: Array Out of Bound");
        return;
    }
    *out = NearestOccupant(m, t, excluded);
}

void Fight_Manager_fnv_MakeOrderKind1(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, const V& a, const V& b,
                                      OBJ_tdst_GameObject* object)
{
    Manager m(manager, "Fight_Manager_fnv_MakeOrderKind1");
    *out = Order(1);
    // Filled in after the assignment above, which overwrites the whole message. The same order
    // holds in the other MakeOrder functions.
    out->ul_Sender = enemy::RefOf(object);
    Put(out->af_Vector1, a);
    Put(out->af_Vector2, b);
}

// Kinds 2 and 3 have the same layout, the actor in ul_Object2, and differ only in the kind number.
void Fight_Manager_fnv_MakeOrderKind2(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_MakeOrderKind2");
    *out = Order(2);
    out->ul_Object2 = enemy::RefOf(actor);
}

void Fight_Manager_fnv_MakeOrderKind3(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_MakeOrderKind3");
    *out = Order(3);
    out->ul_Object2 = enemy::RefOf(actor);
}

// Carries nothing beyond its kind and the time stamp.
void Fight_Manager_fnv_MakeOrderKind7(OBJ_tdst_GameObject* manager, AI_tdst_Message* out)
{
    Manager m(manager, "Fight_Manager_fnv_MakeOrderKind7");
    *out = Order(7);
}

// Sends an order built by one of the MakeOrder functions. message is read without a null check, so
// the caller must supply one.
void Fight_Manager_fnv_GiveOrder(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor, AI_tdst_Message* message)
{
    Manager m(manager, "Fight_Manager_fnv_GiveOrder");
    if (!m) return;
    if (!actor)
    {
        enemy::Report("Fight_Manager_fnv_GiveOrder", "AI Error: Invalid Actor to give the order to");
        return;
    }
    // This check only reports; a message with another id is still sent.
    if (message->l_Id != kOrderId) enemy::Report("Fight_Manager_fnv_GiveOrder", "Not a valid message");
    AI_EvalFunc_MSGSend_C(actor, message);
}
