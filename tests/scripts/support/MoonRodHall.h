// The moon-rod puzzle's kit hall, shared by its tests and its fuzz target: a
// platform, two rotating levers of the objects' content whose only target
// is the puzzle (they report turns by message and limits and releases by the
// puzzle's procedure), four rods with their holders A and B, kit actors as
// buttons (they keep what they are sent), zone marks carrying zone-2 tags,
// and a speaker mark without actions. The levers are turned as the hero
// turns them: grab, a turn step a frame from the lever's own step, release.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLmoonRod.h"
#include "scripts/support/LevelWorld.h"

namespace moonrodtest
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

inline V At(const V& v, float level0)
{
    return {v.x, v.y, v.z + level0};
}

inline uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

/// A zone-2 sphere of the radius carrying the tag.
inline herotest::HeroWorld::DetectionZone Zone2(float radius, uint8_t tag)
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
    /// The receivers are a plain mark without bones.
    bool bonelessReceivers = false;
    /// The objects the puzzle carries and the rods' second objects are set
    /// (far marks); otherwise their words stay empty.
    bool placedObjects = false;
};

/// The platform's edge runs along x at this y, 3.1 m in front of the hero's start.
constexpr float kEdgeY = -3.1f;
constexpr uint32_t kEdgeOrientKey = 0xbb000014u, kHangKey = 0xbb000019u, kFallKey = 0xbb000016u;
constexpr int32_t kSheathe = 1;
constexpr int32_t kSpeakerActionFrames = 20;

/// The edge room and the hero's lowering moves.
inline void EdgeRoom(herotest::HeroWorld& w)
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
        if (o.bonelessReceivers) words[offsetof(MoonRodVars, o_Receivers)] = w.AddMark({0.0f, -40.0f, 0.0f});
        if (o.placedObjects)
        {
            const uint32_t placed[8] = {offsetof(MoonRodVars, o_Carried284), offsetof(MoonRodVars, o_Carried692),
                                        offsetof(MoonRodVars, o_Carried352), offsetof(MoonRodVars, o_Carried392),
                                        offsetof(MoonRodVars, o_Second0),    offsetof(MoonRodVars, o_Second1),
                                        offsetof(MoonRodVars, o_Second2),    offsetof(MoonRodVars, o_Second3)};
            for (size_t k = 0; k < 8; ++k) words[placed[k]] = w.AddMark({-40.0f, 3.0f * float(k), 0.0f});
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
}  // namespace moonrodtest
