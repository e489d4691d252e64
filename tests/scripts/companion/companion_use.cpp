// The companion's ladders and object use: which end of a ladder she takes,
// her steps up or down it and her step off near its end,
// the lever's reach, the grip search on push blocks, the transition steps
// (halfway pose, a step without pose, a turning support), the lever's
// pulls and the climb onto a push block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/support/CompanionWorld.h"

namespace
{
using namespace talwe;
using companiontest::AsBehaviour;
using companiontest::CompanionWorld;
using companiontest::V;
using herotest::HeroWorld;

constexpr float kEps = 1e-3f;

void ExpectNear(const V& a, const V& b, float eps, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

bool IsUnset(const V& a)
{
    return a.x == kUnset.x && a.y == kUnset.y && a.z == kUnset.z;
}

/// A thin still box that carries the line events, away from her body.
HeroWorld::RoomBox Carrier(std::vector<contentkit::LineEventElement> lines, uint32_t modelKey = 0)
{
    HeroWorld::RoomBox b{{0, 0, 0}, {0.6f, -0.3f, -1.0f, 0.8f, 0.3f, 6.0f}};
    b.lineEvents = std::move(lines);
    b.modelKey = modelKey;
    return b;
}

// ---------------------------------------------------------------- ladders

/// A corridor of 9 cells along x between walls, from (-4.5, -1.5): her cell
/// (0, 0) a ladder's foot side, the next one along x its other side.
std::vector<std::string> LadderRows()
{
    std::vector<std::string> rows{std::string(9, '#'), std::string(9, '.'), std::string(9, '#')};
    rows[1][4] = '2';
    rows[1][5] = '4';
    return rows;
}

TEST(CompanionLadders, SheTakesTheEndSheIsNear)
{
    // The ladder stands at x = 0.5 in front of her (she is at the origin);
    // its foot lies `below` under her feet, so that the point of the ladder
    // nearest to her is that far from the foot.
    const struct
    {
        float length, below;
        bool reversed;
        int32_t endAction;  // 0: nothing starts
        bool upward;
    } cases[] = {
        {6.0f, 0.7f, false, 40, true},  {6.0f, 0.7f, true, 40, true},   {3.0f, 0.5f, false, 40, true},
        {3.0f, 1.6f, false, 42, false}, {3.0f, 1.0f, false, 0, false},  {2.4f, 0.5f, false, 40, true},
        {2.4f, 2.3f, false, 42, false},
    };
    for (const auto& k : cases)
    {
        const std::string what = std::to_string(k.length) + " long, " + std::to_string(k.below) + " below";
        CompanionWorld w;
        w.at = {0, 0, 0};
        w.e.Grid(LadderRows(), -4.5f, -1.5f);
        contentkit::Vec3 foot{0.5f, 0, -k.below}, head{0.5f, 0, k.length - k.below};
        auto line = herotest::Segment(k.reversed ? head : foot, k.reversed ? foot : head, 0x10, {-1, 0, 0});
        w.e.world.room.push_back(Carrier({line}));
        const uint32_t goal = w.AddMark({3, 0, 0});
        w.Load();
        w.Frame();
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        const Vars v = w.Vars();
        ASSERT_EQ(v.Get(b_LadderOnPath), 1) << what;
        w.Frame();
        if (!k.endAction)
        {
            EXPECT_NE(SlotKey(w.c, 2), track::kLadderClimb) << what;
            EXPECT_FALSE(v.Has(move::kTransition)) << what;
            continue;
        }
        ASSERT_EQ(SlotKey(w.c, 2), track::kLadderClimb) << what;
        EXPECT_EQ(SlotKey(w.c, 1), track::kOrientToObject) << what;
        EXPECT_EQ(v.Get(ai_TransEndAction, 0u), k.endAction) << what;
        EXPECT_EQ(v.Has(move::kLadderUp), k.upward) << what;
        EXPECT_NEAR(v.Get(f_LadderLength), k.length, kEps) << what;
        // Half a metre out from the foot, or from the head and half a metre
        // down the ladder's up; facing the ladder, up along it.
        const V target = k.upward ? V{0, 0, -k.below} : V{0, 0, k.length - k.below - 0.5f};
        ExpectNear(v.Get(av_TransPos, 0), target, kEps, what);
        ExpectNear(v.Get(av_TransSight, 0), {1, 0, 0}, kEps, what);
        ExpectNear(v.Get(av_TransUp, 0), {0, 0, 1}, kEps, what);
    }
}

/// A ladder at x = 0.5 of the length whose foot lies `below` under her
/// feet, its object `drop` below the foot (the climb measures her height on
/// it from there): she takes it and climbs until she steps off or 3 s pass.
/// When the action `liftAt` first plays, the ladder's object moves by `lift`
/// along the vertical (a ladder on a moving lift), as if she had climbed the
/// other way. Answers the actions she played and the tracks of her
/// behaviour slot, each in order.
struct Climbed
{
    std::vector<int32_t> actions;
    std::vector<uint32_t> tracks;
};

Climbed Climb(CompanionWorld& w, float drop, float length = 6.0f, float below = 0.0f, int32_t liftAt = 0,
              float lift = 0.0f)
{
    w.at = {0, 0, 0};
    w.e.Grid(LadderRows(), -4.5f, -1.5f);
    HeroWorld::RoomBox ladder{{0.5f, 0, -below - drop}, {0.1f, -0.3f, 0.0f, 0.3f, 0.3f, length + drop}};
    ladder.lineEvents = {herotest::Segment({0, 0, drop}, {0, 0, drop + length}, 0x10, {-1, 0, 0})};
    w.e.world.room.push_back(ladder);
    const uint32_t goal = w.AddMark({3, 0, 0});
    w.Load();
    OBJ_tdst_GameObject* object = w.e.world.room.back().object;
    w.Frame();
    Talwe_fnv_GoToObject(w.c, w.Object(goal));
    Climbed seen;
    bool climbing = false, lifted = false;
    for (int i = 0; i < 180 && !(climbing && SlotKey(w.c, 2) == track::kMain); ++i)
    {
        w.Frame();
        climbing = climbing || SlotKey(w.c, 2) == track::kLadderClimb;
        const int32_t a = AI_EvalFunc_ACTGetAction_C(w.c);
        if (seen.actions.empty() || seen.actions.back() != a) seen.actions.push_back(a);
        const uint32_t slot = SlotKey(w.c, 2);
        if (seen.tracks.empty() || seen.tracks.back() != slot) seen.tracks.push_back(slot);
        if (liftAt && a == liftAt && !lifted)
        {
            const V moved = Add(PosOf(object), {0, 0, lift});
            AI_EvalFunc_OBJSetPos_C(object, &moved);
            lifted = true;
        }
    }
    return seen;
}

TEST(CompanionLadders, SheClimbsStepByStepAndStepsOffNearTheEnd)
{
    const struct
    {
        const char* what;
        float drop, length, below;
        int32_t liftAt;
        float lift;
        std::vector<int32_t> actions;
        bool off;
    } cases[] = {
        // Her object 4 m below: 6 - 2.6 < 4, the top is near at once.
        {"the end reached", 4.0f, 6.0f, 0.0f, 0, 0.0f, {40, 43, 1}, true},
        {"steps", 0.0f, 6.0f, 0.0f, 0, 0.0f, {40, 37, 38, 37, 38}, false},
        // The object sinks 4 m while she plays her first step up: the top is
        // near when the step ends.
        {"the top near after a step", 0.0f, 6.0f, 0.0f, 37, -4.0f, {40, 37, 44, 1}, true},
        // Down from the head of a 3 m ladder: 1.6 m from its object she
        // steps down; the object rising 1.5 m brings it within 0.6.
        {"down", 0.0f, 3.0f, 1.6f, 0, 0.0f, {42, 39}, false},
        {"the foot near going down", 0.0f, 3.0f, 1.6f, 39, 1.5f, {42, 39, 41, 1}, true},
    };
    for (const auto& k : cases)
    {
        CompanionWorld w;
        const Climbed climbed = Climb(w, k.drop, k.length, k.below, k.liftAt, k.lift);
        const std::vector<int32_t>& actions = climbed.actions;
        ASSERT_GE(actions.size(), k.actions.size()) << k.what;
        // The transition's first frames may still show her walk.
        const auto first = std::find(actions.begin(), actions.end(), k.actions.front());
        ASSERT_NE(first, actions.end()) << k.what;
        const std::vector<int32_t> seen(first, first + std::min<std::ptrdiff_t>(actions.end() - first,
                                                                               std::ptrdiff_t(k.actions.size())));
        EXPECT_EQ(seen, k.actions) << k.what;
        const Vars v = w.Vars();
        EXPECT_EQ(SlotKey(w.c, 2) == track::kMain, k.off) << k.what;
        if (k.off)
        {
            // She leaves the ladder through its exit track.
            const auto climb = std::find(climbed.tracks.begin(), climbed.tracks.end(), track::kLadderClimb);
            ASSERT_NE(climb, climbed.tracks.end()) << k.what;
            EXPECT_EQ(std::vector<uint32_t>(climb, climbed.tracks.end()),
                      (std::vector<uint32_t>{track::kLadderClimb, track::kLadderExit, track::kMain}))
                << k.what;
            EXPECT_EQ(v.Get(b_LadderOnPath), 0) << k.what;
            EXPECT_EQ(v.Get(i_PathIndex), -1) << k.what;
        }
    }
}

// ---------------------------------------------------------------- levers

TEST(CompanionLevers, ALeverWithinTwoMetresIsPulledWithItsVariantsAction)
{
    const struct
    {
        float distance;
        int32_t variant, action;  // action 0: not used
    } cases[] = {{2.0f, 0, 24}, {2.0f, 3, 25}, {2.01f, 0, 0}};
    for (const auto& k : cases)
    {
        CompanionWorld w;
        w.at = {0, 0, 0};
        const uint32_t lever = w.AddLever({k.distance, 0, 0}, 0.0f, k.variant);
        w.Load();
        w.Frame();
        Talwe_fnv_InteractWith(w.c, w.Object(lever));
        int32_t started = -1;
        AsBehaviour(w.c, [&] { Talwe_fnb_TryInteract(w.c, &started); });
        EXPECT_EQ(started, k.action != 0) << k.distance;
        if (!k.action) continue;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), k.action);
        EXPECT_EQ(SlotKey(w.c, 2), track::kLeverUse);
        EXPECT_EQ(SlotKey(w.c, 1), track::kOrientToObject);
        ExpectNear(w.Vars().Get(av_TransPos, 0), {k.distance, 0, 0}, kEps, "the lever's position");
    }
}

