// The hero on the ground in a kit room driven by a scripted pad: the speed
// row of the stick, the fall check's probes and fall, and the ground
// movement behaviour's steering, U-turns and go-to mode.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
using herotest::kFrame;
/// The take-offs (48 in place, 54 long) and the falls (69, 70) besides the kit's own actions.
const std::vector<contentkit::HeroAction> kAirActions = {{48}, {54}, {69}, {70}};

/// A floor whose top is at z = 0 over x0..x1, y0..y1.
Box Floor(float x0, float y0, float x1, float y1)
{
    // The box sits at the room's origin, so its extents, low corner first and then high corner,
    // are room coordinates. The 0.2 m of thickness lies below z = 0, which makes z = 0 the height
    // the hero stands at in the tests.
    return {{0, 0, 0}, {x0, y0, -0.2f, x1, y1, 0}};
}

/// A loaded, activated hero with the player's control at the origin of the
/// room, after its first frame.
std::unique_ptr<HeroWorld> OnGround(const std::vector<Box>& room = {Floor(-5, -5, 5, 5)})
{
    // Load takes no arguments, so the model's words, the added actions and the room all have to be
    // in the world before it is called. The first frame runs after it, and the tests start from
    // the state that frame leaves.
    auto w = std::make_unique<HeroWorld>();
    // Appended to the list the kit already holds, so the standing and moving actions stay
    // available beside the take-offs and falls.
    w->model.actions.insert(w->model.actions.end(), kAirActions.begin(), kAirActions.end());
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->room = room;
    w->Load();
    w->Frame();
    return w;
}

/// A hero whose first frame runs on a floor beside the room (x 7 to 9,
/// within the caster's reach), set back at the room's origin after it: the
/// fall check there is the test's own call, not the ground behaviour's. Its
/// actions leave it where it is put.
std::unique_ptr<HeroWorld> StandingAside(std::vector<Box> room, const std::vector<contentkit::HeroAction>& more = {})
{
    auto w = std::make_unique<HeroWorld>();
    w->model.actions.insert(w->model.actions.end(), kAirActions.begin(), kAirActions.end());
    w->model.actions.insert(w->model.actions.end(), more.begin(), more.end());
    w->model.freeRoot = true;
    // The fall tests expect Slot2 to become this key, so the air behaviour is added to the
    // functions the model knows before Load.
    w->model.functionKeys.push_back(kBhvAirKey);
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->room = std::move(room);
    // Added last, so the test's own boxes keep their indexes in the room. It starts at x = 7, well
    // away from the origin, so a test that passes an empty room still has nothing under the hero
    // once he is set back.
    w->room.push_back(Floor(7, -1, 9, 1));
    w->Load();
    const MATH_tdst_Vector aside{8, 0, 0}, origin{0, 0, 0};
    // The order counts: the move aside comes before the frame, so that frame finds ground at x =
    // 8, and the move back comes after it, with no further frame. A test therefore begins with the
    // ground behaviour still in place at the origin, whatever lies there.
    AI_EvalFunc_OBJSetPos_C(w->hero, &aside);
    w->Frame();
    AI_EvalFunc_OBJSetPos_C(w->hero, &origin);
    return w;
}

// Runs AI frames without a collision pass between them. Tests that depend on fresh collision
// reports use Step or call Collide themselves.
void Frames(HeroWorld& w, int n)
{
    for (int i = 0; i < n; ++i) w.Frame(kFrame);
}

MATH_tdst_Vector SightNow(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector s;
    AI_EvalFunc_OBJGetSight_C(o, &s);
    return s;
}

MATH_tdst_Vector Speed(OBJ_tdst_GameObject* o)
{
    return AI_EvalFunc_DYNGetSpeed_C(o);
}

/// A camera object in view 0 looking along the hero's sight.
class ViewCamera
{
public:
    // The object is owned here and stands in view 0 for as long as this instance lives. The tests
    // declare it after their HeroWorld, so it is destroyed first, while the world still exists.
    ViewCamera() : m_Object(OBJ_GameObject_Create(0)) { AI_EvalFunc_VIEWSetCamera_C(m_Object, 0); }
    ~ViewCamera()
    {
        // The view lets go of the camera before the object is removed; the other way round, view 0
        // would still name an object that is gone.
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        OBJ_GameObject_Remove(m_Object, false);
    }

private:
    OBJ_tdst_GameObject* m_Object;
};

TEST(HeroGait, TheLastThresholdReachedGivesTheSpeedRow)
{
    auto w = OnGround();
    struct Case
    {
        float th[3], ratio;
        int32_t row;
    };
    // The row is the index of the last threshold the ratio reaches, even when an earlier one is
    // missed. With 0.2, 0.9, 0.5 and a ratio of 0.6, index 0 is reached, index 1 is not and index
    // 2 is, so the row is 2. A ratio equal to a threshold counts as reaching it (0.5 gives 1), and
    // a ratio under all three gives row 0.
    const Case cases[] = {{{0.2f, 0.5f, 0.9f}, 0.95f, 2}, {{0.2f, 0.5f, 0.9f}, 0.5f, 1}, {{0.2f, 0.5f, 0.9f}, 0.1f, 0},
                          {{0.2f, 0.9f, 0.5f}, 0.6f, 2}, {{0.2f, 0.9f, 0.5f}, 0.7f, 2}, {{0.2f, 0.5f, 0.9f}, 0.2f, 0}};
    for (const Case& c : cases)
    {
        for (uint32_t k = 0; k < 3; ++k) w->Vars().Set(af_JoyThresholds[k], c.th[k]);
        // Starts at a value no case expects, so the expected 0 for the ratio 0.1 has to be written
        // by the procedure.
        int32_t row = -1;
        Kaelor_fn_iGetMovementActionBasedOnJoy(w->hero, &row, c.ratio);
        EXPECT_EQ(row, c.row) << c.th[0] << " " << c.th[1] << " " << c.th[2] << " ratio " << c.ratio;
    }
}

