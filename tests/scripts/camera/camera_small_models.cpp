// The small models registered with the camera models, run by the AI pass on
// kit-written objects: the navigation blocker on a registered grid, the
// hit-linked object's chains, the hero particle zone's wait and emission,
// and the free-fly camera object under the pad.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "collision/GridTestSupport.h"
#include "engine/OBJects/OBJgameobject.h"
#include "ai/functions/AIFtime.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/PulseManager.h"

namespace
{
using herotest::HeroWorld;
typedef MATH_tdst_Vector V;

constexpr uint32_t kNavRun = 0x3200366eu, kNavInit = 0x32003671u, kNavStart = 0x32003672u;
constexpr uint32_t kHitMessages = 0x33001182u;
constexpr uint32_t kZoneWait = 0x33005767u, kZoneEmit = 0x33005768u, kZoneInit = 0x3300577au;
constexpr uint32_t kFly = 0x0300203du, kFlyInit = 0x03002045u;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

/// A variable of the model: its type, then its element word and words.
contentkit::AiVariable Var(const char* name, uint16_t type, uint32_t elementWord, std::vector<uint32_t> words)
{
    contentkit::AiVariable v;
    v.name = name;
    v.type = type;
    v.elementWord = elementWord;
    v.words = std::move(words);
    return v;
}
constexpr uint16_t kInt = 0x21, kFloat = 0x22, kObject = 0x28;

/// An object of a model of these variables, functions, slot 0 track and
/// start-up events (event number -> function key).
HeroWorld::WordObject ModelObject(uint32_t key, uint32_t modelKey, std::vector<contentkit::AiVariable> vars,
                                  std::vector<uint32_t> functions, uint32_t slot0 = 0,
                                  std::vector<uint32_t> events = {})
{
    HeroWorld::WordObject o{key, modelKey, {}};
    contentkit::AiVars v;
    v.variables = std::move(vars);
    v.initTracks[0] = slot0;
    v.events = !events.empty();
    v.eventProcs = std::move(events);
    o.vars = v;
    o.functionKeys = std::move(functions);
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}

template <typename T>
T& At(OBJ_tdst_GameObject* object, uint32_t offset)
{
    return *reinterpret_cast<T*>(AI_InstanceOfObject(object)->puc_Variables + offset);
}

bool SlotRuns(OBJ_tdst_GameObject* object, int32_t slot, uint32_t key)
{
    const uint32_t f = AI_ResolveKey('\'', key);
    return f != 0 && f != 0xFFFFFFFFu && AI_InstanceOfObject(object)->aul_TrackFunctions[slot] == f;
}

// ---------------------------------------------------------------- NavBlocker

constexpr uint32_t kBlockerKey = 0x3d00e001u;

/// A blocker at (5, 5, 2) (its box 4..6 in x and y) over a registered 32 x 32
/// grid, started by the start-up events 5 (init) and 4 (start).
struct Blocker
{
    Blocker(int32_t blockWord, int32_t unblockWord, int32_t kind, int32_t startBlocked = 0, float blockDelay = 0,
            float unblockDelay = 0)
    {
        grid = gridtest::MakeGrid({4, 4, 4, 4, 8, 0.0f, 0.0f, 2.0f});
        GRID_tdst_Grid* grids[1] = {grid};
        GRID_tdst_AllGrids group{grids, 1, nullptr, nullptr};
        GRID_AddGrids(&group);
        const std::vector<contentkit::AiVariable> vars = {
            Var("mf_LastToggle", kFloat, 1, {0}),
            Var("mf_BlockDelay", kFloat, 1, {Bits(blockDelay)}),
            Var("mf_UnblockDelay", kFloat, 1, {Bits(unblockDelay)}),
            Var("mi_BlockMessage", kInt, 1, {uint32_t(blockWord)}),
            Var("pad_16", kInt, 1, {0}),
            Var("mb_AutoBlock", kInt, 1, {0}),
            Var("mi_UnblockMessage", kInt, 1, {uint32_t(unblockWord)}),
            Var("mb_StartBlocked", kInt, 1, {uint32_t(startBlocked)}),
            Var("mv_BoxMin", kInt, 3, {0, 0, 0}),
            Var("mb_AutoUnblock", kInt, 1, {0}),
            Var("mv_BoxMax", kInt, 3, {0, 0, 0}),
            Var("mb_Blocked", kInt, 1, {0}),
            Var("mi_GridValueKind", kInt, 1, {uint32_t(kind)}),
        };
        HeroWorld::WordObject o =
            ModelObject(kBlockerKey, 0x3d00e101u, vars, {kNavRun, kNavInit, kNavStart}, 0, {0, 0, 0, 0, kNavStart, kNavInit});
        o.position = {5, 5, 2};
        world.wordObjects.push_back(o);
        world.Load();
        blocker = world.Other(kBlockerKey);
        for (int event : {5, 4}) AI_TriggerEvent(blocker, event);
    }
    ~Blocker()
    {
        while (GRID_guc_AllGrids_Count) GRID_RemoveGrid(GRID_gapst_AllGrids[0], 0);
        GRID_Destroy(grid);
    }
    /// The message handled in the next frame.
    void Send(int32_t id, int32_t value)
    {
        AI_EvalFunc_MSGSendId_C(blocker, id, value);
        world.Frame();
    }
    int32_t Cell() const
    {
        const V p{5.5f, 5.5f, 2.0f};
        return AI_EvalFunc_GRIDGetCellValue_C(nullptr, &p);
    }
    int32_t Blocked() const { return At<int32_t>(blocker, 60); }
    HeroWorld world;
    GRID_tdst_Grid* grid = nullptr;
    OBJ_tdst_GameObject* blocker = nullptr;
};

TEST(NavBlocker, BlocksOnceUnblocksAndTakesOnlyItsCodedMessages)
{
    Blocker b(110, 111, 1);
    EXPECT_TRUE(SlotRuns(b.blocker, 0, kNavRun));
    EXPECT_EQ(b.Blocked(), 0);
    b.Send(110, 0);
    EXPECT_EQ(b.Blocked(), 1);
    EXPECT_EQ(b.Cell(), 24);
    b.Send(110, 0);
    EXPECT_EQ(b.Cell(), 24) << "a repeated block is dropped";
    const V outside{7.5f, 5.5f, 2.0f};
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &outside), 0) << "only under the box";
    b.Send(111, 0);
    EXPECT_EQ(b.Blocked(), 0);
    EXPECT_EQ(b.Cell(), 0);
    b.Send(111, 0);
    EXPECT_EQ(b.Cell(), 0) << "an unblock while free is dropped";

}