/// She is sent to the lever and, standing within reach, starts its use.
void StartLever(CompanionWorld& w, uint32_t lever)
{
    // The registry tells its listener, the camera probe, the levers' notices.
    objectstest::AddManagers(w.e.world);
    w.Load();
    IO_Manager_fnv_AddListener(w.e.world.Other(objectstest::kIoManagerKey), w.e.world.Other(companiontest::kCameraKey));
    w.Frame();
    Talwe_fnv_InteractWith(w.c, w.Object(lever));
    int32_t started = 0;
    AsBehaviour(w.c, [&] { Talwe_fnb_TryInteract(w.c, &started); });
    ASSERT_EQ(started, 1);
}

TEST(CompanionLevers, APullReleasesTheOrderTellsTheReceiverAndReturnsToTheMainTrack)
{
    CompanionWorld w;
    w.at = {0, 0, 0};
    // The camera object is the kit's message probe: the lever tells it.
    ASSERT_NO_FATAL_FAILURE(StartLever(w, w.AddLever({1.5f, 0, 0}, 0.0f, 0, 0, companiontest::kCameraKey)));
    // The 0.5 s step: halfway at 0.25 s.
    for (int i = 0; i < 15; ++i) w.Frame();
    // Her body zone is off while she works the lever, and she does not fall
    // for it: her height stays the lever's all through the pull.
    ExpectNear(PosOf(w.c), {0.75f, 0, 0}, 0.02f, "halfway to the lever");
    float lowest = PosOf(w.c).z;
    V back{0, 0, -100};
    for (int i = 0; i < 90; ++i)
    {
        w.Frame();
        lowest = std::min(lowest, PosOf(w.c).z);
        if (back.z == -100 && SlotKey(w.c, 2) == track::kMain) back = PosOf(w.c);
    }
    EXPECT_GT(lowest, -0.02f) << "she kept her height";
    ExpectNear(back, {1.5f, 0, 0}, 0.02f, "at the lever when the pull ends");
    EXPECT_EQ(w.camera.Count(2, 206), 1);
    EXPECT_EQ(w.camera.Count(2, 352), 1) << "the lever's notice";
    ASSERT_NE(w.camera.Last(2), nullptr);
    EXPECT_EQ(w.Vars().Object(o_InteractObject), nullptr);
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain);
    EXPECT_EQ(SlotKey(w.c, 1), 0u);
}

