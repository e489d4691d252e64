// The column manager: its table of columns (the column line event's ends
// give each column's bottom and top), the placing of the hero's column's
// free nodes, and the occupation of nodes.

#include "scripts/enemies/climbers/ColumnManagerProcs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/climbers/ColumnManagerVars.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::columns;

namespace
{
constexpr uint32_t kInitKey = 0x0a00071eu;
// kOccupiedBit marks both the node object and the links around it.
constexpr int32_t kColumnKind = 1, kColumnFlags = 32, kOccupiedBit = 0x1;
// The near limit is a squared distance, about 1.22 units; the gap and the probe radius are plain
// lengths.
constexpr float kProbeRadius = 0.3f, kNearColumnSqr = 1.5f, kNodeGap = 2.5f;
// Separate bits, so that one word can remember both sides as taken.
constexpr int32_t kAbove = 1, kBelow = 2;

LayoutCheck g_Check{"Column_Manager", kVarTable, kBufferSize};

// Gives an invalid Vars for an object that is not a column manager or whose layout does not match;
// callers test Valid before using it.
Vars VarsOf(OBJ_tdst_GameObject* o)
{
    if (!ModelHasFunction(o, birds::FunctionOfKey(kInitKey)) || !birds::HoldsLayout(o, 0, g_Check)) return Vars(nullptr);
    return Vars(AI_InstanceOfObject(o));
}

WOR_tdst_Network* Network(const Vars& v)
{
    return static_cast<WOR_tdst_Network*>(AI_Handle_Get(v.Get(k_Network), AI_tden_HandleKind::Network));
}

OBJ_tdst_GameObject* NodeOf(const Vars& v, int32_t column, int32_t j)
{
    // The node index comes first and the column second, in this table and in aao_Occupants alike.
    return AI2C_RefToObject(v.Get(aao_Nodes, j, column));
}

/// Bottom and top of the column from the column line event within 0.3 of
/// 1 above the column object (kept as they are without one).
void ReadColumnLine(OBJ_tdst_GameObject* self, Vars& v, int32_t i, OBJ_tdst_GameObject* column)
{
    MATH_tdst_Vector probe = PosOf(column);
    probe.z += 1.0f;
    if (!AI_EvalFunc_COLFindLineEventsSphere_C(self, 0, &probe, kProbeRadius)) return;
    const int32_t e = AI_EvalFunc_COLFindNearestLineEvent_C(0, &probe, kColumnKind, kColumnFlags);
    if (e < 0) return;
    const MATH_tdst_Vector up{0, 0, 1};
    // Turned upwards before the ends are read, so that end 0 is the bottom and end 1 the top
    // however the line was laid.
    AI_EvalFunc_COLOrientLineEvent_C(0, e, &up);
    v.Set(af_Bottoms, i, AI_EvalFunc_COLGetLineEventEnd_C(0, e, 0).z);
    v.Set(af_Tops, i, AI_EvalFunc_COLGetLineEventEnd_C(0, e, 1).z);
}

bool Marked(OBJ_tdst_GameObject* node)
{
    return AI_EvalFunc_OBJTestDesignFlags_C(node, kOccupiedBit) != 0;
}

/// Moves a free node to the height, or blocks it when there is no room.
void PlaceNode(OBJ_tdst_GameObject* self, const Vars& v, OBJ_tdst_GameObject* node, bool room,
               const MATH_tdst_Vector& at)
{
    // The mark is tested first, so the flags and links are rewritten just when a node changes
    // between free and blocked, not on each frame. A blocked node stays where it was.
    if (room)
    {
        if (Marked(node)) Column_Manager_fnv_SetNodeOccupied(self, Network(v), node, 0, nullptr);
        AI_EvalFunc_OBJSetPos_C(node, &at);
    }
    else if (!Marked(node))
        Column_Manager_fnv_SetNodeOccupied(self, Network(v), node, 1, nullptr);
}

// Puts the nodes 2.5 above and below a point 1 over the hero's height, the first on the side with
// more room. With bottom 0, top 10 and the hero at 6, z is 7: the first node goes below to 4.5,
// the second above to 9.5, as 3 units remain there. With the hero at 7 just 2 remain, and the
// second node is blocked.
void PlaceColumn(OBJ_tdst_GameObject* self, const Vars& v, int32_t i, float heroZ)
{
    const float z = heroZ + 1.0f, top = v.Get(af_Tops, i), bottom = v.Get(af_Bottoms, i);
    const MATH_tdst_Vector c = PosOf(AI2C_RefToObject(v.Get(ao_Columns, i)));
    int32_t used = 0;
    // The stored count is limited to the table's width before it is used as an index.
    const int32_t nodes = std::clamp(v.Get(ai_NodeCounts, i), 0, kNodesPerColumn);
    for (int32_t j = 0; j < nodes; ++j)
    {
        // Equal room on both sides gives above.
        int32_t side = top - z < z - bottom ? kBelow : kAbove;
        if (used & side) side = side == kAbove ? kBelow : kAbove;
        OBJ_tdst_GameObject* node = NodeOf(v, i, j);
        if (node && v.Get(aao_Occupants, j, i) == 0)
        {
            if (side == kAbove)
                PlaceNode(self, v, node, top - z > kNodeGap, {c.x, c.y, z + kNodeGap});
            else
                PlaceNode(self, v, node, z - bottom > kNodeGap, {c.x, c.y, z - kNodeGap});
        }
        // Counted even for an occupied node that was not moved, so that the next node is tried on
        // the other side.
        used |= side;
    }
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int Column_Manager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = VarsOf(self);
    if (!v.Valid()) return 1000;
    AI_EvalFunc_AISetOrder_C(self, 100);
    // Counted anew from the table. The first empty entry ends it, so columns behind a gap are
    // ignored.
    v.Set(i_ColumnCount, 0);
    for (int32_t i = 0; i < kMaxColumns; ++i)
    {
        OBJ_tdst_GameObject* column = AI2C_RefToObject(v.Get(ao_Columns, i));
        if (!column) break;
        int32_t nodes = 0;
        while (nodes < kNodesPerColumn && NodeOf(v, i, nodes)) ++nodes;
        // Nodes are counted up to the first empty place as well. A column without a node is
        // reported but still counted.
        v.Set(ai_NodeCounts, i, nodes);
        if (nodes == 0) Report("Column_Manager", "a column without a node", self);
        ReadColumnLine(self, v, i, column);
        v.Set(i_ColumnCount, v.Get(i_ColumnCount) + 1);
    }
    if (v.Get(i_ColumnCount) == 0) Report("Column_Manager", "no column in the table", self);
    WOR_tdst_Network* network = enemy::soldier::FirstLinkSet(self);
    // Without a link set the handle is 0. The network is kept as a handle and looked up again at
    // each use.
    v.Set(k_Network, network ? AI_Handle_Of(network, AI_tden_HandleKind::Network) : 0u);
    return 1000;
}

int Column_Manager_Trk_Frame()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const Vars v = VarsOf(self);
    OBJ_tdst_GameObject* hero = birds::ObjectOfKey(kHeroObjectKey);
    if (!v.Valid() || !hero) return 1000;
    const float heroZ = PosOf(hero).z;
    for (int32_t i = 0; i < std::min(v.Get(i_ColumnCount), kMaxColumns); ++i)
    {
        OBJ_tdst_GameObject* column = AI2C_RefToObject(v.Get(ao_Columns, i));
        // Height is left out of the distance, so the hero is found at any height of the column.
        // Each column near enough is placed, not just the nearest.
        if (column && AI_EvalFunc_OBJDistSqrXY_C(column, hero) < kNearColumnSqr) PlaceColumn(self, v, i, heroZ);
    }
    return 1000;
}

