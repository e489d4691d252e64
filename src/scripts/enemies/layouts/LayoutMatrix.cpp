// The choice and reservation of a slot for an attacker (MatrixLayout), the
// release of its slots, the removal of a target's layout, the queries on a
// layout and the getters of the last choice's results.

#include "scripts/enemies/layouts/LayoutProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace encounters::fight;
using namespace enemy;
using namespace enemy::layouts;

namespace
{
// Bits of MatrixLayout's flag word, which callers may combine: 4 + 16 = 20 writes the indices and
// the ring. Either position bit writes both position fields.
constexpr int32_t kPositions = 1 | 2, kIndices = 4, kRatios = 8, kRing = 16, kOffset = 32;
// Seconds a reservation is kept before the slot is chosen afresh, and seconds a layout counts as
// newly engaged.
constexpr float kKeepAge = 5.0f, kEngagedAge = 25.0f;

/// The attacker's place in the target's ring: the bearing from the target,
/// its angle from the ring's start, the sector and the others holding slots.
struct Bearing
{
    MATH_tdst_Vector at, dir;
    float angle, inSector, sector;
    int32_t n, others;
};

// The ring must have at least one slot, because the sector is 2 pi divided by the count;
// MatrixLayout checks this beforehand. With 4 slots the sector is 1.571, so an angle of 2.0 from
// the ring's start lies 0.429 into sector 1.
Bearing BearingOf(Manager& m, int32_t k, int32_t r, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* attacker)
{
    Bearing g{};
    g.at = PosOf(attacker);
    const MATH_tdst_Vector t = PosOf(target);
    MATH_tdst_Vector flat{g.at.x - t.x, g.at.y - t.y, 0.0f};
    MATH_NormalizeVectorOrZero(&g.dir, &flat);
    g.n = m.SlotCount(k);
    g.sector = kTwoPi / float(g.n);
    // An attacker straight above or below the target has no horizontal direction, and its bearing
    // is taken as 0.
    const float b = g.dir.x == 0.0f && g.dir.y == 0.0f ? 0.0f : Wrap(std::atan2(g.dir.y, g.dir.x));
    g.angle = Wrap(b - m.V().Get(af_LayoutAngle, r, k));
    g.inSector = std::fmod(g.angle, g.sector);
    Fight_Manager_fni_LayoutCountOthers(m.Obj(), &g.others, target, attacker);
    return g;
}

/// The slot the attacker holds, -1 for none.
int32_t HeldBy(const Manager& m, int32_t k, OBJ_tdst_GameObject* attacker)
{
    // Searches the whole slot array, not just the current count, and returns the lowest match.
    for (int32_t i = 0; i < kSlots; ++i)
        if (AI2C_RefToObject(m.Occupant(k, i)) == attacker) return i;
    return -1;
}

/// From the home slot, the nearer empty slot by steps to the left and to
/// the right (blocked slots are stepped over); with equal steps to two
/// slots, the one whose direction lies nearer the bearing (the left one
/// when even). -1 when no slot is empty.
int32_t Nearest(const Manager& m, int32_t k, int32_t r, const Bearing& g)
{
    // Removing the part inside the sector leaves a multiple of the sector, whose quotient is the
    // slot index. The double modulo folds a quotient of n, which rounding can give near a full
    // turn, back to 0.
    const int32_t home = ((AI_FloatToInt((g.angle - g.inSector) / g.sector) % g.n) + g.n) % g.n;
    // Each search stops after n steps, back at the home slot, so a full ring ends the loops. With
    // five slots, home 2, and slots 2 and 3 taken, left stops at 1 after one step and right at 4
    // after two, so 1 wins.
    int32_t left = home, right = home, lc = 0, rc = 0;
    while (m.Occupant(k, left) != 0 && lc < g.n) left = (left - 1 + g.n) % g.n, ++lc;
    while (m.Occupant(k, right) != 0 && rc < g.n) right = (right + 1) % g.n, ++rc;
    if (m.Occupant(k, left) != 0 && m.Occupant(k, right) != 0) return -1;
    // Equal steps can also meet in one slot: the home slot itself when it is empty, or the
    // opposite one in an even ring. No tie-break is needed then.
    if (lc != rc || left == right) return lc <= rc ? left : right;
    const MATH_tdst_Vector l = m.V().Get(av_SlotDirections, left, r, k), rd = m.V().Get(av_SlotDirections, right, r, k);
    // Negated dot products, so the smaller value is the direction closer to the bearing. The
    // stored directions point along the start of each sector, not along its middle where the
    // marker is aimed.
    const float lv = -(l.x * g.dir.x + l.y * g.dir.y), rv = -(rd.x * g.dir.x + rd.y * g.dir.y);
    return rv < lv ? right : left;
}

/// A result that is not a number reads 0 (reported).
float Finite(float value, const char* text)
{
    if (std::isfinite(value)) return value;
    Report("MatrixLayout", text);
    return 0.0f;
}

void WriteResults(Manager& m, int32_t k, int32_t r, int32_t chosen, const Bearing& g, OBJ_tdst_GameObject* target,
                  int32_t flags)
{
    Vars& v = m.V();
    if (flags & kPositions)
    {
        // A slot index at or past kMarkers has no marker copy, so the array is not read for it.
        OBJ_tdst_GameObject* marker = chosen < kMarkers ? AI2C_RefToObject(v.Get(ao_TemplateCopies, chosen, k)) : nullptr;
        v.Set(v_SlotPos, PosOf(marker));
        v.Set(v_SlotDest, PosOf(marker));
    }
    if (flags & kIndices)
    {
        v.Set(i_SlotIndex, chosen);
        // Wraps round the ring: after slot 4 of five comes slot 0.
        v.Set(i_NextSlotIndex, (chosen + 1) % g.n);
    }
    if (flags & kRatios)
    {
        // The slot position comes from the variable, not from the marker, so the position step has
        // to run first. Without a position bit, this uses the position an earlier call stored.
        const MATH_tdst_Vector t = PosOf(target), slot = v.Get(v_SlotPos);
        const float length = v.Get(af_LayoutWidth, r, k);
        // A zero length is only reported here; the division below then gives a value that is not
        // finite, which Finite turns into 0.
        if (length == 0.0f) Report("MatrixLayout", "Bad Layout Len");
        const MATH_tdst_Vector flat{g.at.x, g.at.y, t.z};
        // The attacker's horizontal distance to the target minus its distance to the slot,
        // measured from the target's height, in units of half the ring's depth. With distances 5
        // and 1 and a depth of 4 the result is (5 - 1) / 2 = 2.
        const float radial = (HorizontalDistance(flat, t) - std::sqrt((flat.x - slot.x) * (flat.x - slot.x) +
                                                                      (flat.y - slot.y) * (flat.y - slot.y) +
                                                                      (flat.z - slot.z) * (flat.z - slot.z))) /
                             (length * 0.5f);
        // How far through its sector the attacker stands, from 0 towards 1; it stays 0 until at
        // least two others hold slots.
        v.Set(f_SlotAngleRatio, g.others >= 2 ? Finite(g.inSector / g.sector, "Infinite Angle number") : 0.0f);
        v.Set(f_SlotRadial, Finite(radial, "Infinite Dist number"));
    }
    if (flags & kOffset)
        v.Set(f_SlotOffset, g.others >= 2 ? g.angle - float(chosen) * g.sector - 0.5f : 0.0f);
    if (flags & kRing) v.Set(i_SlotRing, r);
}
}  // namespace

