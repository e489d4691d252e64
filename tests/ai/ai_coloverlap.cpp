// The AI overlap, collection and bounding-volume functions on kit-written
// objects: the role each object takes in the pair tests and the collections
// by code, the array bounds, the sphere query's capacity and the volume
// readers and setters.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "platform/crt/CRTrand.h"
#include "sdk/ARRays/ARRlist.h"
#include "support/AIAssembler.h"
#include "support/AIColWorld.h"
#include "support/AITestActors.h"

using namespace aicol;
using namespace kootest;

namespace
{
/// Mask selector 10 with no required bit: every object passes.
constexpr int32_t kEveryObject = 10;
typedef MATH_tdst_Vector V;
constexpr uint8_t kSphereZone = 2, kQueries = 0x04;
constexpr uint32_t kIdentityDetection = 0x400;

contentkit::Gao WithBox(contentkit::Gao g, V lo, V hi)
{
    const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    std::copy(box, box + 6, g.bv);
    return g;
}

/// Zone numbers 0 and 12 name one sphere zone of the radius (local centre 0).
uint32_t SphereZones(KitWorld& w, float radius)
{
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[0] = 0, d.indexTable[12] = 0;
    d.zones = {{kQueries, kSphereZone, 0, 0, "zone", {0, 0, 0, radius}}};
    contentkit::ZoneSetFile z;
    z.zoneCount = 1, z.sharedCount = 1, z.indices = {0};
    return w.AddZones(d, z);
}

/// An array of object words as a script declares it: the dimension word,
/// then the elements, then a guard word past the end.
struct ScriptArray
{
    explicit ScriptArray(uint32_t n) : words(n + 2, 0xA5A5A5A5u)
    {
        words[0] = n;
        array = {reinterpret_cast<uint8_t*>(&words[1]), n};
    }
    OBJ_tdst_GameObject* At(uint32_t i) const { return AI_WordToObject(words[1 + i]); }
    uint32_t Guard() const { return words.back(); }
    std::vector<uint32_t> words;
    AI_tdst_ObjectArray array{};
};

/// A at the origin and B at (2, 0, 0), both with detection zones, laid out so
/// that every test code holds in one role only: A's zone is a sphere of
/// radius 3, its volume spans x -0.5..4.5 (centre 2); B's zone a sphere of
/// radius 0.5, its volume spans x 3.5..4.5 (centre 4). C stands where A does
/// with A's zones but as a collision mover only (no detection flag).
class AIColOverlap : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        contentkit::Gao a = WithBox(PlacedObject(0, 0, 0), {-0.5f, -0.5f, -0.5f}, {4.5f, 0.5f, 0.5f});
        a.identity |= kIdentityDetection;
        a.zoneSetKey = SphereZones(w, 3);
        contentkit::Gao b = WithBox(PlacedObject(2, 0, 0), {1.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f});
        b.identity |= kIdentityDetection;
        b.zoneSetKey = SphereZones(w, 0.5f);
        contentkit::Gao c = a;
        c.identity = (c.identity & ~kIdentityDetection) | kIdentityZoneMover;
        c.zoneSetKey = SphereZones(w, 3);
        w.AddObject(a);
        w.AddObject(b);
        w.AddObject(c);
        w.Load();
        A = w[0], B = w[1], C = w[2];
    }

    /// The objects a collection from the caller gathers, in table order.
    std::vector<OBJ_tdst_GameObject*> Collected(OBJ_tdst_GameObject* caller, int32_t code)
    {
        ScriptArray out(4);
        const int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(caller, &out.array, 0, code, 0, 0, kEveryObject);
        std::vector<OBJ_tdst_GameObject*> objects;
        for (int32_t i = 0; i < n; ++i) objects.push_back(out.At(uint32_t(i)));
        return objects;
    }

    KitWorld w;
    OBJ_tdst_GameObject *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(AIColOverlap, EachCodeTestsInItsRole)
{
    const struct
    {
        int32_t code;
        bool aGetsB, bGetsA;
        const char* test;
    } cases[] = {
        {255, false, true, "the caller's zone meets the other's volume"},
        {254, true, false, "the other's zone meets the caller's volume"},
        {253, true, false, "the other's position in the caller's volume"},
        {252, false, true, "the caller's position in the other's volume"},
        {251, true, false, "the other's position in the caller's zone"},
        {250, false, true, "the caller's position in the other's zone"},
        {239, false, true, "the other's volume centre in the caller's zone"},
        {238, true, false, "the caller's volume centre in the other's zone"},
        {0, true, true, "zone 0 of the caller meets zone 0 of the other"},
        {12, true, true, "zone 0 of the caller meets zone 12 of the other"},
        {16, false, false, "no zone has number 16"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.test);
        const std::vector<OBJ_tdst_GameObject*> fromA = Collected(A, c.code), fromB = Collected(B, c.code);
        EXPECT_EQ(std::count(fromA.begin(), fromA.end(), B), c.aGetsB ? 1 : 0);
        EXPECT_EQ(std::count(fromB.begin(), fromB.end(), A), c.bGetsA ? 1 : 0);
        EXPECT_EQ(std::count(fromA.begin(), fromA.end(), A), 0) << "never the caller";
    }
    // C has A's zones but no detection flag: zone-number codes answer nothing.
    EXPECT_TRUE(Collected(C, 12).empty());
    EXPECT_FALSE(Collected(C, 253).empty()) << "the volume codes still walk the active objects";
}

