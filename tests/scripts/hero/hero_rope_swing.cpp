// Swinging on a kit rope: a pivot object at (0.8, 0, 5) with a type-20
// rope of one node, the rope's segment below it (a box whose line event,
// flags 0x40, runs from the pivot down to the floor, hanging from the pivot
// and listed in its group), nothing else around. The hero grabs it from the ground through the
// pole grab and its orient step; each frame runs the AI, then the rope (the
// engine's modifier pass) and the hierarchy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrope.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFrope.h"
#include "ai/functions/AIFmodifier.h"
#include "scripts/hero/HeroPole.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace ropeswingtest
{
constexpr uint32_t kHoldTrack = 0xbb000024u, kSwingTrack = 0x33000641u, kRopeSwingOrient = 0xbb000014u, kRopeSwingAir = 0xbb000016u;
constexpr uint32_t kRopeSwingGround = 0xbb000013u, kJumpOff = 0x33000bb9u;
constexpr uint32_t kGroupRecord = 0x3d0e1000u, kGroupTable = 0x3d0e1001u;
using herotest::kFrame;
constexpr MATH_tdst_Vector kPivot{0.8f, 0, 5};

struct OnRope
{
    std::unique_ptr<herotest::ModifierTypes> types;
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    OBJ_tdst_GameObject* Pivot() const { return w->plain[0]; }
    OBJ_tdst_GameObject* Segment() const { return w->room[0].object; }
    MDF_tdst_Rope* Rope() const { return MDF_FindRopeData(Pivot()); }
    MATH_tdst_Vector Pos() const
    {
        MATH_tdst_Vector p;
        AI_EvalFunc_OBJGetPos_C(w->hero, &p);
        return p;
    }
    /// One frame: the animation, the AI, the rope, the hierarchy.
    void Frame(float seconds = kFrame)
    {
        w->Animate();
        w->Frame(seconds);
        MDF_World_ApplyEngineModifiers(&w->world);
        OBJ_World_ComputeHierarchy(&w->world);
    }
    /// Frames until slot 2 runs the key (at most most); the frames run.
    int Until(uint32_t key, int most = 120)
    {
        int n = 0;
        while (n < most && Slot2(*w) != key) Frame(), ++n;
        return n;
    }
};

/// The world with the rope of the segment length (the rope's length) and
/// further boxes after the segment, loaded and run two frames; the hero
/// not yet on the rope.
OnRope RopeWorld(float segmentLength = 5.0f, const std::vector<HeroWorld::RoomBox>& more = {})
{
    OnRope r;
    r.types = std::make_unique<herotest::ModifierTypes>();
    contentkit::HeroModel m;
    for (uint32_t k : {kHoldTrack, kSwingTrack, kRopeSwingOrient, kRopeSwingAir, kRopeSwingGround, 0xbb000028u, kJumpOff}) m.functionKeys.push_back(k);
    m.freeRoot = true;
    m.actions.clear();
    for (uint16_t a : {0, 1, 3, 59, 226, 228, 229, 230, 231, 232, 233, 234, 235, 237, 238, 248, 249, 251, 253, 259,
                       261, 262, 263, 267, 268})
        m.actions.push_back({a, 30});
    // The push phases play once, item flag 1.
    for (uint16_t a : {264, 265, 266}) m.actions.push_back({a, 30, 1, 0, false});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    r.w = std::make_unique<HeroWorld>(m);
    r.camera = std::make_unique<ViewCamera>();
    // The segment: its node object stands at the rope's foot.
    HeroWorld::RoomBox segment{{kPivot.x, 0, 0}, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 5.0f}};
    contentkit::LineEventElement e;
    e.flags = 0x40;
    e.p0 = {0, 0, 5}, e.p1 = {0, 0, 0};
    segment.lineEvents = {e};
    segment.fatherKey = HeroWorld::PlainKey(0);
    segment.fatherAt = kPivot;
    r.w->room = {segment};
    r.w->room.insert(r.w->room.end(), more.begin(), more.end());
    contentkit::RopeFields rope;
    rope.segmentLength = segmentLength;
    rope.nodes = {{0, 0}};
    contentkit::Gao pivot = contentkit::PlacedGao(0x1000 | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Group);
    pivot.matrix.t[0] = kPivot.x, pivot.matrix.t[1] = kPivot.y, pivot.matrix.t[2] = kPivot.z;
    pivot.ext.groupKey = kGroupRecord;
    pivot.ext.modifierList = contentkit::ModifierList({{20, 0, contentkit::RopeBlock(rope, {})}}, {});
    r.w->plainObjects.push_back(pivot);
    r.w->extraFiles.push_back({kGroupRecord, contentkit::WriteGroupRecord(kGroupTable, 0)});
    r.w->extraFiles.push_back({kGroupTable, contentkit::ActionWriter::Group({HeroWorld::RoomKey(0)})});
    r.w->markers.push_back({0xbb0000ddu});
    r.w->Load();
    r.Frame();
    r.Frame(0.6f);
    return r;
}

