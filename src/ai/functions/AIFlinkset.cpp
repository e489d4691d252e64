// Link-set functions: choosing the next node, collecting the nodes, the
// nearest node passing a flag test, the cheapest path, and single links'
// flags, byte and weight. A link that the data lacks reads as 0 and is not
// written.

#include "ai/functions/AIFlinkset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIfunctions.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORtables.h"
#include "platform/crt/CRTrand.h"

namespace
{
// Lets AI scripts navigate networks of game objects, where a network has a root and a member
// carries its own list of outgoing links for that network. The _C functions hold the logic for
// choosing, collecting, searching and path finding; the handlers below them pop script arguments
// last one first, call that logic or edit a link directly, and push the answer. Collecting and the
// nearest search share one walk whose visited set is the global WOR_gst_VisitedObjects, so two
// walks must not overlap. Path finding keeps its own open and closed lists instead.
constexpr float kHuge = 3.402822e38f;

OBJ_tdst_GameObject* Root(const WOR_tdst_Network* r)
{
    return r ? r->pst_Root : nullptr;
}

OBJ_tdst_LinkList* Links(OBJ_tdst_GameObject* o, const WOR_tdst_Network* r)
{
    // A list without a link array counts as no list, so after one null check callers may index
    // pst_Links up to ul_Count.
    OBJ_tdst_LinkList* l = OBJ_FindLinkList(o, r);
    return l && l->pst_Links ? l : nullptr;
}

OBJ_tdst_Link* LinkOf(const WOR_tdst_Network* r, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to)
{
    // Only from's own list is searched, so links are directed: a link from -> to says nothing
    // about to -> from.
    return OBJ_FindLink(Links(from, r), to);
}

/// Marks o visited; false when it was already.
bool Visit(OBJ_tdst_GameObject* o)
{
    // The set is a vector sorted by address. One binary search gives both the membership answer
    // and the insertion place, and inserting exactly there keeps the order the next search depends
    // on.
    std::vector<OBJ_tdst_GameObject*>& v = WOR_gst_VisitedObjects;
    auto at = std::lower_bound(v.begin(), v.end(), o);
    if (at != v.end() && *at == o) return false;
    v.insert(at, o);
    return true;
}

/// Depth-first walk from start over the links of r, each object once, in
/// the order a recursive walk takes them; fn(object) on each.
template <typename Fn>
void Walk(const WOR_tdst_Network* r, OBJ_tdst_GameObject* start, Fn fn)
{
    // Drops whatever an earlier walk left behind. For the same reason fn must not start another
    // walk: it would empty the set this one uses to avoid repeats.
    WOR_gst_VisitedObjects.clear();
    std::vector<OBJ_tdst_GameObject*> stack{start};
    while (!stack.empty())
    {
        OBJ_tdst_GameObject* o = stack.back();
        stack.pop_back();
        // Targets are pushed without a check, so an object can wait on the stack several times; it
        // is dropped here from the second time on, which also ends cycles. A null start or null
        // target is skipped here too.
        if (!o || !Visit(o)) continue;
        fn(o);
        // Links are pushed last to first so that the first is popped next. For links A, B, C the
        // stack receives C, B, A, and A with everything newly reached from it is handled before B.
        if (OBJ_tdst_LinkList* l = Links(o, r))
            for (uint32_t k = l->ul_Count; k-- > 0;) stack.push_back(l->pst_Links[k].pst_Target);
    }
}

/// Criteria 3 to 5: the target along the direction from the object.
OBJ_tdst_GameObject* ByDirection(OBJ_tdst_GameObject* o, const OBJ_tdst_LinkList* l, const MATH_tdst_Vector& dir,
                                 int32_t mask)
{
    OBJ_tdst_GameObject* best = nullptr;
    // The score of two unit vectors lies between -1 and 1, so starting at -2 lets even a target
    // straight behind be chosen when it is the only candidate.
    float bestScore = -2.0f;
    for (uint32_t i = 0; i < l->ul_Count; ++i)
    {
        const OBJ_tdst_Link& link = l->pst_Links[i];
        // A null target ends the scan instead of being skipped, so links after it are not
        // considered.
        if (!link.pst_Target) break;
        // Mask 0 accepts each link; otherwise one shared bit is enough. Mask 6 accepts state 2 and
        // rejects state 1.
        if (mask && !(uint32_t(mask) & link.uw_State)) continue;
        MATH_tdst_Vector d;
        // The direction is measured from the acting object, not from the node whose links are
        // scanned. A target at the object's own position gives the zero vector and scores 0, ahead
        // of targets behind it.
        MATH_SubVector(&d, &link.pst_Target->pst_Matrices->T, &o->pst_Matrices->T);
        MATH_NormalizeVectorOrZero(&d, &d);
        const float score = MATH_f_DotProduct(&dir, &d);
        // The strict comparison keeps the earlier link when two score the same.
        if (score > bestScore)
        {
            bestScore = score;
            best = link.pst_Target;
        }
    }
    return best;
}

MATH_tdst_Vector Direction(OBJ_tdst_GameObject* o, const WOR_tdst_Network* r, int32_t criterion)
{
    // Stays zero when the source is missing, such as no root or no dynamics. ByDirection then
    // scores the candidates 0 and takes the first one that passes the mask.
    MATH_tdst_Vector dir{};
    if (criterion == 3) OBJ_GetSight(o, &dir);
    if (criterion == 4 && Root(r)) OBJ_GetSight(Root(r), &dir);
    if (criterion == 5 && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base && o->pst_Base->pst_Dynamics)
    {
        DYN_GetSpeedVector(o->pst_Base->pst_Dynamics, &dir);
        // The starting score of -2 in ByDirection needs a unit vector: with a raw speed of 10, a
        // target straight behind would score -10 and could not be picked.
        MATH_NormalizeVectorOrZero(&dir, &dir);
    }
    return dir;
}

// Index of the lightest link; weights 5, 3, 3 give 1, the first of the equals. It also answers 0
// for an empty list, so the caller has to check the count first, as criterion 2 does.
int32_t LeastWeight(const OBJ_tdst_LinkList* l)
{
    int32_t best = 0;
    float weight = kHuge;
    for (uint32_t i = 0; i < l->ul_Count; ++i)
        if (l->pst_Links[i].f_Length < weight)
        {
            weight = l->pst_Links[i].f_Length;
            best = int32_t(i);
        }
    return best;
}
}  // namespace

