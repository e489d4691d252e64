// Two procedures of the fight manager object (run on it, for the soldiers):
// spreading the attackers bunched around a point onto a circle, each sent
// its place (message 9345), and building the order message (2048) that
// sends a soldier along its navigation network, to a free place of a
// radius node, or toward the nearest listed actor.

#include "scripts/hero/HeroFightManager.h"

#include <cmath>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/managers/CombatPostProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/encounters/EncounterAliases.h"

namespace
{
using V = MATH_tdst_Vector;
namespace fm = encounters::fight;
constexpr uint32_t kSelf = fm::o_Self.offset, kLayoutTargets = fm::ao_LayoutTargets.offset,
                   kSlotCounts = fm::ai_SlotCount.offset, kSlotActors = fm::ao_SlotOccupant.offset;
constexpr uint32_t kCombatNavModel = 0x08002881u;
constexpr int32_t kLive = 0x40000, kMaxGathered = 10;
constexpr float kQuarter = 0.785398f, kCosQuarter = 0.707107f;

/// The manager's variable block (null when it has none).
struct Block
{
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    explicit Block(OBJ_tdst_GameObject* manager)
    {
        AI_tdst_Instance* instance = AI_InstanceOfObject(manager);
        if (instance && instance->puc_Variables)
            bytes = instance->puc_Variables, size = instance->ul_VariableSize;
    }
    bool Has(uint32_t offset, uint32_t length) const { return bytes && uint64_t(offset) + length <= size; }
    uint32_t Word(uint32_t offset) const { return Has(offset, 4) ? uint32_t(AI_Word(bytes + offset)) : 0u; }
    /// An array variable's storage at offset when its dimension words and
    /// every element lie inside the block; null otherwise.
    void* Array(uint32_t offset, int dims) const
    {
        if (!Has(offset, 4u * uint32_t(dims))) return nullptr;
        uint64_t count = 1;
        for (int d = 0; d < dims; ++d) count *= Word(offset + 4u * uint32_t(d));
        if (uint64_t(offset) + 4u * uint32_t(dims) + 4u * count > size) return nullptr;
        return const_cast<uint8_t*>(bytes + offset);
    }
};

V PositionOf(OBJ_tdst_GameObject* o)
{
    V v;
    AI_EvalFunc_OBJGetPos_C(o, &v);
    return v;
}

V ScaledTo(V v, float length)
{
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (n == 0.0f) return v;
    return {v.x * length / n, v.y * length / n, v.z * length / n};
}

V Plus(const V& a, const V& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

V Minus(const V& a, const V& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

bool Blocked(OBJ_tdst_GameObject* manager, const V& at)
{
    const int32_t cell = AI_EvalFunc_GRIDGetCellValue_C(manager, &at);
    return (cell & 0x20) || (cell & 0x18) == 0x18;
}

V Snapped(OBJ_tdst_GameObject* manager, const V& at)
{
    V out = at;
    AI_EvalFunc_GRIDSnapToCell_C(manager, &at, &out);
    return out;
}

/// The attackers holding ring 0's slots of the target's layout within r of
/// c (at most ten), passing over free slots, the manager, the excluded
/// actor and actors that are not live.
std::vector<OBJ_tdst_GameObject*> Gather(const Block& b, int32_t t, const V& c, float r,
                                         OBJ_tdst_GameObject* excluded)
{
    std::vector<OBJ_tdst_GameObject*> list;
    void* counts = b.Array(kSlotCounts, 2);
    void* actors = b.Array(kSlotActors, 3);
    // Slot counts [ring][target] and occupants [slot][ring][target]; the
    // element getters take the innermost index first. Indices past the
    // dimension words end the gather.
    if (!counts || !actors || b.Word(kSlotCounts) < 1 || uint32_t(t) >= b.Word(kSlotCounts + 4)) return list;
    const int32_t slots = AI_Word(AI_Array_GetElement2D(AI_Cw_RowInt, counts, t, 0));
    const uint32_t self = b.Word(kSelf), skip = AI_ObjectToValue(excluded);
    for (int32_t i = 0; i < slots; ++i)
    {
        if (uint32_t(i) >= b.Word(kSlotActors) || b.Word(kSlotActors + 4) < 1 || uint32_t(t) >= b.Word(kSlotActors + 8))
            break;
        const uint32_t word = uint32_t(AI_Word(AI_Array_GetElement3D(AI_Cw_RowObject, actors, t, 0, i)));
        OBJ_tdst_GameObject* a = AI_ValueToObject(word);
        if (!word || !a || word == self || (excluded && word == skip)) continue;
        if (!(AI_EvalFunc_OBJGetControlFlags_C(a) & kLive)) continue;
        const V d = Minus(c, PositionOf(a));
        if (!(d.x * d.x + d.y * d.y + d.z * d.z < r * r)) continue;
        if (int32_t(list.size()) == kMaxGathered)
        {
            // Debug diagnostic, neither shown nor logged:
            // "AI Error: Bust of the array of actor. Too many are bunch together".
            continue;
        }
        list.push_back(a);
    }
    return list;
}

/// The place of one attacker on the circle round c.
V PlaceOf(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* a, const V& c, float r, const V& o)
{
    const V pa = PositionOf(a);
    const V d = ScaledTo({pa.x - c.x, pa.y - c.y, 0}, r);
    const V e = ScaledTo(Plus(d, o), r);
    const V w{c.x + e.x, c.y + e.y, c.z};
    const V m = Minus(w, pa);
    const V l = AI_EvalFunc_MATHWorldToLocalVector_C(a, &w);
    V s;
    AI_EvalFunc_OBJGetSight_C(a, &s);
    const float sine = s.x * m.y - s.y * m.x, cosine = s.x * m.x + s.y * m.y + s.z * m.z;
    V local{0, 0, 0};
    bool test = true;
    if (sine >= -kQuarter && sine <= kQuarter && cosine > kCosQuarter) local = {l.x < 0 ? -1.0f : 1.0f, 0, 0};
    else if (sine >= kQuarter && cosine >= -kCosQuarter && cosine <= kCosQuarter)
        local = l.y < 0 ? V{0, -1, 0} : V{1, 0, 0};
    else if (sine <= -kQuarter && cosine >= -kCosQuarter && cosine <= kCosQuarter)
        local = l.x < 0 ? V{0, -1, 0} : V{-1, 0, 0};
    else
    {
        local = {l.x > 0 ? -1.0f : 1.0f, 0, 0};
        test = false;
    }
    V place;
    if (test && !Blocked(manager, w)) place = Snapped(manager, w);
    else
    {
        V step = AI_EvalFunc_MATHLocalToWorldVector_C(a, &local);
        // Debug diagnostic when both sides are blocked, neither shown nor
        // logged: "AI Debug: No place Available to move the actor to".
        if (Blocked(manager, Plus(w, step))) step = {-step.x, -step.y, -step.z};
        place = Snapped(manager, Plus(w, step));
    }
    place.z = c.z;
    return place;
}

AI_tdst_Message OrderKind1(const V& at, OBJ_tdst_GameObject* node)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(node);
    m.af_Vector1[0] = at.x, m.af_Vector1[1] = at.y, m.af_Vector1[2] = at.z;
    m.af_Vector2[0] = 1.0f;
    m.l_Int1 = 1;
    return m;
}

AI_tdst_Message Navigate(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node)
{
    // Debug diagnostics of this path are neither shown nor logged.
    if (!node) return {};  // "AI Error: Navigation Node is NULL. What is the root node?"
    const V at = PositionOf(actor);
    int32_t nodeKind = 0;
    CAM_Manager_fni_GetState(node, &nodeKind);
    if (AI_EvalFunc_AIHasModel_C(node, hero::ModelOfKey(kCombatNavModel)) && nodeKind == 2)
    {
        V p{0, 0, 0};
        Combat_Post_fnv_ChooseAreaPoint(node, &p, at);
        // p = (0, 0, 0): "AI Error: Cannot find a good Position in the radius for the actor"; the order is built.
        return OrderKind1(p, node);
    }
    OBJ_tdst_GameObject* next = nullptr;
    Fight_Manager_fno_GetNextNavNode(manager, &next, actor, node, at);
    // next = node: "AI Error: Cannot be the same object. we are already there. Looping..."; still built.
    if (!next) return {};  // "AI Error: Cannot find a good node to use"
    return OrderKind1(PositionOf(next), next);
}
}  // namespace

int32_t Fight_Manager_fni_GetTargetIndex(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const Block b(manager);
    if (!actor) return -1;
    for (int32_t i = 0; i < 2; ++i)
        if (b.Has(kLayoutTargets + 4u * uint32_t(i), 4) && b.Word(kLayoutTargets + 4u * uint32_t(i)) == AI_ObjectToValue(actor))
            return i;
    return -1;
}

void Fight_Manager_fnv_SendTwoPositions(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                        const MATH_tdst_Vector& place, const MATH_tdst_Vector& direction)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(manager);
    m.af_Vector1[0] = place.x, m.af_Vector1[1] = place.y, m.af_Vector1[2] = place.z;
    m.af_Vector2[0] = direction.x, m.af_Vector2[1] = direction.y, m.af_Vector2[2] = direction.z;
    m.l_Int1 = 6235;
    m.l_Id = 9345;
    AI_EvalFunc_MSGSend_C(actor, &m);
}

