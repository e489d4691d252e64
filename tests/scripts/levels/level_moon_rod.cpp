// The moon-rod puzzle in a kit hall: a platform, two rotating levers of the
// objects' content whose only target is the puzzle (they report turns by
// message and limits and releases by the puzzle's procedure), four rods with
// their holders A and B, kit actors as buttons (they keep what they are
// sent), zone marks carrying zone-2 tags, and a speaker mark without actions
// (the demonstration waits for its action to end until the hero's control
// comes back, which ends it at once; the kit hero starts without control). The levers are turned as the hero
// turns them: grab, a turn step a frame from the lever's own step, release.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "contentkit/EnemyWriter.h"
#include "engine/Sound/SNDvoice.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLmoonRod.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_moon_rod_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::V;
using lvl::MoonRodVars;
namespace mr = lvl::moonrod;
namespace lever = encounters::lever;

constexpr uint32_t kPuzzleKey = 0x3d7f0100u, kPuzzleModel = 0x3d7f0101u, kSaveKey = 0x3d7f0102,
                   kRegistrarModel = 0x3d7f0103u;
constexpr int32_t kBankLines = 32;
constexpr V kPlatformAt{35.0f, 44.0f, -86.6422f};
constexpr float kLevelHeight = 5.0f, kLevel0 = -56.1425f;
/// Holders B at level 0's height but rod 2's, one level higher, apart from
/// each other (the rods' zones meet nothing but the tag marks).
constexpr V kHolderB[4] = {{46.0f, 50.0f, 0.0f}, {22.2173f, 31.2017f, 0.0f}, {30.0f, 31.2f, kLevelHeight},
                           {24.0f, 56.0f, 0.0f}};
/// Holders A two slides from them along the holders' sight (0, -1, 0): a
/// slide brings both halfway, where the rod changes holder. All at level 0's
/// height.
constexpr float kApart = 2.0f * 1.64f;
constexpr V kHolderA[4] = {{46.0f, 50.0f - kApart, 0.0f},
                           {22.2173f, 31.2017f - kApart, 0.0f},
                           {30.0f, 31.2f - kApart, 0.0f},
                           {24.0f, 56.0f - kApart, 0.0f}};
/// The kit hero's bone 10 (rod 0's receiver) stands 0.89 above his feet at
/// the origin: level 5 is four lifts, 25 units, above level 0.
constexpr float kBone10 = 0.89001f, kSolvableLevel0 = kBone10 - 25.0f;
/// The demonstration's lowerings less its lift.
constexpr float kDemoDrop = 10.0f + 5.0f - 5.0f + 15.0f;

V At(const V& v, float level0)
{
    return {v.x, v.y, v.z + level0};
}

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

/// A zone-2 sphere of the radius carrying the tag.
herotest::HeroWorld::DetectionZone Zone2(float radius, uint8_t tag)
{
    return {2, contentkit::ZoneEntry{0x04, 2, 0, tag, "zone2", {0, 0, 0, radius}}};
}

struct HallOptions
{
    /// The tag of a zone mark under rod 0's holder A (none: no mark).
    std::optional<uint8_t> tagUnderRod0{};
    bool withSaveKey = true;
    /// The receivers are bones 10 to 13 of the hero's kit skeleton.
    bool receivers = false;
    float level0 = kLevel0;
    /// Without a speaker the demonstration runs whole (nothing waits for a
    /// speaker's action), taking the platform 25 units down: the holders A
    /// then start that much above level 0.
    bool speaker = true;
    /// How far relay 1's beam point stands from the light source.
    float relayReach = 10.0f;
    /// The speaker is a kit actor whose actions 0 to 13 each play once (the
    /// demonstration then runs whole, waiting for each to end).
    bool actingSpeaker = false;
    /// The hero's floor is a platform with a 4 m drop a few steps in front of
    /// him (its edge along x, the floor below with a lift aside on it), and
    /// he has the moves that stop him at an edge or lower him into a hang.
    bool edge = false;
};

/// The platform's edge runs along x at this y, 3.1 m in front of the hero's start.
constexpr float kEdgeY = -3.1f;
constexpr uint32_t kEdgeOrientKey = 0xbb000014u, kHangKey = 0xbb000019u, kFallKey = 0xbb000016u;
constexpr int32_t kSheathe = 1;
constexpr int32_t kSpeakerActionFrames = 20;

/// The edge room and the hero's lowering moves.
void EdgeRoom(herotest::HeroWorld& w)
{
    using Box = herotest::HeroWorld::RoomBox;
    w.model.freeRoot = true;
    for (uint32_t key : {kEdgeOrientKey, kHangKey, kFallKey, 0xbb000028u}) w.model.functionKeys.push_back(key);
    for (uint16_t a : {20, 48, 54, 69, 70, 116, 123, 130, 132, 162, 163}) w.model.actions.push_back({a});
    contentkit::HeroAction lower{115, 20, 0, 0, false};
    lower.rootTravel = {0, 0, -1.4f};
    w.model.actions.push_back(lower);
    Box platform{{0, 0, 0}, {-4, kEdgeY, -1.0f, 4, 4, 0}};
    platform.lineEvents.push_back({1, 0x1, {-4, kEdgeY, 0}, {4, kEdgeY, 0}, {0, -1, 0}});
    Box lift{{3, kEdgeY - 3.0f, -4.0f}, {-0.4f, -0.4f, -0.5f, 0.4f, 0.4f, 0}};
    lift.modelKey = 0x0d00e301u;
    w.room = {platform, Box{{0, 0, -4.0f}, {-4, kEdgeY - 8.0f, -0.2f, 4, kEdgeY - 0.1f, 0}}, lift};
}

struct Hall
{
    LevelWorld w;
    size_t puzzle = 0, liftLever = 0, turnLever = 0, querier = 0, signal = 0;
    std::array<size_t, 4> buttons{};
    std::array<uint32_t, 4> rods{}, holdersA{}, holdersB{};
    std::array<uint32_t, 6> zones{};
    uint32_t platform = 0, speaker = 0, chatter = 0, starter = 0, lifted = 0, source = 0, stage = 0, indicator = 0,
             finalHint = 0;
    size_t actingSpeaker = 0;
    std::array<uint32_t, 4> relays{};
    size_t onSolved = 0, onFinal = 0;
    std::optional<leveltest::VoiceLog> voices;