OBJ_tdst_GameObject* AI_EvalFunc_NETChooseNextObject_C(OBJ_tdst_GameObject* object, WOR_tdst_Network* network,
                                                       OBJ_tdst_GameObject* from, int32_t criterion, int32_t value)
{
    if (!network) return nullptr;
    // A null from means entering the network, so the root is answered before the criterion is even
    // looked at.
    if (!from) return Root(network);
    const OBJ_tdst_LinkList* l = Links(from, network);
    if (!l) return nullptr;
    const int32_t n = int32_t(l->ul_Count);
    switch (criterion)
    {
    case 0: return n ? l->pst_Links[0].pst_Target : nullptr;
    case 1:
        if (!n) return nullptr;
        // Scales the random number to a link index, with a 64-bit product so that a long list
        // cannot overflow it. With 4 links, 16384 gives 65536 / 32767 = 2, while 32767 gives 4,
        // which the minimum brings back to 3.
        return l->pst_Links[std::min(int32_t(int64_t(CRT_rand()) * n / 32767), n - 1)].pst_Target;
    case 2: return n ? l->pst_Links[LeastWeight(l)].pst_Target : nullptr;
    case 3:
    case 4:
    // Here value is the bit mask for the links, whereas criterion 6 reads it as a link number.
    case 5: return object ? ByDirection(object, l, Direction(object, network, criterion), value) : nullptr;
    case 6: return value >= 0 && value < n ? l->pst_Links[value].pst_Target : nullptr;
    default: return nullptr;
    }
}

int32_t AI_EvalFunc_NETGetLinkCount_C(OBJ_tdst_GameObject* object, const WOR_tdst_Network* network)
{
    const OBJ_tdst_LinkList* l = object && network ? Links(object, network) : nullptr;
    return l ? int32_t(l->ul_Count) : 0;
}

void AI_EvalFunc_NETSetLinkFlags_C(const WOR_tdst_Network* network, OBJ_tdst_GameObject* from,
                                   OBJ_tdst_GameObject* to, int32_t value, int32_t mask)
{
    // The mask bits are cleared, then value is or-ed in whole, so value should only carry bits
    // inside mask. State 0x0F with mask 0x0C and value 0x04 becomes 0x07.
    if (OBJ_tdst_Link* l = network && from && to ? LinkOf(network, from, to) : nullptr)
        l->uw_State = uint16_t(uint32_t(value) | (l->uw_State & ~uint32_t(mask)));
}