// ---------------------------------------------------------------- fall check

TEST(HeroFall, OneProbeOfFourOnGroundKeepsTheHeroUp)
{
    // The two strips on the +x side bracket the probe there: ground from 0.1 to 0.5 holds the
    // hero, ground from 0.3 to 0.5 does not, so that probe comes down between 0.1 and 0.3 m from
    // his centre. The box set 0.3 m down has its top at z = -0.3: too deep to stand on, yet found
    // by a probe, which selects action 70 instead of 69.
    const struct
    {
        const char* name;
        std::vector<Box> room;
        int32_t falls;
        int32_t action;  ///< of the fall: 70 when a probe hit ground further below
    } cases[] = {
        {"floor", {Floor(-5, -5, 5, 5)}, 0, 0},
        {"nothing", {}, 1, 69},
        {"strip at +x", {Floor(0.1f, -0.05f, 0.5f, 0.05f)}, 0, 0},
        {"strip at -x", {Floor(-0.5f, -0.05f, -0.1f, 0.05f)}, 0, 0},
        {"strip ahead", {Floor(-0.05f, -0.5f, 0.05f, -0.1f)}, 0, 0},
        {"ground 0.3 below", {{{0, 0, -0.3f}, {-5, -5, -0.2f, 5, 5, 0}}}, 1, 70},
        {"strip beyond the probes", {Floor(0.3f, -0.05f, 0.5f, 0.05f)}, 1, 69},
    };
    for (const auto& c : cases)
    {
        auto w = StandingAside(c.room);
        // Taken before the call, because a hero who stays up must keep exactly this action and
        // this state.
        const int32_t standing = AI_EvalFunc_ACTGetAction_C(w->hero), state = w->Vars().Get(i_State);
        int32_t out = -1;
        Kaelor_fn_CheckFall(w->hero, &out, 1);
        EXPECT_EQ(out, c.falls) << c.name;
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(i_State), c.falls ? 4 : state) << c.name;
        if (c.falls)
        {
            EXPECT_EQ(v.Get(i_SubState), 1042) << c.name;
        }
        EXPECT_EQ(Slot2(*w), c.falls ? kBhvAirKey : kBhvGroundMovementKey) << c.name;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.falls ? c.action : standing) << c.name;
    }
}

// All four combinations fall and change to the air behaviour. The flag decides whether the start
// height of the fall is stored anew, and the action held beforehand decides whether a fall action
// replaces it.
TEST(HeroFall, AFallFromAction396KeepsItAndFlagZeroKeepsTheEarlierFallStart)
{
    for (int32_t flag : {1, 0})
        for (int32_t action : {1, 396})
        {
            // The room is empty, so no probe finds ground and the ordinary fall action is 69.
            // Action 396 is passed in as an extra because the hero is made to play it below.
            auto w = StandingAside({}, {{396}});
            AI_EvalFunc_ACTSetAction_C(w->hero, action);
            w->Vars().Set(f_FallStartZ, 3.5f);  // the start of an earlier fall
            int32_t out = 0;
            Kaelor_fn_CheckFall(w->hero, &out, flag);
            EXPECT_EQ(out, 1);
            // With flag 1 the stored height is 0, the height of the origin he was set back to.
            // With flag 0 the 3.5 written above survives.
            EXPECT_EQ(w->Vars().Get(f_FallStartZ), flag ? 0.0f : 3.5f) << "flag " << flag;
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), action == 396 ? 396 : 69) << "flag " << flag;
            EXPECT_EQ(Slot2(*w), kBhvAirKey) << "flag " << flag << " action " << action;
        }
}