void MatrixLayout(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* attacker,
                  int32_t flags)
{
    Manager m(manager, "MatrixLayout");
    if (!m) return;
    // A null target is reported but not returned on here: IndexOf answers -1 for it and the
    // refusal below handles it.
    if (!target) Report("MatrixLayout", "AI Error: Invalid Actor to search for");
    const int32_t k = m.IndexOf(target);
    int32_t r = -1;
    if (k != -1) GetBestLayoutFromActor(manager, &r, k, attacker);
    if (r > 0) Report("MatrixLayout", "MatrixLayout: Invalid Layout Index");
    // Only ring 0 is served. On refusal the ring result becomes -1 if it was asked for, while the
    // other result fields keep their earlier values, so callers should check the ring first.
    if (k == -1 || r != 0 || m.SlotCount(k) < 1)
    {
        if (flags & kRing) m.V().Set(i_SlotRing, -1);
        return;
    }
    const Bearing g = BearingOf(m, k, r, target, attacker);
    const float now = Now();
    int32_t chosen = HeldBy(m, k, attacker);
    // The age counts from the reservation, not from the last call: a slot taken at 10 s is kept
    // until just before 15 s.
    const bool kept = chosen != -1 && now - m.V().Get(af_SlotTime, chosen, r, k) < kKeepAge;
    // The expired slot is emptied before the search, otherwise the attacker's own reservation
    // would count as an obstacle. It may win the same slot again.
    if (chosen != -1 && !kept) m.V().Set(ao_SlotOccupant, chosen, r, k, 0u);
    if (!kept) chosen = Nearest(m, k, r, g);
    if (chosen == -1)
    {
        // Only a full ring gives none, and a full ring is refused above.
        Report("MatrixLayout", "MatrixLayout: Invalid Slot 1 Index");
        if (flags & kRing) m.V().Set(i_SlotRing, -1);
        return;
    }
    WriteResults(m, k, r, chosen, g, target, flags);
    // Returning before the writes below leaves the slot's time untouched, so repeated calls cannot
    // prolong a reservation.
    if (kept) return;
    // Zero means no attacker has reserved yet, so only the first reservation stamps the time
    // MatrixLayout_fnb_IsPriorityTarget measures from.
    if (m.V().Get(af_TargetEngageTime, k) == 0.0f) m.V().Set(af_TargetEngageTime, k, now);
    m.V().Set(ao_SlotOccupant, chosen, r, k, RefOf(attacker));
    m.V().Set(af_SlotTime, chosen, r, k, now);
}

