// The grab search in front of the hero, over line events of kit room
// boxes (each box an AI object, the owner of its events): which edge or
// lever grip it takes, the grab point, normal and edge length it leaves in
// the registry, and what it leaves when it takes nothing. The hero stands
// at the origin looking along -y; each box encloses its event. The grips'
// owners are no levers: the lever's grab distance gives them 1.0.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/TrapWriter.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOManagerVars.h"
#include "scripts/support/ObjectsWorld.h"

namespace grab_search_test
{
using objectstest::ObjectsWorld;
using V = MATH_tdst_Vector;

constexpr uint32_t kEdge = 0x100100, kGrip = 0x80, kOther = 0x200;
constexpr uint32_t kPlainModel = 0x3d6b0130u, kBoxModel = 0xb6002471u;
constexpr float kOffset = 0.6f;

/// A line event of a box of its own (the event's owner, of the model).
struct Event
{
    contentkit::Vec3 a, b;
    uint32_t flags;
    contentkit::Vec3 normal;
    uint32_t model = kPlainModel;
    /// With the box model: the box's own content (a physics box when set).
    std::optional<bool> physicsBox{};
};

struct Grab
{
    explicit Grab(const std::vector<Event>& events)
    {
        for (const Event& e : events)
        {
            herotest::HeroWorld::RoomBox box{{0, 0, 0}, {-0.35f, -0.6f, 0.95f, 0.35f, 0.5f, 1.05f}};
            box.modelKey = e.model;
            if (e.physicsBox)
            {
                const contentkit::EnemyModel content = contentkit::BoxModel(*e.physicsBox);
                box.vars = contentkit::EnemyVariables(content);
                box.functionKeys = content.functionKeys;
            }
            box.lineEvents = {herotest::Segment(e.a, e.b, e.flags, e.normal)};
            w.e.world.room.push_back(box);
        }
        w.Load();
    }
    OBJ_tdst_GameObject* Owner(size_t i) const { return w.e.world.room.at(i + 1).object; }
    OBJ_tdst_GameObject* Find() { return IO_Manager_fno_FindGrabObject(w.io, w.e.world.hero, kOffset); }
    V Point() const { return IO_Manager_fnv_GetGrabPoint(w.io); }
    V Normal() const { return IO_Manager_fnv_GetGrabNormal(w.io); }
    float Length() const { return IO_Manager_fnf_GetGrabLength(w.io); }
    void Face(V sight) { AI_EvalFunc_OBJSetSight_C(w.e.world.hero, &sight); }
    ObjectsWorld w;
};

void ExpectVector(const V& got, const V& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(GrabSearch, TheNearerFacingEdgeIsTakenWithItsPointNormalAndLength)
{
    // Two edges facing the hero, 0.3 and 0.5 ahead, in either order.
    for (bool nearFirst : {true, false})
    {
        const Event nearEdge{{-0.2f, -0.3f, 1}, {0.2f, -0.3f, 1}, kEdge, {0, 1, 0}};
        const Event farEdge{{-0.25f, -0.5f, 1}, {0.25f, -0.5f, 1}, kEdge, {0, 1, 0}};
        Grab g(nearFirst ? std::vector<Event>{nearEdge, farEdge} : std::vector<Event>{farEdge, nearEdge});
        EXPECT_EQ(g.Find(), g.Owner(nearFirst ? 0 : 1)) << nearFirst;
        ExpectVector(g.Point(), {0, -0.3f + kOffset, 0}, "the midpoint moved toward the hero, at his height");
        ExpectVector(g.Normal(), {0, -1, 0}, "the edge's normal turned");
        EXPECT_NEAR(g.Length(), 0.4f, 1e-5f);
    }
}

TEST(GrabSearch, AnEdgeFacingAwayIsIgnoredWhileALeverGripThereIsTaken)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        contentkit::Vec3 normal;
        bool taken;
    } cases[] = {
        {"an edge facing away", kEdge, {0, -1, 0}, false},
        {"an edge at 60 degrees", kEdge, {std::sqrt(0.75f), 0.5f, 0}, false},
        {"an edge just inside 60 degrees", kEdge, {0.8f, 0.6f, 0}, true},
        {"a grip facing away", kGrip, {0, -1, 0}, true},
        {"another kind of event", kOther, {0, 1, 0}, false},
    };
    for (const Case& c : cases)
    {
        Grab g({{{-0.2f, -0.4f, 1}, {0.2f, -0.4f, 1}, c.flags, c.normal}});
        EXPECT_EQ(g.Find(), c.taken ? g.Owner(0) : nullptr) << c.name;
        if (c.flags != kGrip || !c.taken) continue;
        ExpectVector(g.Point(), {0.8f, -0.4f, 1}, std::string(c.name) + ": the grab distance along the grip");
        ExpectVector(g.Normal(), {0, 1, 0}, std::string(c.name) + ": turned back toward the hero");
    }
}