TEST(HeroFall, FallingAtRunSpeedKeepsSeventyPercentAndInStateFourOnlyTheSpeedChanges)
{
    for (int32_t state : {3, 4})
    {
        auto w = StandingAside({});
        // Dynamics keeping forces, as the game's hero has them.
        AI_EvalFunc_DYNChangeFlags_C(w->hero, DYN_C_HasForces, 0);
        // Gait 2 is the running row, the one a full stick gives. The cut to 70 percent is checked
        // for this gait.
        w->Vars().Set(mi_Gait, 2);
        w->Vars().Set(mi_BhvState, state);
        const MATH_tdst_Vector fast{8, 0, 3};
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &fast);
        int32_t out = 0;
        Kaelor_fn_CheckFall(w->hero, &out, 0);
        EXPECT_EQ(out, 1);
        // (8, 0, 3) + 0.2 x sight (0, -1, 0), cut to length 5, z at most 1, x 0.7.
        const float k = 5.0f / std::sqrt(64.0f + 0.04f + 9.0f);
        // In numbers: the speed with the sight added is (8, -0.2, 3), of length about 8.546, so k
        // is about 0.585. Cut to length 5 it is about (4.68, -0.117, 1.755); z is then limited to
        // 1, and the factor 0.7 gives about (3.276, -0.082, 0.7). The limit on z has to come
        // before the factor, otherwise z would end at 1.
        const MATH_tdst_Vector s = Speed(w->hero);
        EXPECT_NEAR(s.x, 0.7f * 8.0f * k, 1e-4f);
        EXPECT_NEAR(s.y, 0.7f * -0.2f * k, 1e-4f);
        EXPECT_NEAR(s.z, 0.7f, 1e-4f);
        MATH_tdst_Vector friction;
        AI_EvalFunc_DYNGetFriction_C(w->hero, &friction);
        EXPECT_EQ(friction.x, 3.0f);
        EXPECT_EQ(friction.y, 3.0f);
        EXPECT_EQ(friction.z, 0.0f);
        EXPECT_EQ(AI_EvalFunc_DYNGetFlags_C(w->hero) & 0x40000000, 0);
        // In state 4 the call still reports a fall and still changes speed and friction, but the
        // behaviour is left alone. A result of 1 therefore does not prove that the hero went over
        // to the air behaviour.
        EXPECT_EQ(Slot2(*w), state == 4 ? kBhvGroundMovementKey : kBhvAirKey) << "state " << state;
        if (state == 3)
        {
            EXPECT_EQ(w->Vars().Get(i_SubState), 1042);
        }
        const MATH_tdst_Vector dir = w->Vars().Get(mv_MoveDir);
        EXPECT_EQ(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z, 0.0f);
    }
}

// ---------------------------------------------------------------- steering

TEST(HeroGround, AStickAtRestLeavesTheHeroStandingAndAFullStickRuns)
{
    auto w = OnGround();
    ViewCamera camera;
    w->Frame(kFrame);
    // A quarter of the stick's travel still counts as rest: no direction, no amount and gait 0 are
    // expected from it.
    w->pad.Stick(0, 0.25f);
    Frames(*w, 3);
    // This is a view of the hero's variables and not a copy of them: the reads further down, after
    // more frames, return the new values through the same object.
    Vars v = w->Vars();
    const MATH_tdst_Vector rest = v.Get(mv_MoveDir);
    EXPECT_EQ(rest.x * rest.x + rest.y * rest.y, 0.0f);
    EXPECT_EQ(v.Get(mf_MoveAmount), 0.0f);
    EXPECT_EQ(v.Get(mi_Gait), 0);
    EXPECT_EQ(Slot2(*w), kBhvGroundMovementKey) << "on the floor";
    w->pad.Stick(0, 1);
    Frames(*w, 3);
    EXPECT_EQ(v.Get(mi_Gait), 2);
    EXPECT_GT(v.Get(mf_MoveAmount), 0.99f);
    // The expected action is looked up in the hero's own table, at row 2 for the gait and column
    // 0, so the test does not depend on the action's number.
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), v.GetI(mai_MoveActions, 2, 0));
    const MATH_tdst_Vector dir = v.Get(mv_MoveDir);
    EXPECT_NEAR(dir.y, -1.0f, 1e-3f) << "along the sight";
}

TEST(HeroGround, AStickTurnedBackPlaysTheUTurnOfTheGaitAndASecondRunUTurnIs14)
{
    struct Case
    {
        const char* name;
        float speed;
        int32_t action;
    };
    // The speed at the moment of the turn picks the action: 0 gives 7, and 3.4, just over the 3.3
    // used below to tell the cases apart, gives 11.
    const Case cases[] = {{"standing", 0.0f, 7}, {"running", 3.4f, 11}};
    for (const Case& c : cases)
    {
        auto w = OnGround();
        ViewCamera camera;
        w->Frame(kFrame);  // at rest: the camera's vectors are taken
        w->pad.Stick(0, 1);
        Frames(*w, 40);
        const MATH_tdst_Vector speed{c.speed, 0, 0};
        // Set after the forty frames of running, so the turn is judged by the speed of the case
        // and not by what the run had built up.
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &speed);
        // The stick passes through rest for one frame, so the next push is a new one in the
        // opposite direction and not a gradual swing round.
        w->pad.Stick(0, 0);
        w->Frame(kFrame);
        // 126 degrees from the facing.
        w->pad.Stick(std::sin(2.2f), std::cos(2.2f));
        w->Frame(kFrame);
        Vars v = w->Vars();
        // A U-turn is marked by -2 in both the current and the previous gait, for the standing and
        // the running turn alike.
        EXPECT_EQ(v.Get(mi_Gait), -2) << c.name;
        EXPECT_EQ(v.Get(mi_PrevGait), -2) << c.name;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.action) << c.name;
        if (c.speed < 3.3f) continue;
        w->pad.Stick(0, 0);
        w->Frame(kFrame);
        w->pad.Stick(0, -1);  // back against the facing, which has hardly turned yet
        w->Frame(kFrame);
        // The second turn begins two frames after the first, well inside the 0.7 s, so 14 is
        // played where a first running turn plays 11.
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 14) << "second run U-turn within 0.7 s";
    }
}

