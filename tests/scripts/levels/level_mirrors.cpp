// The mirror puzzle in a level world: a source, mirrors and receivers are
// marks with small collision boxes in a horizontal plane 3 m up, the
// mirrors' boxes of a reflecting material; their facings come from their
// tilts about the vertical (a sight of -y turned by the tilt), so every
// beam's path is known in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/PuzzleWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/levels/LVLmirrors.h"
#include "scripts/support/LevelWorld.h"

namespace level_mirrors_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using lvl::MirrorVars;
using V = MATH_tdst_Vector;

constexpr uint32_t kPuzzleModel = 0x3d7e0201u, kSaveKey = 0x3d7e0280u;
constexpr float kPi = 3.14159265f;
const V kBase{20, 20, 3};

/// One emitter: where it stands (relative to the base), its tilt, its box's
/// half sizes, its beam's start and whether its surface reflects.
struct Emitter
{
    V at;
    float tilt;
    V offset;
    V half{0.25f, 0.25f, 0.25f};
    bool reflects = true;
};

/// The source faces +x; mirror 1 at (10, 0) turns +x into +y, mirror 2 at
/// (10, 10) turns +y into -x, towards receiver 1 at (0, 10).
const Emitter kSource{{0, 0, 0}, kPi / 2, {0.5f, 0, 0}};
const Emitter kMirror1{{10, 0, 0}, -3 * kPi / 4, {0, 0.5f, 0}};
const Emitter kMirror2{{10, 10, 0}, -kPi / 4, {-0.5f, 0, 0}};
const V kReceiver0At{-10, -10, 0}, kReceiver1At{0, 10, 0};

struct Options
{
    /// The emitters by index (a null position skips the index).
    std::vector<Emitter> emitters{kSource, kMirror1, kMirror2};
    size_t source = 0;
    int32_t autoOff[4] = {1, 1, 0, 0};
    int32_t sendOn[4] = {1, 1, 1, 1};
    int32_t saveKey = int32_t(kSaveKey), startRunning = 1;
};

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}
float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
bool Near(const V& a, const V& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}
std::string Text(const V& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

struct Room
{
    LevelWorld w;
    size_t self = 0;
    std::vector<uint32_t> emitters;
    uint32_t receivers[2] = {}, targets[2] = {};
    float loaded = 0.0f;

    explicit Room(const Options& opt = {})
    {
        contentkit::MirrorObjects o;
        for (size_t i = 0; i < opt.emitters.size(); ++i)
        {
            const Emitter& e = opt.emitters[i];
            const uint32_t key = AddBox(e.at, e.half, e.reflects ? lvl::kMirrorReflectingFilter : 0u);
            emitters.push_back(key);
            o.emitters[i] = key;
            o.tilts[i] = e.tilt;
            o.beamOffsets[i][0] = e.offset.x, o.beamOffsets[i][1] = e.offset.y, o.beamOffsets[i][2] = e.offset.z;
        }
        o.source = emitters.at(opt.source);
        const V at[2] = {kReceiver0At, kReceiver1At};
        for (int j = 0; j < 2; ++j)
        {
            receivers[j] = AddBox(at[j], {0.25f, 0.25f, 0.25f}, 0);
            o.receivers[j] = receivers[j];
            // A target that keeps its messages; receiver 1's gets message 111 at switch-on.
            targets[j] = w.AddMark({-5.0f, float(j), 0});
            w.c.e.world.wordObjects.back().identity = OBJ_C_IdentityFlag_Msg;
            o.targets[j][0] = targets[j];
            o.messageKinds[j][0] = j;
        }
        for (int j = 0; j < 4; ++j) o.autoOff[j] = opt.autoOff[j], o.sendOn[j] = opt.sendOn[j];
        o.saveKey = opt.saveKey;
        o.startRunning = opt.startRunning;
        ModelKeys keys;
        // The content runs the setup before the init.
        keys.init = lvl::kMirrorSetupKey;
        keys.start = lvl::kMirrorInitKey;
        keys.exit = lvl::kMirrorExitKey;
        keys.others = {lvl::kMirrorMessagesKey, lvl::kMirrorUpdateKey, lvl::kMirrorRefreshKey, lvl::kMirrorSaveKey};
        self = w.AddModel(LevelLayout::MirrorPuzzle, kPuzzleModel, keys, contentkit::MirrorWords(o));
        Load();
    }
    void Load()
    {
        w.Load();
        loaded = AI_EvalFunc_TIMEGet_C();
    }
    uint32_t AddBox(const V& at, const V& half, uint32_t flags)
    {
        const uint32_t key = w.AddMark(Add(kBase, at));
        auto& o = w.c.e.world.wordObjects.back();
        o.box = {-half.x, -half.y, -half.z, half.x, half.y, half.z};
        o.boxMaterialFlags = flags;
        return key;
    }
    OBJ_tdst_GameObject* Self() const { return w.Model(self); }
    const MirrorVars& Vars() const
    {
        return *reinterpret_cast<const MirrorVars*>(AI_InstanceOfObject(Self())->puc_Variables);
    }
    /// Where emitter i's beam starts and ends.
    V BeamFrom(int i) const { return AI_EvalFunc_SFXGetVector_C(Self(), Vars().ai_BeamId[i], 1200); }
    V BeamTo(int i) const { return AI_EvalFunc_SFXGetVector_C(Self(), Vars().ai_BeamId[i], 1201); }
    /// The ids of the messages waiting for receiver j's target.
    std::vector<int32_t> TargetMessages(int j) const
    {
        std::vector<int32_t> ids;
        OBJ_tdst_GameObject* t = w.Mark(targets[j]);
        const int n = AI_EvalFunc_MSGCount_C(t);
        for (int k = 0; k < n; ++k) ids.push_back(AI_EvalFunc_MSGGet_C(t, k)->l_Id);
        return ids;
    }
    void Send(int32_t id, int32_t value = 0)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = value;
        AI_EvalFunc_MSGSend_C(Self(), &m);
    }
    void RunUntil(float seconds)
    {
        while (AI_EvalFunc_TIMEGet_C() < loaded + seconds) w.Frame();
    }
};