int32_t AI_EvalFunc_NETGetLinkFlags_C(const WOR_tdst_Network* network, OBJ_tdst_GameObject* from,
                                      OBJ_tdst_GameObject* to)
{
    const OBJ_tdst_Link* l = network && from && to ? LinkOf(network, from, to) : nullptr;
    return l ? int32_t(l->uw_State) : 0;
}

int32_t NET_CollectObjects(WOR_tdst_Network* network, OBJ_tdst_GameObject* start, OBJ_tdst_GameObject** out,
                           int32_t capacity)
{
    int32_t n = 0;
    // A full buffer does not stop the walk; further objects are visited but not stored. With 8
    // reachable objects and capacity 5 the answer is 5, not the total.
    Walk(network, start ? start : Root(network), [&](OBJ_tdst_GameObject* o) {
        if (n < capacity) out[n++] = o;
    });
    // Leaves no object pointers in the global set after the walk. The result does not depend on
    // it, since Walk clears the set at its start.
    WOR_gst_VisitedObjects.clear();
    return n;
}

OBJ_tdst_GameObject* AI_EvalFunc_NETGetNearestObject_C(OBJ_tdst_GameObject* object, WOR_tdst_Network* network,
                                                       int32_t required, int32_t forbidden, int32_t selector,
                                                       OBJ_tdst_GameObject* leftOut)
{
    OBJ_tdst_GameObject* best = nullptr;
    float bestDistance = 0.0f;
    // The position is read at once, so object must not be null; the script handler tests that
    // before calling.
    const MATH_tdst_Vector p = object->pst_Matrices->T;
    Walk(network, Root(network), [&](OBJ_tdst_GameObject* o) {
        // A rejected object is only barred from being the answer; the walk still follows its
        // links. The searching object is not excluded by itself: if it is reachable and passes the
        // test, it wins with distance 0.
        if (o == leftOut || !AI_ObjectMaskTest(o, uint32_t(selector), uint32_t(required), uint32_t(forbidden))) return;
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &o->pst_Matrices->T, &p);
        const float distance = MATH_f_NormVector(&d);
        // The first candidate is taken through !best, so the initial distance of 0 is not
        // compared. Equal distances keep the one met first.
        if (!best || distance < bestDistance)
        {
            best = o;
            bestDistance = distance;
        }
    });
    return best;
}

namespace
{
// Entry of the open and closed lists. Parents are stored as indices into the closed list, which
// only grows at its end, so they stay valid throughout a search.
struct PathNode
{
    OBJ_tdst_GameObject* pst_Object;
    float f_Cost;
    int32_t l_Parent;  ///< closed index, -1 for the start
};

// A link with state 0 is open to everyone. With a design word of 0, such links are the only usable
// ones.
bool Usable(const OBJ_tdst_Link& link, uint32_t design)
{
    return link.uw_State == 0 || (link.uw_State & design);
}

bool Contains(const std::vector<PathNode>& list, const OBJ_tdst_GameObject* o)
{
    return std::any_of(list.begin(), list.end(), [o](const PathNode& n) { return n.pst_Object == o; });
}

/// Moves the cheapest open node (the first of equal costs) to the closed list.
void CloseCheapest(std::vector<PathNode>& open, std::vector<PathNode>& closed)
{
    // Requires a non-empty open list. Index 0 is also the fallback when no cost lies below kHuge.
    size_t best = 0;
    float cost = kHuge;
    for (size_t i = 0; i < open.size(); ++i)
        if (open[i].f_Cost < cost)
        {
            cost = open[i].f_Cost;
            best = i;
        }
    closed.push_back(open[best]);
    // The last node fills the gap, so removal shifts nothing but changes the order of the open
    // list; ties go by the present position, not by the time of insertion.
    open[best] = open.back();
    open.pop_back();
}

void Expand(const WOR_tdst_Network* r, std::vector<PathNode>& open, const std::vector<PathNode>& closed,
            uint32_t design)
{
    const PathNode node = closed.back();
    const OBJ_tdst_LinkList* l = Links(node.pst_Object, r);
    for (uint32_t i = 0; l && i < l->ul_Count; ++i)
    {
        const OBJ_tdst_Link& link = l->pst_Links[i];
        // A closed target is not reopened: with weights that are not negative, its cost is already
        // the lowest. A null target skips just this link.
        if (!link.pst_Target || !Usable(link, design) || Contains(closed, link.pst_Target)) continue;
        const float cost = node.f_Cost + link.f_Length;
        // The node being expanded is the last one closed, so its index is the parent of what is
        // added here.
        const int32_t parent = int32_t(closed.size() - 1);
        // A target already open is updated in place only when the new route is cheaper. Open at
        // cost 9 and reached now for 7, it takes both the new cost and the new parent; at equal
        // cost the earlier route stays.
        auto at = std::find_if(open.begin(), open.end(), [&](const PathNode& n) { return n.pst_Object == link.pst_Target; });
        if (at == open.end())
            open.push_back({link.pst_Target, cost, parent});
        else if (cost < at->f_Cost)
            *at = {link.pst_Target, cost, parent};
    }
}
}  // namespace