// ---------------------------------------------------------------- go-to mode

TEST(HeroGoTo, WithoutATargetGoToEndsAtOnceAndArrivalIsUnder40Centimetres)
{
    struct Case
    {
        const char* name;
        bool target;
        float x;
        int32_t gotoAfter;
    };
    // The two distances lie on either side of the 0.4 m limit: at 0.35 the go-to is over in the
    // same frame, at 2.0 it goes on.
    const Case cases[] = {{"no target", false, 0, 0}, {"arrived", true, 0.35f, 0}, {"on the way", true, 2.0f, 1}};
    for (const Case& c : cases)
    {
        auto w = std::make_unique<HeroWorld>();
        // The target is an extra object declared before Load; afterwards it is fetched by the
        // first of the two keys through Other.
        w->wordObjects.push_back({0x3d0e0001u, 0x3d0e0002u, {}});
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->room = {Floor(-5, -5, 5, 5)};
        w->Load();
        w->Frame();
        OBJ_tdst_GameObject* target = w->Other(0x3d0e0001u);
        const MATH_tdst_Vector at{c.x, 0, 0};
        AI_EvalFunc_OBJSetPos_C(target, &at);
        Vars v = w->Vars();
        v.Set(mb_GotoMode, 1);
        // The target is handed over as an object handle in a plain word, where 0 stands for no
        // target.
        v.Set(mo_HeldObject, c.target ? AI_ObjectToValue(target) : 0u);
        w->Frame(kFrame);
        EXPECT_EQ(v.Get(mb_GotoMode), c.gotoAfter) << c.name;
        // Ending the go-to sets this variable to 1 for a missing target and for an arrival alike,
        // so it does not tell the two apart.
        EXPECT_EQ(v.Get(mb_Dead), c.gotoAfter ? 0 : 1) << c.name;
        if (!c.gotoAfter)
        {
            EXPECT_EQ(v.Get(mo_HeldObject), 0u) << c.name;
            continue;
        }
        // The pad is not touched in this test: the amount of 0.7 and the unit direction from the
        // origin toward (2, 0, 0) come from the go-to itself.
        EXPECT_EQ(v.Get(mf_MoveAmount), 0.7f);
        EXPECT_NEAR(v.Get(mv_MoveDir).x, 1.0f, 1e-5f);
    }
}
}  // namespace

// ---------------------------------------------------------------- buttons

namespace
{
constexpr uint32_t kGroundGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u;
constexpr uint32_t kAbilityOffset = 172, kLevelWordOffset = 272;

/// A hero on a floor with both abilities, active or not; levelWord is the
/// game state's level word.
std::unique_ptr<HeroWorld> Armed(uint32_t active, uint32_t levelWord = 0,
                                 std::vector<Box> room = {Floor(-5, -5, 5, 5)})
{
    auto w = std::make_unique<HeroWorld>();
    w->model.actions.insert(w->model.actions.end(), kAirActions.begin(), kAirActions.end());
    // The value 3 gives the hero both abilities. These words belong to the separate game state
    // object, not to the hero's own variables, so they go in with that object before Load.
    w->wordObjects.push_back({kGroundGameStateKey, kGameStateModelKey, {{kAbilityOffset, 3}, {kLevelWordOffset, levelWord}}});
    w->model.initWords[mb_Active.offset] = active;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->room = std::move(room);
    w->Load();
    w->Frame();
    Frames(*w, 20);
    return w;
}

// The press lasts one frame and the release takes another, so a following tap is again a fresh
// press. What a test reads after a tap is the state at the end of the release frame.
void Tap(HeroWorld& w, int32_t action)
{
    w.pad.Button(action, true);
    w.Frame(kFrame);
    w.pad.Button(action, false);
    w.Frame(kFrame);
}
}  // namespace

TEST(HeroButtons, AStandingJumpWithoutAHangPointJumpsInPlace)
{
    auto w = Armed(1);
    ASSERT_EQ(w->Vars().Get(mi_Gait), 0);
    Tap(*w, 0);
    // A jump: the take-off (sub-state 1041) in the take-off action.
    EXPECT_EQ(w->Vars().Get(i_State), 4);
    EXPECT_EQ(w->Vars().Get(i_SubState), 1041) << "a jump";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 48);
    // Compared exactly, since kNoPoint is a marker stored as it is and not a computed position.
    const MATH_tdst_Vector hang = w->Vars().Get(mv_HangPoint);
    EXPECT_TRUE(hang.x == kNoPoint.x && hang.y == kNoPoint.y && hang.z == kNoPoint.z) << "searched, none found";
}

