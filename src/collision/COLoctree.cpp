/*
 * Builds and maintains an octree over a collision object's triangles, stored as a flat array of
 * leaf nodes with no parent links. COL_Cob_BuildOctree makes a root, splits crowded nodes in
 * place, then compacts the array and shrinks the boxes. From the finished nodes three caches are
 * derived on demand: group boxes, per-listing walk boxes and a binary hierarchy for casts. They
 * describe the nodes as they were when built, so splitting and compacting drop them first, and
 * pointers handed out by the getters end with them.
 */
#include "collision/COLoctree.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"

namespace
{
typedef MATH_tdst_Vector V;
const uint32_t kNodeSize = sizeof(COL_tdst_OctreeNode);

float& Axis(V& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Axis(const V& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Counts listings over the node's entries. After a split, a triangle that straddles a middle plane
// counts in more than one node, so the sum over nodes can exceed the mesh's triangle count.
uint32_t CountTriangles(const COL_tdst_OctreeNode& node)
{
    uint32_t n = 0;
    for (int32_t i = 0; i < node.l_EntryCount; ++i) n += node.pst_Entries[i].uw_Count;
    return n;
}

void DropCastData(COL_tdst_Octree* o)
{
    COL_tdst_OctreeCastData* c = o->pst_CastData;
    if (!c) return;
    OBJ_Free(c->pst_Nodes);
    OBJ_Free(c->pst_Leaves);
    OBJ_Free(c);
    o->pst_CastData = nullptr;
}

// The group bounds and the cast data follow the nodes: a change of nodes drops them.
void DropWalkBounds(COL_tdst_Octree* o)
{
    COL_tdst_OctreeWalkBounds* w = o->pst_WalkBounds;
    if (!w) return;
    OBJ_Free(w->pl_First);
    OBJ_Free(w->pf_Boxes);
    OBJ_Free(w);
    o->pst_WalkBounds = nullptr;
}

void DropGroups(COL_tdst_Octree* o)
{
    OBJ_Free(o->pst_Groups);
    o->pst_Groups = nullptr;
    o->l_GroupCount = 0;
    DropCastData(o);
    DropWalkBounds(o);
}

// The box of one listed triangle (see COL_tdst_OctreeWalkBounds).
void ListedBox(const COL_tdst_Triangles* t, const COL_tdst_Element& el, uint32_t k, float* box)
{
    for (int a = 0; a < 3; ++a)
    {
        // Starts unbounded, so a listing with bad indices keeps a box that excludes nothing. A NaN
        // coordinate leaves just its own axis unbounded.
        box[a] = -std::numeric_limits<float>::infinity();
        box[3 + a] = std::numeric_limits<float>::infinity();
    }
    if (k >= el.uw_TriangleCount) return;
    const uint16_t* ix = el.pst_Triangles[k].auw_Points;
    if (ix[0] >= t->ul_PointCount || ix[1] >= t->ul_PointCount || ix[2] >= t->ul_PointCount) return;
    for (int a = 0; a < 3; ++a)
    {
        const float p0 = Axis(t->pst_Points[ix[0]], a), p1 = Axis(t->pst_Points[ix[1]], a), p2 = Axis(t->pst_Points[ix[2]], a);
        if (std::isnan(p0) || std::isnan(p1) || std::isnan(p2)) continue;
        box[a] = std::min(p0, std::min(p1, p2));
        box[3 + a] = std::max(p0, std::max(p1, p2));
    }
}

void FreeEntries(COL_tdst_OctreeNode& node)
{
    for (int32_t i = 0; i < node.l_EntryCount; ++i) OBJ_Free(node.pst_Entries[i].puw_Triangles);
    OBJ_Free(node.pst_Entries);
    node.l_EntryCount = 0;
    node.pst_Entries = nullptr;
}

/// The split mask the node's extents call for.
uint32_t SplitMask(const COL_tdst_OctreeNode& n)
{
    const float ex = n.st_Max.x - n.st_Min.x, ey = n.st_Max.y - n.st_Min.y, ez = n.st_Max.z - n.st_Min.z;
    uint32_t mask = 0;
    if ((ez > 1.5f * ex || ez > 1.5f * ey) && ez > 2.0f) mask |= 0x1;
    if ((ey > 1.5f * ex || ey > 1.5f * ez) && ey > 1.0f) mask |= 0x2;
    if ((ex > 1.5f * ey || ex > 1.5f * ez) && ex > 1.0f) mask |= 0x4;
    if (!mask) mask = uint32_t(ez > 2.0f) | uint32_t(ey > 1.0f) << 1 | uint32_t(ex > 1.0f) << 2;
    return mask;
}

/// Axis (0 x, 1 y, 2 z) that bit b of a child number selects under mask.
int ChildBitAxis(uint32_t mask, int b)
{
    static const int8_t kTable[8][3] = {
        {-1, -1, -1}, {2, -1, -1}, {1, -1, -1}, {2, 1, -1}, {0, -1, -1}, {0, 2, -1}, {1, 0, -1}, {0, 1, 2},
    };
    return kTable[mask][b];
}

// A set bit takes the lower half and a clear bit the upper one. With mask 4 and a parent spanning
// 0 to 8 in x, child 0 gets 4 to 8 and child 1 gets 0 to 4.
void ChildBox(const COL_tdst_OctreeNode& parent, uint32_t mask, uint32_t child, V* min, V* max)
{
    *min = parent.st_Min;
    *max = parent.st_Max;
    for (int b = 0; b < 3; ++b)
    {
        const int axis = ChildBitAxis(mask, b);
        if (axis < 0) break;
        const float mid = (Axis(*min, axis) + Axis(*max, axis)) * 0.5f;
        if (child & (1u << b))
            Axis(*max, axis) = mid;
        else
            Axis(*min, axis) = mid;
    }
}

/// The child's entries: per entry of the parent, its triangles that meet the box.
void FillChild(COL_tdst_OctreeNode& child, const COL_tdst_OctreeNode& parent, const COL_tdst_Triangles* t, int build)
{
    child.l_EntryCount = parent.l_EntryCount;
    child.pst_Entries = parent.l_EntryCount ? static_cast<COL_tdst_OctreeEntry*>(OBJ_p_Alloc(
                                                  uint32_t(parent.l_EntryCount) * uint32_t(sizeof(COL_tdst_OctreeEntry))))
                                            : nullptr;
    for (int32_t e = 0; e < parent.l_EntryCount; ++e)
    {
        const COL_tdst_OctreeEntry& src = parent.pst_Entries[e];
        COL_tdst_OctreeEntry& dst = child.pst_Entries[e];
        dst.uw_Element = src.uw_Element;
        // Sized for the parent's full list, since all of its triangles may meet the child's box.
        uint16_t* list = src.uw_Count ? static_cast<uint16_t*>(OBJ_p_Alloc(src.uw_Count * 2u)) : nullptr;
        uint16_t n = 0;
        for (uint32_t i = 0; i < src.uw_Count; ++i)
        {
            V a, b, c;
            COL_Octree_GetTriangle(t, src.uw_Element, src.puw_Triangles[i], &a, &b, &c, build);
            // The test runs per child, so a triangle crossing the middle plane is listed on both
            // sides; a query in either half then finds it.
            if (COL_TriangleBoxIntersect(&a, &b, &c, &child.st_Min, &child.st_Max)) list[n++] = src.puw_Triangles[i];
        }
        // The entry stays with count 0 and a null list, which keeps child and parent entries
        // parallel; COL_Octree_Compact removes it later.
        if (!n)
        {
            OBJ_Free(list);
            list = nullptr;
        }
        dst.uw_Count = n;
        dst.puw_Triangles = list;
    }
}

/// The points' bounds; false when a coordinate is not finite.
bool PointBounds(const COL_tdst_Triangles* t, V* min, V* max)
{
    *min = t->pst_Points[0];
    *max = t->pst_Points[0];
    for (uint32_t i = 0; i < t->ul_PointCount; ++i)
    {
        const V& p = t->pst_Points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        min->x = std::fmin(min->x, p.x), min->y = std::fmin(min->y, p.y), min->z = std::fmin(min->z, p.z);
        max->x = std::fmax(max->x, p.x), max->y = std::fmax(max->y, p.y), max->z = std::fmax(max->z, p.z);
    }
    return true;
}

/// One node with the points' bounds and, per element, all its triangles.
COL_tdst_Octree* CreateRoot(const COL_tdst_Triangles* t, const V& min, const V& max)
{
    COL_tdst_Octree* o = OBJ_New<COL_tdst_Octree>();
    o->l_Room = COL_Cl_OctreeNodeStep;
    o->pst_Nodes = static_cast<COL_tdst_OctreeNode*>(OBJ_p_Alloc(uint32_t(o->l_Room) * kNodeSize));
    o->l_NodeCount = 1;
    COL_tdst_OctreeNode& root = o->pst_Nodes[0];
    root.st_Min = min;
    root.st_Max = max;
    root.l_EntryCount = int32_t(t->ul_ElementCount);
    root.pst_Entries =
        static_cast<COL_tdst_OctreeEntry*>(OBJ_p_Alloc(t->ul_ElementCount * uint32_t(sizeof(COL_tdst_OctreeEntry))));
    for (uint32_t e = 0; e < t->ul_ElementCount; ++e)
    {
        COL_tdst_OctreeEntry& entry = root.pst_Entries[e];
        // Entry e stands for element e at the root, and its list is simply 0, 1, 2 and so on.
        // Later lists are subsets of it in the same order.
        entry.uw_Element = uint16_t(e);
        entry.uw_Count = t->pst_Elements[e].uw_TriangleCount;
        if (!entry.uw_Count) continue;
        entry.puw_Triangles = static_cast<uint16_t*>(OBJ_p_Alloc(entry.uw_Count * 2u));
        for (uint32_t i = 0; i < entry.uw_Count; ++i) entry.puw_Triangles[i] = uint16_t(i);
    }
    return o;
}

bool WantsOctree(const COL_tdst_Triangles* t, V* min, V* max)
{
    if (t->ul_FaceCount < COL_Cul_OctreeMinTriangles || !t->ul_PointCount || !t->pst_Points) return false;
    // Entries store the element number in 16 bits, so 0x10000 elements, numbered 0 to 65535, is
    // the most they can address.
    if (!t->ul_ElementCount || t->ul_ElementCount > 0x10000u || !t->pst_Elements) return false;
    if (!PointBounds(t, min, max)) return false;
    // The mesh is turned down only if it is small on all three axes; one long side is enough to
    // get a tree.
    return !(max->x - min->x < COL_Cf_OctreeMinSize && max->y - min->y < COL_Cf_OctreeMinSize &&
             max->z - min->z < COL_Cf_OctreeMinSize);
}
}  // namespace

// Does no range checks: element, triangle and the three point indices must be valid for t.
void COL_Octree_GetTriangle(const COL_tdst_Triangles* t, uint32_t element, uint32_t triangle, V* a, V* b, V* c, int)
{
    const COL_tdst_Triangle& tri = t->pst_Elements[element].pst_Triangles[triangle];
    *a = t->pst_Points[tri.auw_Points[0]];
    *b = t->pst_Points[tri.auw_Points[1]];
    *c = t->pst_Points[tri.auw_Points[2]];
}

// Replaces a node by its children at the same place in the array and answers 1, or answers 0 with
// the nodes untouched when the mask is empty or the node limit would be passed. Node numbers after
// the split one shift, and the array may move, so callers must fetch node pointers again.
int COL_Octree_SplitNode(COL_tdst_Triangles* t, int32_t node, const uint32_t* forcedMask, int build)
{
    COL_tdst_Octree* o = t->pst_Octree;
    const uint32_t mask = (forcedMask ? *forcedMask : SplitMask(o->pst_Nodes[node])) & 7u;
    if (!mask) return 0;
    DropGroups(o);
    // One child per combination of cut axes: one mask bit gives 2 children, two give 4 and three
    // give 8.
    const int32_t children = 1 << __builtin_popcount(mask);
    // This counts one more than the nodes in real use, because the children also take over the
    // parent's own slot. Each split therefore leaves one empty node at the end.
    const int32_t count = o->l_NodeCount + children;
    if (count > COL_Cl_OctreeMaxNodes) return 0;
    if (count % COL_Cl_OctreeNodeStep <= children || count > o->l_Room)
    {
        const int32_t room = count + COL_Cl_OctreeNodeStep;
        o->pst_Nodes = static_cast<COL_tdst_OctreeNode*>(
            OBJ_p_Resize(o->pst_Nodes, uint32_t(o->l_Room) * kNodeSize, uint32_t(room) * kNodeSize));
        o->l_Room = room;
    }
    // Copied by value, as the first child overwrites the parent's slot while the parent's box and
    // lists are still being read.
    COL_tdst_OctreeNode parent = o->pst_Nodes[node];
    COL_tdst_OctreeNode* nodes = o->pst_Nodes;
    // The nodes after the parent move up behind its children; the last node
    // of the array stays empty until the compaction drops it.
    std::memmove(&nodes[node + children], &nodes[node + 1], size_t(o->l_NodeCount - node - 1) * kNodeSize);
    std::memset(&nodes[count - 1], 0, kNodeSize);
    for (int32_t c = 0; c < children; ++c)
    {
        COL_tdst_OctreeNode& child = nodes[node + c];
        // The slot still holds the bytes of the parent or of a node that has moved up, whose list
        // pointers now belong elsewhere; they are overwritten here, not freed.
        child = COL_tdst_OctreeNode{};
        ChildBox(parent, mask, uint32_t(c), &child.st_Min, &child.st_Max);
        FillChild(child, parent, t, build);
    }
    // The children own fresh lists, so the parent's can go. This must follow the loop, which reads
    // them for each child.
    FreeEntries(parent);
    o->l_NodeCount = count;
    return 1;
}

// Shrinks the node's box to its triangles and never widens it: a box of 0 to 8 in x whose
// triangles span 3 to 12 becomes 3 to 8. The node should list at least one triangle, or the
// starting bounds would turn its box inside out.
void COL_Octree_FitNode(COL_tdst_OctreeNode* node, COL_tdst_Triangles* t, int build)
{
    V min{1000000.0f, 1000000.0f, 1000000.0f}, max{-1000000.0f, -1000000.0f, -1000000.0f};
    for (int32_t e = 0; e < node->l_EntryCount; ++e)
    {
        const COL_tdst_OctreeEntry& entry = node->pst_Entries[e];
        for (uint32_t i = 0; i < entry.uw_Count; ++i)
        {
            V v[3];
            COL_Octree_GetTriangle(t, entry.uw_Element, entry.puw_Triangles[i], &v[0], &v[1], &v[2], build);
            for (const V& p : v)
                for (int axis = 0; axis < 3; ++axis)
                {
                    Axis(min, axis) = std::fmin(Axis(min, axis), Axis(p, axis));
                    Axis(max, axis) = std::fmax(Axis(max, axis), Axis(p, axis));
                }
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        Axis(node->st_Min, axis) = std::fmax(Axis(node->st_Min, axis), Axis(min, axis));
        Axis(node->st_Max, axis) = std::fmin(Axis(node->st_Max, axis), Axis(max, axis));
    }
}

void COL_Octree_Compact(COL_tdst_Octree* o, COL_tdst_Triangles* t, int build)
{
    DropGroups(o);
    int32_t kept = 0;
    for (int32_t n = 0; n < o->l_NodeCount; ++n)
    {
        COL_tdst_OctreeNode node = o->pst_Nodes[n];
        int32_t entries = 0;
        // Filled entries slide down within the same array. The write position never passes the
        // read position, so no unread entry is lost.
        for (int32_t e = 0; e < node.l_EntryCount; ++e)
            if (node.pst_Entries[e].uw_Count) node.pst_Entries[entries++] = node.pst_Entries[e];
            else OBJ_Free(node.pst_Entries[e].puw_Triangles);
        node.l_EntryCount = entries;
        if (!entries)
        {
            OBJ_Free(node.pst_Entries);
            continue;
        }
        o->pst_Nodes[kept++] = node;
    }
    // The slots past the kept nodes still hold copies of list pointers that kept nodes now own or
    // that were freed, so they are wiped before the count shrinks.
    if (kept < o->l_NodeCount) std::memset(&o->pst_Nodes[kept], 0, size_t(o->l_NodeCount - kept) * kNodeSize);
    o->l_NodeCount = kept;
    // Fitting waits until empty nodes are gone, so each node passed on lists a triangle.
    for (int32_t n = 0; n < o->l_NodeCount; ++n) COL_Octree_FitNode(&o->pst_Nodes[n], t, build);
}

void COL_Octree_Free(COL_tdst_Octree* o)
{
    if (!o) return;
    for (int32_t n = 0; n < o->l_NodeCount; ++n) FreeEntries(o->pst_Nodes[n]);
    OBJ_Free(o->pst_Nodes);
    DropGroups(o);
    OBJ_Free(o);
}

namespace
{
/// A listing (a node's triangle) with its box while the cast hierarchy is
/// built.
struct CastItem
{
    COL_tdst_ListedTriangle st_Triangle;
    COL_tdst_Box st_Box;
    // Twice the true centre, as the halving is left out. The factor does not matter because these
    // values are just compared or scaled against their own range: a box from 2 to 6 gives 8.
    float Centre(int axis) const { return Axis(st_Box.st_Min, axis) + Axis(st_Box.st_Max, axis); }
};

COL_tdst_Box Join(const COL_tdst_Box& a, const COL_tdst_Box& b)
{
    return {{std::min(a.st_Min.x, b.st_Min.x), std::min(a.st_Min.y, b.st_Min.y), std::min(a.st_Min.z, b.st_Min.z)},
            {std::max(a.st_Max.x, b.st_Max.x), std::max(a.st_Max.y, b.st_Max.y), std::max(a.st_Max.z, b.st_Max.z)}};
}

// Needs at least one item, since the first box seeds the result.
COL_tdst_Box Enclose(const CastItem* items, size_t count)
{
    COL_tdst_Box b = items[0].st_Box;
    for (size_t i = 1; i < count; ++i) b = Join(b, items[i].st_Box);
    return b;
}

/// Half the surface area of a box (the chance that a segment crossing its
/// parent crosses it, up to a common factor).
float HalfArea(const COL_tdst_Box& b)
{
    const float dx = b.st_Max.x - b.st_Min.x, dy = b.st_Max.y - b.st_Min.y, dz = b.st_Max.z - b.st_Min.z;
    return dx * dy + dy * dz + dz * dx;
}

/// Beyond this depth the hierarchy halves at the median, which bounds its
/// depth (and the casts' stack) for any input.
constexpr int kSurfaceRuleDepth = 24;
constexpr int kBins = 12;

// Working state shared by the recursive build. The items are reordered in place, so a subtree is
// always a contiguous range, while nodes and leaves are appended and referred to by index because
// the vectors may reallocate.
struct CastBuild
{
    const COL_tdst_Triangles* t;
    std::vector<CastItem> items;
    std::vector<COL_tdst_CastNode> nodes;
    std::vector<COL_tdst_CastLeaf> leaves;
};

/// Reorders items [first, first + count) and answers how many go to the
/// first half: the split of least area x count over binned centres (the
/// surface-area rule), or the median of the longest spread of centres.
size_t Split(CastBuild& b, size_t first, size_t count, int depth)
{
    CastItem* items = &b.items[first];
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = items[0].Centre(a);
    for (size_t i = 1; i < count; ++i)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], items[i].Centre(a)), hi[a] = std::max(hi[a], items[i].Centre(a));
    auto bin = [&](const CastItem& it, int a) {
        // Maps centres linearly onto 12 bins. With a range of 0 to 24, a value of 5 gives bin 2,
        // while 24 gives 12 and is clamped to 11. The range must not be empty, which the axis loop
        // checks before calling this.
        const int k = int((it.Centre(a) - lo[a]) * (float(kBins) / (hi[a] - lo[a])));
        return k < 0 ? 0 : k >= kBins ? kBins - 1 : k;
    };
    int bestAxis = -1, bestBin = 0;
    float bestCost = std::numeric_limits<float>::max();
    // Past the depth limit this loop does not run, bestAxis stays -1 and the median split below
    // takes over.
    for (int a = 0; depth < kSurfaceRuleDepth && a < 3; ++a)
    {
        if (!(hi[a] > lo[a])) continue;
        size_t n[kBins] = {};
        COL_tdst_Box box[kBins];
        for (size_t i = 0; i < count; ++i)
        {
            const int k = bin(items[i], a);
            // The old count decides: the first item in a bin sets its box, later ones extend it.
            // Boxes of empty bins are never read.
            box[k] = n[k]++ ? Join(box[k], items[i].st_Box) : items[i].st_Box;
        }
        // The bins' bounds gathered from the right, then swept from the left.
        float rightArea[kBins] = {};
        size_t rightCount[kBins] = {};
        COL_tdst_Box acc{};
        size_t accCount = 0;
        for (int k = kBins - 1; k > 0; --k)
        {
            if (n[k]) acc = accCount ? Join(acc, box[k]) : box[k], accCount += n[k];
            // Entry k covers bins k to 11, so the sweep from the left can pair bins 0 to k with
            // entry k + 1.
            rightArea[k] = accCount ? HalfArea(acc) : 0.0f;
            rightCount[k] = accCount;
        }
        // Resetting the count is enough to restart the box, because the next filled bin replaces
        // acc instead of joining it.
        accCount = 0;
        for (int k = 0; k + 1 < kBins; ++k)
        {
            if (n[k]) acc = accCount ? Join(acc, box[k]) : box[k], accCount += n[k];
            // Both sides must hold items; a split with an empty half would hand the full range to
            // the next level again.
            if (!accCount || !rightCount[k + 1]) continue;
            // A left side of area 10 with 3 items and a right side of area 4 with 5 items costs 30
            // + 20 = 50; the lowest cost over the axes wins, and the first one on a tie.
            const float cost = HalfArea(acc) * float(accCount) + rightArea[k + 1] * float(rightCount[k + 1]);
            if (cost < bestCost) bestCost = cost, bestAxis = a, bestBin = k + 1;
        }
    }
    if (bestAxis >= 0)
    {
        // Uses the same bin function as the counting, so the halves match the ones that were
        // costed. Bins below bestBin go left.
        const CastItem* mid =
            std::partition(items, items + count, [&](const CastItem& it) { return bin(it, bestAxis) < bestBin; });
        return size_t(mid - items);
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    // Halving by count makes progress even when all centres coincide and no plane could separate
    // the items.
    const size_t half = count / 2;
    std::nth_element(items, items + half, items + count,
                     [axis](const CastItem& x, const CastItem& y) { return x.Centre(axis) < y.Centre(axis); });
    return half;
}

/// Answers the new leaf's number for items [first, first + count).
int32_t MakeLeaf(CastBuild& b, size_t first, size_t count)
{
    // Lanes past l_Count stay zero. Values are stored as [axis][lane], with triangle k in lane k
    // throughout, and count must not exceed COL_Cl_OctreeCastLeaf.
    COL_tdst_CastLeaf leaf{};
    leaf.l_Count = int32_t(count);
    for (size_t k = 0; k < count; ++k)
    {
        const CastItem& it = b.items[first + k];
        const COL_tdst_ListedTriangle& lt = it.st_Triangle;
        const V& p = b.t->pst_Points[lt.auw_Points[0]];
        const V& q = b.t->pst_Points[lt.auw_Points[1]];
        const V& r = b.t->pst_Points[lt.auw_Points[2]];
        const V& n = b.t->pst_FaceNormals[lt.ul_Face];
        // Both edges start at the first corner, so corner plus edge gives back the second and
        // third points.
        const V e1 = {q.x - p.x, q.y - p.y, q.z - p.z}, e2 = {r.x - p.x, r.y - p.y, r.z - p.z};
        for (int a = 0; a < 3; ++a)
        {
            leaf.aaf_Min[a][k] = Axis(it.st_Box.st_Min, a);
            leaf.aaf_Max[a][k] = Axis(it.st_Box.st_Max, a);
            leaf.aaf_Corner[a][k] = Axis(p, a);
            leaf.aaf_Edge1[a][k] = Axis(e1, a);
            leaf.aaf_Edge2[a][k] = Axis(e2, a);
            leaf.aaf_Normal[a][k] = Axis(n, a);
        }
        leaf.ast_Triangles[k] = lt;
    }
    b.leaves.push_back(leaf);
    return int32_t(b.leaves.size() - 1);
}

/// Builds the hierarchy over items [first, first + count); answers its
/// reference (an inner box, or ~leaf).
int32_t BuildCast(CastBuild& b, size_t first, size_t count, int depth)
{
    // Complementing keeps leaf references negative and apart from inner nodes: leaf 0 is -1 and
    // leaf 3 is -4, and applying ~ again gives the index.
    if (count <= size_t(COL_Cl_OctreeCastLeaf)) return ~MakeLeaf(b, first, count);
    const size_t half = Split(b, first, count, depth);
    const int32_t at = int32_t(b.nodes.size());
    // The slot is claimed before the recursion, so a parent precedes its descendants and an inner
    // root has index 0. Only the index is kept, as growth may move the nodes.
    b.nodes.emplace_back();
    const int32_t left = BuildCast(b, first, half, depth + 1);
    const int32_t right = BuildCast(b, first + half, count - half, depth + 1);
    // The recursion reorders items just inside each half, so the two ranges still hold the same
    // sets and can be enclosed afterwards.
    const COL_tdst_Box halves[2] = {Enclose(&b.items[first], half), Enclose(&b.items[first + half], count - half)};
    COL_tdst_CastNode& node = b.nodes[size_t(at)];
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 2; ++k)
        {
            // Per axis the four values are left min, right min, left max and right max.
            node.aaf_Bounds[a][k] = Axis(halves[k].st_Min, a);
            node.aaf_Bounds[a][2 + k] = Axis(halves[k].st_Max, a);
        }
    node.al_Half[0] = left;
    node.al_Half[1] = right;
    return at;
}
}  // namespace

const COL_tdst_OctreeCastData* COL_Octree_GetCastData(COL_tdst_Octree* o, const COL_tdst_Triangles* t)
{
    if (!o || o->l_NodeCount <= 0 || !o->pst_Nodes || !t) return nullptr;
    // The node count is the sole freshness test here. Code that alters nodes without changing
    // their number must drop the cache itself.
    if (o->pst_CastData && o->pst_CastData->l_NodeCount == o->l_NodeCount) return o->pst_CastData;
    DropCastData(o);
    // Global face numbers of each element's first triangle.
    std::vector<uint32_t> firstFace(t->ul_ElementCount + 1, 0);
    // Running sums turn an element and triangle into a face number. Elements of 3, 5 and 2
    // triangles give 0, 3, 8, 10, so triangle 1 of element 2 is face 9.
    for (uint32_t e = 0; e < t->ul_ElementCount; ++e) firstFace[e + 1] = firstFace[e] + t->pst_Elements[e].uw_TriangleCount;
    CastBuild b;
    b.t = t;
    const float m = COL_Cf_OctreeCastMargin;
    for (int32_t n = 0; n < o->l_NodeCount; ++n)
    {
        const COL_tdst_OctreeNode& node = o->pst_Nodes[n];
        for (int32_t i = 0; i < node.l_EntryCount; ++i)
        {
            const COL_tdst_OctreeEntry& e = node.pst_Entries[i];
            if (e.uw_Element >= t->ul_ElementCount || !e.puw_Triangles) continue;
            const COL_tdst_Element& el = t->pst_Elements[e.uw_Element];
            for (uint32_t k = 0; k < e.uw_Count; ++k)
            {
                const uint16_t tri = e.puw_Triangles[k];
                // Listings with an element, triangle, point or face number out of range are left
                // out here, so MakeLeaf can index the arrays without checks.
                if (tri >= el.uw_TriangleCount) continue;
                const uint32_t face = firstFace[e.uw_Element] + tri;
                const uint16_t* ix = el.pst_Triangles[tri].auw_Points;
                if (ix[0] >= t->ul_PointCount || ix[1] >= t->ul_PointCount || ix[2] >= t->ul_PointCount ||
                    face >= t->ul_FaceCount)
                    continue;
                const V &p = t->pst_Points[ix[0]], &q = t->pst_Points[ix[1]], &r = t->pst_Points[ix[2]];
                // The triangle's bounds cut to the node's box, widened.
                const COL_tdst_Box box = {
                    {std::max(node.st_Min.x, std::min(p.x, std::min(q.x, r.x))) - m,
                     std::max(node.st_Min.y, std::min(p.y, std::min(q.y, r.y))) - m,
                     std::max(node.st_Min.z, std::min(p.z, std::min(q.z, r.z))) - m},
                    {std::min(node.st_Max.x, std::max(p.x, std::max(q.x, r.x))) + m,
                     std::min(node.st_Max.y, std::max(p.y, std::max(q.y, r.y))) + m,
                     std::min(node.st_Max.z, std::max(p.z, std::max(q.z, r.z))) + m}};
                // A listing wholly outside its node's box meets no segment there.
                if (box.st_Min.x > box.st_Max.x || box.st_Min.y > box.st_Max.y || box.st_Min.z > box.st_Max.z) continue;
                b.items.push_back({{e.uw_Element, tri, face, {ix[0], ix[1], ix[2]}}, box});
            }
        }
    }
    COL_tdst_OctreeCastData* c = o->pst_CastData = OBJ_New<COL_tdst_OctreeCastData>();
    c->l_NodeCount = o->l_NodeCount;
    // The empty record stays attached with its node count, so the next call returns it without
    // scanning the nodes again.
    if (b.items.empty()) return c;
    c->l_Top = BuildCast(b, 0, b.items.size(), 0);
    c->l_LeafCount = int32_t(b.leaves.size());
    // If all items fit one leaf there are no inner nodes and l_Top is ~0, that is -1; the extra
    // slot keeps the requested size above zero.
    c->pst_Nodes = static_cast<COL_tdst_CastNode*>(OBJ_p_Alloc(uint32_t((b.nodes.size() + 1) * sizeof(COL_tdst_CastNode))));
    if (!b.nodes.empty()) std::memcpy(c->pst_Nodes, b.nodes.data(), b.nodes.size() * sizeof(COL_tdst_CastNode));
    c->pst_Leaves = static_cast<COL_tdst_CastLeaf*>(OBJ_p_Alloc(uint32_t(b.leaves.size() * sizeof(COL_tdst_CastLeaf))));
    std::memcpy(c->pst_Leaves, b.leaves.data(), b.leaves.size() * sizeof(COL_tdst_CastLeaf));
    return c;
}

const COL_tdst_OctreeWalkBounds* COL_Octree_GetWalkBounds(COL_tdst_Octree* o, const COL_tdst_Triangles* t)
{
    if (!o || o->l_NodeCount <= 0 || !o->pst_Nodes || !t) return nullptr;
    if (o->pst_WalkBounds && o->pst_WalkBounds->l_NodeCount == o->l_NodeCount) return o->pst_WalkBounds;
    DropWalkBounds(o);
    COL_tdst_OctreeWalkBounds* w = o->pst_WalkBounds = OBJ_New<COL_tdst_OctreeWalkBounds>();
    w->l_NodeCount = o->l_NodeCount;
    // One slot more than there are nodes, so the listings of node n run from pl_First[n] up to
    // pl_First[n + 1], even for the last node. Nodes with 4 and 3 listings give 0, 4, 7, and the
    // second node's boxes start at float 24.
    w->pl_First = static_cast<int32_t*>(OBJ_p_Alloc(uint32_t(o->l_NodeCount + 1) * uint32_t(sizeof(int32_t))));
    uint32_t listed = 0;
    for (int32_t n = 0; n < o->l_NodeCount; ++n)
    {
        w->pl_First[n] = int32_t(listed);
        for (int32_t i = 0; i < o->pst_Nodes[n].l_EntryCount; ++i) listed += o->pst_Nodes[n].pst_Entries[i].uw_Count;
    }
    w->pl_First[o->l_NodeCount] = int32_t(listed);
    w->pf_Boxes = static_cast<float*>(OBJ_p_Alloc((listed + 1) * 6u * uint32_t(sizeof(float))));
    float* box = w->pf_Boxes;
    for (int32_t n = 0; n < o->l_NodeCount; ++n)
        for (int32_t i = 0; i < o->pst_Nodes[n].l_EntryCount; ++i)
        {
            const COL_tdst_OctreeEntry& e = o->pst_Nodes[n].pst_Entries[i];
            for (uint32_t j = 0; j < e.uw_Count; ++j, box += 6)
            {
                // A box is written even for an unusable listing, so positions stay in step with
                // pl_First. The fallback passes an empty element, which yields the unbounded box.
                if (e.uw_Element < t->ul_ElementCount && t->pst_Elements && e.puw_Triangles)
                    ListedBox(t, t->pst_Elements[e.uw_Element], e.puw_Triangles[j], box);
                else
                    ListedBox(t, COL_tdst_Element{}, 1, box);
            }
        }
    w->b_CleanNormals = 1;
    for (uint32_t f = 0; f < t->ul_FaceCount && t->pst_FaceNormals && w->b_CleanNormals; ++f)
        for (int a = 0; a < 3; ++a)
        {
            const float c = Axis(t->pst_FaceNormals[f], a);
            // A component of 0.000002 clears the flag, while exactly 0 or 0.5 keeps it; one such
            // component ends the scan. A mesh without normals leaves it at 1.
            if (c != 0.0f && std::fabs(c) < 0.00001f) w->b_CleanNormals = 0;
        }
    return w;
}

const COL_tdst_Box* COL_Octree_GetGroups(COL_tdst_Octree* o, int32_t* count)
{
    *count = 0;
    if (!o || o->l_NodeCount <= 0 || !o->pst_Nodes) return nullptr;
    // Rounds up so that a partly filled last group counts: if the group size were 8, 17 nodes
    // would make 3 groups, the last holding one node.
    const int32_t groups = (o->l_NodeCount + COL_Cl_OctreeGroupSize - 1) / COL_Cl_OctreeGroupSize;
    if (!o->pst_Groups || o->l_GroupCount != groups)
    {
        OBJ_Free(o->pst_Groups);
        o->pst_Groups = static_cast<COL_tdst_Box*>(OBJ_p_Alloc(uint32_t(groups) * uint32_t(sizeof(COL_tdst_Box))));
        o->l_GroupCount = groups;
        for (int32_t g = 0; g < groups; ++g)
        {
            COL_tdst_Box& b = o->pst_Groups[g];
            const int32_t first = g * COL_Cl_OctreeGroupSize;
            const int32_t end = first + COL_Cl_OctreeGroupSize < o->l_NodeCount ? first + COL_Cl_OctreeGroupSize
                                                                                 : o->l_NodeCount;
            // Groups are runs of consecutive nodes. Since a split puts children side by side,
            // neighbours in the array tend to lie close together and the joined box stays tight.
            b.st_Min = o->pst_Nodes[first].st_Min;
            b.st_Max = o->pst_Nodes[first].st_Max;
            for (int32_t n = first + 1; n < end; ++n)
            {
                const COL_tdst_OctreeNode& node = o->pst_Nodes[n];
                b.st_Min = {std::min(b.st_Min.x, node.st_Min.x), std::min(b.st_Min.y, node.st_Min.y),
                            std::min(b.st_Min.z, node.st_Min.z)};
                b.st_Max = {std::max(b.st_Max.x, node.st_Max.x), std::max(b.st_Max.y, node.st_Max.y),
                            std::max(b.st_Max.z, node.st_Max.z)};
            }
        }
    }
    *count = groups;
    return o->pst_Groups;
}

// Keeps the cob's octree flag in step with the tree: it is cleared at the start and set again only
// when a tree exists at the end. An existing tree is kept unless rebuild is set, and a rebuild of
// a mesh that no longer qualifies leaves no tree.
void COL_Cob_BuildOctree(COL_tdst_Cob* cob, int rebuild)
{
    if (!cob || cob->uc_Kind != COL_C_Kind_Triangles || !cob->p_KindData) return;
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    cob->uc_Flags &= uint8_t(~COL_C_CobFlag_Octree);
    if (rebuild && t->pst_Octree)
    {
        COL_Octree_Free(t->pst_Octree);
        t->pst_Octree = nullptr;
    }
    if (t->pst_Octree)
    {
        cob->uc_Flags |= COL_C_CobFlag_Octree;
        return;
    }
    V min, max;
    if (!WantsOctree(t, &min, &max)) return;
    t->pst_Octree = CreateRoot(t, min, max);
    // The root is split whatever its count, so a mesh with exactly the minimum number of
    // triangles, which the loop below would pass over, is still divided once.
    COL_Octree_SplitNode(t, 0, nullptr, 0);
    for (int32_t n = 0; n < t->pst_Octree->l_NodeCount;)
    {
        // After a split, n already points at the first child, so it is tested again without
        // advancing. The descent ends when a node is sparse enough, too small to cut or the node
        // limit is reached.
        if (CountTriangles(t->pst_Octree->pst_Nodes[n]) > COL_Cul_OctreeMinTriangles &&
            COL_Octree_SplitNode(t, n, nullptr, 0))
            continue;
        ++n;
    }
    cob->uc_Flags |= COL_C_CobFlag_Octree;
    // Has to come after the last split, since it removes the empty slots the splits left and fits
    // the boxes to their triangles.
    COL_Octree_Compact(t->pst_Octree, t, 0);
}

void COL_BuildOctree(OBJ_tdst_GameObject* object, void*, int rebuild)
{
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !object->pst_Extended) return;
    const COL_tdst_ObjectCollision* col = object->pst_Extended->pst_Collision;
    const COL_tdst_CobSet* set = col ? col->pst_CollisionSet : nullptr;
    if (!set || !set->uc_Count || !set->ppst_Cobs) return;
    // Only the first cob of the set gets a tree here; further ones keep their state.
    COL_Cob_BuildOctree(set->ppst_Cobs[0], rebuild);
}