int32_t AI_EvalFunc_NETFindPath_C(OBJ_tdst_GameObject* object, WOR_tdst_Network* network, OBJ_tdst_GameObject** out,
                                  int32_t capacity, OBJ_tdst_GameObject* start, OBJ_tdst_GameObject* target)
{
    if (!start || !target) return 0;
    // Without an object or its extended data the word is 0, which limits the search to links with
    // state 0.
    const uint32_t design = object && object->pst_Extended ? object->pst_Extended->uw_Mask : 0u;
    std::vector<PathNode> open{{start, 0.0f, -1}}, closed;
    bool reached = false;
    while (!open.empty() && !reached)
    {
        CloseCheapest(open, closed);
        // The target is tested when it is closed, not when it is first seen, because a cheaper
        // route may still turn up. A direct link of 10 loses to two links of 3 and 4. A start
        // equal to the target gives a path of one node.
        reached = closed.back().pst_Object == target;
        Expand(network, open, closed, design);
    }
    if (!reached) return 0;
    int32_t n = 0;
    // Expand adds only to the open list, so the last closed node is still the target, and the
    // parents lead back to the start. A small capacity cuts off the start side: a path of 5 nodes
    // with capacity 3 keeps the target and the two nodes before it.
    for (int32_t i = int32_t(closed.size() - 1); i >= 0 && n < capacity; i = closed[size_t(i)].l_Parent)
        out[n++] = closed[size_t(i)].pst_Object;
    return n;
}

OBJ_tdst_GameObject* AI_EvalFunc_NETGetPreviousObject_C(WOR_tdst_Network* network, OBJ_tdst_GameObject* x)
{
    if (!x) return Root(network);
    const OBJ_tdst_LinkList* l = Links(x, network);
    // Looks in x's own list for the link that points back at x and answers the target of the link
    // before it. Links A, x, B give A; a self link in first place, or none, gives null.
    for (uint32_t i = 0; l && i < l->ul_Count; ++i)
        if (l->pst_Links[i].pst_Target == x) return i ? l->pst_Links[i - 1].pst_Target : nullptr;
    return nullptr;
}

WOR_tdst_Network* AI_EvalFunc_NETGetFirstLinkSet_C(OBJ_tdst_GameObject* object)
{
    const OBJ_tdst_LinkTable* t = object && object->pst_Extended ? object->pst_Extended->pst_Links : nullptr;
    return t && t->pst_Lists && t->ul_Count ? static_cast<WOR_tdst_Network*>(t->pst_Lists[0].p_NetworkKey) : nullptr;
}

OBJ_tdst_GameObject* AI_EvalFunc_NETGetRoot_C(const WOR_tdst_Network* network)
{
    return Root(network);
}

// ---------------------------------------------------------------- handlers