TEST(HeroButtons, AStandingJumpUnderALedgeInReachJumpsToHangFromIt)
{
    // A block 1 m ahead (the hero looks along -y) whose near top edge, 3 m
    // up, is a ledge of hang type 1.
    Box block{{0, -1, 0}, {-2, -2, 0, 2, 0, 3}};
    // The event is given in the block's frame. The block stands at y = -1 and reaches from -2 to 0
    // in its own frame, so its near face, and with it this edge, lies at y = -1 in the room. The
    // normal (0, 1, 0) points back at the hero.
    block.lineEvents.push_back({1, 0x1, {-2, 0, 3}, {2, 0, 3}, {0, 1, 0}});
    auto w = Armed(1, 0, {Floor(-5, -5, 5, 5), block});
    Tap(*w, 0);
    Vars v = w->Vars();
    const MATH_tdst_Vector hang = v.Get(mv_HangPoint), target = v.Get(mv_JumpTarget);
    EXPECT_NEAR(hang.y, -1.0f, 1e-4f);
    EXPECT_NEAR(hang.z, 3.0f, 1e-4f);
    EXPECT_EQ(v.Get(mb_JumpToHang), 1);
    EXPECT_EQ(v.Get(mi_HangType), 1);
    EXPECT_EQ(v.Get(i_HangGrabAction), 123) << "the hang actions of set A";
    // Below the edge by the hang offset (0, -0.5, 1.4), out from it along its normal.
    EXPECT_NEAR(target.y, -0.5f, 1e-4f);
    EXPECT_NEAR(target.z, 1.6f, 1e-4f);
}

TEST(HeroButtons, InactiveSkipsJumpUseAndDrawButNotTheSheathe)
{
    auto w = Armed(1);
    // A script makes the hero inactive while the behaviour runs.
    w->Vars().Set(mb_Active, 0);
    for (int32_t b : {0, 5, 2}) Tap(*w, b);
    EXPECT_NE(w->Vars().Get(i_State), 4) << "no jump";
    EXPECT_EQ(w->Vars().Get(mb_SwordDrawn), 0);
    w->Vars().Set(mb_Active, 1);
    Frames(*w, 40);  // past the input module's half-second hold of input 2
    Tap(*w, 2);
    ASSERT_EQ(w->Vars().Get(mb_SwordDrawn), 1);
    w->Vars().Set(mb_Active, 0);
    // Fifteen frames are about a quarter of a second, enough to outlast the 0.2 s lockout that the
    // draw above started. Without them the sheathe would be refused for that reason and the check
    // would say nothing about the inactive hero.
    Frames(*w, 15);
    Tap(*w, 1);
    EXPECT_EQ(w->Vars().Get(mb_SwordDrawn), 0) << "the sheathe still works";
}

TEST(HeroButtons, DrawAndSheatheShareALockoutAndOneLevelBlocksDrawing)
{
    auto w = Armed(1);
    Tap(*w, 2);
    ASSERT_EQ(w->Vars().Get(mb_SwordDrawn), 1);
    Tap(*w, 1);  // 2 frames after the draw
    EXPECT_EQ(w->Vars().Get(mb_SwordDrawn), 1) << "within 0.2 s";
    Frames(*w, 15);
    Tap(*w, 1);
    EXPECT_EQ(w->Vars().Get(mb_SwordDrawn), 0);
    // The same setup apart from the game state's level word: with this value the draw that worked
    // above is refused.
    auto blocked = Armed(1, 0x0b0044c9u);
    Tap(*blocked, 2);
    EXPECT_EQ(blocked->Vars().Get(mb_SwordDrawn), 0);
}

TEST(HeroButtons, AMovingJumpTowardAnAutoOrientObjectIsALongJump)
{
    // Edges of an auto-orient flag round the hero, 3 m off on every side.
    Box floor = Floor(-5, -5, 5, 5);
    // The four edges close a square of 6 m a side round the origin, so whichever way the hero runs
    // there is one across his path.
    for (const auto& [a, b] : std::vector<std::pair<contentkit::Vec3, contentkit::Vec3>>{
             {{-3, -3, 0}, {3, -3, 0}}, {{3, -3, 0}, {3, 3, 0}}, {{3, 3, 0}, {-3, 3, 0}}, {{-3, 3, 0}, {-3, -3, 0}}})
        floor.lineEvents.push_back({1, 0x200, a, b});
    auto w = Armed(1, 0, {floor});
    ViewCamera camera;
    Vars v = w->Vars();
    w->pad.Stick(0, 1);
    Frames(*w, 5);
    // The jump has to start from a moving gait; from gait 0 it would be the standing jump with its
    // search for a hang point.
    ASSERT_GT(v.Get(mi_Gait), 0);
    MATH_tdst_Vector sight, pos;
    // Facing and position are read before the press, because the direction and the target of the
    // jump are measured from where the hero stood then.
    AI_EvalFunc_OBJGetSight_C(w->hero, &sight);
    AI_EvalFunc_OBJGetPos_C(w->hero, &pos);
    // Pressed for a single frame instead of tapped, so the checks see the take-off in the frame
    // that starts it.
    w->pad.Button(0, true);
    w->Frame(kFrame);
    ASSERT_EQ(w->Vars().Get(i_SubState), 1041) << "a take-off";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 54);
    const MATH_tdst_Vector target = v.Get(mv_JumpTarget), dir = v.Get(mv_MoveDir);
    // The edge ahead lies across the running direction: straight toward it.
    EXPECT_NEAR(dir.x, sight.x, 0.05f);
    EXPECT_NEAR(dir.y, sight.y, 0.05f);
    EXPECT_EQ(dir.z, 0.0f);
    EXPECT_NEAR(target.x, pos.x + 6 * dir.x, 0.2f) << "6 m along the edge's direction";
    EXPECT_NEAR(target.y, pos.y + 6 * dir.y, 0.2f) << "6 m along the edge's direction";
}