/// The world with the rope of the segment length (the rope's length), the
/// hero holding it.
OnRope Grab(float segmentLength = 5.0f, const std::vector<HeroWorld::RoomBox>& more = {})
{
    OnRope r = RopeWorld(segmentLength, more);
    const MATH_tdst_Vector at{0, 0, 0}, sight{1, 0, 0};
    AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    int32_t out = 0;
    Kaelor_fn_CheckPoleGrab(r.w->hero, &out, -2);
    EXPECT_EQ(out, 1);
    r.Until(kHoldTrack);
    EXPECT_EQ(Slot2(*r.w), kHoldTrack);
    return r;
}

TEST(HeroRopeSwing, TheKitRopeIsHeldThroughItsPivot)
{
    OnRope r = Grab();
    r.Frame();
    ASSERT_NE(r.Rope(), nullptr);
    EXPECT_EQ(r.Rope()->pst_Nodes[0].pst_Object, r.Segment()) << "the node from the pivot's group";
    EXPECT_EQ(r.V().Object(mo_HeldObject), r.Pivot()) << "a rope is held through its anchor";
    EXPECT_EQ(r.V().Object(mo_Rope), r.Segment());
    EXPECT_EQ(r.Rope()->pst_Nodes[0].ul_Kind, uint32_t(MDF_C_RopeGrab));
    EXPECT_TRUE(r.Rope()->ul_Flags & 0x20u) << "hanging freely while climbed";
    EXPECT_EQ(AI_EvalFunc_MDF20GetHoldKind_C(r.Segment()), 1);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDF20GetLength_C(r.Segment()), 5.0f);
}
}  // namespace ropeswingtest

