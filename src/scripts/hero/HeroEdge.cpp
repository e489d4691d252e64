// Hang types and climb subtypes (the action slots the hang and climb tracks
// play), the hang point of a wall the hero faces, and the classification of
// the junction between an edge the hero walks and the next one.

#include <cmath>

#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
namespace edge
{
using V = MATH_tdst_Vector;

/// An action slot with its action in each of two sets; -1: the slot keeps
/// its value for the second set.
struct ActionSlot
{
    Var<VarType::I32> slot;
    int32_t a, b;
};
/// The fifteen hang slots in set-up order, with set A's and set B's actions.
constexpr ActionSlot kHangSlots[] = {
    {i_HangGrabAction, 123, 152}, {i_HangAction2, 124, 153},  {i_HangAction3, 125, 154},
    {i_HangAction4, 128, 157},    {i_HangAction5, 129, 158},  {i_HangAction6, 130, 159},
    {i_HangAction7, 131, 161},    {i_HangAction8, 134, 166},  {i_HangAction9, 135, 167},
    {i_HangAction10, 136, 168},   {i_HangAction11, 137, 169}, {i_HangAction12, 138, 170},
    {i_HangAction13, 141, 173},   {i_HangAction14, 139, 171}, {i_HangAction15, 140, 172},
};

/// The hand offset of each exact hang type.
struct HangOffset
{
    int32_t type;
    V offset;
};
constexpr HangOffset kHangOffsets[] = {
    {1, {0, -0.5f, 1.4f}}, {4, {0, -0.65f, 1.4f}}, {32, {0, -0.5f, 1.4f}},
    {2, {0, 0, 2.4f}},     {8, {0, -0.15f, 2.4f}}, {16, {0, -0.05f, 2.4f}},
};

/// The climb slots with subtype 32's and 64's actions.
constexpr ActionSlot kClimbSlots[] = {
    {i_ClimbIdleAction, 228, 253},      {i_ClimbDownAction, 231, 256},   {i_ClimbUpAction, 232, 257},
    {i_ClimbTurnRightAction, 229, 254}, {i_ClimbTurnLeftAction, 230, 255}, {i_ClimbAction6, 236, 59},
    {i_ClimbLandFastAction, 234, -1},   {i_ClimbLandAction, 235, -1},    {i_ClimbAttackAction, 238, 272},
    {i_ClimbAction10, 239, 273},        {i_ClimbAction11, 241, 274},     {i_ClimbAction12, 243, 275},
};

// An edge carrying one of these bits can be hung from whichever way its third vector lies against
// the hero's sight; an edge without them must oppose the sight.
constexpr int32_t kTurnableFlags = 0x4c1400;
// Radians: about 30, 90.6 and 45 degrees. The middle one lies just above a right angle, so a
// square corner doesn't count as turning back.
constexpr float kSteepNext = 0.52369905f, kTurnsBack = 1.580796f, kTurnsLittle = 0.785398f;

float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The vector isn't normalised and runs from end 0 to end 1, so its sign depends on the order in
// which the list holds the ends.
V EndToEnd(int32_t list, int32_t i)
{
    const V a = AI_EvalFunc_COLGetLineEventEnd_C(list, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(list, i, 1);
    return {b.x - a.x, b.y - a.y, b.z - a.z};
}

bool Finite(const V& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The hang type of an edge's flags through the set-up; false when none.
bool TakeHangType(OBJ_tdst_GameObject* hero, Vars& v, int32_t flags)
{
    // Neither action set contains -2, so any other value afterwards proves that the set-up filled
    // the slots.
    v.Set(i_HangGrabAction, -2);
    // These two compare the whole word while the next two test single bits: 0x40000 alone gives
    // type 32, but 0x40002 fails here and becomes type 1 below.
    if (flags == 0x40000) Kaelor_fnv_SetHangType(hero, 32);
    else if (flags == 0x400) Kaelor_fnv_SetHangType(hero, 4);
    // Bits of 0x2003 win over those of 0x400c: flags 6 hold one of each and give type 1.
    if (flags & 0x2003) Kaelor_fnv_SetHangType(hero, 1);
    else if (flags & 0x400c) Kaelor_fnv_SetHangType(hero, 2);
    return v.Get(i_HangGrabAction) != -2;
}
}  // namespace edge
}  // namespace

// Type is meant to be a single bit: 1, 4 and 32 play set A, while 2, 8 and 16 play set B. Type 4,
// for example, stores 123 as the grab action and the offset (0, -0.65, 1.4).
void Kaelor_fnv_SetHangType(OBJ_tdst_GameObject* obj, int32_t type)
{
    Target t(obj, "Kaelor_fnv_SetHangType");
    if (!t) return;
    Vars& v = t.V();
    // Stored before the check, so an unknown type such as 64 is remembered while the slots and the
    // offset keep their former values.
    v.Set(mi_HangType, type);
    const bool setA = (type & (1 | 4 | 32)) != 0, setB = (type & (2 | 8 | 16)) != 0;
    if (!setA && !setB)
    {
        ERR_LogPrintf("Kaelor->fnv_SetHangType : Invalid hang type\n");
        return;
    }
    for (const edge::ActionSlot& s : edge::kHangSlots) v.Set(s.slot, setA ? s.a : s.b);
    // The offset needs an exact match, unlike the set choice, which tests bits.
    for (const edge::HangOffset& o : edge::kHangOffsets)
        if (o.type == type) v.Set(v_HangOffset, o.offset);
}

// Fills the climb slots for subtype 32 or 64. Any other value is still stored, but leaves the
// slots as they were.
void Kaelor_fnv_SetClimbSubtype(OBJ_tdst_GameObject* obj, int32_t subtype)
{
    Target t(obj, "Kaelor_fnv_SetClimbSubtype");
    if (!t) return;
    Vars& v = t.V();
    // The climb subtype shares its word with the pole flags.
    v.Set(mi_PoleFlags, subtype);
    if (subtype != 32 && subtype != 64)
    {
        ERR_LogPrintf("Kaelor->fnv_SetClimbSubtype : Bad climb subtype\n");
        return;
    }
    for (const edge::ActionSlot& s : edge::kClimbSlots)
    {
        const int32_t action = subtype == 32 ? s.a : s.b;
        // Subtype 64 has no landing actions of its own, so it keeps whatever those two slots
        // already held, such as 234 and 235 after subtype 32.
        if (action != -1) v.Set(s.slot, action);
    }
}

// Walks the edges found ahead and answers the point where the first suitable one crosses the
// vertical plane through from along dir. The answer stays kNoPoint when none fits. The caller's
// dir is normalised in place, and the hang slots are set up along the way.
void Kaelor_fn_vFindHangPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* from,
                              MATH_tdst_Vector* dir, float height)
{
    *out = kNoPoint;
    Target t(obj, "Kaelor_fn_vFindHangPoint");
    if (!t) return;
    const float length = std::sqrt(edge::Dot(*dir, *dir));
    // The negated comparison also catches a NaN length; dir is then left untouched.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    *dir = {dir->x / length, dir->y / length, dir->z / length};
    // The search starts 0.2 behind from, while the height and distance limits below are measured
    // from from itself.
    const MATH_tdst_Vector start{from->x - 0.2f * dir->x, from->y - 0.2f * dir->y, from->z - 0.2f * dir->z};
    // The normal is horizontal and at right angles to dir: a dir of (0, 1, 0) gives (1, 0, 0).
    const MATH_tdst_Vector up{0, 0, height}, normal{dir->y, -dir->x, 0}, sight = SightOf(obj);
    AI_EvalFunc_COLFindLineEventsQuad_C(obj, 0, &start, dir, &up);
    const int32_t count = AI_EvalFunc_COLGetLineEventCount_C(0);
    for (int32_t i = 0; i < count; ++i)
    {
        if (AI_EvalFunc_COLGetLineEventKind_C(0, i) != 1) continue;
        const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
        const MATH_tdst_Vector third = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
        if (!(flags & edge::kTurnableFlags) && !(edge::Dot(sight, third) < 0.0f)) continue;
        // This test writes the hang slots as it runs, so when a point is returned the type in
        // place is that of its edge.
        if (!edge::TakeHangType(obj, t.V(), flags)) continue;
        const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
        if (!edge::Finite(a) || !edge::Finite(b)) continue;
        MATH_tdst_Vector h;
        Kaelor_fn_vSegmentPlaneIntersection(obj, &h, from, &normal, &a, &b);
        if (h.x == kNoPoint.x && h.y == kNoPoint.y && h.z == kNoPoint.z) continue;
        // The point must lie less than height above from and less than 3 away horizontally. With
        // from.z 1 and height 2.5, a point at 3.4 passes and one at 3.5 doesn't.
        if (!(h.z - from->z < height) || !(std::hypot(h.x - from->x, h.y - from->y) < 3.0f)) continue;
        if (OBJ_tdst_GameObject* marker = ObjectOfKey(0xbb0000ddu)) AI_EvalFunc_OBJSetPos_C(marker, &h);
        *out = h;
        // The first entry that passes is taken in list order, not the nearest.
        return;
    }
}