TEST(CompanionLevers, ASecondHandleGetsTheSecondPullAfterTheDelayTwoMetresInFrontOfIt)
{
    CompanionWorld w;
    w.at = {0, 0, 0};
    const uint32_t handle = w.AddMark({5, 5, 0});
    ASSERT_NO_FATAL_FAILURE(StartLever(w, w.AddLever({1.0f, 0, 0}, 0.0f, 0, handle, 0, 1.0f)));
    int frames = 0;
    while (SlotKey(w.c, 2) != track::kLeverWait && frames < 120) w.Frame(), ++frames;
    ASSERT_EQ(SlotKey(w.c, 2), track::kLeverWait);
    const float waitStart = w.Vars().Get(f_UseStartTime);
    while (SlotKey(w.c, 2) == track::kLeverWait && frames < 400) w.Frame(), ++frames;
    EXPECT_EQ(SlotKey(w.c, 2), track::kLeverEnd);
    EXPECT_GE(Now() - waitStart, 1.0f);
    EXPECT_LT(Now() - waitStart, 1.0f + 3 * herotest::kFrame);
    // The handle's frame puts (0, -2, 0) in front of it: she faces it.
    const V handleAt = PosOf(w.Object(handle)), sight = SightOf(w.Object(handle));
    const V at = PosOf(w.c), expected = Add(handleAt, Scale(sight, 2.0f));
    ExpectNear({at.x, at.y, 0}, {expected.x, expected.y, 0}, 0.05f, "in front of the handle");
    ExpectNear(SightOf(w.c), Scale(sight, -1.0f), kEps, "facing the handle");
    EXPECT_EQ(w.camera.Count(2, 352), 0);
    w.Run(1.0f);
    EXPECT_EQ(w.camera.Count(2, 352), 1) << "the lever's notice";
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain);
}