TEST_F(AIColOverlap, PairTestsTakeTheCallersRole)
{
    EXPECT_EQ(AI_EvalFunc_COLBVIntersect_C(A, B), 1) << "B's position lies in A's volume";
    EXPECT_EQ(AI_EvalFunc_COLBVIntersectOther_C(A, B), 0) << "A's position is not in B's";
    EXPECT_EQ(AI_EvalFunc_COLBVIntersect_C(B, A), 0);
    EXPECT_EQ(AI_EvalFunc_COLBVIntersectOther_C(B, A), 1);
    EXPECT_EQ(AI_EvalFunc_COLZonesIntersect_C(A, B, 0, 12), 1);
    EXPECT_EQ(AI_EvalFunc_COLZonesIntersect_C(A, B, 0, 5), 0) << "B has no zone 5";
    const V inside{4.4f, 0, 0}, outside{4.6f, 0, 0};
    EXPECT_EQ(AI_EvalFunc_COLBVHoldsPoint_C(A, &inside), 1);
    EXPECT_EQ(AI_EvalFunc_COLBVHoldsPoint_C(A, &outside), 0);
    EXPECT_EQ(AI_EvalFunc_COLObjectsCollide_C(A, nullptr), 0);
    EXPECT_EQ(AI_EvalFunc_COLBVIntersect_C(A, nullptr), 0);
}

TEST_F(AIColOverlap, NeighboursJoinTheBroadPhaseAndEndWithANull)
{
    ScriptArray out(3);
    out.words[1] = AI_ObjectToValue(A);
    // Identity bit 0x40000000 that no object has: nothing passes.
    EXPECT_EQ(AI_EvalFunc_COLGetNeighbours_C(A, &out.array, 0x40000000, 0, 0), 0);
    EXPECT_EQ(out.At(0), nullptr) << "a null at index 0";
    EXPECT_EQ(out.words[2], 0xA5A5A5A5u) << "nothing after the null";
    EXPECT_EQ(AI_EvalFunc_COLFindNeighbour_C(A, 0x40000000, 0, 0), nullptr);
    EXPECT_TRUE(OBJ_b_HasCobs(A)) << "the caller stands in the broad-phase lists";
}