void Fight_Manager_fnv_SpreadBunchedAttackers(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                              const MATH_tdst_Vector& c, float r, OBJ_tdst_GameObject* excluded)
{
    if (!manager || !target) return;
    AI2C_ScopedTarget scope(manager);
    const bool grid = AI_EvalFunc_GRIDGetAllGridsCount_C() > 0;
    const V p0 = PositionOf(target);
    const int32_t t = Fight_Manager_fni_GetTargetIndex(manager, target);
    if (t < 0) return;
    const std::vector<OBJ_tdst_GameObject*> list = Gather(Block(manager), t, c, r, excluded);
    // Without a navigation grid no place can be checked: nobody is sent.
    if (list.empty() || !grid) return;
    const V o{c.x - p0.x, c.y - p0.y, 0};
    std::vector<V> places;
    for (OBJ_tdst_GameObject* a : list) places.push_back(PlaceOf(manager, a, c, r, o));
    for (size_t i = 0; i < list.size(); ++i)
        Fight_Manager_fnv_SendTwoPositions(manager, list[i], places[i], ScaledTo(Minus(c, places[i]), 1.0f));
}

void Fight_Manager_fnv_MakeOrder(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, OBJ_tdst_GameObject* actor,
                                 OBJ_tdst_GameObject* node, int32_t listKind, int32_t kind, float radius)
{
    AI_tdst_Message result{};
    if (!manager || !actor || !(AI_EvalFunc_OBJGetControlFlags_C(actor) & kLive))
    {
        *out = result;
        return;
    }
    AI2C_ScopedTarget scope(manager);
    switch (kind)
    {
    case 1: result = Navigate(manager, actor, node); break;
    case 2: result.l_Int1 = 2; break;
    case 3:
    {
        OBJ_tdst_GameObject* found = nullptr;
        Fight_Manager_fno_GetNearestListedActor(manager, &found, actor, listKind, radius);
        if (!found) return Fight_Manager_fnv_MakeOrder(manager, out, actor, node, listKind, 1, radius);
        result.ul_Object2 = AI_ObjectToValue(found);
        result.l_Int1 = 3;
        break;
    }
    case 7: result.l_Int1 = 7; break;
    default: break;  // "AI Error: Invalid Order": the empty order
    }
    if (result.l_Int1)
    {
        result.l_Id = 2048;
        result.f_Float1 = AI_EvalFunc_TIMEGet_C();
    }
    *out = result;
}