// ---------------------------------------------------------------- push blocks

/// A push block (model 0x080015ab unless given) carrying the edges; she stands at
/// (1.2, 0, 0) facing -x, toward its side at x = 0.5.
struct BlockScene
{
    CompanionWorld w;
    OBJ_tdst_GameObject* block = nullptr;
};

contentkit::LineEventElement Edge(V middle, float degrees, float halfLength, uint32_t flags)
{
    // Along the turned y axis, its normal the turned x axis.
    const float r = degrees * 0.017453293f, c = std::cos(r), s = std::sin(r);
    const V along{-s * halfLength, c * halfLength, 0};
    return herotest::Segment({middle.x - along.x, middle.y - along.y, middle.z},
                             {middle.x + along.x, middle.y + along.y, middle.z}, flags, {c, s, 0});
}

void LoadBlock(BlockScene& s, std::vector<contentkit::LineEventElement> own,
               std::vector<contentkit::LineEventElement> other = {}, uint32_t model = kBlockModelKey)
{
    s.w.at = {1.2f, 0, 0};
    HeroWorld::RoomBox block{{0, 0, 0}, {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.5f}};
    block.lineEvents = std::move(own);
    block.modelKey = model;
    s.w.e.world.room.push_back(block);
    if (!other.empty()) s.w.e.world.room.push_back(Carrier(std::move(other)));
    s.w.Load();
    s.block = s.w.e.world.room[1].object;
    s.w.Frame();
    Talwe_fnv_InteractWith(s.w.c, s.block);
    Orient(s.w.c, {-1, 0, 0});
}

V Grip(BlockScene& s)
{
    V g{0, 0, 0};
    Talwe_fnv_FindGripPoint(s.w.c, &g, -0.5f, 1.0f, 1.0f, 3.2f, 1);
    return g;
}