    explicit Hall(const HallOptions& o = {})
    {
        using namespace lever;
        // The registrar of the puzzle's voice bank (kit voice events), started first.
        std::map<uint32_t, uint32_t> bank{{0, mr::kVoiceBank}};
        for (int32_t k = 0; k < kBankLines; ++k) bank[8 + 4 * uint32_t(k)] = 0x00d0c500u + uint32_t(k);
        leveltest::ModelKeys registrar;
        registrar.init = 0x640008b7u;
        registrar.exit = 0x640008b8u;
        w.AddModel(LevelLayout::Registrar, kRegistrarModel, registrar, bank);
        for (size_t* l : {&liftLever, &turnLever})
        {
            contentkit::EnemyModel m = contentkit::RotatingLeverModel();
            m.Set(mb_SendMessages, 0);
            m.Set(mb_TurnMessages, 1);
            m.Set(mi_TargetCount, 1);
            m.SetKey(mao_Targets, 0, kPuzzleKey);
            *l = w.c.e.AddOther(m, contentkit::kRotatingLeverModelKey, {30.0f, l == &liftLever ? 38.0f : 40.0f, -64.4f});
        }
        // The demonstration runs whole when nothing waits for the hero's control.
        const bool whole = !o.speaker || o.actingSpeaker;
        for (size_t r = 0; r < 4; ++r)
        {
            buttons[r] = w.c.e.AddActor({20.0f + 2.0f * float(r), 60.0f, -64.4f});
            holdersA[r] = w.AddMark(At(kHolderA[r], o.level0 + (whole ? kDemoDrop : 0.0f)));
            holdersB[r] = w.AddMark(At(kHolderB[r], o.level0));
            // Rods 1 and 2 start in their holders A, where the demonstration takes them from.
            rods[r] = w.AddMark(r == 1 || r == 2 ? At(kHolderA[r], o.level0 + (whole ? kDemoDrop : 0.0f))
                                                 : At(kHolderB[r], o.level0));
            w.c.e.world.wordObjects.back().zones = {Zone2(0.3f, 0)};
        }
        for (size_t k = 0; k < zones.size(); ++k)
        {
            zones[k] = w.AddMark({200.0f + 10.0f * float(k), 0.0f, 0.0f});
            w.c.e.world.wordObjects.back().zones = {Zone2(0.5f, 0)};
        }
        if (o.tagUnderRod0)
        {
            w.AddMark(At(kHolderA[0], o.level0));
            w.c.e.world.wordObjects.back().zones = {Zone2(0.5f, *o.tagUnderRod0)};
        }
        platform = w.AddMark(kPlatformAt);
        lifted = w.AddMark({kPlatformAt.x, kPlatformAt.y, kPlatformAt.z + 1.0f});
        speaker = w.AddMark({34.0f, 40.0f, -64.4f});
        if (o.actingSpeaker)
        {
            std::vector<contentkit::EnemyAction> acts;
            for (uint16_t a = 0; a <= 13; ++a) acts.push_back({a, false, uint16_t(kSpeakerActionFrames)});
            actingSpeaker = w.c.e.AddActor({34.0f, 40.0f, 0.0f}, 1, acts);
        }
        finalHint = w.AddMark({0, 0, 4});
        chatter = w.AddMark({0, 0, 0});
        starter = w.AddMark({0, 0, 1});
        // The light source 20 above level 0; the relays 1 above it (their
        // beam points 2.25 below them), relay 1 the reach beside it.
        source = w.AddMark({35.0f, 44.0f, o.level0 + 20.0f});
        for (size_t k = 0; k < 4; ++k)
            relays[k] = w.AddMark({35.0f + (k == 0 ? o.relayReach : -10.0f), 44.0f + 3.0f * float(k), o.level0 + 21.0f});
        stage = w.AddMark({0, 0, 2});
        indicator = w.AddMark({0, 0, 3});
        onSolved = w.c.e.AddActor({0.0f, 6.0f, 0.0f});
        onFinal = w.c.e.AddActor({0.0f, 8.0f, 0.0f});
        querier = w.c.e.AddActor({0.0f, 2.0f, 0.0f});
        signal = w.c.e.AddActor({0.0f, 4.0f, 0.0f});

        const std::array<uint32_t, 4> buttonKeys{w.c.e.ActorKey(buttons[0]), w.c.e.ActorKey(buttons[1]),
                                                 w.c.e.ActorKey(buttons[2]), w.c.e.ActorKey(buttons[3])};
        std::map<uint32_t, uint32_t> words{
            {offsetof(MoonRodVars, o_LiftLever), w.c.e.OtherKey(liftLever)},
            {offsetof(MoonRodVars, o_TurnLever), w.c.e.OtherKey(turnLever)},
            {offsetof(MoonRodVars, o_Platform), platform},
            {offsetof(MoonRodVars, o_LiftedWith), lifted},
            {offsetof(MoonRodVars, o_Speaker),
             o.actingSpeaker ? w.c.e.ActorKey(actingSpeaker) : o.speaker ? speaker : 0u},
            {offsetof(MoonRodVars, o_FinalHint), finalHint},
            {offsetof(MoonRodVars, o_Chatter), chatter},
            {offsetof(MoonRodVars, o_Signal), w.c.e.ActorKey(signal)},
            {offsetof(MoonRodVars, i_GlowOn), 200},
            {offsetof(MoonRodVars, i_GlowOff), 8},
            {offsetof(MoonRodVars, f_SinkStagger), Bits(0.5f)},
            {offsetof(MoonRodVars, f_SinkWait), Bits(1.0f)},
            {offsetof(MoonRodVars, f_EndWait), Bits(1.0f)},
            {offsetof(MoonRodVars, o_Source), source},
            {offsetof(MoonRodVars, o_Relay1), relays[0]},
            {offsetof(MoonRodVars, o_Relay2), relays[1]},
            {offsetof(MoonRodVars, o_Relay3), relays[2]},
            {offsetof(MoonRodVars, o_Relay4), relays[3]},
            {offsetof(MoonRodVars, o_Stage), stage},
            {offsetof(MoonRodVars, o_Indicator), indicator},
            {offsetof(MoonRodVars, o_OnSolved), w.c.e.ActorKey(onSolved)},
            {offsetof(MoonRodVars, o_OnFinal), w.c.e.ActorKey(onFinal)},
            {offsetof(MoonRodVars, i_SourceGlowFull), 255},
            {offsetof(MoonRodVars, f_SourceGlowRate), Bits(255.0f)},
            {offsetof(MoonRodVars, k_SaveKey), o.withSaveKey ? kSaveKey : 0xFFFFFFFFu},
            {offsetof(MoonRodVars, o_Zone0), zones[0]},
            {offsetof(MoonRodVars, o_Zone1), zones[1]},
            {offsetof(MoonRodVars, o_Zone2a), zones[2]},
            {offsetof(MoonRodVars, o_Zone2b), zones[3]},
            {offsetof(MoonRodVars, o_Zone2c), zones[4]},
            {offsetof(MoonRodVars, o_Zone3), zones[5]},
        };
        const uint32_t rodPos[4] = {offsetof(MoonRodVars, o_Rod0), offsetof(MoonRodVars, o_Rod1),
                                    offsetof(MoonRodVars, o_Rod2), offsetof(MoonRodVars, o_Rod3)};
        const uint32_t aPos[4] = {offsetof(MoonRodVars, o_HolderA0), offsetof(MoonRodVars, o_HolderA1),
                                  offsetof(MoonRodVars, o_HolderA2), offsetof(MoonRodVars, o_HolderA3)};
        const uint32_t bPos[4] = {offsetof(MoonRodVars, o_HolderB0), offsetof(MoonRodVars, o_HolderB1),
                                  offsetof(MoonRodVars, o_HolderB2), offsetof(MoonRodVars, o_HolderB3)};
        const uint32_t buttonPos[4] = {offsetof(MoonRodVars, o_Button0), offsetof(MoonRodVars, o_Button1),
                                       offsetof(MoonRodVars, o_Button2), offsetof(MoonRodVars, o_Button3)};
        for (size_t r = 0; r < 4; ++r)
        {
            words[rodPos[r]] = rods[r];
            words[aPos[r]] = holdersA[r];
            words[bPos[r]] = holdersB[r];
            words[buttonPos[r]] = buttonKeys[r];
        }
        leveltest::ModelKeys keys;
        keys.main = mr::kMainKey;
        keys.init = mr::kInitKey;
        keys.start = mr::kInitLinksKey;
        keys.others = {mr::kDemonstrationKey, mr::kSinkKey,     mr::kSolvedKey,    mr::kMechanismKey,
                       mr::kSpeakerKey,       mr::kSkipWatchKey, mr::kHintKey,      mr::kStopSoundKey,
                       mr::kDeleteBeamsKey};
        if (o.receivers)
        {
            w.c.e.world.WithSkeleton();
            words[offsetof(MoonRodVars, o_Receivers)] = w.c.e.world.heroKey;
        }
        if (o.edge) EdgeRoom(w.c.e.world);
        puzzle = w.AddModelAt(kPuzzleKey, LevelLayout::MoonRod, kPuzzleModel, keys, words);
        w.Load();
        voices.emplace();
    }

