// Navigation over a network of nodes, as the enemies and the combat posts
// walk it: the next node after the current one (the first link when it is
// walked straight and loops, staying put on a link that does not loop, a
// random link otherwise), a link's flags, and a line probe over the
// navigation grid.

#include "scripts/encounters/managers/FightManagerNetwork.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFlinkset.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyGrid.h"

namespace
{
// Both are passed to enemy::WordOf to pick which word of the network's root object is read.
constexpr uint32_t kFixedRoute = 8, kQueryMode = 12;
constexpr int32_t kRefused = 2, kWalked = 0x01, kLoops = 0x04;
// kNoStand is a pair of bits that blocks only when both are set, while kWall blocks by itself.
constexpr int32_t kWall = 0x20, kNoStand = 0x18;
constexpr float kFirstStep = 1.5f, kStep = 0.75f;

/// The network whose root is the object, found through the node's links.
WOR_tdst_Network* NetworkOf(OBJ_tdst_GameObject* node, OBJ_tdst_GameObject* root)
{
    const OBJ_tdst_LinkTable* t = node && node->pst_Extended ? node->pst_Extended->pst_Links : nullptr;
    for (uint32_t i = 0; root && t && t->pst_Lists && i < t->ul_Count; ++i)
    {
        // A node can hold links of several networks, so the root decides which one counts. A null
        // root ends the search with null.
        auto* network = static_cast<WOR_tdst_Network*>(t->pst_Lists[i].p_NetworkKey);
        if (network && AI_EvalFunc_NETGetRoot_C(network) == root) return network;
    }
    return nullptr;
}

// The answer 0 means either no such link or a link without flags; callers can't tell them apart.
int32_t LinkFlags(WOR_tdst_Network* network, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    const OBJ_tdst_Link* l = network && a && b ? OBJ_FindLink(OBJ_FindLinkList(a, network), b) : nullptr;
    return l ? int32_t(l->uw_State) : 0;
}

bool Blocked(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& p)
{
    // The grid test comes first, so a cell value is read only for a point on the grid.
    if (!enemy::OnGrid(object, p)) return true;
    const int32_t cell = enemy::CellValue(object, p);
    // A cell of 0x08 passes, since 0x08 is not 0x18; 0x18 and 0x20 both block.
    return (cell & kWall) || (cell & kNoStand) == kNoStand;
}
}  // namespace

void Network_fno_NextNode(OBJ_tdst_GameObject* root, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* node)
{
    const char* const name = "Network_fno_NextNode";
    *out = node;
    if (enemy::WordOf(root, kQueryMode) == kRefused)
    {
        enemy::Report(name, "AI Error: Invalid Navigation query");
        return;
    }
    // A null node is only reported here; NetworkOf then finds nothing, so a second report follows
    // and out stays null.
    if (!node) enemy::Report(name, "AI Error: There should not be a NULL node");
    WOR_tdst_Network* network = NetworkOf(node, root);
    if (!network)
    {
        // No network reaches the node: the walker stays where it is.
        enemy::Report(name, "AI Error: Invalid Navigation query");
        return;
    }
    // Chosen before the route test because both the fixed route and the flag test below need it.
    OBJ_tdst_GameObject* next = AI_EvalFunc_NETChooseNextObject_C(root, network, node, 6, 0);
    if (enemy::WordOf(root, kFixedRoute))
    {
        *out = next;
        if (!next) enemy::Report(name, "AI Error: Network Navigation hit a snag. Should loop", root);
        return;
    }
    // With no next node the flags are 0, so the random choice below is taken.
    const int32_t flags = LinkFlags(network, node, next);
    // Flags 5 move on to next, 1 stays on node, and 4 without the walked bit falls through to the
    // random choice.
    if (flags & kWalked)
    {
        *out = flags & kLoops ? next : node;
        if (!*out) enemy::Report(name, "AI Error: Network Navigation hit a snag. The Network Should loop");
        return;
    }
    *out = AI_EvalFunc_NETChooseNextObject_C(root, network, node, 1, 0);
    // When nothing can be chosen from the node, the choice is repeated without a current node; out
    // may still be null afterwards.
    if (!*out) *out = AI_EvalFunc_NETChooseNextObject_C(root, network, nullptr, 1, 0);
}

void Network_fno_NextNodeOfWalker(const char* reporter, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* walker,
                                  OBJ_tdst_GameObject* node)
{
    *out = nullptr;
    if (!walker || !node)
    {
        enemy::Report(reporter, "Invalid Actor");
        return;
    }
    // Only the first link set counts, even when the node belongs to further networks.
    WOR_tdst_Network* network = AI_EvalFunc_NETGetFirstLinkSet_C(node);
    if (!network)
    {
        enemy::Report(reporter, "AI Error: Invalid Network. Check if the WP is part of a Network, or has it AI", node);
        return;
    }
    OBJ_tdst_GameObject* root = AI_EvalFunc_NETGetRoot_C(network);
    if (!root)
    {
        enemy::Report(reporter, "AI Error: Invalid Network Root", node);
        return;
    }
    // A refused query hands back the node itself, so the walker stays put and the null test below
    // does not report it.
    Network_fno_NextNode(root, out, node);
    if (!*out) enemy::Report(reporter, "AI Error: Invalid NEW post object", node);
}

void Fight_Manager_fno_GetNextNavNode(OBJ_tdst_GameObject*, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor,
                                      OBJ_tdst_GameObject* node, const MATH_tdst_Vector&)
{
    Network_fno_NextNodeOfWalker("Fight_Manager_fno_GetNextNavNode", out, actor, node);
}

void Network_fni_GetLinkFlags(OBJ_tdst_GameObject* root, int32_t* out, OBJ_tdst_GameObject* from,
                              OBJ_tdst_GameObject* to)
{
    *out = 0;
    // This is stricter than Network_fno_NextNode, which refuses only mode 2: any mode but 0
    // answers 0 here.
    if (enemy::WordOf(root, kQueryMode) != 0 || !from || !to) return;
    *out = LinkFlags(NetworkOf(from, root), from, to);
}

void Combat_Post_fnv_ProbeLine(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out, int32_t, int32_t,
                               const MATH_tdst_Vector& from, const MATH_tdst_Vector& target)
{
    MATH_tdst_Vector to = target;
    // The shifted target gives the probe a diagonal of about 7.07, sampled from 1.5 up to 6.75.
    if (from.x == to.x && from.y == to.y && from.z == to.z) to = {to.x + 5.0f, to.y + 5.0f, to.z};
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    *out = from;
    // The step is a distance, and the target itself is never sampled: a length of 3 tests 1.5 and
    // 2.25, and one of 1.5 or less returns from untested.
    for (float step = kFirstStep; step < d; step += kStep)
    {
        const MATH_tdst_Vector p{from.x + dx * step / d, from.y + dy * step / d, from.z + dz * step / d};
        if (Blocked(object, p)) break;
        *out = p;
    }
}