TEST(NavBlocker, CodedValuesSharedIdsAndKindZero)
{
    {
        // Value 3 coded in the high half of the word; kind 2 adds 32.
        Blocker coded(0x0003006e, 111, 2);
        coded.Send(110, 0);
        EXPECT_EQ(coded.Blocked(), 0) << "value 3 is not 3";
        coded.Send(110, 3);
        EXPECT_EQ(coded.Blocked(), 1);
        EXPECT_EQ(coded.Cell(), 32);
    }
    {
        // The same id for both: never taken as an unblock.
        Blocker same(110, 110, 1);
        same.Send(110, 0);
        same.Send(110, 0);
        EXPECT_EQ(same.Blocked(), 1);
        EXPECT_EQ(same.Cell(), 24);
    }
    {
        // Kind 0 toggles the state without touching the grid.
        Blocker none(110, 111, 0);
        none.Send(110, 0);
        EXPECT_EQ(none.Blocked(), 1);
        EXPECT_EQ(none.Cell(), 0);
    }
}

TEST(NavBlocker, StartsBlockedOnlyThroughMessage110AndTogglesOnItsOwnTimers)
{
    {
        Blocker started(110, 111, 1, 1);
        started.world.Frame();
        EXPECT_EQ(started.Blocked(), 1);
        EXPECT_EQ(started.Cell(), 24);
    }
    {
        Blocker other(120, 111, 1, 1);
        other.world.Frame();
        EXPECT_EQ(other.Blocked(), 0) << "the start message is 110 whatever the block word";
    }

    // Automatic: free for 2 s, blocked for 2 s, by turns.
    Blocker automatic(999999, 999999, 1, 0, 2.0f, 2.0f);
    EXPECT_EQ(At<int32_t>(automatic.blocker, 12), 110);
    EXPECT_EQ(At<int32_t>(automatic.blocker, 24), 111);
    std::vector<int32_t> states;
    for (int f = 0; f < 5 * 60; ++f)
    {
        automatic.world.Frame();
        if (f % 30 == 14) states.push_back(automatic.Blocked());
    }
    // Sampled every half second, a quarter second off the toggles.
    const std::vector<int32_t> want = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(states, want);
}

TEST(NavBlocker, WithoutAGridMessagesAreDropped)
{
    HeroWorld world;
    const std::vector<contentkit::AiVariable> vars = {Var("ai_Words", kInt, 17, std::vector<uint32_t>(17, 0))};
    HeroWorld::WordObject o = ModelObject(kBlockerKey, 0x3d00e101u, vars, {kNavRun, kNavInit, kNavStart}, 0,
                                          {0, 0, 0, 0, kNavStart, kNavInit});
    o.vars->variables[0].words[3] = 110;
    o.vars->variables[0].words[6] = 111;
    o.vars->variables[0].words[16] = 1;
    world.wordObjects.push_back(o);
    world.Load();
    OBJ_tdst_GameObject* blocker = world.Other(kBlockerKey);
    for (int event : {5, 4}) AI_TriggerEvent(blocker, event);
    ASSERT_EQ(GRID_guc_AllGrids_Count, 0);
    AI_EvalFunc_MSGSendId_C(blocker, 110, 0);
    world.Frame();
    EXPECT_EQ(At<int32_t>(blocker, 60), 0);
}

// ---------------------------------------------------------------- IO_HitLinkedObject

/// Objects of keys kFirstLinked + i; links[i] lists the indices object i links.
struct Linked
{
    static constexpr uint32_t kFirstLinked = 0x3d00e200u;
    explicit Linked(const std::vector<std::vector<int>>& links)
    {
        for (size_t i = 0; i < links.size(); ++i)
        {
            std::vector<uint32_t> array = {2, 4, 0, 0, 0, 0, 0, 0, 0, 0};
            for (size_t k = 0; k < links[i].size() && k < 8; ++k) array[2 + k] = kFirstLinked + uint32_t(links[i][k]);
            const std::vector<contentkit::AiVariable> vars = {
                Var("mi_State", kInt, 1, {0}),
                Var("mao_Linked", kObject, 8 | 2u << 30, array),
                Var("pad_44", kInt, 6, std::vector<uint32_t>(6, 0)),
                Var("mai_EndAction", kInt, 4, {0, 1, 2, 3}),
            };
            world.wordObjects.push_back(
                ModelObject(kFirstLinked + uint32_t(i), 0x3d010000u + uint32_t(i), vars, {kHitMessages}, kHitMessages));
        }
        world.Load();
        for (size_t i = 0; i < links.size(); ++i) objects.push_back(world.Other(kFirstLinked + uint32_t(i)));
    }
    /// A hurt message (id 1) of the kind to the object, handled in the next frame.
    void Strike(size_t i, int32_t type, int32_t subType, int32_t strength)
    {
        const V null{0, 0, 0};
        AI_EvalFunc_MSGSendFull_C(objects[i], 1, nullptr, nullptr, &null, &null, 0, 0,
                                  type | subType << 4 | strength << 8, 0);
        world.Frame();
    }
    int32_t State(size_t i) const { return At<int32_t>(objects[i], 0); }
    HeroWorld world;
    std::vector<OBJ_tdst_GameObject*> objects;
};

TEST(HitLinked, OnlyAStrengthOneMeleeStrikeOfSubTypeOneFinishesTheObjectAndItsLinks)
{
    const struct
    {
        int32_t type, subType, strength;
        bool finishes;
    } cases[] = {{4, 1, 1, true}, {4, 1, 2, false}, {3, 1, 1, false}, {4, 2, 1, false}, {4, 1, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.subType << " " << c.strength);
        Linked l({{1}, {}});
        l.Strike(0, c.type, c.subType, c.strength);
        EXPECT_EQ(l.State(0), c.finishes ? 4 : 0);
        EXPECT_EQ(l.State(1), c.finishes ? 4 : 0) << "the linked object";
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(l.objects[0]), 0) << "the message is taken either way";
    }
}

TEST(HitLinked, CyclesEndAndSharedLinksFinishOnce)
{
    Linked cycle({{1}, {0}});
    cycle.Strike(0, 4, 1, 1);
    EXPECT_EQ(cycle.State(0), 4);
    EXPECT_EQ(cycle.State(1), 4);

    // A diamond: 0 links 1 and 2, both link 3; the second link of 3 finds it finished.
    Linked diamond({{1, 2}, {3}, {3}, {}});
    diamond.Strike(0, 4, 1, 1);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(diamond.State(i), 4) << i;
    // A second strike on a finished object does nothing.
    diamond.Strike(3, 4, 1, 1);
    EXPECT_EQ(diamond.State(3), 4);
}

TEST(HitLinked, AThousandObjectChainFinishes)
{
    std::vector<std::vector<int>> links(1000);
    for (int i = 0; i + 1 < 1000; ++i) links[size_t(i)] = {i + 1};
    Linked chain(links);
    chain.Strike(0, 4, 1, 1);
    EXPECT_EQ(chain.State(999), 4);
    EXPECT_EQ(chain.State(500), 4);
}

// ---------------------------------------------------------------- CAM_FreeFly

constexpr uint32_t kFlyerKey = 0x3d00e301u;
constexpr float kMove = 2.0f, kTurn = 1.5f, kDt = 1.0f / 60.0f;

/// A flyer at the origin with the world's axes, started on slot 0.
struct Flyer
{
    Flyer()
    {
        const std::vector<contentkit::AiVariable> vars = {
            Var("mf_MoveSpeed", kFloat, 1, {Bits(kMove)}), Var("mi_PadIndex", kInt, 1, {0}),
            Var("mf_TurnSpeed", kFloat, 1, {Bits(kTurn)}), Var("mf_Focale", kFloat, 1, {Bits(1.2f)}),
            Var("mi_ViewIndex", kInt, 1, {0})};
        world.wordObjects.push_back(ModelObject(kFlyerKey, 0x3d00e401u, vars, {kFly, kFlyInit}, kFlyInit));
        world.Load();
        flyer = world.Other(kFlyerKey);
        world.Frame();  // the start
    }
    /// One frame with these actions held and the sticks as given (released after).
    void Fly(std::initializer_list<int32_t> held, V stick0 = {}, V stick1 = {})
    {
        for (int32_t a : held) world.pad.Button(a, true);
        world.pad.Stick(stick0.x, stick0.y);
        world.pad.Stick1(stick1.x, stick1.y);
        before = *OBJ_pst_GetAbsoluteMatrix(flyer);
        world.Frame(kDt);
        world.pad.Release();
    }
    const MATH_tdst_Matrix& M() const { return *OBJ_pst_GetAbsoluteMatrix(flyer); }
    V Moved() const { return {M().T.x - before.T.x, M().T.y - before.T.y, M().T.z - before.T.z}; }
    /// The turn of an axis about the world's vertical (radians).
    float Yaw() const { return std::atan2(M().I.y, M().I.x) - std::atan2(before.I.y, before.I.x); }
    bool Still() const { return std::memcmp(&M(), &before, sizeof before) == 0; }
    HeroWorld world;
    OBJ_tdst_GameObject* flyer = nullptr;
    MATH_tdst_Matrix before{};
};

TEST(FreeFly, TheStartHandsTheSlotToTheFlyTrack)
{
    Flyer f;
    EXPECT_TRUE(SlotRuns(f.flyer, 0, kFly));
}

TEST(FreeFly, SticksButtonsAndTheFastModeByTheTable)
{
    // A stick component under 0.3 does nothing; from 0.3 on (the
    // controller's nearest step above) it is taken whole.
    Flyer f;
    f.Fly({}, {0.29f, 0, 0});
    EXPECT_TRUE(f.Still());
    f.Fly({}, {0.30002f, 0, 0});
    EXPECT_NEAR(f.Yaw(), -0.30002f * kDt * kTurn, 1e-4f);
    f.Fly({}, {}, {0, -0.30002f, 0});
    EXPECT_NEAR(std::hypot(f.Moved().x, f.Moved().y), 0.30002f * kDt * kMove, 1e-4f);

    // Action 6: four times, unless 7 is held; 7 also locks height and roll.
    Flyer fast;
    fast.Fly({6}, {1.0f, 0, 0});
    EXPECT_NEAR(fast.Yaw(), -4.0f * kDt * kTurn, 1e-4f);
    fast.Fly({6, 7}, {1.0f, 0, 0});
    EXPECT_NEAR(fast.Yaw(), -kDt * kTurn, 1e-4f);
    fast.Fly({7, 12});
    EXPECT_TRUE(fast.Still()) << "height locked";
    fast.Fly({7, 5});
    EXPECT_TRUE(fast.Still()) << "roll locked";

    // 12 and 14 together rise; 5 and 4 together roll by -dt T F.
    Flyer up;
    up.Fly({12, 14, 6});
    EXPECT_NEAR(up.Moved().z, 4.0f * kDt * kMove, 1e-5f);
    up.Fly({5, 4});
    const float roll = std::atan2(up.M().I.z, up.M().I.x) - std::atan2(up.before.I.z, up.before.I.x);
    EXPECT_NEAR(std::fabs(roll), kDt * kTurn, 1e-4f);
    EXPECT_NEAR(up.Moved().z, 0.0f, 1e-6f);

    // A time factor of 0 holds it still.
    Flyer frozen;
    AI_EvalFunc_OBJSetTimeFactor_C(frozen.flyer, 0.0f);
    frozen.Fly({6, 12}, {1, 1, 0}, {1, 1, 0});
    EXPECT_TRUE(frozen.Still());
}

// ---------------------------------------------------------------- FX_ActorParticleZone

constexpr uint32_t kParticleZoneKey = 0x3d00e501u;

/// A zone of radius 3 (in the content) at x from the hero at the origin.
struct ParticleZone
{
    explicit ParticleZone(float x)
    {
        std::vector<uint32_t> times = {9};
        times.resize(10, 0);
        const std::vector<contentkit::AiVariable> vars = {
            Var("pad_0", kInt, 1, {0}),
            Var("mao_Bones", kObject, 9, std::vector<uint32_t>(9, 0)),
            Var("mo_ParticleGenA", kObject, 1, {0}),
            Var("mo_ParticleGenB", kObject, 1, {0}),
            Var("mf_LastQuietTime", kFloat, 1, {0}),
            Var("mf_Radius", kFloat, 1, {Bits(3.0f)}),
            Var("maf_BoneEmitTime", kFloat, 9 | 1u << 30, times),
        };
        HeroWorld::WordObject o =
            ModelObject(kParticleZoneKey, 0x3d00e601u, vars, {kZoneWait, kZoneEmit, kZoneInit}, kZoneInit);
        o.position = {x, 0, 0};
        world.wordObjects.push_back(o);
        world.wordObjects.push_back(leveltest::PulseManager(false));
        world.Load();
        leveltest::Start(world.Other(leveltest::kManagerKey));
        zone = world.Other(kParticleZoneKey);
        world.Frame();  // the start
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) world.Frame();
    }
    void MoveTo(float x)
    {
        const V at{x, 0, 0};
        AI_EvalFunc_OBJSetPos_C(zone, &at);
    }
    HeroWorld world;
    OBJ_tdst_GameObject* zone = nullptr;
};

TEST(ParticleZone, StartsUnderTheRadiusStopsBeyondTheBandAndSkipsMissingBones)
{
    ParticleZone near(2.9f);
    EXPECT_FLOAT_EQ(At<float>(near.zone, 52), 9.0f) << "the radius squared";
    EXPECT_TRUE(SlotRuns(near.zone, 0, kZoneWait));
    // The hero is tested on the zone's one-in-eleven passes: it starts
    // emitting on the first of them and not before. (The AI pass counter is a
    // byte and runs on from earlier worlds: across its wrap one period lasts
    // up to fourteen passes.)
    for (int n = 0; n < 14 && !SlotRuns(near.zone, 0, kZoneEmit); ++n)
    {
        near.world.Frame();
        EXPECT_EQ(SlotRuns(near.zone, 0, kZoneEmit), AI_EvalFunc_AIOneFrameIn11_C(near.zone) == 1) << "pass " << n;
    }
    EXPECT_TRUE(SlotRuns(near.zone, 0, kZoneEmit)) << "within one period";
    // The hero's kit skeleton has none of the nine bones: nothing emits, no
    // pulse, and the quiet time follows the clock.
    near.Frames(3);
    EXPECT_FLOAT_EQ(At<float>(near.zone, 48), AI_EvalFunc_TIMEGet_C());
    EXPECT_TRUE(leveltest::Queue(near.world.Other(leveltest::kManagerKey)).empty());
    // 3.1 m lies in the band (9 < 9.61 < 10): still emitting; 3.2 m leaves.
    near.MoveTo(3.1f);
    near.Frames(2);
    EXPECT_TRUE(SlotRuns(near.zone, 0, kZoneEmit));
    near.MoveTo(3.2f);
    near.world.Frame();
    EXPECT_TRUE(SlotRuns(near.zone, 0, kZoneWait));

    ParticleZone far(3.0f);
    far.Frames(22);
    EXPECT_TRUE(SlotRuns(far.zone, 0, kZoneWait)) << "not under 3 m";
}
}  // namespace