namespace ropeswingtest
{
/// Input 5 held on the rope: the swing track with its set-up words.
OnRope Swinging(const std::vector<HeroWorld::RoomBox>& more = {})
{
    OnRope r = Grab(5.0f, more);
    r.w->pad.Button(5, true);
    r.Frame();
    EXPECT_EQ(Slot2(*r.w), kSwingTrack);
    return r;
}

TEST(HeroRopeSwing, HoldingInputFiveSwingsAndLettingGoWaitsForTheDelay)
{
    OnRope r = Swinging();
    const float start = AI_EvalFunc_TIMEGet_C();
    Vars v = r.V();
    EXPECT_EQ(r.Action(), 266);
    EXPECT_EQ(v.Get(mb_RopeKicked), 0);
    EXPECT_EQ(v.Get(mf_MoveStartTime), -1.0f);
    EXPECT_EQ(v.Get(mb_RopeActive), 1);
    EXPECT_EQ(v.Get(Var<VarType::I32>{0x3bc}), 0);
    EXPECT_EQ(v.Get(mf_RopeBackTime), -1.0f);
    EXPECT_EQ(v.Get(mf_RopeGrabDelay), 1.0f) << "from the hold";
    EXPECT_EQ(v.Get(mf_RopeGrabTime), start);
    // The push phase plays out, then the rope is pushed back.
    int n = 0;
    while (n < 200 && r.Action() == 266) r.Frame(), ++n;
    ASSERT_EQ(r.Action(), 267);
    EXPECT_EQ(v.Get(mi_RopeSwingDir), -1);
    const float a = r.Rope()->st_Swing.m_fAmplitude / 0.785398f;
    float f = 0.0f;
    Kaelor_fn_fGetDistanceRatio(r.w->hero, &f, r.Pivot());
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDF20GetSwingTime_C(r.Segment()), std::clamp(0.75f * f, 0.4f, 0.75f) * a);
    EXPECT_FALSE(r.Rope()->ul_Flags & 0x20u) << "swinging";
    // Input 5 let go before the delay keeps the swing, after it ends it.
    r.w->pad.Button(5, false);
    while (AI_EvalFunc_TIMEGet_C() - start < 0.95f)
    {
        r.Frame();
        ASSERT_EQ(Slot2(*r.w), kSwingTrack);
    }
    r.Until(kHoldTrack, 10);
    EXPECT_EQ(Slot2(*r.w), kHoldTrack);
    EXPECT_GE(AI_EvalFunc_TIMEGet_C() - start, 1.0f);
    EXPECT_EQ(r.V().Get(mb_RopeActive), 0);
    EXPECT_TRUE(r.Rope()->ul_Flags & 0x20u) << "hanging freely again";
}

TEST(HeroRopeSwing, TheThrowReachesByTheHoldTheRopeAndTheSwing)
{
    const struct
    {
        float d, length, amplitude, L;
    } cases[] = {
        {1, 10, 1, 2.5f},                    // short of the least
        {3, 5, 1, 18.0f / 3.3f},             // 6 d / (0.66 length)
        {5, 5, 1, 6},                        // beyond the most
        {3, 5, 0.5f, 0.5f * 18.0f / 3.3f},   // a half swing
        {3, 5, 2, 18.0f / 3.3f},             // the amplitude counts at most 1
        {3, 0, 1, 2.5f},                     // a rope of no length: the least
        {3, 0, 0.4f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RopeThrowDistance(c.d, c.length, c.amplitude), c.L, 1e-5f) << c.d << " " << c.length;
}
}  // namespace ropeswingtest

namespace ropeswingtest
{
TEST(HeroRopeSwing, TheRopeDestroyedWhileSwingingLetsTheHeroFall)
{
    OnRope r = Swinging();
    r.Frame();
    ASSERT_EQ(Slot2(*r.w), kSwingTrack);
    AI_EvalFunc_OBJ_Destroy_C(r.Segment());
    r.Frame();
    EXPECT_EQ(Slot2(*r.w), kRopeSwingAir);
    EXPECT_EQ(r.V().Get(mb_RopeActive), 0);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(r.w->hero), nullptr);
}
}  // namespace ropeswingtest

namespace ropeswingtest
{
TEST(HeroRopeSwing, InputZeroOnTheSwingThrowsTheHeroOffAhead)
{
    OnRope r = Swinging();
    int n = 0;
    while (n < 200 && r.Action() == 266) r.Frame(), ++n;
    ASSERT_EQ(r.Action(), 267);
    // Pressed again and again until the swing allows the throw.
    for (n = 0; n < 240 && Slot2(*r.w) == kSwingTrack; ++n)
    {
        r.w->pad.Button(0, n % 2 == 0);
        r.Frame();
    }
    ASSERT_EQ(Slot2(*r.w), kRopeSwingAir);
    EXPECT_EQ(r.Action(), 268);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(r.w->hero), nullptr);
    EXPECT_EQ(r.Rope()->pst_Nodes[0].ul_Kind, uint32_t(MDF_C_RopeMovable)) << "the rope let go";
    EXPECT_FALSE(r.Rope()->ul_Flags & 0x6u);
    EXPECT_TRUE(r.Rope()->ul_Flags & 0x20u) << "hanging freely";
    EXPECT_EQ(r.V().Get(mi_RopeSound), -2);
    // No ledge: straight ahead along the sight.
    MATH_tdst_Vector sight, speed = AI_EvalFunc_DYNGetSpeed_C(r.w->hero);
    AI_EvalFunc_OBJGetSight_C(r.w->hero, &sight);
    EXPECT_GT(speed.x * sight.x + speed.y * sight.y, 0.0f);
    EXPECT_NEAR(speed.x * sight.y - speed.y * sight.x, 0.0f, 1e-3f);
}