    /// Called after every frame the hall's own steps run (null: nothing).
    std::function<void()> onFrame;
    void Step()
    {
        w.Frame();
        if (onFrame) onFrame();
    }

    OBJ_tdst_GameObject* P() const { return w.Model(puzzle); }
    const MoonRodVars& Vars() const
    {
        return *reinterpret_cast<const MoonRodVars*>(AI_InstanceOfObject(P())->puc_Variables);
    }
    OBJ_tdst_GameObject* Lever(size_t i) const { return w.c.e.others.at(i); }
    OBJ_tdst_GameObject* Button(size_t r) const { return w.c.e.actors.at(buttons[r]); }
    OBJ_tdst_GameObject* Rod(size_t r) const { return w.Mark(rods[r]); }
    OBJ_tdst_GameObject* HolderA(size_t r) const { return w.Mark(holdersA[r]); }
    OBJ_tdst_GameObject* HolderB(size_t r) const { return w.Mark(holdersB[r]); }
    V PlatformAt() const { return enemy::PosOf(w.Mark(platform)); }
    int32_t LeverFlags(size_t i) const
    {
        return lever::Vars(AI_InstanceOfObject(Lever(i))).Get(lever::mi_Flags);
    }

    /// The message from the object, as it sends it.
    void From(OBJ_tdst_GameObject* sender, int32_t id, int32_t value = 0)
    {
        AI2C_ScopedTarget scope(sender);
        AI_EvalFunc_MSGSendId_C(P(), id, value);
    }
    /// The start message, a few frames, then the hero's control given back
    /// (the kit hero starts without it), which ends the demonstration.
    void Start()
    {
        From(w.Mark(starter), 110);
        w.Run(1.0f);
        EXPECT_EQ(Vars().i_State, mr::kDemonstration) << "without the hero's control the demonstration waits";
        Kaelor_fnv_EnableControls(w.Hero(), 1);
        for (int i = 0; i < 120 && Vars().i_State != mr::kPlaying; ++i) Step();
        ASSERT_EQ(Vars().i_State, mr::kPlaying);
        Step();
    }
    /// The hero's turn of a lever: grabbed, turned one way a step a frame
    /// (the lever's own step, nothing while it is locked) until it stops at a
    /// limit or the frames run out, then let go; frames until the platform
    /// stops.
    void TurnLever(size_t which, int32_t direction, int maxFrames = 400)
    {
        OBJ_tdst_GameObject* l = Lever(which);
        int32_t out = 0;
        IO_RotatingLever_fnb_Grab(l, &out);
        for (int i = 0; i < maxFrames; ++i)
        {
            float step = 0.0f;
            IO_RotatingLever_fnf_GetTurnStep(l, &step, w.Hero(), 0.0f, 1);
            float applied = 0.0f;
            IO_RotatingLever_fnf_Turn(l, &applied, std::fabs(step) * float(direction), 1);
            Step();
            if (LeverFlags(which) & (direction > 0 ? lever::kAtUpper : lever::kAtLower)) break;
        }
        IO_RotatingLever_fnb_Release(l, &out);
        Settle();
    }
    /// Frames until no motion or slide runs.
    void Settle(int maxFrames = 800)
    {
        for (int i = 0; i < maxFrames && (Vars().b_LeverMoving || Sliding()); ++i) Step();
        Step();
    }
    /// The mechanism runs a slide (in slot 2, on a slide step).
    bool Sliding() const
    {
        const int32_t s = Vars().i_Step;
        const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(P())->aul_TrackFunctions[2]);
        return f && f->ul_Key == mr::kMechanismKey && (s == 4 || s == 5 || s == 20 || s == 21);
    }
    void Press(size_t r)
    {
        From(Button(r), 2, 206);
        Step();
        Settle();
    }
    /// The messages of the id an actor was sent since the last look.
    int Received(OBJ_tdst_GameObject* actor, int32_t id)
    {
        int n = 0;
        while (AI_EvalFunc_MSGCount_C(actor) > 0) n += AI_EvalFunc_MSGTakeLast_C(actor)->l_Id == id;
        return n;
    }
    int Lines(int32_t line) const
    {
        int n = 0;
        for (const auto& l : voices->Lines()) n += l.bank == mr::kVoiceBank && l.line == line;
        return n;
    }
};

/// The sound on a loopback output with an empty start bank, so that voice
/// banks register and lines queue as in the game.
class MoonRodPuzzle : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(contentkit::SoundBank{});
        ASSERT_TRUE(StartSound()) << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
    }
};

bool Near(const V& a, const V& b, float eps = 1e-3f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

TEST_F(MoonRodPuzzle, TakingControlBackEndsTheDemonstrationWithRods1And2InHoldersB)
{
    Hall h;
    EXPECT_EQ(h.Vars().i_State, mr::kWaiting);
    EXPECT_NE(h.LeverFlags(h.liftLever) & lever::kLocked, 0) << "the start locks both levers";
    h.Start();
    const MoonRodVars& v = h.Vars();
    EXPECT_TRUE(Near(enemy::PosOf(h.Rod(1)), {22.2173f, 31.2017f, -56.1425f}));
    EXPECT_TRUE(Near(enemy::PosOf(h.Rod(2)), {22.1981f, 31.1841f, -51.1426f}));
    EXPECT_TRUE(Near(h.PlatformAt(), kPlatformAt));
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.HolderB(r)) << "rod " << r;
        EXPECT_EQ(v.ai_Place[r], mr::kInB) << "rod " << r;
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(r)), h.w.Mark(h.platform)) << "holder A " << r;
    }
    EXPECT_EQ(v.i_Level, 0);
    for (size_t l : {h.liftLever, h.turnLever}) EXPECT_EQ(h.LeverFlags(l) & lever::kLocked, 0) << "unlocked";
    EXPECT_EQ(h.LeverFlags(h.liftLever) & (lever::kAtUpper | lever::kAtLower), lever::kAtLower)
        << "the lift lever lifts only";
    h.w.Run(1.5f);
    EXPECT_EQ(h.Lines(4), 1) << "the skip's line, after its delay";
    const std::array<int32_t, 6> tags{12, 14, 0, 11, 7, 2};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(h.w.Mark(h.zones[k]), 2), tags[k]) << k;
}

TEST_F(MoonRodPuzzle, LiftingFromLevel3GoesTo5InOneDoubleSpeedMoveAndLoweringComesBackTo3)
{
    Hall h;
    h.Start();
    for (int i = 0; i < 3; ++i) h.TurnLever(h.liftLever, 1);
    ASSERT_EQ(h.Vars().i_Level, 3);
    EXPECT_NEAR(h.PlatformAt().z, kPlatformAt.z + 3 * kLevelHeight, 1e-3f);

    struct Move
    {
        int32_t direction, level;
        float dz;
    };
    for (Move m : {Move{1, 5, 10.0f}, Move{-1, 3, -10.0f}})
    {
        const float before = h.PlatformAt().z;
        OBJ_tdst_GameObject* l = h.Lever(h.liftLever);
        int32_t out = 0;
        IO_RotatingLever_fnb_Grab(l, &out);
        int moving = 0;
        bool sawFour = false;
        for (int i = 0; i < 600 && (i < 5 || h.Vars().b_LeverMoving); ++i)
        {
            float step = 0.0f;
            IO_RotatingLever_fnf_GetTurnStep(l, &step, h.w.Hero(), 0.0f, 1);
            float applied = 0.0f;
            IO_RotatingLever_fnf_Turn(l, &applied, std::fabs(step) * float(m.direction), 1);
            h.w.Frame();
            moving += h.Vars().b_LeverMoving;
            sawFour = sawFour || h.Vars().i_Level == 4;
        }
        IO_RotatingLever_fnb_Release(l, &out);
        h.Settle();
        EXPECT_EQ(h.Vars().i_Level, m.level);
        EXPECT_FALSE(sawFour) << "level 4 is never entered";
        EXPECT_NEAR(h.PlatformAt().z - before, m.dz, 1e-3f);
        // 10 units at 2 x 2.5 / (pi / 2) units a second: 3.14 s of frames.
        EXPECT_NEAR(float(moving) * herotest::kFrame, 3.14f, 0.05f) << "direction " << m.direction;
    }
}

struct LimitCase
{
    const char* name;
    std::optional<uint8_t> tag;  ///< rod 0 pulled into holder A over a mark of this tag
    int lifts, lowers;           ///< lifts, then lowerings, before the look
    int32_t liftFlags, turnFlags;  ///< the levers' limit flags (blocked sides)
};

TEST_F(MoonRodPuzzle, TheZoneTagsUnderTheRodsInHoldersASetTheLeversLimits)
{
    constexpr int32_t U = lever::kAtUpper, L = lever::kAtLower;
    const LimitCase cases[] = {
        {"no rod in A, back at level 0", std::nullopt, 1, 1, L, 0},
        {"no rod in A, level 1", std::nullopt, 1, 0, 0, 0},
        {"bits 0 and 1", uint8_t(3), 0, 0, 0, U | L},
        {"bit 0 alone", uint8_t(1), 0, 0, U, U | L},
        {"bit 1 alone", uint8_t(2), 0, 0, L, U | L},
        {"bits 2 and 3", uint8_t(12), 0, 0, U | L, 0},
        {"bit 2 alone", uint8_t(4), 0, 0, U | L, L},
        {"bit 3 alone", uint8_t(8), 0, 0, U | L, U},
        {"no bit", uint8_t(0), 0, 0, U | L, U | L},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        HallOptions o;
        o.tagUnderRod0 = c.tag;
        Hall h(o);
        h.Start();
        if (c.tag)
        {
            h.Press(0);
            ASSERT_EQ(h.Vars().ai_Place[0], mr::kInA);
            ASSERT_EQ(h.Vars().i_RodsInA, 1);
            EXPECT_EQ(h.Vars().ul_ZoneMask, int32_t(*c.tag));
        }
        for (int i = 0; i < c.lifts; ++i) h.TurnLever(h.liftLever, 1);
        for (int i = 0; i < c.lowers; ++i) h.TurnLever(h.liftLever, -1);
        EXPECT_EQ(h.Vars().i_Level, c.lifts - c.lowers);
        EXPECT_EQ(h.LeverFlags(h.liftLever) & (U | L), c.liftFlags);
        EXPECT_EQ(h.LeverFlags(h.turnLever) & (U | L), c.turnFlags);
    }
}

TEST_F(MoonRodPuzzle, ARodWithoutAZoneUnderItSaysSoAndAddsNothingToTheMask)
{
    Hall h;
    h.Start();
    enemytest::LogCapture log;
    h.Press(0);
    ASSERT_EQ(h.Vars().ai_Place[0], mr::kInA);
    EXPECT_EQ(log.Count("Invalid collision zone where NEW_MOON_ROD is.  Make sure that the ZDE is correctly loaded"),
              1u)
        << log.Text();
    EXPECT_EQ(h.Vars().ul_ZoneMask, -1);
}

TEST_F(MoonRodPuzzle, APressPullsTheRodIntoHoldersAAndBackWithTheHoldersWhereTheyWere)
{
    Hall h;
    h.Start();
    const V a = enemy::PosOf(h.HolderA(0)), b = enemy::PosOf(h.HolderB(0));
    h.Press(0);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0)), h.HolderA(0));
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(0)), h.w.Mark(h.platform));
    EXPECT_TRUE(Near(enemy::PosOf(h.HolderA(0)), a)) << "holder A slid out and back";
    EXPECT_TRUE(Near(enemy::PosOf(h.HolderB(0)), b)) << "holder B slid out and back";
    EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(h.w.Mark(h.zones[0]), 2), 13) << "rod 0 into A";
    h.Press(0);
    EXPECT_EQ(h.Vars().ai_Place[0], mr::kInB);
    EXPECT_EQ(h.Vars().i_RodsInA, 0);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0)), h.HolderB(0));
    EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(h.w.Mark(h.zones[0]), 2), 12) << "rod 0 into B";
}

TEST_F(MoonRodPuzzle, APressWithTheHoldersApartMovesNothingAndLine25OnlyForARodInAWithAnEmptyQueue)
{
    struct Case
    {
        const char* name;
        bool rodInA, queueBusy;
        int line25;
    };
    for (Case c : {Case{"rod in A, queue empty", true, false, 1}, Case{"rod in A, a line queued", true, true, 0},
                   Case{"rod in B", false, false, 0}})
    {
        SCOPED_TRACE(c.name);
        Hall h;
        h.Start();
        if (c.rodInA) h.Press(0);
        h.TurnLever(h.liftLever, 1);
        ASSERT_EQ(h.Vars().i_Level, 1) << "holder A 5 units above holder B";
        // The engine's frame steps the voice queue; the kit frame does not.
        for (int i = 0; i < 120; ++i)
        {
            CVoiceManager::GetInstance()->Update();
            h.w.Frame();
        }
        ASSERT_TRUE(AI_EvalFunc_SNDIsVoiceQueueEmpty_C());
        OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0));
        const int before = h.Lines(25);
        h.From(h.Button(0), 2, 206);
        // The chatter's line, handled first (newest first), fills the queue.
        if (c.queueBusy) h.From(h.w.Mark(h.chatter), 2, 0);
        h.w.Run(2.0f);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0)), father) << "the rod did not move";
        EXPECT_EQ(h.Lines(25) - before, c.line25);
    }
}

TEST_F(MoonRodPuzzle, WhileALeverIsHeldOtherMessagesAreLostButTheChatterIsAnswered)
{
    Hall h;
    h.Start();
    OBJ_tdst_GameObject* l = h.Lever(h.liftLever);
    int32_t out = 0;
    IO_RotatingLever_fnb_Grab(l, &out);
    float applied = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        IO_RotatingLever_fnf_Turn(l, &applied, 0.0125f, 1);
        h.w.Frame();
    }
    ASSERT_TRUE(h.Vars().b_LeverHeld);
    h.From(h.Button(1), 2, 206);
    h.From(h.w.c.e.actors.at(h.querier), 2, 250);
    h.From(h.w.Mark(h.chatter), 2, 0);
    IO_RotatingLever_fnf_Turn(l, &applied, 0.0125f, 1);
    h.w.Frame();
    EXPECT_EQ(h.Lines(29), 1) << "the chatter is answered while held";
    for (int i = 0; i < 300; ++i)
    {
        IO_RotatingLever_fnf_Turn(l, &applied, 0.0125f, 1);
        h.w.Frame();
    }
    IO_RotatingLever_fnb_Release(l, &out);
    h.Settle();
    h.w.Run(1.0f);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(h.P()), 0) << "the lost messages are gone";
    EXPECT_EQ(h.Vars().ai_Place[1], mr::kInB) << "the press was lost";
    EXPECT_FALSE(h.Vars().b_QueryPending) << "the query was lost";
    EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.querier), 207), 0);
}

TEST_F(MoonRodPuzzle, AQueryWhileBusyIsAnsweredAfterTheNextRodMoveToThatRodsButton)
{
    Hall h;
    h.Start();
    OBJ_tdst_GameObject* asker = h.w.c.e.actors.at(h.querier);
    h.From(asker, 2, 250);
    h.w.Frame();
    EXPECT_TRUE(h.Vars().b_QueryPending);
    h.Received(h.Button(1), 207);
    h.Press(1);
    EXPECT_EQ(h.Vars().ai_Place[1], mr::kInA);
    EXPECT_EQ(h.Received(h.Button(1), 207), 1) << "answered to the button of the rod that moved";
    EXPECT_EQ(h.Received(asker, 207), 0);
    EXPECT_FALSE(h.Vars().b_QueryPending);
    h.From(asker, 2, 250);
    h.w.Frame();
    h.From(asker, 2, 250);
    h.w.Frame();
    EXPECT_EQ(h.Received(asker, 207), 0) << "b_Idle was used by the answer: the second waits";
    h.Press(1);
    EXPECT_EQ(h.Received(h.Button(1), 207), 1);
}

TEST_F(MoonRodPuzzle, APressWhileARodSlidesIsDroppedAndTheFirstSlideEndsWhole)
{
    Hall h;
    h.Start();
    h.From(h.Button(0), 2, 206);
    h.w.Frame();
    h.w.Frame();
    h.From(h.Button(1), 2, 206);
    h.Settle();
    EXPECT_EQ(h.Vars().ai_Place[0], mr::kInA);
    EXPECT_EQ(h.Vars().ai_Place[1], mr::kInB);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(0)), h.w.Mark(h.platform));
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(1)), h.w.Mark(h.platform));
}

TEST_F(MoonRodPuzzle, PullHintsFollowTheCountOfRodsInHoldersA)
{
    Hall h;
    h.Start();
    h.Press(1);  // count 0, rod 1's own count is 3: line 22, then 28
    h.Press(0);  // count 1, rod 0's own: its line 7
    h.Press(1);  // back to B
    h.Press(1);  // count 1 again, not rod 1's: line 26
    EXPECT_EQ(h.Lines(22), 1);
    EXPECT_EQ(h.Lines(28), 1);
    EXPECT_EQ(h.Lines(7), 1);
    EXPECT_EQ(h.Lines(26), 1);
    EXPECT_EQ(h.Vars().i_RodsInA, 2);
}

TEST_F(MoonRodPuzzle, ASaveDuringPlayComesBackPlayableFromTheDemonstrationsEndPlacement)
{
    Hall h;
    h.Start();
    h.Press(0);
    h.TurnLever(h.liftLever, 1);
    ASSERT_EQ(h.Vars().i_Level, 1);
    h.w.Reload();
    h.w.Frame();
    const MoonRodVars& v = h.Vars();
    EXPECT_EQ(v.i_State, mr::kPlaying);
    EXPECT_EQ(v.i_Level, 0);
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(v.ai_Place[r], mr::kInB) << "rod " << r;
    for (size_t r : {1u, 2u}) EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.HolderB(r)) << "rod " << r;
    EXPECT_TRUE(Near(enemy::PosOf(h.Rod(1)), {22.2173f, 31.2017f, -56.1425f}));
    EXPECT_TRUE(Near(h.PlatformAt(), kPlatformAt));
    for (size_t l : {h.liftLever, h.turnLever}) EXPECT_EQ(h.LeverFlags(l) & lever::kLocked, 0) << "unlocked";
    // And it plays: the lift lever turned by the hero lifts the platform.
    h.TurnLever(h.liftLever, 1);
    EXPECT_EQ(h.Vars().i_Level, 1);
    EXPECT_NEAR(h.PlatformAt().z, kPlatformAt.z + kLevelHeight, 1e-3f);
}

TEST_F(MoonRodPuzzle, ASaveDuringTheDemonstrationComesBackReadyToPlay)
{
    Hall h;
    h.From(h.w.Mark(h.starter), 110);
    h.w.Run(1.0f);
    ASSERT_EQ(h.Vars().i_State, mr::kDemonstration) << "the hero's control is off: the demonstration waits";
    h.w.Reload();
    h.w.Frame();
    EXPECT_EQ(h.Vars().i_State, mr::kPlaying);
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(h.Vars().ai_Place[r], mr::kInB);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(1)), h.HolderB(1));
    EXPECT_EQ(h.LeverFlags(h.liftLever) & lever::kLocked, 0) << "playable";
}

TEST_F(MoonRodPuzzle, WithoutASaveKeyNothingIsSavedAndTheLoadSaysSo)
{
    HallOptions o;
    o.withSaveKey = false;
    enemytest::LogCapture log;
    Hall h(o);
    h.Start();
    h.w.Reload();
    h.w.Frame();
    EXPECT_EQ(log.Count("Key not set.  Can't SAVE GP13 puzzle state."), 1u) << log.Text();
    EXPECT_GE(log.Count("Key not set.  Can't LOAD GP13 puzzle state."), 1u) << log.Text();
    EXPECT_EQ(h.Vars().i_State, mr::kWaiting) << "nothing came back";
}

TEST_F(MoonRodPuzzle, TheHintLinesComeTheFirstTwoTimesTheHeroIsAtAnEdgeAndNeverWhileHeStaysThere)
{
    HallOptions o;
    o.edge = true;
    Hall h(o);
    h.Start();
    herotest::HeroWorld& hw = h.w.c.e.world;
    OBJ_tdst_GameObject* hero = h.w.Hero();
    // The end of the demonstration put him on the hall's floor: back on the
    // platform at the place, looking over the drop, for a few frames.
    const auto putAt = [&](float y) {
        const V at{0, y, 0}, over{0, -1, 0};
        AI_EvalFunc_OBJSetPos_C(hero, &at);
        AI_EvalFunc_OBJSetSight_C(hero, &over);
        for (int i = 0; i < 15; ++i) h.w.Frame();
    };
    const auto bhv = [&] { return hw.Vars().Get(hero::mi_BhvState); };
    const auto action = [&] { return hw.Vars().Get(hero::mi_Action); };

    putAt(kEdgeY + 3.0f);
    ASSERT_NE(bhv(), 7);
    ASSERT_NE(action(), 20);
    EXPECT_EQ(h.Lines(30), 0) << "standing well back";
    // Just at the edge he stops at the drop: the first time in the spot.
    putAt(kEdgeY + 0.1f);
    ASSERT_EQ(action(), 20) << "stopped at the drop";
    EXPECT_EQ(h.Lines(30), 1);
    h.w.Run(1.0f);
    EXPECT_EQ(h.Lines(30), 1);
    EXPECT_EQ(h.Lines(31), 0) << "staying at the edge is no second time";
    // Back, out of the spot; then at the edge with the sheathe button held
    // he lowers himself into the hang: the second time.
    putAt(kEdgeY + 3.0f);
    ASSERT_NE(action(), 20);
    hw.pad.Button(kSheathe, true);
    putAt(kEdgeY + 0.1f);
    for (int i = 0; i < 200 && herotest::Slot2(hw) != kHangKey; ++i) h.w.Frame();
    hw.pad.Button(kSheathe, false);
    ASSERT_EQ(herotest::Slot2(hw), kHangKey);
    ASSERT_EQ(bhv(), 7);
    h.w.Frame();
    EXPECT_EQ(h.Lines(31), 1) << "the second time";
    h.w.Run(2.0f);
    // The lift under his feet lets him drop to the floor below.
    MATH_tdst_Vector under = enemy::PosOf(hero);
    under.z += 0.05f;
    AI_EvalFunc_OBJSetPos_C(hw.room.back().object, &under);
    for (int i = 0; i < 120 && herotest::Slot2(hw) == kHangKey; ++i) h.w.Frame();
    ASSERT_NE(bhv(), 7) << "dropped";
    h.w.Run(1.0f);
    putAt(kEdgeY + 3.0f);
    putAt(kEdgeY + 0.1f);
    ASSERT_EQ(action(), 20);
    EXPECT_EQ(h.Lines(30), 1) << "no further lines";
    EXPECT_EQ(h.Lines(31), 1) << "no further lines";
}

TEST_F(MoonRodPuzzle, ALeverStepForAnObjectThatIsNoPuzzleIsRefusedWithALine)
{
    Hall h;
    enemytest::LogCapture log;
    Puzzle_fnv_LeverStep(h.w.Mark(h.chatter), h.Lever(h.liftLever));
    EXPECT_EQ(log.Count("the lever's target is no moon-rod puzzle"), 1u) << log.Text();
}
/// The hall whose rod 0 can reach its receiver: every rod pulled into its
/// holder A (rod 2 one level up), then lifted to level 5.
struct SolvableHall : Hall
{
    explicit SolvableHall(float relayReach = 10.0f) : Hall(Options(relayReach)) {}
    explicit SolvableHall(const HallOptions& o) : Hall(o) {}
    static HallOptions Options(float relayReach)
    {
        HallOptions o;
        o.relayReach = relayReach;
        o.receivers = true;
        o.level0 = kSolvableLevel0;
        o.speaker = false;
        return o;
    }
    /// The start message; the demonstration runs whole.
    void StartWhole()
    {
        const float platform = PlatformAt().z;
        From(w.Mark(starter), 110);
        for (int i = 0; i < 3600 && Vars().i_State != mr::kPlaying; ++i) Step();
        ASSERT_EQ(Vars().i_State, mr::kPlaying);
        EXPECT_NEAR(PlatformAt().z, platform - kDemoDrop, 5e-3f);
        Step();
    }
    /// Rods in: all but those left out; the lifts up to level 5.
    void Play(std::vector<size_t> leftOut = {})
    {
        auto in = [&](size_t r) { return std::find(leftOut.begin(), leftOut.end(), r) == leftOut.end(); };
        StartWhole();
        for (size_t r : {0, 1, 3})
            if (in(r)) Press(r);
        TurnLever(liftLever, 1);
        if (in(2)) Press(2);
        while (Vars().i_Level < 5 && Vars().i_State == mr::kPlaying)
        {
            const int32_t before = Vars().i_Level;
            TurnLever(liftLever, 1);
            if (Vars().i_Level == before) break;
        }
    }
    /// Frames until the state, at most the seconds.
    bool RunUntil(int32_t state, float seconds)
    {
        for (int i = 0; i < int(seconds / herotest::kFrame) && Vars().i_State != state; ++i) Step();
        return Vars().i_State == state;
    }
    OBJ_tdst_GameObject* Receiver(size_t r) const
    {
        const uint32_t refs[4] = {Vars().o_Receiver0, Vars().o_Receiver1, Vars().o_Receiver2, Vars().o_Receiver3};
        return AI2C_RefToObject(refs[r]);
    }
};

TEST_F(MoonRodPuzzle, TheSolveComesOnlyAtLevel5WithEveryRodInItsHolderA)
{
    {
        SCOPED_TRACE("rod 3 left in holder B");
        SolvableHall h;
        h.Play({3});
        EXPECT_EQ(h.Vars().i_Level, 5);
        EXPECT_EQ(h.Vars().i_State, mr::kPlaying);
        EXPECT_EQ(h.LeverFlags(h.turnLever) & (lever::kAtUpper | lever::kAtLower), lever::kAtUpper | lever::kAtLower)
            << "no turn at the top";
        EXPECT_EQ(h.LeverFlags(h.liftLever) & (lever::kAtUpper | lever::kAtLower), lever::kAtUpper)
            << "only down from the top";
    }
    SolvableHall h;
    h.Play();
    EXPECT_EQ(h.Vars().i_Level, 5);
    EXPECT_EQ(h.Vars().i_State, mr::kSinking);
    EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.onSolved), 110), 1);
    for (size_t l : {h.liftLever, h.turnLever})
        EXPECT_EQ(h.LeverFlags(l) & (lever::kAtUpper | lever::kAtLower), lever::kAtUpper | lever::kAtLower)
            << "both levers frozen";
}

TEST_F(MoonRodPuzzle, TheRodsSinkStaggeredOntoTheirReceivers)
{
    SolvableHall h;
    h.Play();
    ASSERT_EQ(h.Vars().i_State, mr::kSinking);
    std::array<V, 4> from{};
    for (size_t r = 0; r < 4; ++r) from[r] = enemy::PosOf(h.Rod(r));
    std::array<int, 4> firstFrame{-1, -1, -1, -1};
    for (int i = 0; i < 1200 && h.Vars().i_State == mr::kSinking; ++i)
    {
        h.w.Frame();
        for (size_t r = 0; r < 4; ++r)
            if (firstFrame[r] < 0 && h.Vars().af_SinkDepth[r] > 0.0f) firstFrame[r] = i;
    }
    ASSERT_EQ(h.Vars().i_State, mr::kSunk);
    EXPECT_EQ(h.Vars().i_Step, 40);
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_NEAR(float(firstFrame[r] - firstFrame[0]) * herotest::kFrame, 0.5f * float(r), 1.5f * herotest::kFrame)
            << "rod " << r << " starts r x the stagger after rod 0";
        const V to = enemy::PosOf(h.Rod(r));
        const float moved = std::sqrt((to.x - from[r].x) * (to.x - from[r].x) + (to.y - from[r].y) * (to.y - from[r].y) +
                                      (to.z - from[r].z) * (to.z - from[r].z));
        EXPECT_NEAR(moved, 1.9f, 1e-3f) << "rod " << r;
        EXPECT_NEAR(h.Vars().af_SinkDepth[r], 1.9f, 1e-5f);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.Receiver(r)) << "rod " << r;
    }
}

TEST_F(MoonRodPuzzle, TheFinalTriggerGrowsTheBeamsToTheSolvedStateWhichIgnoresEveryMessageButTheSave)
{
    SolvableHall h;
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    h.From(h.Button(0), 2, 206);
    h.w.Run(1.0f);
    EXPECT_EQ(h.Vars().i_Step, 40) << "a button's message is no final trigger";
    h.From(h.w.Mark(h.starter), 2, 0);
    float firstStage = -1.0f;
    for (int i = 0; i < 3600 && h.Vars().i_State == mr::kSunk; ++i)
    {
        const bool before46 = h.Vars().i_Step < 46;
        h.w.Frame();
        if (before46 && h.Vars().i_Step == 46 && firstStage < 0.0f) firstStage = 0.0f;
        else if (firstStage == 0.0f && h.Vars().i_Step >= 46)
        {
            const V a = AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1200);
            const V b = AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1201);
            firstStage = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
    }
    ASSERT_EQ(h.Vars().i_State, mr::kSolved);
    EXPECT_NEAR(firstStage, 1.6f, 1e-3f) << "the first step of the first stage is raised to 1.6";
    EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.onFinal), 110), 1);
    for (int32_t id : h.Vars().ai_Beam) EXPECT_GE(id, 2048) << "every beam kept";
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.P(), h.Vars().ai_Beam[1], 1100), int32_t(0x4C9B8474u));
    EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(h.P(), h.Vars().ai_Beam[1], 1000), 0.6f);

    const int chatter = h.Lines(29);
    h.From(h.w.Mark(h.chatter), 2, 0);
    h.From(h.w.Mark(h.starter), 110);
    h.From(h.Button(1), 2, 206);
    h.w.Run(1.0f);
    EXPECT_EQ(h.Lines(29), chatter) << "the chatter is not answered";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(h.P()), 0) << "every message dropped";
    EXPECT_EQ(h.Vars().i_State, mr::kSolved);

    h.w.Reload();
    h.w.Frame();
    EXPECT_EQ(h.Vars().i_State, mr::kSolved) << "the save in state 5 was kept";
    EXPECT_EQ(h.Vars().b_BeamsShown, 1);
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.P(), h.Vars().ai_Beam[12], 1100), int32_t(0x4C9B8474u)) << "the picture";
}

TEST_F(MoonRodPuzzle, AStageWhoseTargetIsReachedInOneFrameDrawsItsBeamsWhole)
{
    SolvableHall h(0.5f);
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    h.From(h.w.Mark(h.starter), 2, 0);
    int framesAt46 = 0;
    for (int i = 0; i < 3600 && h.Vars().i_Step <= 46; ++i)
    {
        h.w.Frame();
        framesAt46 += h.Vars().i_Step == 46;
    }
    EXPECT_EQ(framesAt46, 1) << "the first stage ends in its first frame";
    const V source = enemy::PosOf(h.w.Mark(h.source)), relay = enemy::PosOf(h.w.Mark(h.relays[0]));
    EXPECT_TRUE(Near(AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1200), source));
    EXPECT_TRUE(Near(AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1201), {relay.x, relay.y, relay.z - 2.25f}))
        << "the beam to relay 1 drawn whole";
}

TEST_F(MoonRodPuzzle, TheSpeakerActsThroughTheDemonstrationTheSolveAndTheFinalHint)
{
    HallOptions o = SolvableHall::Options(10.0f);
    o.actingSpeaker = true;
    SolvableHall h(o);
    OBJ_tdst_GameObject* speaker = h.w.c.e.actors.at(h.actingSpeaker);
    // Each action the speaker starts, with the game time it started at.
    std::vector<std::pair<int32_t, float>> acts;
    const auto look = [&] {
        const int32_t a = AI_EvalFunc_ACTGetAction_C(speaker);
        if (acts.empty() || acts.back().first != a) acts.emplace_back(a, AI_EvalFunc_TIMEGet_C());
    };
    const auto run = [&](float seconds) {
        for (int i = 0; i < int(seconds / herotest::kFrame); ++i) h.Step();
    };
    look();
    h.onFrame = look;
    h.Play();
    const float ended = AI_EvalFunc_TIMEGet_C();
    ASSERT_EQ(h.Vars().i_State, mr::kSinking);
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    look();
    h.From(h.w.Mark(h.finalHint), 110);
    run(16.0f);
    h.From(h.w.Mark(h.starter), 2, 0);
    run(20.0f);
    ASSERT_EQ(h.Vars().i_State, mr::kSolved);

    std::vector<int32_t> order;
    for (const auto& [a, at] : acts) order.push_back(a);
    // 1 to 3 in the demonstration, 4 and 5 after its end, 8 at the solve,
    // 9 and 10 at the final hint. The final trigger's 11 to 13 never come:
    // the solved sequence's first step moves the shared mark on and its
    // skip watcher takes the speaker's slot before the mark is reached.
    ASSERT_FALSE(order.empty());
    order.erase(order.begin());  // the speaker's own first action
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 9, 10}));
    const auto startOf = [&](int32_t action) {
        for (const auto& [a, at] : acts)
            if (a == action) return at;
        return -1.0f;
    };
    EXPECT_LT(startOf(4), ended) << "during the play, before the solve";
    EXPECT_NEAR(startOf(5) - startOf(4), kSpeakerActionFrames * herotest::kFrame + 0.7f, 3 * herotest::kFrame)
        << "0.7 s after action 4 ended";
    EXPECT_NEAR(startOf(10) - startOf(9), 10.0f, 2 * herotest::kFrame) << "the final hint's two actions 10 s apart";
}

TEST_F(MoonRodPuzzle, ASaveWhenSunkComesBackWithTheRodsOnTheirReceivers)
{
    SolvableHall h;
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    const V sight0 = enemy::SightOf(h.Rod(0));
    h.w.Reload();
    h.w.Frame();
    EXPECT_EQ(h.Vars().i_State, mr::kSunk);
    EXPECT_EQ(h.Vars().i_Step, 40);
    const float at[4][2] = {{46.8571f, 55.8715f}, {46.8409f, 32.1747f}, {23.1621f, 32.1481f}, {23.2077f, 55.8905f}};
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_TRUE(Near(enemy::PosOf(h.Rod(r)), {at[r][0], at[r][1], enemy::PosOf(h.Receiver(r)).z})) << "rod " << r;
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.Receiver(r)) << "rod " << r;
    }
    const V turned = enemy::SightOf(h.Rod(0));
    EXPECT_TRUE(Near(turned, {-sight0.x, -sight0.y, -sight0.z})) << "rod 0 turned round";
}

TEST_F(MoonRodPuzzle, DeletingTheBeamsDeletesOnlyThePuzzlesOwn)
{
    SolvableHall h;
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    h.w.Reload();
    h.w.Frame();
    // A beam of another owner in the lower list, where a puzzle that never
    // made its beams would find id 0.
    const int32_t other = AI_EvalFunc_SFXCreate_C(h.w.Mark(h.chatter), 1, 0);
    ASSERT_EQ(other, 0);
    AI_EvalFunc_SFXSetInt_C(h.w.Mark(h.chatter), other, 1100, 7);
    {
        AI2C_ScopedTarget scope(h.P());
        MoonRod_Puzzle_DeleteBeams();
    }
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.w.Mark(h.chatter), other, 1100), 7) << "the other beam stays";
}
}  // namespace level_moon_rod_test