TEST(HeroGoTo, ATargetRemovedOnTheWayReadsAsNoneAndEndsGoTo)
{
    auto w = std::make_unique<HeroWorld>();
    w->wordObjects.push_back({0x3d0e0001u, 0x3d0e0002u, {}});
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->room = {Floor(-5, -5, 5, 5)};
    w->Load();
    w->Frame();
    OBJ_tdst_GameObject* target = w->Other(0x3d0e0001u);
    const MATH_tdst_Vector at{3, 0, 0};
    AI_EvalFunc_OBJSetPos_C(target, &at);
    Vars v = w->Vars();
    v.Set(mb_GotoMode, 1);
    v.Set(mo_HeldObject, AI_ObjectToValue(target));
    w->Frame(kFrame);
    ASSERT_EQ(v.Get(mb_GotoMode), 1);
    // The object leaves the active set first, then the world, and is removed last. The kit's own
    // pointer is cleared as well, since what it named no longer exists.
    WOR_World_DeactivateObject(target, &w->world);
    WOR_World_RemoveObject(&w->world, target);
    OBJ_GameObject_Remove(target, false);
    w->wordObjects[0].object = nullptr;
    // A handle that is not 0 can still lead to no object. The next frame has to notice that, end
    // the go-to as if there were no target, and clear the variable.
    EXPECT_NE(v.Get(mo_HeldObject), 0u) << "the handle stays in the variable";
    w->Frame(kFrame);
    EXPECT_EQ(v.Get(mb_GotoMode), 0);
    EXPECT_EQ(v.Get(mb_Dead), 1);
    EXPECT_EQ(v.Get(mo_HeldObject), 0u);
}

// ---------------------------------------------------------------- facing procedures

TEST(HeroFacing, ADirectionSnapsToTheNearestAxisOfTheObject)
{
    auto w = OnGround();
    // The hero's own axes: sight (0, -1, 0), side (1, 0, 0) (sight x up).
    const struct
    {
        MATH_tdst_Vector dir, axis;
    } cases[] = {
        {{0.2f, -1, 0.5f}, {0, -1, 0}}, {{0, 1, 0}, {0, 1, 0}},  {{1, -0.1f, 0}, {1, 0, 0}},
        {{-1, 0.1f, 0}, {-1, 0, 0}},    {{0.1f, 1, 0}, {0, 1, 0}},
    };
    MATH_tdst_Vector side;
    AI_EvalFunc_OBJGetSide_C(w->hero, &side);
    ASSERT_NEAR(std::fabs(side.x), 1.0f, 1e-5f);
    for (const auto& c : cases)
    {
        MATH_tdst_Vector dir = c.dir, out;
        // The direction is passed as a copy because the procedure rewrites it: the height is
        // dropped and the rest scaled to length 1. For (0.2, -1, 0.5) that gives about (0.196,
        // -0.981, 0), which lies nearest to the sight, so the result is (0, -1, 0).
        Kaelor_fn_vSnapToObjectAxis(w->hero, &out, w->hero, &dir);
        // Side-ward cases follow the hero's own side vector's sign.
        const float sx = std::fabs(c.axis.x) > 0 ? c.axis.x * side.x : 0.0f;
        EXPECT_NEAR(out.x, std::fabs(c.axis.x) > 0 ? sx : 0.0f, 1e-5f) << c.dir.x << " " << c.dir.y;
        EXPECT_NEAR(out.y, c.axis.y, 1e-5f) << c.dir.x << " " << c.dir.y;
        EXPECT_EQ(dir.z, 0.0f) << "made horizontal in place";
        EXPECT_NEAR(dir.x * dir.x + dir.y * dir.y, 1.0f, 1e-5f);
    }
}

TEST(HeroFacing, TheHeroIsNotFreeWithoutControlOrInABlockingState)
{
    auto w = OnGround();
    Vars v = w->Vars();
    const struct
    {
        const char* name;
        Var<VarType::I32> var;
        int32_t value, free;
    } cases[] = {{"standing", i_State, 3, 1},   {"in the air", i_State, 4, 0}, {"state 21", i_State, 21, 0},
                 {"sub-state 1074", i_SubState, 1074, 0}, {"no control", b_ControlsEnabled, 0, 0}};
    for (const auto& c : cases)
    {
        // One world serves all the cases, so the variable is put back after the check. Otherwise
        // the state 4 of one case would still block the hero in the next.
        const int32_t before = v.Get(c.var);
        v.Set(c.var, c.value);
        int32_t free = -1;
        Kaelor_fnb_IsFree(w->hero, &free);
        EXPECT_EQ(free, c.free) << c.name;
        v.Set(c.var, before);
    }
}

// ---------------------------------------------------------------- facing a direction

TEST(HeroFaceDirection, OnTheGroundTheHeroFacesTheLevelDirectionAndStandsElsewhereNothingTurns)
{
    for (bool grounded : {true, false})
    {
        auto w = OnGround();
        if (grounded) Kaelor_fn_TransitionToMovement(w->hero, 2, -2, 0, 0);
        else Kaelor_fn_TransitionToAir(w->hero, 59, 0, 0, -2, 0, 0, 0);
        // The direction is neither level nor of length 1, which separates the two results: the
        // sight becomes (1, 0, 0), levelled and scaled, while the wanted sight keeps (2, 0, 0.5)
        // unchanged.
        const MATH_tdst_Vector before = SightNow(w->hero), dir{2, 0, 0.5f};
        int32_t out = -1;
        Kaelor_fnb_FaceDirection(w->hero, &out, &dir);
        Vars v = w->Vars();
        const MATH_tdst_Vector sight = SightNow(w->hero), wanted = v.Get(v_WantedSight);
        EXPECT_EQ(out, grounded ? 1 : 0);
        if (grounded)
        {
            EXPECT_NEAR(sight.x, 1.0f, 1e-5f);
            EXPECT_NEAR(sight.z, 0.0f, 1e-5f) << "level";
            EXPECT_TRUE(wanted.x == 2 && wanted.y == 0 && wanted.z == 0.5f) << "the direction as given";
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 1) << "standing";
            EXPECT_EQ(v.Get(i_MoveAction), 0);
            EXPECT_EQ(v.Get(i_PrevMoveAction), -2);
        }
        else
        {
            // Exact equality is meant: in the air the call must leave the sight untouched, not
            // merely close to what it was.
            EXPECT_TRUE(sight.x == before.x && sight.y == before.y && sight.z == before.z) << "in the air";
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 59);
        }
    }
}

TEST(HeroFaceDirection, AStickPushedPastAQuarterTurnsTheFacingByItsAngle)
{
    for (float push : {0.2f, 1.0f})
    {
        auto w = OnGround();
        ViewCamera camera;
        w->Frame(kFrame);
        w->pad.Stick(push, 0);
        Frames(*w, 3);
        Kaelor_fn_TransitionToMovement(w->hero, 0, -2, 0, 0);
        // The direction asked for is opposite to the hero's starting sight, so with the weak stick
        // the check shows a full half turn to the direction as given.
        const MATH_tdst_Vector north{0, 1, 0};
        int32_t out = 0;
        Kaelor_fnb_FaceDirection(w->hero, &out, &north);
        Vars v = w->Vars();
        const MATH_tdst_Vector sight = SightNow(w->hero);
        const float angle = v.Get(f_StickAngle);
        if (push < 0.25f)
        {
            EXPECT_NEAR(sight.y, 1.0f, 1e-5f) << "a stick under a quarter does not turn";
            continue;
        }
        // With an angle near 0 the two checks below would pass without any turning, so the test
        // insists on a clear angle first.
        ASSERT_GT(std::fabs(angle), 0.1f) << "the stick points off the facing";
        // The direction asked for, (0, 1), turned by the stick's angle: a positive angle swings it
        // toward +x. An angle of 0 would leave (0, 1), a quarter turn would give (1, 0).
        EXPECT_NEAR(sight.x, std::sin(angle), 1e-4f);
        EXPECT_NEAR(sight.y, std::cos(angle), 1e-4f);
        EXPECT_EQ(v.Get(f_StickAngleScale), 1.0f);
        EXPECT_EQ(v.Get(b_StickAngleHeld), 0);
        const MATH_tdst_Vector wanted = v.Get(v_WantedSight);
        EXPECT_TRUE(wanted.x == sight.x && wanted.y == sight.y) << "the turned facing is also the wanted sight";
    }
}

// ---------------------------------------------------------------- collision reports

namespace
{
/// The room's floor and a wall whose face touches the standing hero's body
/// 0.35 m ahead (the hero looks along -y).
std::vector<Box> FloorAndWallAhead()
{
    // The wall is 0.2 m thick and centred on y = -0.45, so its near face is at -0.35. It reaches
    // from 1 m below the floor's top to 4 m above it, which leaves no gap at the hero's feet.
    return {Floor(-5, -5, 5, 5), {{0, -0.45f, 0}, {-2, -0.1f, -1, 2, 0.1f, 4}}};
}

/// A frame as the game runs it: the AI pass, then the collision pass whose
/// reports the next pass reads.
void Step(HeroWorld& w)
{
    // The order means that a frame reads the reports of the step before it. Tests that need a
    // report in their first step therefore call Collide once beforehand.
    w.Frame(kFrame);
    w.Collide();
}
}  // namespace

TEST(HeroFall, GroundOfDesignFlagEightFallsWhereverTheProbesFindIt)
{
    for (uint16_t flags : {0, 8})
    {
        Box floor = Floor(-5, -5, 5, 5);
        floor.designFlags = flags;
        auto w = StandingAside({floor});
        // The hero has just been moved from the floor beside the room, so a collision pass is
        // needed to report the ground he now stands on. The probes find that ground with either
        // flag value; the design flag alone turns it into a fall.
        w->Collide();
        ASSERT_NE(AI_EvalFunc_COLReportExists_C(w->hero, 0x40), 0) << "a ground report, flags " << flags;
        int32_t out = -1;
        Kaelor_fn_CheckFall(w->hero, &out, 1);
        EXPECT_EQ(out, flags == 8 ? 1 : 0) << "flags " << flags;
        EXPECT_EQ(Slot2(*w), flags == 8 ? kBhvAirKey : kBhvGroundMovementKey) << "flags " << flags;
    }
}