TEST(HeroRopeSwing, RandomInputKeepsTheHeroOnTheRopeOrGone)
{
    std::mt19937 random(53);
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f), chance(0.0f, 1.0f);
    OnRope r = Grab();
    for (int i = 0; i < 600; ++i)
    {
        r.w->pad.Stick(axis(random), axis(random));
        for (int32_t b : {0, 1, 2, 5}) r.w->pad.Button(b, chance(random) < (b == 5 ? 0.7f : 0.05f));
        r.Frame();
        const uint32_t slot = Slot2(*r.w);
        if (slot != kHoldTrack && slot != kSwingTrack) break;
        MATH_tdst_Vector at = r.Pos(), up;
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << i;
        // The hands within 2 m of the rope, from the pivot to its foot.
        AI_EvalFunc_OBJGetUp_C(r.w->hero, &up);
        at = {at.x + up.x, at.y + up.y, at.z + up.z};
        MATH_tdst_Vector foot;
        AI_EvalFunc_OBJGetPos_C(r.Segment(), &foot);
        const MATH_tdst_Vector d{foot.x - kPivot.x, foot.y - kPivot.y, foot.z - kPivot.z};
        const MATH_tdst_Vector q{at.x - kPivot.x, at.y - kPivot.y, at.z - kPivot.z};
        const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
        const float t = dd > 0.0f ? std::clamp((q.x * d.x + q.y * d.y + q.z * d.z) / dd, 0.0f, 1.0f) : 0.0f;
        const float gap = std::hypot(q.x - t * d.x, q.y - t * d.y, q.z - t * d.z);
        ASSERT_LT(gap, 2.0f) << i << " at " << at.x << " " << at.y << " " << at.z;
    }
}
}  // namespace ropeswingtest

namespace ropeswingtest
{
TEST(HeroRopeSwing, TheLandingPointIsBelowTheNearestLedgeFacingTheHeroWithinTheThrow)
{
    // The hero at the origin looks along +x; a ledge along y at x = 3,
    // z = -1 (its line event on the top of a block).
    const struct
    {
        const char* name;
        uint32_t flags;
        contentkit::Vec3 normal;
        float distance;
        bool found;
    } cases[] = {
        {"facing the hero", 0x2, {-1, 0, 0}, 4, true},
        {"beyond the throw", 0x2, {-1, 0, 0}, 2.5f, false},
        {"facing away", 0x2, {1, 0, 0}, 4, false},
        {"facing away, turnable", 0x400, {1, 0, 0}, 4, true},
        {"a ground edge", 0x1, {-1, 0, 0}, 4, false},
        {"no landing kind", 0x10, {-1, 0, 0}, 4, false},
    };
    for (const auto& c : cases)
    {
        HeroWorld w;
        HeroWorld::RoomBox block{{0, 0, 0}, {3, -2, -3, 5, 2, -1}};
        block.lineEvents = {herotest::Segment({3, -2, -1}, {3, 2, -1}, c.flags, c.normal)};
        w.room = {block};
        w.Load();
        const MATH_tdst_Vector at{0, 0, 0}, sight{1, 0, 0};
        AI_EvalFunc_OBJSetPos_C(w.hero, &at);
        AI_EvalFunc_OBJSetSight_C(w.hero, &sight);
        MATH_tdst_Vector out{9, 9, 9};
        Kaelor_fn_FindRopeLandingPoint(w.hero, &out, c.distance);
        const MATH_tdst_Vector want = c.found ? MATH_tdst_Vector{2.7f, 0, -3} : MATH_tdst_Vector{0, 0, 0};
        EXPECT_NEAR(out.x, want.x, 1e-4f) << c.name;
        EXPECT_NEAR(out.y, want.y, 1e-4f) << c.name;
        EXPECT_NEAR(out.z, want.z, 1e-4f) << c.name;
    }
}
}  // namespace ropeswingtest