TEST_F(AIColOverlap, CollectionsStopAtTheArraysDimension)
{
    OBJ_tdst_GameObject* self = Actor();
    RunAs(self);
    const int32_t target = int32_t(AI_ObjectToValue(C));
    AINodeAssembler a;
    a.Const(1).Const(1).ArrayDecl(0, ai::Object);  // one element at byte 4
    a.Local(8, ai::Int).Const(77).Key(ai::Assign);
    // C's volume holds the positions of A and B: two objects, room for one.
    a.Const(target, ai::Object).Key(ai::CallOn).Const(0).LocalArray(1, 0, ai::Object).Const(0).Const(0).Const(kEveryObject);
    a.Func(0x2b62);  // GetPositionsInBV
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_TakeInt(), 1);
    uint32_t words[3];
    std::memcpy(words, AI_gac_LocalStack, sizeof words);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(AI_WordToObject(words[1]), A);
    EXPECT_EQ(words[2], 77u) << "the word after the array is untouched";
}

TEST_F(AIColOverlap, VolumeReadersAndSetters)
{
    KitWorld v;
    v.AddObject(WithBox(PlacedObject(0, 0, 0), {-1, -3, -2}, {1, 3, 2}));
    contentkit::Gao sphere = PlacedObject(0, 0, 0);
    const uint32_t sphereWord = 0xFFFFFFFFu;
    sphere.bv[0] = sphere.bv[1] = sphere.bv[2] = 0, sphere.bv[3] = 2;
    std::memcpy(&sphere.bv[5], &sphereWord, 4);
    v.AddObject(sphere);
    v.AddObject(WithBox(PlacedObject(10, 0, 0), {-1, -1, 0}, {1, 1, 4}));
    v.Load();
    OBJ_tdst_GameObject *box = v[0], *ball = v[1], *tall = v[2];
    EXPECT_EQ(AI_EvalFunc_COLGetBVRadius_C(box), 3.0f);
    const V ballMin = AI_EvalFunc_COLGetBVMin_C(ball), ballMax = AI_EvalFunc_COLGetBVMax_C(ball);
    EXPECT_EQ(ballMin.x, -2.0f);
    EXPECT_EQ(ballMin.z, -2.0f);
    EXPECT_EQ(ballMax.y, 2.0f);
    EXPECT_EQ(AI_EvalFunc_COLGetBVRadius_C(ball), 2.0f);

    // The handler-only rows: min radius and the setters.
    OBJ_tdst_GameObject* self = Actor();
    RunAs(self);
    AINodeAssembler a;
    a.Const(int32_t(AI_ObjectToValue(box)), ai::Object).Key(ai::CallOn).Func(0x2bc7);  // GetBVMinRadius
    a.Const(-5).Const(-5).Const(-5).Func(0x1770).Const(int32_t(AI_ObjectToValue(ball)), ai::Object).Key(ai::CallOn);
    a.Func(0x2bc4);  // SetBVMin on a sphere: ignored
    a.Const(-4).Const(-5).Const(-6).Func(0x1770).Const(int32_t(AI_ObjectToValue(box)), ai::Object).Key(ai::CallOn);
    a.Func(0x2bc4);  // SetBVMin on a box
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_TakeFloat(), 1.0f) << "half the smallest extent";
    EXPECT_EQ(AI_EvalFunc_COLGetBVMin_C(ball).x, -2.0f);
    EXPECT_EQ(OBJ_f_BV_GetRadius(ball->pst_BV), 2.0f);
    const V boxMin = AI_EvalFunc_COLGetBVMin_C(box);
    EXPECT_EQ(boxMin.x, -4.0f);
    EXPECT_EQ(boxMin.z, -6.0f);
    EXPECT_EQ(box->pst_BV->st_GMin.y, -5.0f) << "the box corner too";

    CRT_srand(7);
    for (int i = 0; i < 20; ++i)
    {
        const V p = AI_EvalFunc_COLGetRandomPointInBV_C(tall, 1);
        EXPECT_EQ(p.z, 2.0f) << "middle height";
        EXPECT_GE(p.x, 9.0f);
        EXPECT_LE(p.x, 11.0f);
        const V q = AI_EvalFunc_COLGetRandomPointInBV_C(tall, 0);
        EXPECT_GE(q.z, 0.0f);
        EXPECT_LE(q.z, 4.0f);
    }
}