TEST(CompanionGrips, TheEdgeNearestHerSightWinsAndAnotherObjectsEdgeHidesThemAll)
{
    const struct
    {
        const char* what;
        std::vector<contentkit::LineEventElement> own, other;
        V grip;  // kUnset: none
        int32_t kind;
    } cases[] = {
        {"the side's top edge", {Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x1)}, {}, {0.5f, 0, 1.5f}, 1},
        {"a kind-2 edge", {Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x4)}, {}, {0.5f, 0, 1.5f}, 2},
        {"two edges of equal angle: the first",
         {Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x1), Edge({0.3f, 0, 2.0f}, 0, 0.6f, 0x1)}, {}, {0.5f, 0, 1.5f}, 1},
        {"two edges of equal angle, the other first",
         {Edge({0.3f, 0, 2.0f}, 0, 0.6f, 0x1), Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x1)}, {}, {0.3f, 0, 2.0f}, 1},
        {"too low", {Edge({0.5f, 0, 0.9f}, 0, 0.6f, 0x1)}, {}, kUnset, 0},
        {"70 degrees off", {Edge({0.5f, 0, 1.5f}, 70, 0.6f, 0x1)}, {}, kUnset, 0},
        {"an edge of no grip flag", {Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x20)}, {}, kUnset, 0},
        {"another object's edge in the box",
         {Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x1)}, {Edge({0.55f, 0, 2.5f}, 0, 0.2f, 0x20)}, kUnset, 0},
    };
    for (const auto& k : cases)
    {
        BlockScene s;
        LoadBlock(s, k.own, k.other);
        const V g = Grip(s);
        if (IsUnset(k.grip))
        {
            EXPECT_TRUE(IsUnset(g)) << k.what;
            continue;
        }
        ExpectNear(g, k.grip, kEps, k.what);
        EXPECT_EQ(s.w.Vars().Get(i_GripKind), k.kind) << k.what;
        ExpectNear(s.w.Vars().Get(v_WantedDir), {-1, 0, 0}, kEps, k.what);
    }
}

TEST(CompanionGrips, WithoutAGripSheFacesTheEdgeOrTheBlockAndHoldsIt)
{
    const float r = 70 * 0.017453293f;
    const struct
    {
        const char* what;
        std::vector<contentkit::LineEventElement> own;
        bool edgeSeen;
    } cases[] = {{"no edge in front", {}, false}, {"an edge 70 degrees off", {Edge({0.5f, 0, 1.5f}, 70, 0.6f, 0x1)}, true}};
    for (const auto& k : cases)
    {
        BlockScene s;
        LoadBlock(s, k.own);
        int32_t started = -1;
        AsBehaviour(s.w.c, [&] { Talwe_fnb_TryInteract(s.w.c, &started); });
        EXPECT_EQ(started, 0) << k.what;
        const Vars v = s.w.Vars();
        EXPECT_EQ(v.Get(b_HoldFacing), 1) << k.what;
        const V expected = k.edgeSeen ? V{-std::cos(r), -std::sin(r), 0} : Cross(SightOf(s.block), {0, 0, 1});
        ExpectNear(v.Get(v_WantedDir), expected, kEps, k.what);
    }
}

// Both push-block models.
TEST(CompanionGrips, SheClimbsOntoTheBlockThroughItsStatesIntoTheAir)
{
    for (const uint32_t model : {kBlockModelKey, kBlockModel2Key})
    {
        SCOPED_TRACE(testing::Message() << "model " << std::hex << model);
        BlockScene s;
        LoadBlock(s, {Edge({0.5f, 0, 1.5f}, 0, 0.6f, 0x1)}, {}, model);
        int32_t started = 0;
        AsBehaviour(s.w.c, [&] { Talwe_fnb_TryInteract(s.w.c, &started); });
        ASSERT_EQ(started, 1);
        const Vars v = s.w.Vars();
        EXPECT_EQ(v.Get(i_BehaviourState), 7000);
        EXPECT_TRUE(v.Has(move::kGrip));
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.w.c), 114);
        std::vector<int32_t> states{7000};
        std::vector<int32_t> actions;
        for (int i = 0; i < 300 && v.Get(i_State) != 2; ++i)
        {
            s.w.Frame();
            if (v.Get(i_BehaviourState) != states.back()) states.push_back(v.Get(i_BehaviourState));
            const int32_t a = AI_EvalFunc_ACTGetAction_C(s.w.c);
            if (actions.empty() || a != actions.back()) actions.push_back(a);
        }
        EXPECT_EQ(states, (std::vector<int32_t>{7000, 7001, 7003})) << "then airborne";
        EXPECT_EQ(v.Get(i_State), 2);
        EXPECT_EQ(SlotKey(s.w.c, 2), track::kFlight);
        // Action 119 through the transition of action 20.
        const int32_t now = AI_EvalFunc_ACTGetAction_C(s.w.c);
        EXPECT_TRUE(now == 119 || AI_EvalFunc_ACTGetTargetAction_C(s.w.c) == 119) << now;
        for (int32_t a : {115, 116, 117, 118})
            EXPECT_NE(std::find(actions.begin(), actions.end(), a), actions.end()) << a;
    }
}