// Answers 0 when nothing can be told, 1 for a steep next edge or one turning back, 2 for a corner
// and 3 for a nearly straight continuation.
void Kaelor_fni_ClassifyEdgeJunction(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list, int32_t edgeIndex,
                                     int32_t next)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_ClassifyEdgeJunction");
    if (!t || next == -1) return;
    const MATH_tdst_Vector d1 = edge::EndToEnd(list, edgeIndex), d2 = edge::EndToEnd(list, next);
    if (!edge::Finite(d1) || !edge::Finite(d2)) return;
    const float flat1 = std::hypot(d1.x, d1.y), flat2 = std::hypot(d2.x, d2.y);
    // A null horizontal part stands at pi/2.
    if (std::atan2(std::fabs(d2.z), flat2) > edge::kSteepNext)
    {
        *out = 1;
        return;
    }
    // A vertical edge has already answered 1, so what arrives here has almost no extent: atan2(0,
    // 0) is 0 and passes the steepness test. The answer stays 0.
    if (std::fabs(d2.x) <= 0.0001f && std::fabs(d2.y) <= 0.0001f)
    {
        ERR_LogPrintf("Kaelor->fni_ClassifyEdgeJunction : Detected a fully vertical edge. This is not alowed\n");
        return;
    }
    if (!(flat1 > 0.0f)) return;
    // Cross and dot product of the horizontal parts give the turn without its side. From (1, 0), a
    // next edge of (1, 0.5) turns 0.46 and answers 3, (0, 1) turns 1.57 and answers 2, and (-1, 0)
    // turns 3.14 and answers 1.
    const float turn = std::fabs(std::atan2(d1.x * d2.y - d1.y * d2.x, d1.x * d2.x + d1.y * d2.y));
    *out = turn > edge::kTurnsBack ? 1 : turn < edge::kTurnsLittle ? 3 : 2;
}
