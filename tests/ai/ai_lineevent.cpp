// The AI line-event functions on a kit-written object whose collision
// object carries line events: queries fill at most ten entries, reversed
// entries swap their ends, joined entries are found and oriented, and a
// sphere crossing a segment twice gives two points of one entry.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/functions/AIFlineevent.h"
#include "engine/OBJects/OBJgameobject.h"
#include "support/AIColWorld.h"

using namespace aicol;

namespace
{
typedef MATH_tdst_Vector V;

// Makes one kit line event from a to b. Point a is end 0 and b is end 1 until a query function
// reverses the entry, so the argument order fixes which way the entry first runs.
contentkit::LineEventElement Segment(contentkit::Vec3 a, contentkit::Vec3 b, uint32_t flags = 1)
{
    contentkit::LineEventElement e;
    e.classKind = 1;
    e.flags = flags;
    e.p0 = a, e.p1 = b;
    e.size = 1.0f;
    return e;
}

/// An object at the origin whose collision object carries the segments.
struct Ledges
{
    // Builds and loads a world with one object. The collision set is added first because the
    // object needs its key, and Load comes last, once both are in place.
    explicit Ledges(std::vector<contentkit::LineEventElement> segments)
    {
        contentkit::CobFile cob;
        cob.kind = 2;
        cob.shape = {0, 0, 0, 0.1f};
        cob.lineEvents = std::move(segments);
        contentkit::Gao g = PlacedObject(0, 0, 0);
        g.identity |= kIdentityColMap;
        // The box reaches 3 units each way and so encloses the segments used by these tests, whose
        // farthest ends lie at x = 2 and y = 2.
        const float box[6] = {-3, -3, -3, 3, 3, 3};
        std::copy(box, box + 6, g.bv);
        g.collisionSetKey = w.AddCobSet({cob});
        w.AddObject(g);
        w.Load();
    }
    OBJ_tdst_GameObject* Owner() const { return w[0]; }
    KitWorld w;
};

void ExpectNear(const V& v, V want, const char* what)
{
    EXPECT_NEAR(v.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, want.z, 1e-5f) << what;
}

TEST(AILineEvent, AQueryListsTheFirstTenMet)
{
    std::vector<contentkit::LineEventElement> twelve;
    // The segments are stacked at y = 0 to 1.1. Their farthest end is about 0.78 from the query
    // centre, well within radius 2, so a count of 10 comes from the list's limit and not from the
    // sphere's reach.
    for (int i = 0; i < 12; ++i) twelve.push_back(Segment({0, 0.1f * float(i), 0}, {1, 0.1f * float(i), 0}));
    Ledges l(twelve);
    const V centre{0.5f, 0.5f, 0};
    EXPECT_EQ(AI_EvalFunc_COLFindLineEventsSphere_C(l.Owner(), 0, &centre, 2.0f), 1);
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventCount_C(0), 10);
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventObject_C(0, 9), l.Owner());
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventObject_C(0, 10), nullptr) << "past the count";
    // The miss goes to list 1, so it gives 0 without having to clear the ten entries in list 0.
    const V far{50, 50, 50};
    EXPECT_EQ(AI_EvalFunc_COLFindLineEventsSphere_C(l.Owner(), 1, &far, 1.0f), 0);
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventCount_C(1), 0);
    // List numbers other than 0 and 1 name no list.
    EXPECT_EQ(AI_EvalFunc_COLFindLineEventsSphere_C(l.Owner(), 2, &centre, 2.0f), 0);
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventCount_C(-1), 0);
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventKind_C(2, 0), 0);
}

