// The searches over the line events ahead of the hero, in kit rooms whose
// boxes carry edges: the hang point a jump reaches, the auto-orient scan that
// aims long jumps, the body's room in front of an edge and the two jump
// target searches. The hero stands at the origin looking along -y (its side
// is +x).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using Box = HeroWorld::RoomBox;
using Edge = contentkit::LineEventElement;
using herotest::kNoKey;
// Key of a model whose low edges are refused at a distance; the test of the listed models compares
// it with another key and with no model.
constexpr uint32_t kLowEdgeModel = 0x080015abu;

Box FloorUnder()
{
    return {{0, 0, 0}, {-8, -8, -0.2f, 8, 8, 0}};
}

/// A block ahead: its near face at y = -d, its top at z = h, x from -w to w;
/// its near top edge a line event of the flags whose third point faces the
/// hero unless given.
Box Ledge(float d, float h, uint32_t flags, contentkit::Vec3 n = {0, 1, 0}, float w = 2)
{
    // The box hangs from its near face, so the edge needs no offset in y. Ledge(1, 3, 0x1) has its
    // near face at y = -1 and its edge from (-2, -1, 3) to (2, -1, 3).
    Box b{{0, -d, 0}, {-w, -2, 0, w, 0, h}};
    b.lineEvents.push_back({1, flags, {-w, 0, h}, {w, 0, h}, n});
    return b;
}

/// The floor ending 0.5 ahead of the hero: a gap beyond.
Box FloorToTheGap()
{
    return {{0, 0, 0}, {-8, -0.5f, -0.2f, 8, 8, 0}};
}