namespace ropeswingtest
{
TEST(HeroRopeSwing, ARopeReachedByARunningJumpSwingsAtOnceByTheDistanceRatio)
{
    // The hero runs at the rope along +x on a floor and presses the jump:
    // the grab carries it onto the rope; faster than 1 m/s it was caught by
    // the jump and swings at once, else it holds.
    const struct
    {
        const char* name;
        float speed;
        bool caught;
    } cases[] = {{"at 3 m/s", 3.0f, true}, {"at 1.2 m/s", 1.2f, true}, {"at 0.9 m/s", 0.9f, false}};
    for (const auto& c : cases)
    {
        OnRope r = RopeWorld(5.0f, {HeroWorld::Floor()});
        const MATH_tdst_Vector at{0, 0, 0}, sight{1, 0, 0}, run{c.speed, 0, 0};
        AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
        AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
        r.Frame();
        ASSERT_EQ(Slot2(*r.w), kRopeSwingGround) << c.name;
        AI_EvalFunc_DYNSetSpeed_C(r.w->hero, &run);
        r.w->pad.Button(0, true);
        r.Frame();
        r.w->pad.Button(0, false);
        Vars v = r.V();
        ASSERT_EQ(Slot2(*r.w), kRopeSwingOrient) << c.name << ": the grab's step onto the rope";
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), 251) << c.name;
        EXPECT_EQ(v.Get(b_RopeCaught), c.caught ? 1 : 0) << c.name;
        const float a = r.Rope()->st_Swing.m_fAmplitude;
        ASSERT_GT(a, 0.0f);
        r.Until(kHoldTrack);
        ASSERT_EQ(Slot2(*r.w), kHoldTrack) << c.name;
        r.Frame();
        if (!c.caught)
        {
            EXPECT_EQ(Slot2(*r.w), kHoldTrack) << c.name;
            EXPECT_TRUE(r.Rope()->ul_Flags & 0x20u) << c.name << ": hanging freely, no swing";
            continue;
        }
        // The hold's first pass hands over to the swing.
        ASSERT_EQ(Slot2(*r.w), kSwingTrack) << c.name;
        EXPECT_EQ(r.Action(), 264) << c.name;
        EXPECT_EQ(v.Get(b_RopeCaught), 0) << c.name;
        EXPECT_EQ(v.Get(mf_RopeGrabDelay), 2.0f) << c.name << ": after a catch";
        EXPECT_EQ(v.Get(mf_RopeGrabTime), AI_EvalFunc_TIMEGet_C()) << c.name;
        EXPECT_EQ(v.Get(mb_RopeActive), 1) << c.name;
        EXPECT_EQ(v.Get(mf_RopeBackTime), -1.0f) << c.name;
        // The distance ratio (at most 5 m over 10 on this rope) times 0.75
        // is under the least of 0.4.
        float f = 0.0f;
        Kaelor_fn_fGetDistanceRatio(r.w->hero, &f, r.Pivot());
        EXPECT_LT(0.75f * f, 0.4f) << c.name;
        EXPECT_FLOAT_EQ(AI_EvalFunc_MDF20GetSwingTime_C(r.Segment()), 0.4f * a / 0.785398f) << c.name;
        EXPECT_FALSE(r.Rope()->ul_Flags & 0x20u) << c.name << ": swinging";
    }
}