TEST(AILineEvent, JoinedEntriesAreOrientedToFlowOn)
{
    // The second segment ends 0.05 from where the first one ends.
    Ledges l({Segment({0, 0, 0}, {1, 0, 0}), Segment({2, 0, 0}, {1.05f, 0, 0})});
    const V a{-1, -1, -1}, b{3, 1, 1};
    ASSERT_EQ(AI_EvalFunc_COLFindLineEventsWorldBox_C(l.Owner(), 0, &a, &b), 1);
    ASSERT_EQ(AI_EvalFunc_COLGetLineEventCount_C(0), 2);
    // Entry 0 ends at x = 1 and entry 1 has its end point 1 at x = 1.05, so entry 1 is the match.
    // The call also reverses it, which the next two checks see as swapped ends.
    EXPECT_EQ(AI_EvalFunc_COLFindNextLineEvent_C(0, 0, 0, 0, 0), 1);
    ExpectNear(AI_EvalFunc_COLGetLineEventEnd_C(0, 1, 0), {1.05f, 0, 0}, "the joined entry starts at the shared point");
    ExpectNear(AI_EvalFunc_COLGetLineEventEnd_C(0, 1, 1), {2, 0, 0}, "end 1 of the reversed entry is end point 0");
    EXPECT_EQ(AI_EvalFunc_COLFindNextLineEvent_C(0, 0, 0, 0, 1), -1) << "nothing joins its start";
    EXPECT_EQ(AI_EvalFunc_COLFindNextLineEvent_C(0, 0, 0, 0, 2), -1) << "no such side";
    const V back{-1, 0, 0};
    // Entry 1 spans x = 1.05 to 2, so running towards -x it has to start at 2. This undoes the
    // earlier reversal and gives the chain call below something to change; without it the entry
    // would already start at 1.05.
    AI_EvalFunc_COLOrientLineEvent_C(0, 1, &back);
    ExpectNear(AI_EvalFunc_COLGetLineEventEnd_C(0, 1, 0), {2, 0, 0}, "oriented along -x: end point 0 first");
    AI_EvalFunc_COLChainLineEvents_C(0, 1, 0);
    ExpectNear(AI_EvalFunc_COLGetLineEventEnd_C(0, 1, 0), {1.05f, 0, 0}, "chained to flow on from entry 0");
    ExpectNear(AI_EvalFunc_COLGetLineEventEnd_C(0, 5, 0), {0, 0, 0}, "past the count");
    ExpectNear(AI_EvalFunc_COLGetLineEventEnd_C(0, 1, 2), {0, 0, 0}, "no end 2");
}

TEST(AILineEvent, ASphereCrossedTwiceGivesTwoPointsOfOneEntry)
{
    Ledges l({Segment({0, 0, 0}, {1, 0, 0}), Segment({0, 2, 0}, {1, 2, 0})});
    const V centre{0.5f, 1, 0};
    ASSERT_EQ(AI_EvalFunc_COLFindLineEventsSphere_C(l.Owner(), 0, &centre, 3.0f), 1);
    ASSERT_EQ(AI_EvalFunc_COLGetLineEventCount_C(0), 2);
    // The first word is the array's length and the elements follow it. The value 77 marks elements
    // not yet written.
    uint32_t ints[4] = {2, 77, 77, 77};
    float vectors[1 + 3 * 3] = {};
    const uint32_t three = 3;
    // The length must be stored as an integer bit pattern. A plain assignment to the float slot
    // would store 3.0f instead.
    std::memcpy(vectors, &three, 4);
    const AI_tdst_IntArray entries{reinterpret_cast<uint8_t*>(&ints[1]), 2};
    const AI_tdst_VectorArray points{reinterpret_cast<uint8_t*>(&vectors[1]), 3};
    const V sphere{0.5f, 0, 0};
    // On the segment at y = 0 the sphere's surface is met at x = 0.5 - 0.2 = 0.3 and 0.5 + 0.2 =
    // 0.7. The segment at y = 2 is out of reach, so there are two points.
    EXPECT_EQ(AI_EvalFunc_COLIntersectLineEvents_C(0, &sphere, 0.2f, 0, 0, &entries, &points, 8), 2);
    EXPECT_EQ(ints[1], 0u);
    EXPECT_EQ(ints[2], 0u) << "both points on entry 0";
    EXPECT_EQ(ints[3], 77u) << "the integer array holds two";
    // Indices 1 and 4 are the x values of the first and second point. Taking the minimum and
    // maximum leaves the order of the two points open.
    EXPECT_NEAR(std::min(vectors[1], vectors[4]), 0.3f, 1e-5f);
    EXPECT_NEAR(std::max(vectors[1], vectors[4]), 0.7f, 1e-5f);
    // The centre is 1 away from both segments, and the tie goes to entry 0. The point at y = 1.9
    // is only 0.1 from entry 1.
    EXPECT_EQ(AI_EvalFunc_COLFindNearestLineEvent_C(0, &centre, 0, 0), 0);
    const V high{0.5f, 1.9f, 0};
    EXPECT_EQ(AI_EvalFunc_COLFindNearestLineEvent_C(0, &high, 0, 0), 1);
}
}  // namespace
