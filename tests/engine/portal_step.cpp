/*
 * Walks a hero through portals frame by frame and checks when a portal primes the loader, when it
 * counts as crossed and what the crossing sets off. The portal code reaches the loader, the
 * messages and the hero's previous position through a table of services, which the fixture
 * replaces with lambdas that write to or answer from the global g. A test shapes a portal object,
 * adds the portal, calls Frame for each step and then reads g and WOR_gpst_CurrentPortal. SetUp
 * resets that shared state before each test, and TearDown frees portals, then objects, then the
 * world.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORportal.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EngineFixture.h"

namespace
{

// A plain aggregate, so positions can be written as braces in the case tables; V turns it into the
// engine's vector.
struct Vec
{
    float x, y, z;
};

MATH_tdst_Vector V(Vec a)
{
    MATH_tdst_Vector v;
    MATH_InitVector(&v, a.x, a.y, a.z);
    return v;
}

// The tests compare vectors through this text, which keeps six significant digits and so hides
// tiny rounding differences. Negative zero prints as -0 and does not match 0.
std::string Str(const MATH_tdst_Vector& v)
{
    char b[96];
    std::snprintf(b, sizeof b, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return b;
}

/// What the portal step asked of the modules around it.
struct Recorder
{
    // The answer given to the portal code, not a record: set it to false to play a game without a
    // loader.
    bool loaderExists = true;
    int slices = 0;
    std::vector<std::pair<uint32_t, uint32_t>> requests;   // list key, yield switch
    std::vector<std::pair<uint32_t, int>> switches;        // list key, keep-old
    std::vector<uint32_t> loads;
    std::vector<std::tuple<OBJ_tdst_GameObject*, int32_t, int32_t, uint32_t>> messages;
    // With this false the service reports that no earlier position is known, and previous is
    // ignored.
    bool hasPrevious = false;
    MATH_tdst_Vector previous{};
};
// Global because the service lambdas capture nothing. They look it up by name, so assigning a
// fresh Recorder in the middle of a test clears the records while the installed table keeps
// working.
Recorder g;

WOR_tdst_PortalServices RecordingServices()
{
    // The entries are matched by position, so their order must follow the fields of
    // WOR_tdst_PortalServices.
    return WOR_tdst_PortalServices{
        [] { return g.loaderExists; },
        [](uint32_t list, uint32_t yield) { g.requests.emplace_back(list, yield); },
        [] { g.slices++; },
        [](uint32_t list, int keepOld) { g.switches.emplace_back(list, keepOld); },
        [](uint32_t list) { g.loads.push_back(list); },
        [](OBJ_tdst_GameObject* o, int32_t kind, int32_t id, uint32_t value) { g.messages.emplace_back(o, kind, id, value); },
        [](OBJ_tdst_GameObject*, MATH_tdst_Vector* out) {
            // The output is written only when there is a position to give; otherwise it is left
            // untouched and the return value says so.
            if (g.hasPrevious) *out = g.previous;
            return g.hasPrevious;
        },
    };
}

constexpr uint32_t kListKey = 0x00B00010;
constexpr uint32_t kWorldKey = 0x00A00001;

/// Geometry of a portal object.
struct PortalShape
{
    Vec at;
    float radius = 3.0f;
    Vec sphereCentre{0, 0, 0};          // in the object's space
    // Also in the object's space. The portal's plane faces along the second axis, so y here is the
    // direction of crossing and x and z span the opening.
    Vec boxMin{-1, 0, -1}, boxMax{1, 1, 1};
    bool rotated = false;               // second axis along +x instead of +y
    bool secondBox = true;
};

class PortalTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        // Comes first so that nothing recorded by an earlier test remains when the services are
        // installed again.
        g = Recorder{};
        WOR_gst_PortalServices = RecordingServices();
        ENG_gb_DynamicLoading = 1;
        // Cleared so that finding it at 1 after a crossing proves that the crossing set it.
        TIM_gb_KeepFrameTime = 0;
        WOR_gpst_CurrentPortal = nullptr;
        // The world must exist before Make, which stores it in each object. The hero then waits at
        // y = -10, outside the radius of 3 that a portal at the origin has by default.
        world = NewTestWorld();
        hero = Make(0);
        Place(hero, {0, -10, 0});
    }
    void TearDown() override
    {
        // Portals belong to objects of this world, so they go before the objects, and the world
        // goes last. The hero was made by Make and is removed in the loop with the others.
        WOR_FreePortals(world);
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        FreeTestWorld(world);
        WOR_gst_PortalServices = WOR_PortalServices_Default();
        ENG_gb_DynamicLoading = 0;
        WOR_gpst_CurrentPortal = nullptr;
    }
    // The object is remembered in objects and removed by TearDown, so a test must not remove it
    // itself.
    OBJ_tdst_GameObject* Make(uint32_t identity)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        o->pst_World = world;
        objects.push_back(o);
        return o;
    }
    static void Place(OBJ_tdst_GameObject* o, Vec p)
    {
        *OBJ_pst_GetAbsoluteMatrix(o) = Translation(p.x, p.y, p.z);
    }
    // Builds an object whose matrix and bounding volume describe the shape. Without a second box
    // the object lacks the identity flag for one, and the shape's boxMin and boxMax are not used.
    OBJ_tdst_GameObject* PortalObject(const PortalShape& s)
    {
        OBJ_tdst_GameObject* o = Make(s.secondBox ? OBJ_C_IdentityFlag_OBBox : 0);
        MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);
        *m = Translation(s.at.x, s.at.y, s.at.z);
        if (s.rotated)
        {
            // Local x points along -y and local y along +x, with z unchanged: a quarter turn that
            // keeps right angles and lengths. The axes are written directly, so the type bits are
            // updated by hand as well.
            m->I = V({0, -1, 0});
            m->J = V({1, 0, 0});
            m->K = V({0, 0, 1});
            m->lType |= MATH_Cul_TypeRotation;
        }
        OBJ_tdst_BV* bv = o->pst_BV;
        // For a sphere the first box is used differently: its min holds the centre and the x of
        // its max holds the radius. The type word set below marks it as such.
        bv->st_GMin = V(s.sphereCentre);
        bv->st_GMax.x = s.radius;
        OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
        if (s.secondBox)
        {
            bv->st_BoxMin = V(s.boxMin);
            bv->st_BoxMax = V(s.boxMax);
        }
        return o;
    }
    // Takes the listeners from the fixture's member as it is at this moment, so fill that before
    // the call.
    WOR_tdst_Portal* AddPortal(const PortalShape& s, uint32_t list = kListKey, uint32_t yieldSwitch = 7)
    {
        return WOR_AddPortal(PortalObject(s), kWorldKey, list, listeners.data(), uint32_t(listeners.size()),
                             yieldSwitch);
    }
    /// One frame with the hero at p; previous, when given, is where he was.
    void Frame(Vec p, const Vec* previous = nullptr, int loaderStep = 1)
    {
        Place(hero, p);
        // Set on each frame, so a previous position given for one frame does not carry over to the
        // next.
        g.hasPrevious = previous != nullptr;
        if (previous) g.previous = V(*previous);
        WOR_UpdatePortals(hero, loaderStep);
    }

    WOR_tdst_World* world = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    // Borrowed pointers, handed to the portals that AddPortal creates; the objects themselves are
    // owned through objects.
    std::vector<OBJ_tdst_GameObject*> listeners;
};

TEST_F(PortalTest, CreationTakesTheObjectsPlaceSphereAndListeners)
{
    OBJ_tdst_GameObject* a = Make(0);
    OBJ_tdst_GameObject* b = Make(0);
    listeners = {a, b};
    // The centre (1, 2, 0) is carried through the turned axes: (10, 0, 5) + 1 x (0, -1, 0) + 2 x
    // (1, 0, 0) = (12, -1, 5). An offset added without the rotation would give (11, 2, 5).
    PortalShape s{.at = {10, 0, 5}, .radius = 2.5f, .sphereCentre = {1, 2, 0}, .rotated = true};
    WOR_tdst_Portal* p = AddPortal(s, 0x00B00020, 3);
    listeners[0] = nullptr;  // the portal keeps its own copy

    ASSERT_NE(p, nullptr);
    // Rotated: local x runs along -y, local y along +x.
    EXPECT_EQ(Str(p->st_SphereCenter), Str(V({12, -1, 5})));
    EXPECT_EQ(Str(p->st_Position), Str(V({10, 0, 5})));
    EXPECT_EQ(Str(p->st_Axis), Str(V({1, 0, 0})));
    // The radius is kept squared, 2.5 x 2.5, so distances can be compared without a square root.
    EXPECT_FLOAT_EQ(p->f_SqrRadius, 6.25f);
    ASSERT_EQ(p->ul_NbListeners, 2u);
    EXPECT_EQ(p->dpst_Listeners[0], a);
    EXPECT_EQ(p->dpst_Listeners[1], b);
    EXPECT_EQ(p->ul_ListKey, 0x00B00020u);
    EXPECT_EQ(p->ul_WorldKey, kWorldKey);
    EXPECT_EQ(p->ul_YieldSwitch, 3u);
}

TEST_F(PortalTest, FlatBoxesAreStretchedToTheCrossingHeight)
{
    struct Case
    {
        const char* name;
        bool secondBox;
        Vec min, max;
        Vec wantMin, wantMax;
    };
    // The lower edge must reach down to -0.1 and the upper edge up to 2; an edge already beyond
    // its limit stays. So 0 to 0.5 becomes -0.1 to 2, while -1 to 3 is unchanged. Without a second
    // box the portal starts from an empty box at the origin, so the 5 and 6 in that row must not
    // appear.
    const Case cases[] = {
        {"flat", true, {-1, 0, -1}, {1, 0.5f, 1}, {-1, -0.1f, -1}, {1, 2, 1}},
        {"tall", true, {-1, -1, -2}, {1, 3, 2}, {-1, -1, -2}, {1, 3, 2}},
        {"just below the floor", true, {0, -0.1f, 0}, {1, 1.9f, 1}, {0, -0.1f, 0}, {1, 2, 1}},
        {"no second box", false, {5, 5, 5}, {6, 6, 6}, {0, -0.1f, 0}, {0, 2, 0}},
    };
    for (const Case& c : cases)
    {
        PortalShape s{.at = {0, 0, 0}, .boxMin = c.min, .boxMax = c.max, .secondBox = c.secondBox};
        WOR_tdst_Portal* p = AddPortal(s);
        EXPECT_EQ(Str(p->st_BoxMin), Str(V(c.wantMin))) << c.name;
        EXPECT_EQ(Str(p->st_BoxMax), Str(V(c.wantMax))) << c.name;
    }
}

TEST_F(PortalTest, CrossingNeedsTheFarSideAndTheBoxOrAPassThroughIt)
{
    struct Case
    {
        const char* name;
        bool rotated;
        Vec position;
        bool hasPrevious;
        Vec previous;
        bool crossed;
    };
    // The box is stretched to y from -0.1 to 2, so -0.05 is inside it and fails only for being
    // behind the plane. The passes meet the plane at x = 0, inside the half width of 0.25, or at x
    // = 3, beside it. In the last row local x runs along -y, so a height of 0.5 is local x = -0.5
    // and outside the box.
    const Case cases[] = {
        {"in the box on the far side", false, {0, 1, 0}, false, {}, true},
        {"in the box but behind the plane", false, {0, -0.05f, 0}, false, {}, false},
        {"on the plane", false, {0, 0, 0}, false, {}, false},
        {"far side, past the box, no motion kept", false, {0, 5, 0}, false, {}, false},
        {"passed through the box in one frame", false, {0, 5, 0}, true, {0, -3, 0}, true},
        {"passed the plane beside the box", false, {3, 5, 0}, true, {3, -3, 0}, false},
        {"moving on the far side only", false, {0, 5, 0}, true, {0, 4, 0}, false},
        {"moving along the plane", false, {0, 5, 0}, true, {1, 5, 0}, false},
        {"went back through it: wrong side now", false, {0, -5, 0}, true, {0, 5, 0}, false},
        {"rotated portal, far side in the box", true, {1, 0, 0}, false, {}, true},
        {"rotated portal, behind it", true, {-1, 0, 0}, false, {}, false},
        {"rotated portal, far side above the box", true, {1, 0.5f, 0}, false, {}, false},
    };
    for (const Case& c : cases)
    {
        PortalShape s{.at = {0, 0, 0}, .boxMin = {-0.25f, 0, -1}, .boxMax = {0.25f, 1, 1}, .rotated = c.rotated};
        WOR_tdst_Portal* p = AddPortal(s);
        // The position and the earlier position are set here instead of through Frame, which would
        // run the whole portal step; this test asks the crossing check alone.
        Place(hero, c.position);
        g.hasPrevious = c.hasPrevious;
        g.previous = V(c.previous);
        EXPECT_EQ(WOR_Portal_IsCrossed(p, hero), c.crossed)
            << c.name << ": hero at " << Str(V(c.position)) << (c.hasPrevious ? " from " + Str(V(c.previous)) : "");
        WOR_FreePortals(world);
    }
}

TEST_F(PortalTest, NearestSphereWinsAndTheEarlierOnATie)
{
    struct Case
    {
        const char* name;
        Vec hero;
        int want;  // index of the portal primed, -1 none
    };
    // The distances to the two centres are 0.5 and 1.5 in the first row, 1 and 1 in the tie, and
    // 4.5 and 2.5 in the fourth, where the radius of 3 rules out the first portal. In those four
    // rows the hero is at the portals' own height, on their planes, which does not count as
    // crossed.
    const Case cases[] = {
        {"nearer the first", {-0.5f, -2, 0}, 0},
        {"nearer the second", {0.5f, -2, 0}, 1},
        {"equal distances", {0, -2, 0}, 0},
        {"only in the second", {3.5f, -2, 0}, 1},
        {"in neither", {0, -20, 0}, -1},
    };
    // Two overlapping spheres of radius 3 centred at x = -1 and x = +1; their
    // boxes are far above, so standing in a sphere never crosses.
    PortalShape a{.at = {-1, -2, 0}, .boxMin = {-1, 50, -1}, .boxMax = {1, 51, 1}};
    PortalShape b = a;
    b.at = {1, -2, 0};
    WOR_tdst_Portal* portals[2] = {AddPortal(a, 0x00B00001), AddPortal(b, 0x00B00002)};
    for (const Case& c : cases)
    {
        g.requests.clear();
        // Dropped between cases so that a portal primed by the previous row cannot pass for the
        // result of this one.
        WOR_gpst_CurrentPortal = nullptr;
        Frame(c.hero);
        WOR_tdst_Portal* want = c.want < 0 ? nullptr : portals[c.want];
        EXPECT_EQ(WOR_gpst_CurrentPortal, want) << c.name;
        if (want)
        {
            ASSERT_EQ(g.requests.size(), 1u) << c.name;
            EXPECT_EQ(g.requests[0].first, want->ul_ListKey) << c.name;
        }
        else
            EXPECT_TRUE(g.requests.empty()) << c.name;
    }
}

TEST_F(PortalTest, ApproachPrimesTheLoaderAndCrossingSwitchesTheList)
{
    OBJ_tdst_GameObject* listener = Make(0);
    // The hero listens too, placed second, so the messages below also show that listeners are told
    // in their order in the array.
    listeners = {listener, hero};
    WOR_tdst_Portal* p = AddPortal({.at = {0, 0, 0}}, kListKey, 5);

    Frame({0, -1, 0});  // in the sphere, behind the plane
    EXPECT_EQ(WOR_gpst_CurrentPortal, p);
    EXPECT_EQ(g.requests, (std::vector<std::pair<uint32_t, uint32_t>>{{kListKey, 5}}));
    EXPECT_EQ(g.slices, 1);
    EXPECT_TRUE(g.switches.empty());
    EXPECT_TRUE(g.messages.empty());

    Frame({0, 0.5f, 0});  // through: in the box on the far side
    // The crossing frame gives the loader its slice as well as switching the list.
    EXPECT_EQ(g.slices, 2);
    EXPECT_EQ(g.switches, (std::vector<std::pair<uint32_t, int>>{{kListKey, 1}}));
    EXPECT_TRUE(g.loads.empty());
    ASSERT_EQ(g.messages.size(), 2u);
    // Each listener gets the same kind, id and value, the value being the key of the list switched
    // to.
    EXPECT_EQ(g.messages[0], std::make_tuple(listener, 2, 206, kListKey));
    EXPECT_EQ(g.messages[1], std::make_tuple(hero, 2, 206, kListKey));
    EXPECT_EQ(TIM_gb_KeepFrameTime, 1);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
}

TEST_F(PortalTest, TheCurrentPortalIsCheckedOnceAfterTheHeroLeavesEverySphere)
{
    AddPortal({.at = {0, 0, 0}});
    Vec inside{0, -1, 0};
    Frame(inside);
    ASSERT_NE(WOR_gpst_CurrentPortal, nullptr);

    // Out of the sphere in one stride that went through the box.
    Frame({0, 6, 0}, &inside);
    EXPECT_EQ(g.switches.size(), 1u);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);

    // Back into the sphere, then out of it sideways without crossing.
    Frame(inside);
    ASSERT_NE(WOR_gpst_CurrentPortal, nullptr);
    // This stride stays at y = -1, behind the plane, so nothing switches, yet the portal is no
    // longer current afterwards.
    Frame({10, -1, 0}, &inside);
    EXPECT_EQ(g.switches.size(), 1u);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
}

TEST_F(PortalTest, TheLoaderGetsExactlyOneSliceEveryFrame)
{
    AddPortal({.at = {0, 0, 0}});
    // The path covers the different kinds of frame: far away, approaching, leaving sideways at x =
    // 5, coming back, crossing at y = 0.5 and walking off. A slice given twice or left out in one
    // of them breaks the running count.
    const Vec walk[] = {{0, -10, 0}, {0, -2, 0}, {0, -1, 0}, {5, -1, 0}, {0, -1, 0}, {0, 0.5f, 0}, {0, 10, 0}};
    int frame = 0;
    for (const Vec& at : walk)
    {
        Frame(at);
        EXPECT_EQ(g.slices, ++frame) << "frame " << frame << " at " << Str(V(at));
    }
}

TEST_F(PortalTest, WithoutALoaderTheListLoadsAtOnceAndNoSliceIsGiven)
{
    g.loaderExists = false;
    AddPortal({.at = {0, 0, 0}});
    Frame({0, -1, 0});
    Frame({0, 0.5f, 0});
    EXPECT_EQ(g.loads, std::vector<uint32_t>{kListKey});
    EXPECT_TRUE(g.switches.empty());
    EXPECT_TRUE(g.requests.empty());
    EXPECT_EQ(g.slices, 0);

    // Dynamic loading off is the same road even with a loader.
    g = Recorder{};
    ENG_gb_DynamicLoading = 0;
    Frame({0, -1, 0});
    Frame({0, 0.5f, 0});
    EXPECT_EQ(g.loads, std::vector<uint32_t>{kListKey});
    EXPECT_EQ(g.slices, 0);
}

TEST_F(PortalTest, WithoutTheLoaderStepACrossingSwitchesNothing)
{
    listeners = {hero};
    AddPortal({.at = {0, 0, 0}});
    // The zero turns the loader step off. These are the same two positions that prime and cross in
    // the tests above, so the empty records are due to that argument.
    Frame({0, -1, 0}, nullptr, 0);
    Frame({0, 0.5f, 0}, nullptr, 0);
    EXPECT_TRUE(g.requests.empty());
    EXPECT_EQ(g.slices, 0);
    EXPECT_TRUE(g.switches.empty());
    EXPECT_TRUE(g.messages.empty());
    EXPECT_EQ(TIM_gb_KeepFrameTime, 0);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
}

TEST_F(PortalTest, ACurrentPortalOfAnotherWorldIsDropped)
{
    WOR_tdst_Portal* p = AddPortal({.at = {0, 0, 0}});
    Frame({0, -1, 0});
    ASSERT_EQ(WOR_gpst_CurrentPortal, p);
    WOR_tdst_World* other = NewTestWorld();
    hero->pst_World = other;
    Frame({0, 0.5f, 0});  // would cross p, but p is not among the hero's world's portals
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
    EXPECT_TRUE(g.switches.empty());
    // The loader still gets its slice in the frame that drops the portal.
    EXPECT_EQ(g.slices, 2);
    // The hero goes back to the fixture's world before the other one is freed; otherwise TearDown
    // would remove an object that points to a freed world.
    hero->pst_World = world;
    FreeTestWorld(other);
}

TEST_F(PortalTest, CrossingMovesTheHeroOnlyIntoALoadedWorldTheContainerHolds)
{
    struct Case
    {
        const char* name;
        bool inContainer;
        bool loaded;
        bool moves;
    };
    const Case cases[] = {
        {"held and loaded", true, true, true},
        {"held, not loaded", true, false, false},
        {"not held", false, false, false},
    };
    for (const Case& c : cases)
    {
        contentkit::ContainerWriter writer;
        // The container is never empty: when the world is not held, an unrelated key takes its
        // place.
        writer.AddFile(c.inContainer ? kWorldKey : 0x00A00099, "world bytes");
        bigtest::OpenContainer container(writer.Build());
        LOA_InitAddressTables();
        ENG_gb_DynamicLoading = 1;  // the container's close clears it
        WOR_tdst_World* target = NewTestWorld();
        // A world counts as loaded when an address is registered at its position in the container.
        // This runs after the tables are set up, and the position exists because the rows marked
        // loaded are also held.
        if (c.loaded) LOA_RegisterAddress(BIG_FindPositionOfKey(kWorldKey), target);

        // The first case leaves the hero in its target, which is freed at the end of that pass, so
        // he is put back before the portal step uses his world again.
        hero->pst_World = world;
        AddPortal({.at = {0, 0, 0}});
        Frame({0, -1, 0});
        Frame({0, 0.5f, 0});
        EXPECT_EQ(hero->pst_World, c.moves ? target : world) << c.name;

        WOR_FreePortals(world);
        LOA_ClearAddressTables();
        FreeTestWorld(target);
    }
}

TEST_F(PortalTest, AddRemoveAndFreeKeepThePortalTableWhole)
{
    OBJ_tdst_GameObject* owners[3];
    // The owners are made before the blocks are counted, so the count covers the portals and their
    // array alone. For the same reason the loops call WOR_AddPortal directly, as the AddPortal
    // helper would create a new object each time.
    for (int i = 0; i < 3; i++) owners[i] = PortalObject({.at = {float(10 * i), 0, 0}});
    uint32_t before = LiveBlocks();
    WOR_tdst_Portal* portals[3];
    listeners = {hero};
    for (int i = 0; i < 3; i++)
        portals[i] = WOR_AddPortal(owners[i], kWorldKey, kListKey, listeners.data(), 1, 0);
    EXPECT_EQ(WOR_AddPortal(owners[1], 0, 0, nullptr, 0, 0), portals[1]) << "an object keeps its one portal";
    ASSERT_EQ(world->ul_NbPortals, 3u);

    // Set by hand to show that removing the current portal also clears the global, which would
    // otherwise point to freed memory.
    WOR_gpst_CurrentPortal = portals[0];
    WOR_RemovePortal(owners[0]);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
    ASSERT_EQ(world->ul_NbPortals, 2u);
    // Removal does not keep the order: the table goes from 0, 1, 2 to 2, 1. Code must not hold on
    // to an index across a removal.
    EXPECT_EQ(world->dpst_Portals[0], portals[2]) << "the last portal takes the freed slot";
    EXPECT_EQ(world->dpst_Portals[1], portals[1]);

    WOR_RemovePortal(hero);  // no portal: nothing happens
    EXPECT_EQ(world->ul_NbPortals, 2u);
    WOR_RemovePortal(owners[2]);
    WOR_RemovePortal(owners[1]);
    EXPECT_EQ(world->dpst_Portals, nullptr) << "the array goes with the last portal";
    EXPECT_EQ(LiveBlocks(), before);

    // Adds to a world whose array was released, so the array has to be created anew, and then
    // checks that freeing everything in one call gives back as many blocks as removing one by one.
    for (int i = 0; i < 3; i++) WOR_AddPortal(owners[i], kWorldKey, kListKey, listeners.data(), 1, 0);
    WOR_FreePortals(world);
    EXPECT_EQ(world->ul_NbPortals, 0u);
    EXPECT_EQ(world->dpst_Portals, nullptr);
    EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace
