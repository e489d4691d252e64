// Object movers on a kit world: their targets are word objects with an
// initial matrix (some turned about the vertical, some with a collision
// box) over a navigation grid; runs, repeated runs, durations, turns, grid
// values, and the owner key's flag word across a reload (the checkpoint
// restart of the mover).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MechanismTest.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/ReservoirWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/MoverVars.h"

namespace mover_test
{
using namespace mechanismtest;
namespace mv = objects::mover;

// Drives object movers over a navigation grid and checks where their targets end up, which state
// the mover reports and what survives a reload. A Target describes one move; MoverRoom turns a
// list of them into world objects and into the numbered entries of one mover model, then loads the
// world. The tests note a target's place, activate the mover with 110, 2/206 or 2/207, let time
// run and compare. The reload tests also have the mover store its flag word and back it up before
// the restart. Targets are found by key at each look, so the room keeps no pointers to them.
constexpr uint32_t kMoveTrack = 0x32001125u, kTargetModel = 0x3d6b0242u;

// By default a slide of 2 m along the target's own x in 1 s, from the origin. Axis codes 1, 2 and
// 3 stand for x, y and z, and a negative code reverses the direction, so -2 slides towards -y.
struct Target
{
    V at{0, 0, 0};
    int32_t type = mv::kSlide;
    int32_t axis = 1;
    float duration = 1.0f;
    float distance = 2.0f;  ///< a slide's length, a turn's degrees
    float turn = 0.0f;      ///< the object's own axes turned about the vertical (degrees)
    bool box = false;       ///< a collision box, switched on when it moves
    // gridA is added when the mover starts, before any activation, and again on arrival; gridB
    // only on arrival. Zero also clears the matching flag, so a value of 0 cannot be asked for.
    int32_t gridA = 0, gridB = 0;  ///< grid values (0: none) at start and arrival, at arrival
};

// One mover with its targets in a loaded world that has already run a frame. The index of a target
// in the list is also its index in the model's arrays and in keys.
struct MoverRoom
{
    explicit MoverRoom(const std::vector<Target>& targets, bool repeatable = false, int32_t owner = -1,
                       bool keepPlace = false)
    {
        w.e.Grid(std::vector<std::string>(12, "............"), -6.0f, -6.0f);
        contentkit::EnemyModel m = contentkit::MoverModel();
        for (size_t i = 0; i < targets.size(); ++i)
        {
            const Target& t = targets[i];
            // The object key grows with the index, so that targets stay distinct, while they share
            // one model key.
            herotest::HeroWorld::WordObject o{0x3d6c1000u + uint32_t(i), kTargetModel, {}};
            o.position = t.at;
            o.turn = t.turn;
            // Gives the target an initial matrix, the place from which a reload puts finished
            // moves back.
            o.identity = OBJ_C_IdentityFlag_HasInitialPos;
            if (t.box) o.box = {-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 1.0f};
            w.e.world.wordObjects.push_back(o);
            keys.push_back(o.key);
            const int32_t s = int32_t(i);
            m.SetKey(mv::mao_Targets, s, o.key);
            m.Set(mv::mai_MoveType, s, t.type);
            m.Set(mv::mai_AxisCode, s, t.axis);
            m.Set(mv::maf_Duration, s, t.duration);
            // One field of Target serves both kinds of move: degrees go to the angle of a turn,
            // metres to the distance of a slide.
            m.Set(t.type == mv::kTurn ? mv::maf_Angle : mv::maf_Distance, s, t.distance);
            m.Set(mv::mai_CollisionOnMove, s, t.box ? 1 : 0);
            m.Set(mv::mai_GridFlagA, s, t.gridA ? 1 : 0);
            m.Set(mv::mai_GridValueA, s, t.gridA);
            m.Set(mv::mai_GridFlagB, s, t.gridB ? 1 : 0);
            m.Set(mv::mai_GridValueB, s, t.gridB);
        }
        m.Set(mv::mb_Repeatable, repeatable ? 1 : 0);
        // Outside the reload tests the owner stays -1; those tests pass a key to read the stored
        // flag word back under it.
        m.Set(mv::mk_owner, owner);
        m.Set(mv::mb_KeepPlace, keepPlace ? 1 : 0);
        w.AddMechanism(m, contentkit::kMoverModelKey, {0, -5, 0});
        w.Load();
        mover = w.Mechanism(0);
        // The mover's first frame runs here, so a test already finds the start's grid value in
        // place and the collisions of its targets off.
        w.Frame();
    }
    mv::Vars M() const { return mv::Vars(AI_InstanceOfObject(mover)); }
    OBJ_tdst_GameObject* T(size_t i) const { return w.e.world.Other(keys.at(i)); }
    V At(size_t i) const { return enemy::PosOf(T(i)); }
    // The mover runs as long as its track slot 2 holds the move track; when the run ends the slot
    // no longer does.
    bool Running() const { return EncounterWorld::SlotKey(mover, 2) == kMoveTrack; }
    int32_t Cell(V at) const { return AI_EvalFunc_GRIDGetCellValue_C(mover, &at); }
    EncounterWorld w;
    std::vector<uint32_t> keys;
    OBJ_tdst_GameObject* mover = nullptr;
};

void ExpectNear(const V& a, const V& b, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(Mover, WithoutTargetsItFinishesInTheFrameOfItsActivation)
{
    // With no target to wait for, the run ends in the frame that reads the 110 and leaves no move
    // track behind.
    MoverRoom r({});
    EXPECT_EQ(r.M().Get(mv::mb_Finished), 0);
    Tell(r.mover, 110);
    r.w.Frame();
    EXPECT_EQ(r.M().Get(mv::mb_Finished), 1);
    EXPECT_FALSE(r.Running());
}

TEST(Mover, ASlideGoesAlongTheTargetsOwnAxis)
{
    const struct
    {
        const char* name;
        int32_t axis;
        float turn;
        V step;  ///< the world step of 2 m
    } cases[] = {
        {"x", 1, 0.0f, {2, 0, 0}},
        {"-y", -2, 0.0f, {0, -2, 0}},
        {"z", 3, 0.0f, {0, 0, 2}},
        {"x of a target turned by 90 degrees", 1, 90.0f, {0, 2, 0}},
        {"-x of a target turned by 90 degrees", -1, 90.0f, {0, -2, 0}},
    };
    for (const auto& c : cases)
    {
        Target t;
        t.at = {1, 1, 0};
        t.axis = c.axis;
        t.turn = c.turn;
        MoverRoom r({t});
        const V from = r.At(0);
        Tell(r.mover, 2, 206);
        // Half a second more than the 1 s move, so that a few frames of delay do not matter.
        RunFor(r.w, 1.5f);
        ASSERT_EQ(r.M().Get(mv::mb_Finished), 1) << c.name;
        ExpectNear(r.At(0), {from.x + c.step.x, from.y + c.step.y, from.z + c.step.z}, c.name);
    }
}

TEST(Mover, TargetsMoveTogetherAndTheMoverFinishesWhenTheSlowestArrives)
{
    Target a, b;
    a.at = {-2, 0, 0};
    a.duration = 2.0f;
    b.at = {2, 0, 0};
    b.duration = 4.0f;
    b.axis = 2;
    MoverRoom r({a, b});
    Tell(r.mover, 110);
    // The first target covers 2 m in 2 s and is at -2 + 1 = -1; the second covers 2 m in 4 s and
    // is at 0.5.
    RunFor(r.w, 1.0f);
    // Halfway through the first move, a quarter through the second.
    EXPECT_NEAR(r.At(0).x, -1.0f, 0.1f);
    EXPECT_NEAR(r.At(1).y, 0.5f, 0.1f);
    // At 2.2 s the first move is over and the second is not, so the mover must still be running.
    RunFor(r.w, 1.2f);
    EXPECT_EQ(r.M().Get(mv::mai_TargetState, 0), mv::kArrived);
    EXPECT_EQ(r.M().Get(mv::mai_TargetState, 1), mv::kMoving);
    EXPECT_NEAR(r.At(0).x, 0.0f, 1e-3f) << "it stops where its move ends";
    EXPECT_EQ(r.M().Get(mv::mb_Finished), 0);
    EXPECT_TRUE(r.Running());
    RunFor(r.w, 2.0f);
    EXPECT_EQ(r.M().Get(mv::mb_Finished), 1);
    EXPECT_FALSE(r.Running());
    EXPECT_NEAR(r.At(1).y, 2.0f, 1e-3f);
}

TEST(Mover, ATurnTurnsTheTargetByItsAngleOnce)
{
    Target t;
    t.type = mv::kTurn;
    t.axis = 3;
    t.distance = 90.0f;
    MoverRoom r({t});
    V before{}, after{};
    AI_EvalFunc_OBJGetSight_C(r.T(0), &before);
    Tell(r.mover, 110);
    RunFor(r.w, 1.5f);
    AI_EvalFunc_OBJGetSight_C(r.T(0), &after);
    // The dot product of the two sight directions is 0 when they are at right angles; the
    // unchanged z below ties the turn to the vertical axis.
    EXPECT_NEAR(before.x * after.x + before.y * after.y + before.z * after.z, 0.0f, 1e-3f) << "a quarter turn";
    EXPECT_NEAR(after.z, before.z, 1e-3f) << "about the vertical";
    // The mover turns the angle into radians in its own variable: 90 becomes about 1.5708.
    // Converting it a second time would leave about 0.027, so this also shows that it happens
    // once.
    EXPECT_NEAR(r.M().Get(mv::maf_Angle, 0), 90.0f * 0.017453f, 1e-5f);
}

TEST(Mover, ANonRepeatableMoverIgnoresLaterActivations)
{
    Target t;
    MoverRoom r({t});
    const V from = r.At(0);
    Tell(r.mover, 110);
    RunFor(r.w, 1.5f);
    Tell(r.mover, 110);
    Tell(r.mover, 2, 207);
    RunFor(r.w, 1.5f);
    EXPECT_NEAR(r.At(0).x - from.x, 2.0f, 1e-3f);
    // The count covers runs after the first, so it is still 0 after a single run.
    EXPECT_EQ(r.M().Get(mv::mi_RunCount), 0);
    // Later activations are taken out of the box and dropped, not left waiting as a repeatable
    // mover leaves them during a run.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.mover), 0);
}

TEST(Mover, AnActivationDuringARepeatableRunWaitsThenStartsTheNextRun)
{
    Target t;
    MoverRoom r({t}, true);
    const V from = r.At(0);
    Tell(r.mover, 110);
    RunFor(r.w, 0.5f);
    Tell(r.mover, 2, 206);
    r.w.Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.mover), 1) << "kept in the box";
    EXPECT_EQ(r.M().Get(mv::mi_RunCount), 0);
    // About 1.2 s after the first activation: the 1 s run is over and the second is about 0.2 s
    // old.
    RunFor(r.w, 0.7f);
    // The first run has ended and the waiting activation has started the second.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.mover), 0);
    EXPECT_EQ(r.M().Get(mv::mi_RunCount), 1);
    EXPECT_TRUE(r.Running());
    RunFor(r.w, 1.5f);
    EXPECT_EQ(r.M().Get(mv::mb_Finished), 1);
    EXPECT_NEAR(r.At(0).x - from.x, 4.0f, 1e-3f) << "the second run starts where the first ended";
}

TEST(Mover, GridValuesAreAddedUnderTheTargetAtStartAndOnArrival)
{
    Target t;
    t.at = {-3.5f, 0.5f, 0};
    t.axis = 1;
    t.distance = 4.0f;
    t.gridA = 1;
    t.gridB = 16;
    MoverRoom r({t});
    const V start = t.at, end{0.5f, 0.5f, 0};
    // The end is the hero's cell, which the fight manager marks 8.
    EXPECT_EQ(r.Cell(start), 1);
    EXPECT_EQ(r.Cell(end), 8);
    Tell(r.mover, 110);
    RunFor(r.w, 1.5f);
    EXPECT_EQ(r.Cell(start), 1) << "the start's value stays";
    // Arrival adds both values, 1 + 16 = 17, to the 8 that was there and gives 25; writing them
    // over it would lose the hero's mark.
    EXPECT_EQ(r.Cell(end), 8 + 17);
}

TEST(Mover, ATargetsCollisionsAreOffUntilItMoves)
{
    Target t;
    t.box = true;
    MoverRoom r({t});
    // The box exists from the start but must not collide yet; one frame after the activation it
    // does.
    EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(r.T(0)), 0);
    Tell(r.mover, 110);
    r.w.Frame();
    EXPECT_NE(AI_EvalFunc_COLGetActiveCobs_C(r.T(0)), 0);
}

TEST(Mover, AReloadPutsTheFinishedMovesBackFromTheInitialPlace)
{
    const struct
    {
        const char* name;
        bool repeatable;
        int runs;
        // One finished run stores 0x40000020. A second adds 0x20000000, and after three 0x10000000
        // stands in its place, so the restart can tell 2, 4 and 6 m apart.
        int32_t word;  ///< the stored flag word
        float distance;
    } cases[] = {
        {"one run", false, 1, 0x40000000 | 0x20, 2.0f},
        {"two runs of a repeatable mover", true, 2, 0x40000000 | 0x20000000 | 0x20, 4.0f},
        {"three runs of a repeatable mover", true, 3, 0x40000000 | 0x10000000 | 0x20, 6.0f},
    };
    for (const auto& c : cases)
    {
        Target t;
        MoverRoom r({t}, c.repeatable, 0x0b00e201);
        const V from = r.At(0);
        for (int run = 0; run < c.runs; ++run)
        {
            Tell(r.mover, 110);
            RunFor(r.w, 1.5f);
        }
        ASSERT_NEAR(r.At(0).x - from.x, 2.0f * float(c.runs), 1e-3f) << c.name;
        // 7/1 makes the mover store its word, and the frame lets it read the message. Only then
        // can the record be loaded, checked and backed up.
        Tell(r.mover, 7, 1);
        r.w.Frame();
        // Loading the key selects the record that the next call reads, since that call takes no
        // key itself.
        ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(0x0b00e201)) << c.name;
        EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), c.word) << c.name;
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.mover);
        // from was taken before the first run, so this measures the whole way from the initial
        // place and not from where the reload began.
        EXPECT_NEAR(r.At(0).x - from.x, c.distance, 1e-3f) << c.name;
        EXPECT_EQ(r.M().Get(mv::mb_Finished), 1) << c.name;
        EXPECT_EQ(r.M().Get(mv::mai_TargetState, 0), mv::kArrived) << c.name;
        // The cases share one owner key, so the records are freed to keep this word from reaching
        // the next case.
        AI_EvalFunc_FACTFreeAll_C();
    }
}

TEST(Mover, AReloadBeforeAnyRunLeavesTheTargetsAtRest)
{
    // Tried without an owner key and with one: in neither case may a reload before the first run
    // move the target or mark the mover as finished.
    for (int32_t owner : {-1, 0x0b00e202})
    {
        Target t;
        MoverRoom r({t}, false, owner);
        const V from = r.At(0);
        Tell(r.mover, 7, 1);
        r.w.Frame();
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.mover);
        ExpectNear(r.At(0), from, "owner " + std::to_string(owner));
        EXPECT_EQ(r.M().Get(mv::mb_Finished), 0);
        // The reload must not use up the single run of a non-repeatable mover.
        Tell(r.mover, 110);
        RunFor(r.w, 1.5f);
        EXPECT_NEAR(r.At(0).x - from.x, 2.0f, 1e-3f) << "it still runs";
        AI_EvalFunc_FACTFreeAll_C();
    }
}
}  // namespace mover_test