// The initial words have to be in place before Load. The floor goes in after the caller's boxes,
// and one frame runs before the hero is handed back, so the tests start from a hero that has been
// through a frame.
std::unique_ptr<HeroWorld> InRoom(std::vector<Box> room, const Box& floor = FloorUnder())
{
    auto w = std::make_unique<HeroWorld>();
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    // The content's jump lengths.
    w->model.initWords[mf_LongJumpMin.offset] = std::bit_cast<uint32_t>(1.0f);
    // With 6.0 here, a jump at full length from the origin aims at (0, -6, 0), which is what
    // FullJump computes.
    w->model.initWords[mf_LongJumpMax.offset] = std::bit_cast<uint32_t>(6.0f);
    w->model.initWords[mf_JumpSearchLength.offset] = std::bit_cast<uint32_t>(5.0f);
    room.push_back(floor);
    w->room = std::move(room);
    w->Load();
    w->Frame();
    return w;
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

// Each axis must differ by strictly less than eps. A NaN coordinate makes its comparison false, so
// it never counts as near.
bool Near(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float eps = 1e-4f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

std::string Str(const MATH_tdst_Vector& v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

/// The jump button's hang search.
MATH_tdst_Vector HangSearch(HeroWorld& w)
{
    // The start value is neither a point these rooms offer nor kNoPoint, so a search that forgot
    // to write its result would fail both kinds of case.
    MATH_tdst_Vector out{1, 2, 3};
    Kaelor_fn_FindHangPoint(w.hero, &out, -0.5f, 1.5f, 2.5f, 3.2f);
    return out;
}

// ---------------------------------------------------------------- hang point

TEST(HeroHangSearch, AnEdgeInReachIsTheHangPointWithItsNormalAndType)
{
    // The heights bracket the limits passed by HangSearch: 2.5 is still taken and 2.4 is not, 3.19
    // is taken and 3.3 is not. The distance of 1.5 is the farthest allowed. Flags 0x404 hold both
    // the type 2 bit 0x4 and the type 4 bit 0x400, and type 2 wins.
    const struct
    {
        const char* name;
        float d, h;
        uint32_t flags;
        bool found;
        int32_t type;
    } cases[] = {
        {"in reach", 1.0f, 3.0f, 0x1, true, 1},         {"lowest", 1.0f, 2.5f, 0x1, true, 1},
        {"near the highest", 1.0f, 3.19f, 0x1, true, 1},          {"too low", 1.0f, 2.4f, 0x1, false, 0},
        {"too high", 1.0f, 3.3f, 0x1, false, 0},        {"farthest", 1.5f, 3.0f, 0x1, true, 1},
        {"a flag outside the hang mask", 1.0f, 3.0f, 0x100000, false, 0},
        {"type 2", 1.0f, 3.0f, 0x4, true, 2},           {"type 4", 1.0f, 3.0f, 0x400, true, 4},
        {"type 8", 1.0f, 3.0f, 0x80000, true, 8},       {"type 16", 1.0f, 3.0f, 0x1000, true, 16},
        {"type 2 before 4", 1.0f, 3.0f, 0x404, true, 2},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom({Ledge(c.d, c.h, c.flags)});
        // The expected points are world positions worked out from the origin, so the hero must not
        // have moved during the frame that InRoom ran.
        ASSERT_TRUE(Near(Pos(w->hero), {0, 0, 0})) << Str(Pos(w->hero));
        const MATH_tdst_Vector out = HangSearch(*w), stored = w->Vars().Get(mv_HangPoint);
        // The edge runs from x = -2 to 2 straight ahead, so its nearest point lies on the sight
        // line, at x = 0.
        const MATH_tdst_Vector want = c.found ? MATH_tdst_Vector{0, -c.d, c.h} : kNoPoint;
        EXPECT_TRUE(Near(out, want)) << c.name << ": " << Str(out);
        EXPECT_TRUE(Near(stored, want)) << c.name << ": stored " << Str(stored);
        // Type and normal are compared only for a found edge, as a failed search leaves the old
        // type standing.
        if (!c.found) continue;
        EXPECT_EQ(w->Vars().Get(mi_HangType), c.type) << c.name;
        EXPECT_TRUE(Near(w->Vars().Get(mv_HangNormal), {0, 1, 0})) << c.name;
    }
}

TEST(HeroHangSearch, AnEdgeTurnedSixtyDegreesOrMoreNeedsTheAnyFacingFlags)
{
    // The edge's third point turned about the vertical away from the hero.
    const struct
    {
        // 50 and 59 degrees pass with ordinary flags, 61 and 90 do not. Flags 0x1000 and 0x80000
        // are taken at 70 and 90 degrees, past that limit.
        float degrees;
        uint32_t flags;
        bool found;
    } cases[] = {
        {50, 0x1, true}, {59, 0x4, true}, {61, 0x1, false}, {90, 0x4, false}, {70, 0x1000, true}, {90, 0x80000, true},
    };
    for (const auto& c : cases)
    {
        const float r = c.degrees * 3.14159265f / 180.0f;
        // At 0 degrees the third point would lie at (0, 1, 0), toward the hero; at 90 it lies at
        // (1, 0, 0), square to the sight.
        auto w = InRoom({Ledge(1.0f, 3.0f, c.flags, {std::sin(r), std::cos(r), 0}, 1.0f)});
        const MATH_tdst_Vector out = HangSearch(*w);
        EXPECT_EQ(!Near(out, kNoPoint), c.found) << c.degrees << " degrees, flags " << c.flags << ": " << Str(out);
        if (c.found) { EXPECT_NEAR(out.z, 3.0f, 1e-4f); }
    }
}

TEST(HeroHangSearch, AnEdgeFacingAlongTheSightIsTurnedOnlyWithTheTurnableFlags)
{
    for (uint32_t flags : {0x1u, 0x400u, 0x1000u, 0x40000u, 0x4u})
    {
        auto w = InRoom({Ledge(1.0f, 3.0f, flags, {0, -1, 0})});
        const MATH_tdst_Vector out = HangSearch(*w);
        // The mask joins 0x400, 0x1000, 0x40000, 0x80000 and 0x400000. Of the five flags tried,
        // 0x400, 0x1000 and 0x40000 are therefore turned, while 0x1 and 0x4 give no point.
        const bool turnable = (flags & 0x4c1400u) != 0;
        EXPECT_EQ(!Near(out, kNoPoint), turnable) << flags;
        if (turnable) { EXPECT_TRUE(Near(w->Vars().Get(mv_HangNormal), {0, 1, 0})) << flags << ": negated"; }
    }
}

TEST(HeroHangSearch, OfTwoEdgesAtEqualAnglesTheFirstIsKept)
{
    // Mirror pieces left and right of the sight: the same angle off it.
    for (bool leftFirst : {true, false})
    {
        Box b{{0, -1, 0}, {-2, -2, 0, 2, 0, 3}};
        // The near ends lie at x = -0.2 and 0.2, and the point is held 0.5 inside the piece, which
        // gives -0.7 and 0.7. The differing flags let the hang type confirm which piece was kept.
        const Edge left{1, 0x1, {-1.5f, 0, 3}, {-0.2f, 0, 3}, {0, 1, 0}};
        const Edge right{1, 0x400, {0.2f, 0, 3}, {1.5f, 0, 3}, {0, 1, 0}};
        b.lineEvents = leftFirst ? std::vector<Edge>{left, right} : std::vector<Edge>{right, left};
        auto w = InRoom({b});
        const MATH_tdst_Vector out = HangSearch(*w);
        EXPECT_NEAR(out.x, leftFirst ? -0.7f : 0.7f, 1e-4f) << "kept 0.5 from the piece's end";
        EXPECT_EQ(w->Vars().Get(mi_HangType), leftFirst ? 1 : 4);
    }
}

TEST(HeroHangSearch, LowEdgesOfTheListedModelsAreOnlyTakenRightAtTheHero)
{
    // The refusal needs all three: a listed model, a low edge and some distance. Height 2.6 at 1.0
    // m is refused, but moving to 0.6 m, raising the edge to 2.8 or changing the model each makes
    // it acceptable again.
    const struct
    {
        float d, h;
        uint32_t model;
        bool found;
    } cases[] = {
        {1.0f, 2.6f, kLowEdgeModel, false}, {0.6f, 2.6f, kLowEdgeModel, true},
        {1.0f, 2.8f, kLowEdgeModel, true},  {1.0f, 2.6f, 0x3d0e0077u, true},
        {1.0f, 2.6f, 0, true},
    };
    for (const auto& c : cases)
    {
        Box b = Ledge(c.d, c.h, 0x1);
        b.modelKey = c.model;
        auto w = InRoom({b});
        EXPECT_EQ(!Near(HangSearch(*w), kNoPoint), c.found) << c.d << " " << c.h << " model " << c.model;
    }
}

TEST(HeroHangSearch, NothingAheadOrOnlyAnEdgeWithoutLengthGivesNoPoint)
{
    // Both ends are moved to x = 0, straight ahead at 1 m and 3 m high. That spot is in reach for
    // a proper edge, so only the missing length can be the reason for refusing it.
    Box empty = Ledge(1.0f, 3.0f, 0x1);
    empty.lineEvents[0].p1 = empty.lineEvents[0].p0;
    empty.lineEvents[0].p0[0] = empty.lineEvents[0].p1[0] = 0;
    for (const Box& b : {empty, Ledge(5.0f, 3.0f, 0x1)})
    {
        auto w = InRoom({b});
        // 77 is not a type that a search here stores, so finding it afterwards shows that a failed
        // search does not write the type.
        w->Vars().Set(mi_HangType, 77);
        EXPECT_TRUE(Near(HangSearch(*w), kNoPoint));
        EXPECT_TRUE(Near(w->Vars().Get(mv_HangPoint), kNoPoint));
        EXPECT_EQ(w->Vars().Get(mi_HangType), 77) << "untouched";
    }
}

// ---------------------------------------------------------------- auto-orient scan

MATH_tdst_Vector Scan(HeroWorld& w, float halfWidth, float distance, int32_t mask,
                      MATH_tdst_Vector dir = {0, -1, 0})
{
    // A scan that finds nothing must write a zero vector; starting from sevens shows that it
    // really did so.
    MATH_tdst_Vector out{7, 7, 7};
    // 0.5236 radians is 30 degrees, the largest angle off the direction at which a point still
    // counts.
    Kaelor_fn_vScanForNearbyAutoOrientObject(w.hero, &out, &dir, halfWidth, distance, 0.5236f, mask);
    return out;
}

/// A low box at y = -d carrying the given pieces (in the box's frame, whose
/// origin is (0, -d, 0)).
Box Pieces(float d, std::vector<Edge> edges)
{
    // The box reaches 0.5 to either side of y = -d, so pieces given at local y = 0 lie at the
    // distance d from the hero.
    Box b{{0, -d, 0}, {-2.5f, -0.5f, 0, 2.5f, 0.5f, 3}};
    b.lineEvents = std::move(edges);
    return b;
}

TEST(HeroAutoOrientScan, TheDirectionTowardTheNearestPointWithinTheCone)
{
    // Scales (0.9, -4) to unit length: its length is the root of 16.81, which is 4.1, so the
    // expected direction is about (0.22, -0.98, 0).
    const float s = 1.0f / std::sqrt(0.81f + 16.0f);
    // Mask 624 is 0x270, the bits 0x200, 0x40, 0x20 and 0x10, so a piece of flag 0x1 is skipped.
    // The near end (0.9, -4) is about 13 degrees off the sight and passes; (0.8, -1.2) is about 34
    // degrees off and fails. A piece of exactly 0x10 counts when 2.5 tall but not when 1.5 tall,
    // while an added 0x20 lifts that condition.
    const struct
    {
        const char* name;
        Box box;
        int32_t mask;
        MATH_tdst_Vector out;
    } cases[] = {
        {"straight ahead", Pieces(3, {{1, 0x200, {-2, 0, 0}, {2, 0, 0}}}), 624, {0, -1, 0}},
        {"off the mask", Pieces(3, {{1, 0x1, {-2, 0, 0}, {2, 0, 0}}}), 624, {0, 0, 0}},
        {"within 30 degrees", Pieces(4, {{1, 0x40, {0.9f, 0, 0}, {2, 0, 0}}}), 624, {0.9f * s, -4 * s, 0}},
        {"beyond 30 degrees", Pieces(1.2f, {{1, 0x40, {0.8f, 0, 0}, {2, 0, 0}}}), 624, {0, 0, 0}},
        {"a tall piece", Pieces(3, {{1, 0x10, {0, 0, 0}, {0, 0, 2.5f}}}), 624, {0, -1, 0}},
        {"a short piece of flags exactly 0x10", Pieces(3, {{1, 0x10, {0, 0, 0}, {0, 0, 1.5f}}}), 624, {0, 0, 0}},
        {"a short piece of more flags", Pieces(3, {{1, 0x30, {0, 0, 0}, {0, 0, 1.5f}}}), 624, {0, -1, 0}},
        {"without length", Pieces(3, {{1, 0x200, {1, 0, 0}, {1, 0, 0}}}), 624, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom({c.box});
        const MATH_tdst_Vector out = Scan(*w, 1.0f, 6.0f, c.mask);
        EXPECT_TRUE(Near(out, c.out)) << c.name << ": " << Str(out);
    }
}

TEST(HeroAutoOrientScan, OfTwoPiecesAtEqualAnglesTheFirstIsKeptAndDistanceLimits)
{
    // Two upright pieces at x = -0.5 and 0.5, both about 9.5 degrees off the sight, so neither is
    // better by angle and only their order in the list decides.
    const Edge left{1, 0x200, {-0.5f, 0, 0}, {-0.5f, 0, 1}}, right{1, 0x200, {0.5f, 0, 0}, {0.5f, 0, 1}};
    for (bool leftFirst : {true, false})
    {
        auto w = InRoom({Pieces(3, leftFirst ? std::vector<Edge>{left, right} : std::vector<Edge>{right, left})});
        const MATH_tdst_Vector out = Scan(*w, 1.0f, 6.0f, 624);
        // The sign is flipped for the second order, so one comparison checks for the left piece in
        // one pass and for the right piece in the other.
        EXPECT_LT(leftFirst ? out.x : -out.x, 0.0f) << Str(out);
        // The nearest point is the root of 0.25 + 9 away, about 3.04, although the box itself
        // stands at 3.
        EXPECT_TRUE(Near(Scan(*w, 1.0f, 3.0f, 624), {0, 0, 0})) << "the nearest point 3.04 away is beyond 3";
    }
}

// ---------------------------------------------------------------- body room

TEST(HeroBodyRoom, ThreeSpheresInFrontOfThePointMustBeFree)
{
    // The edge at (0, -2, 2); out from it toward the hero is +y.
    const struct
    {
        const char* name;
        std::vector<Box> room;
        MATH_tdst_Vector dir;
        int32_t room_;
    } cases[] = {
        {"open", {}, {0, 1, 0}, 1},
        {"into the wall", {{{0, -2, 0}, {-2, -2, 0, 2, 0, 2}}}, {0, -1, 0}, 0},
        {"a crate where the head hangs", {{{0, -1.3f, 1.72f}, {-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f}}}, {0, 1, 0}, 0},
        {"a crate where the feet hang", {{{0, -1.3f, 0.98f}, {-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f}}}, {0, 1, 0}, 0},
        // Met only by the middle sphere (0.38 off its centre, 0.52 off the others').
        {"a pebble between them", {{{0.4f, -1.32f, 1.35f}, {-0.02f, -0.02f, -0.02f, 0.02f, 0.02f, 0.02f}}}, {0, 1, 0}, 0},
        {"a crate beside", {{{1.5f, -1.3f, 1.35f}, {-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f}}}, {0, 1, 0}, 1},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom(c.room);
        const MATH_tdst_Vector point{0, -2, 2};
        // The answer is 0 or 1, so -1 shows up as a result that was never written.
        int32_t out = -1;
        Kaelor_fnb_HasRoomForBody(w->hero, &out, &point, &c.dir, 1.5f);
        EXPECT_EQ(out, c.room_) << c.name;
    }
}

// ---------------------------------------------------------------- jump targets

MATH_tdst_Vector RunSearch(HeroWorld& w, bool near)
{
    // The searches take no hero argument, so the target has to be set before the call and stay set
    // until it returns. They leave their result in mv_JumpTarget, which is read back from the
    // hero.
    AI2C_ScopedTarget scope(w.hero);
    // Both searches must report that they are done, whether or not they found a target.
    EXPECT_EQ(near ? Kaelor_fn_SearchJumpTargetNear() : Kaelor_fn_SearchJumpTarget(), AI_Cl_CompiledDone);
    return w.Vars().Get(mv_JumpTarget);
}

MATH_tdst_Vector FullJump(HeroWorld& w)
{
    // The length is read from the hero's variable, so the expected point follows the value set in
    // InRoom.
    return {0, -w.Vars().Get(mf_LongJumpMax), 0};
}

// The two searches differ when there is no edge: the ordinary one still aims a jump at full
// length, while the near one reports no point, so a caller of the near search must be ready for
// kNoPoint.
TEST(HeroJumpTarget, NoEdgeAheadAimsTheFullLengthOrFindsNone)
{
    auto w = InRoom({});
    EXPECT_TRUE(Near(RunSearch(*w, false), FullJump(*w)));
    EXPECT_TRUE(Near(RunSearch(*w, true), kNoPoint));
}

TEST(HeroJumpTarget, AHangEdgeIsTheTargetAndAnEdgeFacingTheSightOnlyALandingOne)
{
    // A hang edge makes its own point the target, (0, -2, h). In the other cases the target falls
    // back to the full length: an edge at 1.0 is too high unless its flags are exactly 0x1000, and
    // an edge turned away from the hero needs a turnable flag such as 0x400.
    const struct
    {
        const char* name;
        float h;
        uint32_t flags;
        contentkit::Vec3 n;
        bool hang;
    } cases[] = {
        {"a low edge facing the hero", 0.3f, 0x1, {0, 1, 0}, true},
        {"a high edge facing the hero", 1.0f, 0x1, {0, 1, 0}, false},
        {"a high edge of exactly 0x1000", 1.0f, 0x1000, {0, 1, 0}, true},
        {"a low edge facing the sight", 0.3f, 0x1, {0, -1, 0}, false},
        {"a low turnable edge facing the sight", 0.3f, 0x400, {0, -1, 0}, true},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom({Ledge(2.0f, c.h, c.flags, c.n)}, FloorToTheGap());
        const MATH_tdst_Vector want = c.hang ? MATH_tdst_Vector{0, -2, c.h} : FullJump(*w);
        EXPECT_TRUE(Near(RunSearch(*w, false), want)) << c.name << ": " << Str(w->Vars().Get(mv_JumpTarget));
    }
}

TEST(HeroJumpTarget, TheNearSearchNeedsALandingEdgeWithinTwoMetresAndAFreeDropBeyondIt)
{
    // A landing edge: a gap's far lip facing away from the hero (along the
    // sight), level with the hero, nothing below it on the near side.
    Box lip{{0, -1.5f, 0}, {-2, -0.2f, -3, 2, 0.2f, 0}};
    // The edge runs through the middle of the box, at y = -1.5 in the world, with its third point
    // on the side away from the hero.
    lip.lineEvents.push_back({1, 0x1, {-2, 0, 0}, {2, 0, 0}, {0, -1, 0}});
    Box farLip = lip;
    // The line events are given in the box's frame, so moving the box carries the edge along, to y
    // = -2.5 and out of the 2 m range.
    farLip.at.y = -2.5f;
    const struct
    {
        const char* name;
        Box box;
        bool found;
    } cases[] = {{"within 2 m", lip, true}, {"beyond 2 m", farLip, false}};
    for (const auto& c : cases)
    {
        auto w = InRoom({c.box}, FloorToTheGap());
        const MATH_tdst_Vector out = RunSearch(*w, true);
        // The landing edge only permits the jump and does not become its target: when one is
        // found, the aim is still the full length.
        EXPECT_TRUE(Near(out, c.found ? FullJump(*w) : kNoPoint)) << c.name << ": " << Str(out);
    }
}

// ---------------------------------------------------------------- hang types

TEST(HeroHangType, TheTypeChoosesTheActionSetAndOnlyOneBitTypesTheOffset)
{
    auto w = InRoom({});
    Vars v = w->Vars();
    // Starts from the other action set, so the 123 expected from the first case can only come from
    // a fresh write and not from values already there.
    Kaelor_fnv_SetHangType(w->hero, 2);
    ASSERT_EQ(v.Get(i_HangGrabAction), 152);
    // The cases run in this order on one hero and build on each other: 5 is the bits 1 and 4
    // together, so it selects set A but writes no offset and keeps the one of 16. 64 then keeps
    // both the slots of 5 and that offset. Moving the last two rows changes what they should
    // expect.
    const struct
    {
        int32_t type, grab, last;
        MATH_tdst_Vector offset;
    } cases[] = {
        {1, 123, 140, {0, -0.5f, 1.4f}},  {4, 123, 140, {0, -0.65f, 1.4f}}, {32, 123, 140, {0, -0.5f, 1.4f}},
        {2, 152, 172, {0, 0, 2.4f}},      {8, 152, 172, {0, -0.15f, 2.4f}}, {16, 152, 172, {0, -0.05f, 2.4f}},
        {5, 123, 140, {0, -0.05f, 2.4f}},  // set A, the offset of 16 kept
        {64, 123, 140, {0, -0.05f, 2.4f}}, // reported: the slots and the offset kept
    };
    for (const auto& c : cases)
    {
        Kaelor_fnv_SetHangType(w->hero, c.type);
        // The type is stored even when it selects no slots, so after 64 the type and the action
        // slots no longer belong together.
        EXPECT_EQ(v.Get(mi_HangType), c.type);
        EXPECT_EQ(v.Get(i_HangGrabAction), c.grab) << c.type;
        EXPECT_EQ(v.Get(i_HangAction15), c.last) << c.type;
        EXPECT_TRUE(Near(v.Get(v_HangOffset), c.offset)) << c.type << ": " << Str(v.Get(v_HangOffset));
    }
}

TEST(HeroHangType, TheClimbSubtypeFillsItsSlotsAndSixtyFourKeepsTheLandings)
{
    auto w = InRoom({});
    Vars v = w->Vars();
    // Has to come first: it fills the landing slots with 234 and 235, the values that the later
    // calls are expected to keep.
    Kaelor_fnv_SetClimbSubtype(w->hero, 32);
    EXPECT_EQ(v.Get(i_ClimbIdleAction), 228);
    EXPECT_EQ(v.Get(i_ClimbLandFastAction), 234);
    Kaelor_fnv_SetClimbSubtype(w->hero, 64);
    EXPECT_EQ(v.Get(i_ClimbIdleAction), 253);
    EXPECT_EQ(v.Get(i_ClimbAction6), 59);
    EXPECT_EQ(v.Get(i_ClimbLandFastAction), 234) << "kept";
    EXPECT_EQ(v.Get(i_ClimbLandAction), 235) << "kept";
    // 7 is not a single subtype, so the slots stay as 64 left them, yet the value itself is still
    // written to mi_PoleFlags.
    Kaelor_fnv_SetClimbSubtype(w->hero, 7);
    EXPECT_EQ(v.Get(i_ClimbIdleAction), 253) << "reported, kept";
    EXPECT_EQ(v.Get(mi_PoleFlags), 7) << "stored";
}

TEST(HeroWallHangPoint, TheFirstEdgeAheadOfAHangTypeBelowTheHeight)
{
    // A type of 0 marks a case where no point is expected. Flag 0x40000 gives type 32 only when it
    // stands alone; with 0x1 added the edge is type 1. An edge at 2.0 is under the height limit of
    // 2.5, one at 2.6 is over it.
    const struct
    {
        const char* name;
        float h;
        uint32_t flags;
        contentkit::Vec3 n;
        int32_t type, grab;
    } cases[] = {
        {"type 1", 2.0f, 0x1, {0, 1, 0}, 1, 123},
        {"facing along the sight", 2.0f, 0x1, {0, -1, 0}, 0, 0},
        {"turnable facing along the sight", 2.0f, 0x400, {0, -1, 0}, 4, 123},
        {"exactly 0x40000", 2.0f, 0x40000, {0, 1, 0}, 32, 123},
        {"0x40001", 2.0f, 0x40001, {0, 1, 0}, 1, 123},
        {"type 2", 2.0f, 0x8, {0, 1, 0}, 2, 152},
        {"no hang type", 2.0f, 0x10000, {0, 1, 0}, 0, 0},
        {"above the height", 2.6f, 0x1, {0, 1, 0}, 0, 0},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom({Ledge(0.6f, c.h, c.flags, c.n)});
        const MATH_tdst_Vector from{0, 0, 0};
        // The direction is given with length 2 on purpose: the search must scale the caller's own
        // vector to (0, -1, 0), also when it finds no edge.
        MATH_tdst_Vector dir{0, -2, 0}, out;
        Kaelor_fn_vFindHangPoint(w->hero, &out, &from, &dir, 2.5f);
        EXPECT_TRUE(Near(dir, {0, -1, 0})) << c.name << ": normalised in place";
        EXPECT_TRUE(Near(out, c.type ? MATH_tdst_Vector{0, -0.6f, c.h} : kNoPoint)) << c.name << ": " << Str(out);
        if (!c.type) continue;
        EXPECT_EQ(w->Vars().Get(mi_HangType), c.type) << c.name;
        // Taking an edge also fills the action slots, with the pairs that the hang type test
        // expects: types 1, 4 and 32 grab with 123, type 2 with 152.
        EXPECT_EQ(w->Vars().Get(i_HangGrabAction), c.grab) << c.name;
    }
}

// ---------------------------------------------------------------- edge junctions

/// The junction of a level edge along +x ending at the box's origin with a
/// next edge from there along (cos turn, sin turn) rising by rise, of the
/// length; entries 0 and 1 of list 0.
int32_t Junction(float turnDegrees, float riseDegrees, float length = 1.0f, int32_t next = 1)
{
    const float t = turnDegrees * 3.14159265f / 180.0f, r = riseDegrees * 3.14159265f / 180.0f;
    // The horizontal share of the length, so that a rise does not make the edge longer. Length 1
    // rising 29 degrees gives about 0.87 flat and 0.48 up; at 90 degrees nearly nothing is left
    // flat.
    const float flat = length * std::cos(r);
    Box b{{0, -3, 1}, {-2, -2, -2, 2, 2, 2}};
    // The first edge ends exactly where the second begins, at the box's origin, and this order
    // makes them entries 0 and 1 for the classification.
    b.lineEvents = {{1, 0x1, {-1.5f, 0, 0}, {0, 0, 0}},
               {1, 0x1, {0, 0, 0}, {flat * std::cos(t), flat * std::sin(t), length * std::sin(r)}}};
    auto w = InRoom({b});
    const MATH_tdst_Vector centre{0, -3, 1};
    // The classification takes indices into a list of found events, so this query has to fill list
    // 0 first. The sphere is centred on the junction, where both edges touch it, and the count of
    // 2 confirms that entry 1 exists.
    EXPECT_EQ(AI_EvalFunc_COLFindLineEventsSphere_C(w->hero, 0, &centre, 0.5f), 1);
    EXPECT_EQ(AI_EvalFunc_COLGetLineEventCount_C(0), 2);
    // The kinds run from 0 to 3, so -7 can only mean that nothing was written.
    int32_t out = -7;
    Kaelor_fni_ClassifyEdgeJunction(w->hero, &out, 0, 0, next);
    return out;
}

TEST(HeroEdgeJunction, SteepOrBackwardNextEdgesStopCornersTurnAndSmallTurnsFlowOn)
{
    // Kind 3 flows on, 2 is a corner, 1 stops and 0 means no usable next edge, either because its
    // index is -1 or because it is too short. The pairs bracket the limits: 44 and 46 degrees for
    // a corner, 90 and 91 for a backward turn, 29 and 31 for a steep rise. At 90 degrees the
    // computed cosine is tiny but not exactly zero, so the comparison has to allow for rounding.
    const struct
    {
        const char* name;
        float turn, rise, length;
        int32_t next, kind;
    } cases[] = {
        {"straight on", 0, 0, 1, 1, 3},        {"44 degrees", 44, 0, 1, 1, 3},
        {"46 degrees", 46, 0, 1, 1, 2},        {"90 degrees", 90, 0, 1, 1, 2},
        {"-90 degrees", -90, 0, 1, 1, 2},      {"91 degrees", 91, 0, 1, 1, 1},
        {"rising 29 degrees", 0, 29, 1, 1, 3}, {"rising 31 degrees", 0, 31, 1, 1, 1},
        {"falling 31 degrees", 0, -31, 1, 1, 1}, {"vertical", 0, 90, 1, 1, 1},
        {"level, 0.00005 long", 0, 0, 0.00005f, 1, 0}, {"no next edge", 0, 0, 1, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Junction(c.turn, c.rise, c.length, c.next), c.kind) << c.name;
}
}  // namespace