void Fight_Manager_fnv_LayoutRelease(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                     OBJ_tdst_GameObject* attacker)
{
    const char* const name = "Fight_Manager_fnv_LayoutRelease";
    Manager m(manager, name);
    if (!m) return;
    if (!target) Report(name, "Invalid Actor Target");
    if (!attacker) Report(name, "Invalid Actor");
    const int32_t k = m.IndexOf(target);
    if (k == -1)
    {
        Report(name, "AI Error: Invalid Layout");
        return;
    }
    // Runs once the layout is known, even for a null attacker, for which the loop below then frees
    // nothing.
    Fight_Manager_fnv_ClearPick(manager);
    for (int32_t i = 0; i < kSlots; ++i)
        if (attacker && AI2C_RefToObject(m.Occupant(k, i)) == attacker) m.V().Set(ao_SlotOccupant, i, 0, k, 0u);
}

void Fight_Manager_fnv_LayoutRemoveTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target)
{
    const char* const name = "Fight_Manager_fnv_LayoutRemoveTarget";
    Manager m(manager, name);
    if (!m) return;
    // A null target names no layout: nobody is told.
    if (!target)
    {
        Report(name, "AI Error: Invalid Actor to search for");
        return;
    }
    const int32_t k = m.IndexOf(target);
    if (k == -1) return;
    AI_tdst_Message removed{};
    removed.ul_Object2 = RefOf(target);
    removed.l_Int1 = msg::kLayoutRemoved;
    removed.l_Id = msg::kEvent;
    // The occupants are told while the entry still names the target; once it is cleared, IndexOf
    // no longer finds this layout.
    Fight_Manager_fnv_LayoutNotifyOccupants(manager, k, &removed);
    m.V().Set(ao_LayoutTargets, k, 0u);
}

void Fight_Manager_fni_LayoutCountOthers(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target,
                                         OBJ_tdst_GameObject* attacker)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fni_LayoutCountOthers");
    const int32_t k = m ? m.IndexOf(target) : -1;
    if (k == -1) return;
    for (int32_t i = 0; i < m.SlotCount(k); ++i)
    {
        const uint32_t o = m.Occupant(k, i);
        // Empty slots, blocked slots and the given attacker's own are skipped: occupants A,
        // blocked, B, empty and the attacker count as 2.
        if (o != 0 && !m.IsBlocked(o) && o != RefOf(attacker)) ++*out;
    }
}