TEST(MirrorPuzzle, TheBeamFollowsTheSourceAndTwoMirrorsToTheReceiverInOneUpdate)
{
    Room r;
    const MirrorVars& v = r.Vars();
    // The first update meets mirror 1 before its facing is known: nothing is lit.
    EXPECT_EQ(v.ab_Lit[1], 0);
    EXPECT_EQ(v.ai_Target[0], -1);
    EXPECT_TRUE(Near(r.BeamTo(0), Add(kBase, {10.0f, 0, 0}))) << Text(r.BeamTo(0));
    r.w.Frame();
    EXPECT_EQ(v.ai_Target[0], 1);
    EXPECT_EQ(v.ai_Target[1], 2);
    EXPECT_EQ(v.ai_Target[2], -1) << "a receiver is no emitter";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.ab_Lit[i], 1) << i;
    EXPECT_EQ(v.ab_ReceiverOn[1], 1);
    EXPECT_EQ(v.ab_ReceiverHit[1], 1);
    EXPECT_EQ(v.ab_ReceiverOn[0], 0);
    // Each beam from its emitter's offset to 0.25 past the box it meets.
    const struct
    {
        int emitter;
        V from, to;
    } beams[] = {
        {0, Add(kBase, {0.5f, 0, 0}), Add(kBase, {10.0f, 0, 0})},
        {1, Add(kBase, {10, 0.5f, 0}), Add(kBase, {10, 10.0f, 0})},
        {2, Add(kBase, {9.5f, 10, 0}), Add(kBase, {0, 10, 0})},
    };
    for (const auto& b : beams)
    {
        EXPECT_TRUE(Near(r.BeamFrom(b.emitter), b.from)) << b.emitter << " " << Text(r.BeamFrom(b.emitter));
        EXPECT_TRUE(Near(r.BeamTo(b.emitter), b.to)) << b.emitter << " " << Text(r.BeamTo(b.emitter));
    }
}

TEST(MirrorPuzzle, EachMirrorSendsTheReflectionOfTheBeamThatLitIt)
{
    Room r;
    r.w.Frame();
    const MirrorVars& v = r.Vars();
    // The source sends along its facing; each mirror the reflection m - 2(m.n)n.
    EXPECT_TRUE(Near(v.av_Incoming[1], v.av_Normal[0])) << Text(v.av_Incoming[1]);
    for (int i : {1, 2})
    {
        const V& m = v.av_Incoming[i];
        const V& n = v.av_Normal[i];
        const V expected = Add(m, n, -2.0f * Dot(m, n));
        const V next = i == 1 ? v.av_Incoming[2] : V{-1, 0, 0};
        EXPECT_TRUE(Near(next, expected)) << i << " " << Text(next) << " vs " << Text(expected);
    }
    EXPECT_TRUE(Near(v.av_Incoming[2], {0, 1, 0}));
}