TEST(HeroRopeSwing, AKickOffAnObstacleLastsFourTenthsThenTheSwingTurnsBack)
{
    // A block behind the hero, who hangs from the rope's foot at (0.8, 0, -2)
    // looking along +x; clear of the rope.
    HeroWorld::RoomBox block{{0, 0, 0}, {0.0f, -0.4f, -2.6f, 0.45f, 0.4f, -1.4f}};
    {
        // Without it the swing goes on unkicked.
        OnRope r = Swinging();
        for (int i = 0; i < 120; ++i)
        {
            r.Frame();
            ASSERT_EQ(r.V().Get(mb_RopeKicked), 0) << i;
        }
    }
    OnRope r = Swinging({block});
    Vars v = r.V();
    int n = 0;
    while (n < 600 && !v.Get(mb_RopeKicked) && Slot2(*r.w) == kSwingTrack)
        r.Frame(), ++n;
    ASSERT_EQ(v.Get(mb_RopeKicked), 1) << n << " slot " << std::hex << Slot2(*r.w);
    const float kicked = v.Get(mf_MoveStartTime);
    EXPECT_EQ(kicked, AI_EvalFunc_TIMEGet_C());
    const int32_t dir = v.Get(mi_RopeSwingDir);
    // Until 0.4 s passed the kick holds the swing's way.
    while (AI_EvalFunc_TIMEGet_C() + kFrame - kicked < 0.399f)
    {
        r.Frame();
        ASSERT_EQ(v.Get(mb_RopeKicked), 1);
        ASSERT_EQ(v.Get(mi_RopeSwingDir), dir);
    }
    r.Frame();
    EXPECT_EQ(v.Get(mb_RopeKicked), 0);
    EXPECT_EQ(v.Get(mi_RopeSwingDir), -dir) << "turned back";
    EXPECT_EQ(v.Get(mf_MoveStartTime), -1.0f);
}

TEST(HeroRopeSwing, TheThrowIsRefusedMoreThanHalfASecondIntoTheBackSwing)
{
    const struct
    {
        float into;
        bool throws;
    } cases[] = {{0.3f, true}, {0.48f, false}};
    for (const auto& c : cases)
    {
        OnRope r = Swinging();
        Vars v = r.V();
        // The push phase swings the hero back first: the back swing that
        // counts starts at the front of the swing.
        int n = 0;
        while (n < 600 && (r.Action() == 266 || v.Get(mf_RopeBackTime) < 0.0f)) r.Frame(), ++n;
        while (n < 600 && v.Get(mf_RopeBackTime) >= 0.0f) r.Frame(), ++n;
        while (n < 600 && v.Get(mf_RopeBackTime) < 0.0f) r.Frame(), ++n;
        ASSERT_GE(v.Get(mf_RopeBackTime), 0.0f);
        const float back = v.Get(mf_RopeBackTime);
        while (AI_EvalFunc_TIMEGet_C() - back < c.into) r.Frame();
        ASSERT_EQ(v.Get(mf_RopeBackTime), back) << c.into << ": still the back swing";
        // Still in front of the rope's pivot: only the time refuses.
        MATH_tdst_Vector sight;
        AI_EvalFunc_OBJGetSight_C(r.w->hero, &sight);
        const MATH_tdst_Vector at = r.Pos();
        ASSERT_GT((at.x - kPivot.x) * sight.x + (at.y - kPivot.y) * sight.y, 0.0f) << c.into;
        r.w->pad.Button(0, true);
        r.Frame();
        r.w->pad.Button(0, false);
        EXPECT_EQ(Slot2(*r.w), c.throws ? kRopeSwingAir : kSwingTrack) << c.into;
        if (c.throws)
        {
            EXPECT_EQ(r.Action(), 268) << c.into;
        }
    }
}
}  // namespace ropeswingtest