TEST(GrabSearch, AGripKeepsTheLastEdgeLengthAndFindingNothingZeroesTheResults)
{
    // An edge ahead (-y) and a grip behind (+y): the hero turns from one to
    // the other, then to neither.
    Grab g({{{-0.2f, -0.3f, 1}, {0.2f, -0.3f, 1}, kEdge, {0, 1, 0}},
            {{-0.3f, 0.4f, 1}, {0.3f, 0.4f, 1}, kGrip, {0, 1, 0}}});
    ASSERT_EQ(g.Find(), g.Owner(0));
    ASSERT_NEAR(g.Length(), 0.4f, 1e-5f);
    g.Face({0, 1, 0});
    EXPECT_EQ(g.Find(), g.Owner(1)) << "the grip behind";
    EXPECT_NEAR(g.Length(), 0.4f, 1e-5f) << "a grip leaves the last edge's length";
    ExpectVector(g.Point(), {0.7f, 0.4f, 1}, "the grip's grab point");
    ExpectVector(g.Normal(), {0, -1, 0}, "the grip's normal, back toward the hero");
    g.Face({1, 0, 0});
    EXPECT_EQ(g.Find(), nullptr) << "neither ahead";
    ExpectVector(g.Point(), {0, 0, 0}, "zero point");
    ExpectVector(g.Normal(), {0, 0, 0}, "zero normal");
    EXPECT_EQ(g.Length(), 0.0f);
}

TEST(GrabSearch, AGripWhoseGrabPointIsStraightAboveTheHeroYieldsNothing)
{
    // A grip along y through the box: 1.0 along it from y = -1.3 the point
    // lies ahead; from y = -1.0, right above the hero.
    {
        Grab g({{{0, -1.3f, 1}, {0, 0.5f, 1}, kGrip, {1, 0, 0}}});
        ASSERT_EQ(g.Find(), g.Owner(0));
        ExpectVector(g.Point(), {0, -0.3f, 1}, "ahead");
        ExpectVector(g.Normal(), {1, 0, 0}, "not turned: across the way to it");
    }
    Grab g({{{0, -1.0f, 1}, {0, 0.5f, 1}, kGrip, {1, 0, 0}}});
    EXPECT_EQ(g.Find(), nullptr);
    ExpectVector(g.Point(), {0, 0, 0}, "zero point");
    ExpectVector(g.Normal(), {0, 0, 0}, "zero normal");
}

TEST(GrabSearch, AMovingBoxsEdgeIsTakenOnlyAtRestAndANonFiniteOffsetFindsNothing)
{
    {
        // An owner of the box model that the box's model does not run (no
        // handler) is not a free box: its edge is not taken.
        Grab g({{{-0.2f, -0.3f, 1}, {0.2f, -0.3f, 1}, kEdge, {0, 1, 0}, kBoxModel}});
        EXPECT_EQ(g.Find(), nullptr);
    }
    // Boxes of the box's content: at rest, and told to drop (message 106),
    // which sets a physics box falling and leaves a plain one at rest.
    const struct
    {
        const char* name;
        bool physics, dropped, taken;
    } boxes[] = {
        {"plain box at rest", false, false, true},
        {"physics box at rest", true, false, true},
        {"plain box told to drop", false, true, true},
        {"physics box falling", true, true, false},
    };
    for (const auto& c : boxes)
    {
        Grab g({{{-0.2f, -0.3f, 1}, {0.2f, -0.3f, 1}, kEdge, {0, 1, 0}, kBoxModel, c.physics}});
        if (c.dropped)
        {
            AI_tdst_Message drop{};
            drop.l_Id = 106;
            AI_EvalFunc_MSGSend_C(g.Owner(0), &drop);
        }
        g.w.Frame();
        EXPECT_EQ(g.Find(), c.taken ? g.Owner(0) : nullptr) << c.name;
    }
    Grab g({{{-0.2f, -0.3f, 1}, {0.2f, -0.3f, 1}, kEdge, {0, 1, 0}}});
    ASSERT_EQ(g.Find(), g.Owner(0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(IO_Manager_fno_FindGrabObject(g.w.io, g.w.e.world.hero, nan), nullptr) << "an offset that is not finite";
    ExpectVector(g.Point(), {0, 0, 0}, "reset");
    EXPECT_EQ(IO_Manager_fno_FindGrabObject(g.w.io, nullptr, kOffset), nullptr) << "no actor";
}
}  // namespace grab_search_test