// ---------------------------------------------------------------- transitions

/// Her behaviour slot emptied, as the callers of a transition that ends in
/// no track do.
void EmptyBehaviour(OBJ_tdst_GameObject* c)
{
    AI2C_ScopedTarget scope(c);
    AI_EvalFunc_AITrackChange_C(2, nullptr);
}

TEST(CompanionTransitions, AStepWithoutPoseWaitsAndPlaysItsEndAction)
{
    CompanionWorld w;
    w.Load();
    w.Frame();
    EmptyBehaviour(w.c);
    const V at = PosOf(w.c), sight = SightOf(w.c);
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(w.c, 1);
    Talwe_fn_TransitionToBhv_OrientToObject(w.c, 0, &kUnset, &kUnset, &kUnset, 0.2f, -1, 0, 0, 40);
    Talwe_fnv_StartOrientToObject(w.c, 1, 1);
    const float start = Now();
    while (SlotKey(w.c, 1) == track::kOrientToObject && Now() - start < 1.0f)
    {
        EXPECT_NE(AI_EvalFunc_ACTGetAction_C(w.c), 40);
        w.Frame();
    }
    EXPECT_NEAR(Now() - start, 0.2f, 1.5f * herotest::kFrame);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 40);
    EXPECT_FALSE(w.Vars().Has(move::kTransition));
    ExpectNear(PosOf(w.c), at, 0.02f, "still");
    ExpectNear(SightOf(w.c), sight, kEps, "same facing");
}

TEST(CompanionTransitions, AStepOfNoTimeEndsAtOnce)
{
    for (const float time : {0.0f, -0.5f})
    {
        SCOPED_TRACE(testing::Message() << "step time " << time);
        CompanionWorld w;
        w.Load();
        w.Frame();
        EmptyBehaviour(w.c);
        const V to{2.5f, 1.0f, 0}, sight{1, 0, 0}, up{0, 0, 1};
        Talwe_fn_SetNbBhv_OrientToObjectTransitions(w.c, 1);
        Talwe_fn_TransitionToBhv_OrientToObject(w.c, 0, &to, &sight, &up, time, -1, 0, 0, 40);
        Talwe_fnv_StartOrientToObject(w.c, 1, 1);
        w.Frame();
        EXPECT_EQ(SlotKey(w.c, 1), 0u);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 40);
        ExpectNear(PosOf(w.c), to, 0.02f, "at the target");
    }
}

TEST(CompanionTransitions, OnATurningSupportThePoseStaysRelativeToIt)
{
    // A raft of design flag 1 off the floor: standing on it attaches her.
    CompanionWorld w;
    w.at = {20, 0, 0};
    HeroWorld::RoomBox raft{{20, 0, 0}, {-3, -3, -0.2f, 3, 3, 0}};
    raft.designFlags = 1;
    w.e.world.room.push_back(raft);
    w.Load();
    OBJ_tdst_GameObject* support = w.e.world.room.back().object;
    w.Run(0.2f);
    ASSERT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(w.c), support);
    EmptyBehaviour(w.c);
    const V to{21.0f, 0, 0}, sight{1, 0, 0}, up{0, 0, 1};
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(w.c, 1);
    Talwe_fn_TransitionToBhv_OrientToObject(w.c, 0, &to, &sight, &up, 0.5f, -1, 0, 0, -1);
    Talwe_fnv_StartOrientToObject(w.c, 1, 1);
    for (int i = 0; i < 10; ++i) w.Frame();
    // The support turns a quarter about the vertical in the middle of the step.
    const V supportSight = SightOf(support);
    const V turned{-supportSight.y, supportSight.x, 0};
    AI_EvalFunc_OBJSetSight_C(support, &turned);
    for (int i = 0; i < 40; ++i) w.Frame();
    EXPECT_EQ(SlotKey(w.c, 1), 0u);
    ExpectNear(PosOf(w.c), {20.0f, 1.0f, PosOf(w.c).z}, 0.03f, "the target turned with the support");
    ExpectNear(SightOf(w.c), {0, 1, 0}, 0.01f, "the facing turned with it");
}
}  // namespace