TEST(MirrorPuzzle, InDescendingIndexOrderTheChainGrowsOneLinkPerUpdate)
{
    Options o;
    o.emitters = {kMirror2, kMirror1, kSource};
    o.source = 2;
    Room r(o);
    const MirrorVars& v = r.Vars();
    // Load's frame ran the first update: the source lit mirror 1 only.
    const struct
    {
        int32_t mirror2, mirror1, receiver;
    } frames[] = {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
    for (size_t f = 0; f < std::size(frames); ++f)
    {
        if (f) r.w.Frame();
        EXPECT_EQ(v.ab_Lit[0], frames[f].mirror2) << "update " << f + 1;
        EXPECT_EQ(v.ab_Lit[1], frames[f].mirror1) << "update " << f + 1;
        EXPECT_EQ(v.ab_ReceiverOn[1], frames[f].receiver) << "update " << f + 1;
    }
}

TEST(MirrorPuzzle, ABeamOnAMirrorsBackChangesNothing)
{
    Options o;
    // Mirror 1 turned half a turn: the source's beam meets its back.
    o.emitters[1].tilt += kPi;
    Room r(o);
    r.w.Frame();
    const MirrorVars& v = r.Vars();
    EXPECT_EQ(v.ab_Lit[1], 0);
    EXPECT_EQ(v.ai_Target[0], -1);
    EXPECT_EQ(v.ab_Lit[0], 1) << "the source keeps its light";
    EXPECT_EQ(v.ab_ReceiverHit[1], 0);
    EXPECT_TRUE(Near(r.BeamTo(0), Add(kBase, {10.0f, 0, 0}))) << "the beam still stops at the mirror";
}

TEST(MirrorPuzzle, AnUnlitEmitterThatHadLitTheSourceUnlightsIt)
{
    // Mirror 1, slightly turned, sends the beam back onto the source's wide
    // reflecting front; the source's reflection then passes beside mirror 1,
    // which loses its light and takes the source's with it.
    Options o;
    Emitter source = kSource;
    source.half = {0.25f, 3.0f, 0.25f};
    Emitter mirror = kMirror1;
    mirror.tilt = -kPi / 2 - std::atan(0.1f);  // normal along (-1, 0.1, 0)
    mirror.offset = {-0.5f, 0, 0};
    o.emitters = {source, mirror};
    Room r(o);
    r.w.Frame();
    const MirrorVars& v = r.Vars();
    // The source lit mirror 1, mirror 1 lit the source.
    EXPECT_EQ(v.ai_Target[1], 0);
    // Its beam: the reflection of +x on (-1, 0.1, 0), from 0.5 before it to
    // 0.25 past the source's front.
    const V n{-1.0f / std::sqrt(1.01f), 0.1f / std::sqrt(1.01f), 0};
    const V d = Add({1, 0, 0}, n, -2.0f * n.x);
    const V end = Add(Add(kBase, {9.5f, 0, 0}), d, 9.25f / -d.x + 0.25f);
    EXPECT_TRUE(Near(r.BeamTo(1), end)) << Text(r.BeamTo(1)) << " vs " << Text(end);
    r.w.Frame();
    EXPECT_EQ(v.ab_Lit[1], 0) << "the source's reflection misses mirror 1";
    EXPECT_EQ(v.ab_Lit[0], 0) << "mirror 1, unlit, took the source's light";
    EXPECT_EQ(v.ai_Target[1], -1);
    r.w.Frame();
    r.w.Frame();
    EXPECT_EQ(v.ab_Lit[0], 0);
    EXPECT_EQ(v.ab_Lit[1], 0);
}

TEST(MirrorPuzzle, AReceiverWithAutoOffSwitchesOffAQuarterSecondAfterTheLastHit)
{
    for (int32_t autoOff : {1, 0})
    {
        Options o;
        o.autoOff[1] = autoOff;
        Room r(o);
        r.w.Frame();
        const MirrorVars& v = r.Vars();
        ASSERT_EQ(v.ab_ReceiverOn[1], 1);
        // Receiver 1's target is told 111 at switch-on (its message kind is 1).
        EXPECT_EQ(r.TargetMessages(1), std::vector<int32_t>{111});
        // Mirror 2 taken away from the chain: the source's light no longer
        // reaches the receiver once mirror 1's target is lost.
        const float lastHit = v.af_LastHit[1];
        OBJ_tdst_GameObject* mirror1 = r.w.Mark(r.emitters[1]);
        const V away{0, 0, 50};
        AI_EvalFunc_OBJSetPos_C(mirror1, &away);
        while (AI_EvalFunc_TIMEGet_C() + herotest::kFrame < lastHit + 0.25f - 1e-4f)
        {
            r.w.Frame();
            ASSERT_EQ(v.ab_ReceiverOn[1], 1) << "still within 0.25 s";
        }
        r.w.Frame();
        r.w.Frame();
        EXPECT_EQ(v.ab_ReceiverOn[1], autoOff ? 0 : 1) << autoOff;
        const std::vector<int32_t> told = autoOff ? std::vector<int32_t>{111, 111} : std::vector<int32_t>{111};
        EXPECT_EQ(r.TargetMessages(1), told) << autoOff;
        EXPECT_EQ(v.ab_ReceiverHit[1], 1) << "the hit is kept";
    }
}

TEST(MirrorPuzzle, WithoutSendOnTheSwitchOnTellsNoTargetButTheSwitchOffDoes)
{
    Options o;
    o.sendOn[1] = 0;
    Room r(o);
    r.w.Frame();
    const MirrorVars& v = r.Vars();
    ASSERT_EQ(v.ab_ReceiverOn[1], 1);
    EXPECT_EQ(v.ai_FadeState[1], 2) << "it fades in all the same";
    EXPECT_TRUE(r.TargetMessages(1).empty());
    const V away{0, 0, 50};
    AI_EvalFunc_OBJSetPos_C(r.w.Mark(r.emitters[1]), &away);
    r.w.Run(0.5f);
    EXPECT_EQ(v.ab_ReceiverOn[1], 0);
    EXPECT_EQ(r.TargetMessages(1), std::vector<int32_t>{111});
}

TEST(MirrorPuzzle, StartAndStopMessagesOnlyActWhenTheyChangeSomething)
{
    Options o;
    o.startRunning = 0;
    Room r(o);
    const MirrorVars& v = r.Vars();
    EXPECT_EQ(v.b_Running, 0);
    r.Send(111);
    r.w.Frame();
    EXPECT_EQ(v.b_Stopped, 0) << "111 while stopped";
    EXPECT_EQ(v.ab_Lit[1], 0) << "no beam network yet";
    r.Send(110);
    for (int f = 0; f < 3; ++f) r.w.Frame();
    EXPECT_EQ(v.b_Running, 1);
    EXPECT_EQ(v.ab_ReceiverOn[1], 1);
    r.Send(111);
    r.w.Frame();
    EXPECT_EQ(v.b_Stopped, 1);
    r.Send(110);
    r.w.Frame();
    EXPECT_EQ(v.b_Stopped, 1) << "110 while running changes nothing";
    EXPECT_EQ(v.ab_ReceiverOn[1], 1) << "111 does not stop the network";
}

TEST(MirrorPuzzle, TheSavedIntegerRoundTripsThroughAReload)
{
    Room r;
    r.w.Frame();
    r.Send(111);
    r.w.Frame();
    const int32_t expected = int32_t(0x80000000u | 0x40000000u | (1u << 21) | (1u << 20) | (1u << 19) |
                                     (1u << (3 - 1)) | (1u << (7 - 1)));
    r.w.Reload();
    {
        AI_tdst_FactoryData* d = nullptr;
        ASSERT_EQ(AI_Factory_Bind(kSaveKey, &d, false), 1);
        AI2C_ScopedTarget scope(r.Self());
        ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(int32_t(kSaveKey)));
        EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), expected);
    }
    const MirrorVars& v = r.Vars();
    // The load restores flags; the receiver fades in again.
    EXPECT_EQ(v.b_Running, 1);
    EXPECT_EQ(v.b_Stopped, 1);
    EXPECT_EQ(v.ab_ReceiverOn[1], 1);
    EXPECT_EQ(v.ab_ReceiverHit[1], 1);
    EXPECT_EQ(v.ab_ReceiverOn[0], 0);
    EXPECT_EQ(v.ai_FadeState[1], 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.ab_Lit[i], 1) << i;
}

TEST(MirrorPuzzle, WithoutASaveKeyNothingIsStored)
{
    AI_Factory_FreeAll(true);
    Options o;
    o.saveKey = -1;
    Room r(o);
    r.w.SaveBroadcast(r.self);
    r.w.Frame();
    AI_tdst_FactoryData* d = nullptr;
    EXPECT_NE(AI_Factory_Bind(kSaveKey, &d, false), 1);
}

TEST(MirrorPuzzle, ABeamIntoNothingSparesTheSourceAndRunsItsFullLength)
{
    Options o;
    o.emitters = {kSource};
    Room r(o);
    const MirrorVars& v = r.Vars();
    EXPECT_EQ(v.ai_Target[0], -1);
    EXPECT_EQ(v.ab_Lit[0], 1) << "a beam into nothing spares the source";
    EXPECT_TRUE(Near(r.BeamTo(0), Add(kBase, {100.5f, 0, 0}))) << Text(r.BeamTo(0));
}
}  // namespace level_mirrors_test
