// The small models registered with the camera models, run by the AI pass on
// kit-written objects: the navigation blocker on a registered grid, the
// hit-linked object's chains, the hero particle zone's wait and emission,
// and the free-fly camera object under the pad.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <fstream>
#include <filesystem>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/TrackListWriter.h"
#include "collision/GridTestSupport.h"
#include "engine/OBJects/OBJgameobject.h"
#include "ai/functions/AIFtime.h"
#include "gfx/PGENgenerator.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLpulse.h"
#include "sdk/ERRors/ERRlog.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"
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

/// An action kit for a linked object (keys from base): actions 0 to 3, each
/// one item that waits a second. Each object has its own (an object's kit
/// goes with it).
std::vector<std::pair<uint32_t, std::string>> LinkedKitFiles(uint32_t base)
{
    contentkit::TrackEvent wait;
    wait.duration = 60;
    contentkit::Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    t.events = {wait};
    contentkit::TrackList l;
    l.tracks = {t};
    std::vector<std::pair<uint32_t, std::string>> files;
    std::vector<uint32_t> actions;
    for (uint32_t n = 0; n < 4; ++n)
    {
        files.push_back({base + 5 + n, contentkit::TrackListWriter::Write(l)});
        contentkit::ActionItem item;
        item.lists = {base + 5 + n, 0, 0, 0, 0, 0, 0, 0};
        contentkit::Action a;
        a.items = {item};
        files.push_back({base + 1 + n, contentkit::ActionWriter::Write(a)});
        actions.push_back(base + 1 + n);
    }
    files.push_back({base, contentkit::ActionWriter::Kit(actions)});
    return files;
}

/// Objects of keys kFirstLinked + i, each standing in state 1 (its end
/// action mai_EndAction[1] = 3) and, but in long chains, animated by a kit
/// of its own; links[i] lists the indices object i links, in an array of
/// the dimension words given (2 x 4 in good content).
struct Linked
{
    static constexpr uint32_t kFirstLinked = 0x3d00e200u;
    explicit Linked(const std::vector<std::vector<int>>& links) : Linked({2, 4}, links) {}
    Linked(std::pair<uint32_t, uint32_t> dims, const std::vector<std::vector<int>>& links)
    {
        for (size_t i = 0; i < links.size(); ++i)
        {
            std::vector<uint32_t> array = {dims.first, dims.second, 0, 0, 0, 0, 0, 0, 0, 0};
            for (size_t k = 0; k < links[i].size() && k < 8; ++k) array[2 + k] = kFirstLinked + uint32_t(links[i][k]);
            const std::vector<contentkit::AiVariable> vars = {
                Var("mi_State", kInt, 1, {1}),
                Var("mao_Linked", kObject, 8 | 2u << 30, array),
                Var("pad_44", kInt, 6, std::vector<uint32_t>(6, 0)),
                Var("mai_EndAction", kInt, 4, {2, 3, 0, 1}),
            };
            HeroWorld::WordObject o =
                ModelObject(kFirstLinked + uint32_t(i), 0x3d010000u + uint32_t(i), vars, {kHitMessages}, kHitMessages);
            if (links.size() <= 8)
            {
                o.actionKitKey = 0x3d00e400u + 0x10u * uint32_t(i);
                for (auto& file : LinkedKitFiles(o.actionKitKey)) world.extraFiles.push_back(file);
            }
            world.wordObjects.push_back(o);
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
    int32_t Action(size_t i) const { return AI_EvalFunc_ACTGetAction_C(objects[i]); }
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
        const int32_t standing = l.Action(0);
        l.Strike(0, c.type, c.subType, c.strength);
        EXPECT_EQ(l.State(0), c.finishes ? 4 : 1);
        EXPECT_EQ(l.State(1), c.finishes ? 4 : 1) << "the linked object";
        EXPECT_EQ(l.Action(0), c.finishes ? 3 : standing) << "the end action of state 1";
        EXPECT_EQ(l.Action(1), c.finishes ? 3 : standing);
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
    AI_EvalFunc_ACTSetAction_C(diamond.objects[3], 0);
    diamond.Strike(3, 4, 1, 1);
    EXPECT_EQ(diamond.State(3), 4);
    EXPECT_EQ(diamond.Action(3), 0) << "no end action again";
}

// Link arrays whose dimension words do not hold the 2 x 4 links the chain
// reads are content errors, said once per load: the struck object still
// finishes, its links are not read (no fatal index, no read past the
// buffer). The variables' reader already refuses dimensions whose product
// exceeds the 8 elements stored.
TEST(HitLinked, ALinkArrayOfOtherDimensionsIsAContentErrorAndItsLinksAreNotRead)
{
    const auto folder = std::filesystem::temp_directory_path() / ("linked164_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const struct
    {
        uint32_t outer, inner;
        bool good;
    } cases[] = {{2, 4, true}, {1, 4, false}, {2, 3, false}, {4, 2, false}, {8, 1, false}, {0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.outer << " x " << c.inner);
        ERR_InitLog();
        {
            Linked l({c.outer, c.inner}, {{1}, {}});
            l.Strike(0, 4, 1, 1);
            l.Strike(0, 4, 1, 1);
            EXPECT_EQ(l.State(0), 4);
            EXPECT_EQ(l.Action(0), 3);
            EXPECT_EQ(l.State(1), c.good ? 4 : 1) << "the link";
        }
        ERR_CloseLog();
        std::ifstream in("KOO.LOG");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string line = "[Content error] IO_HitLinkedObject: object of AI key";
        size_t count = 0;
        for (size_t at = 0; (at = log.find(line, at)) != std::string::npos; ++at) ++count;
        EXPECT_EQ(count, c.good ? 0u : 1u) << log;
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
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

constexpr uint32_t kParticleZoneKey = 0x3d00e501u, kGeneratorA = 0x3d00e510u, kGeneratorB = 0x3d00e511u;

/// A zone of radius 3 (in the content) at the place given, the hero at the
/// origin: with the kit's skeleton (the nine bones the zone tests) or
/// without, and the two particle objects its content names (emitting
/// generators, their own emitter first).
struct ParticleZone
{
    struct Options
    {
        V at{0, 0, 0};
        bool skeleton = false;
        uint32_t heroKey = 0xcc000431u;
    };
    explicit ParticleZone(float x) : ParticleZone(Options{{x, 0, 0}}) {}
    explicit ParticleZone(const Options& o)
    {
        std::vector<uint32_t> times = {9};
        times.resize(10, 0);
        const std::vector<contentkit::AiVariable> vars = {
            Var("pad_0", kInt, 1, {0}),
            Var("mao_Bones", kObject, 9, std::vector<uint32_t>(9, 0)),
            Var("mo_ParticleGenA", kObject, 1, {kGeneratorA}),
            Var("mo_ParticleGenB", kObject, 1, {kGeneratorB}),
            Var("mf_LastQuietTime", kFloat, 1, {0}),
            Var("mf_Radius", kFloat, 1, {Bits(3.0f)}),
            Var("maf_BoneEmitTime", kFloat, 9 | 1u << 30, times),
        };
        HeroWorld::WordObject z =
            ModelObject(kParticleZoneKey, 0x3d00e601u, vars, {kZoneWait, kZoneEmit, kZoneInit}, kZoneInit);
        z.position = o.at;
        world.wordObjects.push_back(z);
        world.wordObjects.push_back(leveltest::PulseManager(false));
        for (uint32_t key : {kGeneratorA, kGeneratorB})
        {
            contentkit::ParticleGenerator g;
            g.capacity = 16;
            g.flags = PGEN_Cul_Active;
            HeroWorld::Marker m{key};
            m.particles = g;
            world.markers.push_back(m);
        }
        world.heroKey = o.heroKey;
        world.room = {HeroWorld::Floor()};
        if (o.skeleton) world.WithSkeleton();
        world.Load();
        manager = world.Other(leveltest::kManagerKey);
        leveltest::Start(manager);
        zone = world.Other(kParticleZoneKey);
        world.Frame();  // the start
    }
    /// Frames as the engine runs them: the animation (the bones posed), the
    /// AI, the collisions (the hero standing on the floor).
    void Frames(int n, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            world.Animate();
            world.Frame(seconds);
            world.Collide();
        }
    }
    void MoveTo(float x)
    {
        const V at{x, 0, 0};
        AI_EvalFunc_OBJSetPos_C(zone, &at);
    }
    /// Sources each generator holds besides its own emitter.
    int32_t Sources(size_t generator) const
    {
        const PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(world.markers[generator].object);
        return list ? list->l_Count - 1 : -1;
    }
    /// Pulses queued since the last call (the queue emptied after reading).
    size_t TakePulses()
    {
        const size_t n = leveltest::Queue(manager).size();
        Pulse_Manager_fnv_Reset(manager);
        return n;
    }
    herotest::ModifierTypes types;  ///< the skeleton's modifiers
    HeroWorld world;
    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* manager = nullptr;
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

// A world without the hero: the zone does nothing (it never starts
// emitting) and says so once per load.
TEST(ParticleZone, WithoutTheHeroTheZoneDoesNothingAndSaysSoOnce)
{
    const auto folder = std::filesystem::temp_directory_path() / ("zone162_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    ERR_InitLog();
    {
        ParticleZone z(ParticleZone::Options{{0, 0, 0}, false, 0x3d00e777u});
        z.Frames(40);
        EXPECT_TRUE(SlotRuns(z.zone, 0, kZoneWait));
        EXPECT_EQ(z.Sources(0), 0);
        EXPECT_TRUE(leveltest::Queue(z.manager).empty());
    }
    ERR_CloseLog();
    std::ifstream in("KOO.LOG");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "FX_ActorParticleZone_trk_Wait: no hero object (0xcc000431) in the world";
    size_t count = 0;
    for (size_t at = 0; (at = log.find(line, at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << line << "\n" << log;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// Over the hero the zone puts a source at each of the nine bones inside its
// volume in both generators, each bone at most every 0.2 s; the seven bones
// other than the hands rumble, with one chance in 3 of a pulse while they
// have rumbled for under 2 s, in 7 under 5 s, in 15 after; a frame without
// their rumble starts the count again. Hands alone: particles, no pulse, no
// stamp on the hero.
TEST(ParticleZone, BonesInTheVolumeEmitAndTheRumblePulsesByItsOdds)
{
    constexpr float kQuarter = 0.25f;  // every bone emits on every frame of this length
    ParticleZone z(ParticleZone::Options{{0, 0, 1}, true});
    z.Frames(11);
    ASSERT_TRUE(SlotRuns(z.zone, 0, kZoneEmit));
    // The nine bones, each a source in both generators at its place.
    const int32_t before = z.Sources(0);
    z.Frames(1, kQuarter);
    EXPECT_EQ(z.Sources(0) - before, 9);
    EXPECT_EQ(z.Sources(1), z.Sources(0)) << "both generators";
    const PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(z.world.markers[0].object);
    const int32_t entries[9] = {1, 10, 20, 22, 23, 11, 12, 13, 14};
    for (int32_t i = 0; i < 9; ++i)
    {
        ASSERT_EQ(AI2C_RefToObject(At<uint32_t>(z.zone, 4 + 4 * uint32_t(i))), z.world.Bone(entries[i]))
            << "the start took bone entry " << entries[i];
        const V at = cam::PosOf(z.world.Bone(entries[i]));
        const V got = list->pst_Emitters[list->l_Count - 9 + i].st_Frame.T;
        EXPECT_NEAR(got.x, at.x, 1e-4f) << "bone entry " << entries[i];
        EXPECT_NEAR(got.y, at.y, 1e-4f) << "bone entry " << entries[i];
        EXPECT_NEAR(got.z, at.z, 1e-4f) << "bone entry " << entries[i];
    }
    EXPECT_FLOAT_EQ(z.world.Vars().Get(hero::mf_StampA), AI_EvalFunc_TIMEGet_C()) << "the rumble stamps the hero";
    const int32_t after = z.Sources(0);
    z.Frames(1);
    EXPECT_EQ(z.Sources(0), after) << "not again within 0.2 s";

    // The odds: runs of 20 quarter-second frames (5 s: 8 under 2 s, 12 under
    // 5 s), each after a quiet frame (the volume moved off the bones but the
    // hero still in reach), then one long run.
    z.TakePulses();
    uint32_t pulses[3] = {0, 0, 0}, frames[3] = {0, 0, 0};
    for (int run = 0; run < 40; ++run)
    {
        z.MoveTo(2.5f);
        z.Frames(1, kQuarter);
        EXPECT_FLOAT_EQ(At<float>(z.zone, 48), AI_EvalFunc_TIMEGet_C()) << "the quiet frame";
        z.TakePulses();
        const V over{0, 0, 1};
        AI_EvalFunc_OBJSetPos_C(z.zone, &over);
        for (int f = 0; f < 20; ++f)
        {
            const float t = AI_EvalFunc_TIMEGet_C() + kQuarter - At<float>(z.zone, 48);
            z.Frames(1, kQuarter);
            const int band = t < 2.0f ? 0 : t < 5.0f ? 1 : 2;
            pulses[band] += uint32_t(z.TakePulses());
            ++frames[band];
        }
    }
    for (int f = 0; f < 400; ++f)
    {
        z.Frames(1, kQuarter);
        pulses[2] += uint32_t(z.TakePulses());
        ++frames[2];
    }
    const double rate[3] = {double(pulses[0]) / frames[0], double(pulses[1]) / frames[1], double(pulses[2]) / frames[2]};
    EXPECT_NEAR(rate[0], 1.0 / 3.0, 0.08) << pulses[0] << " of " << frames[0];
    EXPECT_NEAR(rate[1], 1.0 / 7.0, 0.05) << pulses[1] << " of " << frames[1];
    EXPECT_NEAR(rate[2], 1.0 / 15.0, 0.025) << pulses[2] << " of " << frames[2];

    // The hands alone (a volume 1.15 m to the side of the hero's axis
    // reaches them, not the bones on it): particles, no pulse, no stamp.
    ParticleZone hands(ParticleZone::Options{{0, 1.15f, 1}, true});
    hands.Frames(12);
    ASSERT_TRUE(SlotRuns(hands.zone, 0, kZoneEmit));
    const float stamp = hands.world.Vars().Get(hero::mf_StampA);
    const int32_t handsBefore = hands.Sources(0);
    for (int f = 0; f < 8; ++f)
    {
        hands.Frames(1, kQuarter);
        EXPECT_EQ(hands.TakePulses(), 0u) << f;
    }
    EXPECT_EQ(hands.Sources(0) - handsBefore, 16) << "two hands, eight frames";
    EXPECT_EQ(hands.world.Vars().Get(hero::mf_StampA), stamp);
    EXPECT_FLOAT_EQ(At<float>(hands.zone, 48), AI_EvalFunc_TIMEGet_C()) << "no rumble: quiet";
}
}  // namespace