// ---------------------------------------------------------------- procedures
void Column_Manager_fnv_SetNodeOccupied(OBJ_tdst_GameObject* manager, WOR_tdst_Network* network,
                                        OBJ_tdst_GameObject* node, int32_t occupied, OBJ_tdst_GameObject* occupant)
{
    // Marks or frees a node in three places that must agree: the node's own flag, the links around
    // it and the table of occupants. A wrong manager or a missing node is reported and changes
    // nothing.
    Vars v = VarsOf(manager);
    if (!v.Valid() || !node)
    {
        Report("Column_Manager_fnv_SetNodeOccupied", "not a column manager or no node");
        return;
    }
    // The second argument sets bits and the third clears them, so exactly one of the two carries
    // the bit.
    AI_EvalFunc_OBJSetDesignFlags_C(node, occupied ? kOccupiedBit : 0, occupied ? 0 : kOccupiedBit);
    const int32_t links = AI_EvalFunc_NETGetLinkCount_C(node, network);
    for (int32_t i = 0; i < links; ++i)
        if (OBJ_tdst_GameObject* n = AI_EvalFunc_NETChooseNextObject_C(node, network, node, 6, i))
            AI_EvalFunc_NETSetLinkFlags_C(network, n, node, occupied ? kOccupiedBit : 0, kOccupiedBit);
    // The table is searched for the node's reference and the search stops at the first match. A
    // node that is not in the table keeps its flag and links but gets no occupant entry.
    const uint32_t ref = AI_ObjectToValue(node);
    for (int32_t i = 0; i < std::min(v.Get(i_ColumnCount), kMaxColumns); ++i)
        for (int32_t j = 0; j < kNodesPerColumn; ++j)
            if (v.Get(aao_Nodes, j, i) == ref)
            {
                v.Set(aao_Occupants, j, i, occupied ? AI_ObjectToValue(occupant) : 0u);
                return;
            }
}