TEST_F(AIColOverlap, SphereMeetingsCountPastTheCapacity)
{
    KitWorld s;
    contentkit::CobFile ball;
    ball.kind = 2;
    ball.shape = {0, 0, 0, 1};
    contentkit::Gao five = PlacedObject(0, 0, 0);
    five.identity |= kIdentityColMap;
    five.collisionSetKey = s.AddCobSet({ball, ball, ball, ball, ball});
    s.AddObject(five);
    s.AddObject(PlacedObject(20, 0, 0));
    s.Load();
    ScriptArray out(4);
    const V centre{0.5f, 0, 0};
    EXPECT_EQ(AI_EvalFunc_COLGetObjectsInSphere_C(s[1], &out.array, &centre, 1.0f, 0, 0, kEveryObject, 0, 2), 5);
    EXPECT_EQ(out.At(0), s[0]);
    EXPECT_EQ(out.At(1), s[0]);
    EXPECT_EQ(out.words[3], 0xA5A5A5A5u) << "two written";
    ScriptArray small(1);
    EXPECT_EQ(AI_EvalFunc_COLGetObjectsInSphere_C(s[1], &small.array, &centre, 1.0f, 0, 0, kEveryObject, 0, 8), 5);
    EXPECT_EQ(small.Guard(), 0xA5A5A5A5u) << "bounded by the array's dimension";
}
}  // namespace

namespace
{
/// Objects showing a visual, read with their display bytes: the world links
/// them into its display list; those with a non-zero byte are listed.
class AIListedObjects : public AITest
{
protected:
    void Add(uint8_t displayByte, float x)
    {
        contentkit::Gao g = PlacedObject(x, 0, 0);
        g.identity |= OBJ_C_IdentityFlag_Visu;
        g.displayByte = displayByte;
        w.AddObject(g);
    }
    std::vector<OBJ_tdst_GameObject*> Listed(uint32_t room, int32_t required, int32_t selector, int32_t* answer)
    {
        ScriptArray out(room);
        *answer = AI_EvalFunc_COLGetListedObjects(&out.array, required, 0, selector);
        EXPECT_EQ(out.Guard(), 0xA5A5A5A5u) << "nothing written past the array";
        std::vector<OBJ_tdst_GameObject*> objects;
        for (int32_t i = 0; i < *answer; ++i) objects.push_back(out.At(uint32_t(i)));
        return objects;
    }
    KitWorld w;
};

TEST_F(AIListedObjects, ShownObjectsOfTheDisplayListPassingTheFilterUpToTheArraysEnd)
{
    for (uint8_t b : {uint8_t(9), uint8_t(0), uint8_t(255), uint8_t(1)}) Add(b, float(b));
    w.Load();
    std::vector<OBJ_tdst_GameObject*> shown;
    for (const ARR_tdst_ListNode* n = w.world.st_DisplayList.p_Head; n; n = n->p_Next)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(n->p_Value);
        if (o->uc_LOD) shown.push_back(o);
    }
    ASSERT_EQ(w.world.st_DisplayList.ul_NbNodes, 4u) << "every visual object is linked";
    ASSERT_EQ(shown.size(), 3u);

    int32_t n = 0;
    EXPECT_EQ(Listed(4, 0, kEveryObject, &n), shown) << "list order, the hidden one left out";
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Listed(2, 0, kEveryObject, &n), std::vector<OBJ_tdst_GameObject*>(shown.begin(), shown.begin() + 2));
    EXPECT_EQ(n, 2) << "the count of entries written";
    // Selector 0 with a required bit no object has: none pass.
    EXPECT_TRUE(Listed(4, 0x40000000, 0, &n).empty());
    EXPECT_EQ(n, 0);
}
}  // namespace