TEST(HeroGround, GroundThatCarriesActorsBecomesTheHerosFatherWhileHeWalksOnIt)
{
    const struct
    {
        const char* name;
        uint16_t design;
        bool carried;
    } cases[] = {{"carrier", 1, true}, {"plain ground", 0, false}, {"carrier that refuses", 1 | 16, false}};
    // Design flag 1 makes the ground carry the hero and flag 16 overrules it: 1 | 16 contains the
    // carrying bit and still leaves him without a father.
    for (const auto& c : cases)
    {
        Box floor = Floor(-5, -5, 5, 5);
        floor.designFlags = c.design;
        auto w = OnGround({floor});
        ViewCamera camera;
        for (int i = 0; i < 3; ++i)
        {
            // Here the collision pass comes before the frame, so already the first round has a
            // ground report for the behaviour to act on.
            w->Collide();
            w->Frame(kFrame);
        }
        ASSERT_EQ(Slot2(*w), kBhvGroundMovementKey) << c.name;
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(w->hero), c.carried ? w->room[0].object : nullptr) << c.name;
    }
}

TEST(HeroGround, TheHeroIsOnACarrierOnlyWhileHisFatherCarriesActors)
{
    Box floor = Floor(-5, -5, 5, 5);
    floor.designFlags = 1;
    auto w = OnGround({floor});
    OBJ_tdst_GameObject* carrier = w->room[0].object;
    // Standing on the carrier may already have made it his father, so the link is undone to begin
    // from a known state.
    AI_EvalFunc_OBJDetachFromFather_C(w->hero);
    int32_t out = -1;
    Kaelor_fnb_IsOnMoverFather(w->hero, &out);
    EXPECT_EQ(out, 0) << "no father";
    Kaelor_fn_AttachToGroundObject(w->hero, carrier);
    ASSERT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(w->hero), carrier);
    Kaelor_fnb_IsOnMoverFather(w->hero, &out);
    EXPECT_EQ(out, 1);
    // This takes design flag 1 off the carrier and leaves the father link as it is, so the answer
    // has to come from the father's present flags and not from the link alone.
    AI_EvalFunc_OBJSetDesignFlags_C(carrier, 0, 1);
    Kaelor_fnb_IsOnMoverFather(w->hero, &out);
    EXPECT_EQ(out, 0) << "a father that no longer carries";
    Kaelor_fnb_IsOnMoverFather(w->caster, &out);
    EXPECT_EQ(out, 0) << "not a hero";
}

TEST(HeroGround, PushingIntoAWallWalksAfterOneSecondAndStandsAfterTwo)
{
    auto w = OnGround(FloorAndWallAhead());
    ViewCamera camera;
    w->Collide();
    w->pad.Stick(0, 1);
    Step(*w);
    ASSERT_NE(AI_EvalFunc_COLReportExists_C(w->hero, 0x80), 0) << "the wall reported";
    ASSERT_EQ(w->Vars().Get(mb_PushingWall), 1);
    const float start = w->Vars().Get(mf_WallPushTime);
    struct Row
    {
        float until;
        int32_t gait;
    };
    // The rows share one continuous push and have to stay in ascending order of time. They sample
    // just before one second, just before two, and well after two.
    for (const Row r : {Row{0.95f, 2}, Row{1.95f, 1}, Row{2.5f, 0}})
    {
        // Frames run up to the row's time since the push started.
        while (AI_EvalFunc_TIMEGet_C() - start < r.until - 0.5f * kFrame) Step(*w);
        // The loop's half frame of slack absorbs rounding in the summed times, so the gait is read
        // within about half a frame of the row's time and not a whole frame late.
        EXPECT_EQ(w->Vars().Get(mi_Gait), r.gait) << "at " << r.until << " s";
    }
}

TEST(HeroGround, AStickSixtyDegreesOffTheWallSlidesAlongIt)
{
    for (float side : {1.0f, -1.0f})
    {
        auto w = OnGround(FloorAndWallAhead());
        ViewCamera camera;
        w->Collide();
        Step(*w);  // at rest: the camera's vectors are taken
        // The angle 1.047198 is 60 degrees, so the stick stands at about (0.866, 0.5) or its
        // mirror image: mostly along the wall, with half of it pointing into the wall.
        w->pad.Stick(side * std::sin(1.047198f), std::cos(1.047198f));
        Step(*w);
        ASSERT_NE(AI_EvalFunc_COLReportExists_C(w->hero, 0x80), 0);
        for (int i = 0; i < 30; ++i) Step(*w);
        const MATH_tdst_Vector dir = w->Vars().Get(mv_MoveDir);
        // The part of the direction that points into the wall is gone and the rest is back at
        // length 1, hence 1 and not 0.866. Sliding does not count as pushing either, so the
        // slowdown of the previous test does not set in.
        EXPECT_NEAR(std::fabs(dir.x), 1.0f, 1e-3f) << "along the wall, side " << side;
        EXPECT_NEAR(dir.y, 0.0f, 1e-3f) << side;
        EXPECT_EQ(w->Vars().Get(mb_PushingWall), 0) << side;
    }
}