namespace
{
WOR_tdst_Network* TakeNetwork()
{
    return static_cast<WOR_tdst_Network*>(AI_Handle_Get(uint32_t(AI_TakeInt()), AI_tden_HandleKind::Network));
}

void PushNetwork(const WOR_tdst_Network* r)
{
    const uint32_t v = AI_Handle_Of(r, AI_tden_HandleKind::Network);
    AI_PushValue(&v, AI_Cw_RowNetwork);
}

/// Writes objects into an object array argument as handles.
int32_t WriteObjects(const AI_tdst_ArrayArg& a, OBJ_tdst_GameObject* const* objects, int32_t n)
{
    // n must not exceed the element count of the array; the callers ensure this by sizing their
    // buffers from ul_Count.
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t h = AI_ObjectToValue(objects[i]);
        // Elements are 4-byte handles in raw byte storage, so object 3 goes to byte offset 12.
        // Copying bytes avoids any demand on alignment.
        std::memcpy(a.puc_Elements + size_t(i) * 4, &h, 4);
    }
    return n;
}

AI_tdst_Node* AI_EvalFunc_NETChooseNextObject(AI_tdst_Node* node)
{
    // The register is read before AI_ResetFuncRegisters runs; the other handlers that need the
    // object or instance keep this order.
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    // Arguments come off the stack last one first. Declarators in one declaration are initialised
    // left to right, so value is popped before criterion; as arguments of a single call the two
    // pops would have no fixed order.
    const int32_t value = AI_TakeInt(), criterion = AI_TakeInt();
    OBJ_tdst_GameObject* from = AI_TakeObject();
    WOR_tdst_Network* r = TakeNetwork();
    AI_PushObject(AI_EvalFunc_NETChooseNextObject_C(object, r, from, criterion, value));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETGetAllObjects(AI_tdst_Node* node)
{
    const AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    const AI_tdst_ArrayArg out = AI_TakeArrayArg(AI_Cw_RowObject, 0x251d, instance);
    OBJ_tdst_GameObject* start = AI_TakeObject();
    WOR_tdst_Network* r = TakeNetwork();
    // The script array's size is the capacity, so the collected objects fit when they are written
    // back.
    std::vector<OBJ_tdst_GameObject*> found(out.ul_Count);
    AI_PushInt(WriteObjects(out, found.data(), NET_CollectObjects(r, start, found.data(), int32_t(found.size()))));
    return node + 1;
}

template <bool Except>
AI_tdst_Node* NearestHandler(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    const int32_t leftCount = Except ? AI_TakeInt() : 0;
    // The object is popped even when the count turns out to be 0, because the arguments beneath it
    // must still line up; the count only decides whether it is used.
    OBJ_tdst_GameObject* left = Except ? AI_TakeObject() : nullptr;
    const int32_t selector = AI_TakeInt(), forbidden = AI_TakeInt(), required = AI_TakeInt();
    WOR_tdst_Network* r = TakeNetwork();
    AI_PushObject(object ? AI_EvalFunc_NETGetNearestObject_C(object, r, required, forbidden, selector,
                                                             leftCount > 0 ? left : nullptr)
                         : nullptr);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETFindPath(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    const AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    OBJ_tdst_GameObject* target = AI_TakeObject();
    OBJ_tdst_GameObject* start = AI_TakeObject();
    // The array sits between the network and the start on the stack, so it must be taken at
    // exactly this point.
    const AI_tdst_ArrayArg out = AI_TakeArrayArg(AI_Cw_RowObject, 0x251f, instance);
    WOR_tdst_Network* r = TakeNetwork();
    std::vector<OBJ_tdst_GameObject*> path(out.ul_Count);
    const int32_t n = AI_EvalFunc_NETFindPath_C(object, r, path.data(), int32_t(path.size()), start, target);
    AI_PushInt(WriteObjects(out, path.data(), n));
    return node + 1;
}

/// The link from -> to of the arguments on the stack (network, from, to), or null.
OBJ_tdst_Link* TakeLink()
{
    OBJ_tdst_GameObject* to = AI_TakeObject();
    OBJ_tdst_GameObject* from = AI_TakeObject();
    return LinkOf(TakeNetwork(), from, to);
}

/// Either direction between a and b (a's link first).
OBJ_tdst_Link* TakeEitherLink()
{
    OBJ_tdst_GameObject* b = AI_TakeObject();
    OBJ_tdst_GameObject* a = AI_TakeObject();
    WOR_tdst_Network* r = TakeNetwork();
    // When both directions exist, the one from a is used, so setting a weight leaves the link from
    // b to a as it was.
    OBJ_tdst_Link* l = LinkOf(r, a, b);
    return l ? l : LinkOf(r, b, a);
}

template <bool Byte>
AI_tdst_Node* SetLinkBits(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const uint32_t mask = uint32_t(AI_TakeInt()), value = uint32_t(AI_TakeInt());
    if (OBJ_tdst_Link* l = TakeLink())
    {
        // Same merge as in AI_EvalFunc_NETSetLinkFlags_C, cut to the width of the field: 8 bits
        // for the byte, 16 for the state.
        if (Byte)
            l->uc_Flag = uint8_t(value | (l->uc_Flag & ~mask));
        else
            l->uw_State = uint16_t(value | (l->uw_State & ~mask));
    }
    return node + 1;
}

template <bool Byte>
AI_tdst_Node* GetLinkBits(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const OBJ_tdst_Link* l = TakeLink();
    // The byte is read as signed and the state as unsigned: a byte of 0xFF gives -1, a state of
    // 0xFFFF gives 65535.
    AI_PushInt(!l ? 0 : Byte ? int32_t(int8_t(l->uc_Flag)) : int32_t(l->uw_State));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETGetFirstLinkSet(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* o = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    PushNetwork(AI_EvalFunc_NETGetFirstLinkSet_C(o));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETGetRoot(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_PushObject(AI_EvalFunc_NETGetRoot_C(TakeNetwork()));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETGetLinkCount(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    OBJ_tdst_GameObject* o = AI_TakeObject();
    const OBJ_tdst_LinkList* l = Links(o, TakeNetwork());
    AI_PushInt(l ? int32_t(l->ul_Count) : 0);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETSetLinkWeight(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const float weight = AI_TakeFloat();
    if (OBJ_tdst_Link* l = TakeEitherLink()) l->f_Length = weight;
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETGetLinkWeight(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const OBJ_tdst_Link* l = TakeEitherLink();
    // A missing link and a link of weight 0 both read as 0; NETHasLink tells them apart, though
    // for one direction only.
    AI_PushFloat(l ? l->f_Length : 0.0f);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETGetPreviousObject(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    OBJ_tdst_GameObject* x = AI_TakeObject();
    AI_PushObject(AI_EvalFunc_NETGetPreviousObject_C(TakeNetwork(), x));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_NETHasLink(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_PushInt(TakeLink() ? 1 : 0);
    return node + 1;
}

// The two bit handlers and the nearest search serve two rows each through their bool parameter.
// The codes of NETGetAllObjects and NETFindPath also appear in their handlers' AI_TakeArrayArg
// calls, so change both places together.
const AI_tdst_FunctionRow kLinksetRows[] = {
    AI_ROW(0x251c, NETChooseNextObject, AI_EvalFunc_NETChooseNextObject),
    AI_ROW(0x251d, NETGetAllObjects, AI_EvalFunc_NETGetAllObjects),
    AI_ROW(0x251e, NETGetNearestObject, NearestHandler<false>),
    AI_ROW(0x251f, NETFindPath, AI_EvalFunc_NETFindPath),
    AI_ROW(0x2520, NETSetLinkFlags, SetLinkBits<false>),
    AI_ROW(0x2521, NETGetLinkFlags, GetLinkBits<false>),
    AI_ROW(0x2522, NETGetNearestObjectExcept, NearestHandler<true>),
    AI_ROW(0x2523, NETGetFirstLinkSet, AI_EvalFunc_NETGetFirstLinkSet),
    AI_ROW(0x2524, NETSetLinkByte, SetLinkBits<true>),
    AI_ROW(0x2525, NETGetLinkByte, GetLinkBits<true>),
    AI_ROW(0x2526, NETGetRoot, AI_EvalFunc_NETGetRoot),
    AI_ROW(0x2527, NETGetLinkCount, AI_EvalFunc_NETGetLinkCount),
    AI_ROW(0x2528, NETSetLinkWeight, AI_EvalFunc_NETSetLinkWeight),
    AI_ROW(0x2529, NETGetLinkWeight, AI_EvalFunc_NETGetLinkWeight),
    AI_ROW(0x252a, NETGetPreviousObject, AI_EvalFunc_NETGetPreviousObject),
    AI_ROW(0x252b, NETHasLink, AI_EvalFunc_NETHasLink),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_LinkSetFunctions{"AIFlinkset.cpp", kLinksetRows, sizeof kLinksetRows / sizeof kLinksetRows[0]};