void MatrixLayout_fnb_IsPriorityTarget(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    *out = 0;
    Manager m(manager, "MatrixLayout_fnb_IsPriorityTarget");
    if (!m) return;
    int32_t priority = 0, near = 0;
    GetActorPriority(manager, &priority, target);
    // A priority of 127 or less ends here with false, before the nearby attackers are counted.
    // Above it, a target without a layout can still qualify through a near attacker.
    if (priority <= 127) return;
    Fight_Manager_fni_LayoutCountNear(manager, &near, target);
    const int32_t k = m.IndexOf(target);
    *out = near >= 1 || (k != -1 && Now() - m.V().Get(af_TargetEngageTime, k) < kEngagedAge);
}

void Fight_Manager_fni_LayoutGetCell(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fni_LayoutGetCell");
    const int32_t k = m ? m.IndexOf(target) : -1;
    if (k != -1) *out = m.V().Get(ai_TargetCellValue, k);
}

void Fight_Manager_fnb_LayoutHoldsPosition(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    // The cell is read and no cell holds a position.
    int32_t cell = 0;
    Fight_Manager_fni_LayoutGetCell(manager, &cell, target);
    *out = 0;
}

void Fight_Manager_fnb_IsTargetCellBlocked(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    int32_t cell = 0;
    // Without a layout the cell reads 0, which is not blocked. 0x18 and 0x19 are blocked for
    // holding both bits, 16 by equality, but 17 is not. BuildSlot makes the same test and must
    // stay in step.
    Fight_Manager_fni_LayoutGetCell(manager, &cell, target);
    *out = (cell & cell::kNoStandPair) == cell::kNoStandPair || cell == cell::kNoStand;
}

void MatrixLayout_fnv_DetachTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target)
{
    Fight_Manager_fnv_LayoutRemoveTarget(manager, target);
}

// ---------------------------------------------------------------- results of the last MatrixLayout

namespace
{
// Writes the neutral value first, so it stands when the manager cannot be used. The fields are
// shared by all attackers and overwritten by the next MatrixLayout call, so read them straight
// after the call whose flags selected them.
template <VarType T>
void Result(OBJ_tdst_GameObject* manager, const char* name, Var<T> field, Value<T>* out, Value<T> none = {})
{
    *out = none;
    Manager m(manager, name);
    if (m) *out = m.V().Get(field);
}
}  // namespace

void Fight_Manager_fni_GetSlotRing(OBJ_tdst_GameObject* manager, int32_t* out)
{
    // The neutral value is -1 because 0 is a real ring.
    Result(manager, "Fight_Manager_fni_GetSlotRing", i_SlotRing, out, -1);
}

void Fight_Manager_fnf_GetSlotOffset(OBJ_tdst_GameObject* manager, float* out)
{
    Result(manager, "Fight_Manager_fnf_GetSlotOffset", f_SlotOffset, out);
}

void Fight_Manager_fnf_GetSlotAngleRatio(OBJ_tdst_GameObject* manager, float* out)
{
    Result(manager, "Fight_Manager_fnf_GetSlotAngleRatio", f_SlotAngleRatio, out);
}

void Fight_Manager_fnf_GetSlotRadial(OBJ_tdst_GameObject* manager, float* out)
{
    Result(manager, "Fight_Manager_fnf_GetSlotRadial", f_SlotRadial, out);
}

void Fight_Manager_fnv_GetSlotDest(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out)
{
    // WriteResults stores the same marker position here as in v_SlotPos.
    Result(manager, "Fight_Manager_fnv_GetSlotDest", v_SlotDest, out);
}

void Fight_Manager_fnv_GetSlotPos(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out)
{
    Result(manager, "Fight_Manager_fnv_GetSlotPos", v_SlotPos, out);
}
