// Random messages and valve turns into a kit forge, a kit carrier
// mechanism, a kit mirror puzzle and a kit teleport puzzle, and random
// content words into two kit rooms and a kit side activator. Each input loads the level tests' kit world with a forge of
// four valves (rotating levers that tell it their turns) and its seventeen
// effect objects, and a carrier mechanism of four carriers, then reads a
// list of steps: a message to the forge or the mechanism (id 2 with a
// valve code, 7 with a broadcast value, 110/111 or any word; the sender
// one of the valves, another object or any word), a turn of a valve by a
// small angle, or a frame of 0 to 1 s. After every step the forge's state
// is one of its nine, its positions are 1 to 4, its timed pipes stay packed
// within their ten entries and the words after them are untouched; the
// mirror puzzle's targets name emitters or none, its flags are 0 or 1 and
// its fades one of their states; the teleport puzzle's step stays between
// -1 and 8. Further steps move the camera of view 0 or the rooms' visitor,
// or write a word of a room's or the activator's variables (as content may
// hold any word); the current room stays one of the two rooms or none. The
// fatal report is an accepted end of an input.
//
// An input whose first byte is 3 modulo 4 runs the moon-rod puzzle's hall
// instead: messages from its buttons, its starter, its final hint, its
// chatter or any sender (the puzzle's ids or any word), the levers grabbed,
// turned a frame at a time and let go as the hero turns them, the hero's
// control given or taken, saves (7/1) and reloads, and frames of 0 to 1 s.
// After every step the puzzle's state is one of its six, its level one of
// 0, 1, 2, 3 and 5, each rod in holder A, holder B or sunk, the speaker's
// and hint steps within their tables, every beam id none, the content's 0 or
// one of the puzzle's own, and the platform's place finite.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "ai/AIstack.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/PuzzleWriter.h"
#include "gfx/FXmanager.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/levels/LVLforges.h"
#include "scripts/levels/LVLmirrors.h"
#include "scripts/levels/LVLmoonRod.h"
#include "scripts/levels/LVLrooms.h"
#include "scripts/levels/LVLteleportPuzzle.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/CameraHost.h"
#include "support/LevelWorld.h"
#include "support/MoonRodHall.h"

namespace
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;

constexpr size_t kMaxSteps = 96;
constexpr uint32_t kForgeKey = 0x3d7e0001u, kForgeModel = 0x3d7e0002u, kEffectKeys = 0x3d7f0000u;
constexpr uint32_t kMechanismModel = 0x3d7e0101u, kOwnerKey = 0x3d7e0180u;
constexpr uint32_t kMirrorModel = 0x3d7e0201u, kMirrorSaveKey = 0x3d7e0280u, kTeleportModel = 0x3d7e0301u;
constexpr uint32_t kRoomKeys = 0x3d7e0400u, kRoomModels = 0x3d7e0480u, kRoomGroups = 0x3d7e0500u,
                   kSideKey = 0x3d7e0580u, kSideModel = 0x3d7e0581u;

[[noreturn]] void Fail(const char* what, int32_t value)
{
    std::fprintf(stderr, "==FUZZ== forge %s: %d\n", what, value);
    std::abort();
}

struct Scene
{
    camtest::CameraHost::Screen screen{true};
    LevelWorld w;
    size_t forge = 0, mechanism = 0, mirror = 0, teleport = 0, valves[4] = {}, rooms[2] = {}, side = 0;
    uint32_t visitor = 0;
    /// The teleport puzzle's triggers and the mirror puzzle's emitters.
    uint32_t triggers[5] = {}, emitters[3] = {};

    Scene()
    {
        contentkit::ForgeObjects o;
        for (int k = 0; k < 4; ++k)
        {
            valves[k] = w.c.e.AddOther(contentkit::ForgeValveModel(kForgeKey), contentkit::kRotatingLeverModelKey,
                                       {float(k) * 2.0f, 4, 0});
            o.valves[k] = w.c.e.OtherKey(valves[k]);
            o.partners[k] = w.AddMark({float(k) * 2.0f, 6, 0});
        }
        o.receivers[0] = w.AddMark({0, -4, 0});
        for (int e = 0; e < 17; ++e)
        {
            herotest::HeroWorld::Marker m{kEffectKeys + uint32_t(e)};
            m.particles = contentkit::ParticleGenerator{};
            w.c.e.world.markers.push_back(m);
        }
        for (int s = 0; s < 9; ++s) o.pipes[s] = kEffectKeys + uint32_t(s);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j) o.flows[k][j] = kEffectKeys + 9u + uint32_t(2 * k + j);
        leveltest::ModelKeys forgeKeys;
        forgeKeys.main = lvl::kForgeMainKey;
        forgeKeys.init = lvl::kForgeInitKey;
        forgeKeys.others = {lvl::kForgePipeTimerKey};
        forge = w.AddModelAt(kForgeKey, LevelLayout::Forge, kForgeModel, forgeKeys, contentkit::ForgeWords(o));

        contentkit::CarrierObjects c;
        for (int k = 0; k < 4; ++k)
        {
            c.carriers[k][lvl::kCarrierMover] = w.AddMark({float(k) * 3.0f, 8, 0});
            auto& mover = w.c.e.world.wordObjects.back();
            mover.eventsKey = mover.key + 0x100u;
            w.c.e.world.extraFiles.push_back({mover.eventsKey, contentkit::WaitTrackList({0.3f, 0.5f, 0.2f, 0.4f})});
            c.carriers[k][lvl::kCarrierCarried] = w.AddMark({float(k) * 3.0f, 9, 0});
        }
        c.centre = w.AddMark({2, 3, 1});
        c.ownerKey = int32_t(kOwnerKey);
        c.beamTime = herotest::HeroWorld::kStartClock;
        leveltest::ModelKeys carrierKeys;
        carrierKeys.init = lvl::kCarrierInitKey;
        carrierKeys.start = lvl::kCarrierStartKey;
        carrierKeys.others = {lvl::kCarrierMessagesKey, lvl::kCarrierSequenceKey};
        mechanism = w.AddModel(LevelLayout::CarrierMechanism, kMechanismModel, carrierKeys, contentkit::CarrierWords(c));

        // A source and two mirrors passing the beam to a receiver, 3 m up.
        contentkit::MirrorObjects m;
        const float tilts[3] = {1.5707963f, -2.3561945f, -0.7853982f};
        const float at[3][2] = {{20, 20}, {30, 20}, {30, 30}};
        for (int i = 0; i < 3; ++i)
        {
            emitters[i] = w.AddMark({at[i][0], at[i][1], 3});
            auto& e = w.c.e.world.wordObjects.back();
            e.box = {-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f};
            e.boxMaterialFlags = lvl::kMirrorReflectingFilter;
            m.emitters[i] = emitters[i];
            m.tilts[i] = tilts[i];
        }
        m.beamOffsets[0][0] = 0.5f, m.beamOffsets[1][1] = 0.5f, m.beamOffsets[2][0] = -0.5f;
        m.source = emitters[0];
        m.receivers[1] = w.AddMark({20, 30, 3});
        w.c.e.world.wordObjects.back().box = {-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f};
        m.targets[1][0] = m.receivers[1];
        m.autoOff[1] = 1;
        m.saveKey = int32_t(kMirrorSaveKey);
        leveltest::ModelKeys mirrorKeys;
        mirrorKeys.init = lvl::kMirrorSetupKey;
        mirrorKeys.start = lvl::kMirrorInitKey;
        mirrorKeys.others = {lvl::kMirrorMessagesKey, lvl::kMirrorUpdateKey, lvl::kMirrorRefreshKey,
                             lvl::kMirrorSaveKey};
        mirror = w.AddModel(LevelLayout::MirrorPuzzle, kMirrorModel, mirrorKeys, contentkit::MirrorWords(m));

        // Five stations in reach of the hero's start.
        contentkit::TeleportObjects t;
        for (int k = 0; k < 5; ++k)
        {
            triggers[k] = w.AddMark({float(k), -3, 0});
            w.c.e.world.wordObjects.back().identity = OBJ_C_IdentityFlag_Msg;
            t.stations[k][lvl::kTeleportTrigger] = triggers[k];
            for (int role = 1; role < 4; ++role)
                t.stations[k][role] = w.AddMark({0.05f * float(k), 0.05f * float(role), 0});
            t.stationOfStep[k] = k;
            t.destinationOfStep[k] = k < 4 ? k + 1 : -1;
        }
        t.firstPoint = w.AddMark({0, -0.1f, 0});
        t.firstLook = w.AddMark({0, -0.12f, 0});
        t.restartStep = 2;
        leveltest::ModelKeys teleportKeys;
        teleportKeys.init = lvl::kTeleportInitKey;
        teleportKeys.start = lvl::kTeleportLinkHeroKey;
        teleportKeys.others = {lvl::kTeleportMainKey,   lvl::kTeleportTransferKey, lvl::kTeleportChantKey,
                               lvl::kTeleportScenesKey, lvl::kTeleportCallLoopKey, lvl::kTeleportLoopSoundKey};
        teleport = w.AddModel(LevelLayout::TeleportPuzzle, kTeleportModel, teleportKeys, contentkit::TeleportWords(t));
        w.c.e.world.wordObjects.back().vars->initTracks[3] = lvl::kTeleportMainKey;
        AddRooms();
        w.Load();
        AI_EvalFunc_VIEWSetCamera_C(w.Camera(), 0);
    }
    /// A group record of two new marks at x; its key.
    uint32_t Group(uint32_t record, float x)
    {
        const std::vector<uint32_t> members{w.AddMark({x, -30, 0}), w.AddMark({x, 2, 0})};
        w.c.e.world.extraFiles.push_back({record, contentkit::WriteGroupRecord(record + 1, 0)});
        w.c.e.world.extraFiles.push_back({record + 1, contentkit::ActionWriter::Group(members)});
        return record;
    }
    /// Two rooms that hide and show each other, with a portal between them,
    /// and a side activator watching that portal as its gate.
    void AddRooms()
    {
        const uint32_t portal = w.AddMark({0, -12, 0});
        visitor = w.AddMark({0, 0, 0});
        leveltest::ModelKeys roomKeys;
        roomKeys.main = lvl::kRoomInitKey;
        roomKeys.update = lvl::kRoomUpdateKey;
        roomKeys.exit = lvl::kRoomExitKey;
        roomKeys.others = {lvl::kRoomEnterKey, lvl::kRoomVoteKey};
        using lvl::RoomVisibilityVars;
        for (uint32_t i = 0; i < 2; ++i)
        {
            const uint32_t owner = w.AddMark({-50, float(i), 0});
            w.c.e.world.wordObjects.back().groupKey = Group(kRoomGroups + 2 * i, 30.0f + float(i));
            const float far = 20.0f;
            std::map<uint32_t, uint32_t> words{{offsetof(RoomVisibilityVars, o_Portal), portal},
                                               {offsetof(RoomVisibilityVars, o_Group), owner},
                                               {offsetof(RoomVisibilityVars, i_ListSlot), uint32_t(-1)},
                                               {offsetof(RoomVisibilityVars, b_PortalCull), 1},
                                               {offsetof(RoomVisibilityVars, o_Visitor), visitor},
                                               {offsetof(RoomVisibilityVars, o_HideRoom), kRoomKeys + 1 - i},
                                               {offsetof(RoomVisibilityVars, o_ShowRoom), kRoomKeys + 1 - i}};
            std::memcpy(&words[offsetof(RoomVisibilityVars, f_MaxDistance)], &far, 4);
            rooms[i] = w.AddModelAt(kRoomKeys + i, LevelLayout::RoomVisibility, kRoomModels + i, roomKeys, words,
                                    {0, i ? -30.0f : 0.0f, 0});
            w.c.e.world.wordObjects.back().volume = {-6, -6, -3, 6, 6, 3};
        }
        using lvl::SideActivatorVars;
        leveltest::ModelKeys sideKeys;
        sideKeys.main = lvl::kSideInitKey;
        sideKeys.others = {lvl::kSideWatchKey};
        side = w.AddModelAt(kSideKey, LevelLayout::SideActivator, kSideModel, sideKeys,
                            {{offsetof(SideActivatorVars, i_GateCount), 1}, {offsetof(SideActivatorVars, o_Gate), portal}},
                            {60, 0, 0});
        w.c.e.world.wordObjects.back().groupKey = Group(kRoomGroups + 4, 60.0f);
    }
    /// Word n of the model's variables set to the value.
    void SetWord(size_t model, uint32_t n, uint32_t value)
    {
        AI_tdst_Instance* instance = AI_InstanceOfObject(w.Model(model));
        if (instance && instance->puc_Variables && 4 * (n + 1) <= instance->ul_VariableSize)
            std::memcpy(instance->puc_Variables + 4 * n, &value, 4);
    }
    OBJ_tdst_GameObject* Valve(int k) const { return w.c.e.others.at(valves[k]); }
};

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte() % 8;
    m.l_Id = id < 4 ? 2 : id < 6 ? 7 : id == 6 ? 110 + in.Byte() % 2 : in.Word();
    const int32_t codes[] = {239, 240, 207, 206, 1, 2, 3};
    const uint8_t code = in.Byte() % 9;
    m.l_Int1 = code < 7 ? codes[code] : in.Word();
    const uint8_t pick = in.Byte() % 8;
    m.ul_Sender = pick < 4   ? AI_ObjectToValue(s.Valve(pick))
                  : pick < 6 ? AI_ObjectToValue(pick == 4 ? s.w.Hero() : s.w.Model(s.mechanism))
                             : uint32_t(in.Word());
    m.l_Int2 = in.Word();
    return m;
}

void Check(const Scene& s, uint32_t partner1, uint32_t pipe2)
{
    const auto word = [&s](uint32_t offset) { return int32_t(s.w.Word(s.forge, offset)); };
    const int32_t state = word(56);
    if (state < 0 || state > 8) Fail("state", state);
    for (uint32_t k = 0; k < 4; ++k)
        if (word(68 + 4 * k) < 1 || word(68 + 4 * k) > 4) Fail("position", word(68 + 4 * k));
    bool free = false;
    for (uint32_t k = 0; k < 10; ++k)
    {
        const bool empty = word(120 + 4 * k) == 0;
        if (free && !empty) Fail("timed pipe after a free entry", int32_t(k));
        free = free || empty;
    }
    if (s.w.Word(s.forge, 160) != partner1) Fail("o_Partner1 overwritten", word(160));
    if (s.w.Word(s.forge, 164) != pipe2) Fail("o_Pipe2 overwritten", word(164));
    const auto mirror = [&s](uint32_t offset) { return int32_t(s.w.Word(s.mirror, offset)); };
    for (uint32_t i = 0; i < 14; ++i)
    {
        const int32_t target = mirror(uint32_t(offsetof(lvl::MirrorVars, ai_Target)) + 4 * i);
        if (target < -1 || target > 13) Fail("mirror target", target);
        const int32_t lit = mirror(uint32_t(offsetof(lvl::MirrorVars, ab_Lit)) + 4 * i);
        if (lit != 0 && lit != 1) Fail("mirror lit flag", lit);
    }
    for (uint32_t j = 0; j < 4; ++j)
    {
        const int32_t fade = mirror(uint32_t(offsetof(lvl::MirrorVars, ai_FadeState)) + 4 * j);
        if (fade < 0 || fade > 5) Fail("mirror fade state", fade);
    }
    const int32_t step = int32_t(s.w.Word(s.teleport, 0));
    if (step < -1 || step > 8) Fail("teleport step", step);
    const uint32_t current = uint32_t(enemy::WordOf(s.w.Global(), lvl::kCurrentRoomWord));
    if (current && current != AI_ObjectToValue(s.w.Model(s.rooms[0])) &&
        current != AI_ObjectToValue(s.w.Model(s.rooms[1])))
        Fail("current room", int32_t(current));
}

[[noreturn]] void MoonRodFail(const char* what, int32_t value)
{
    std::fprintf(stderr, "==FUZZ== moon-rod %s: %d\n", what, value);
    std::abort();
}

void CheckMoonRod(const moonrodtest::Hall& h)
{
    namespace mr = lvl::moonrod;
    const lvl::MoonRodVars& v = h.Vars();
    if (v.i_State < mr::kWaiting || v.i_State > mr::kSolved) MoonRodFail("state", v.i_State);
    if (v.i_Level < 0 || v.i_Level > 5 || v.i_Level == 4) MoonRodFail("level", v.i_Level);
    for (int32_t place : v.ai_Place)
        if (place < mr::kInA || place > mr::kSunkPlace) MoonRodFail("rod place", place);
    if (v.i_SpeakerStep < 0 || v.i_SpeakerStep > 10) MoonRodFail("speaker step", v.i_SpeakerStep);
    if (v.i_HintCount < 0 || v.i_HintCount > 2) MoonRodFail("hint count", v.i_HintCount);
    // 0 is the content's value before any beam was made or deleted.
    for (int32_t id : v.ai_Beam)
        if (id != -1 && id != 0 && id < int32_t(FX_Cuw_UpperIdBase)) MoonRodFail("beam id", id);
    const MATH_tdst_Vector p = h.PlatformAt();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) MoonRodFail("platform place", 0);
}

/// One lever of the hall grabbed, turned a frame at a time by the lever's
/// own step in one direction, and let go.
void TurnMoonRodLever(moonrodtest::Hall& h, FuzzReader& in)
{
    OBJ_tdst_GameObject* lever = h.Lever(in.Byte() % 2 ? h.turnLever : h.liftLever);
    const float direction = in.Byte() % 2 ? 1.0f : -1.0f;
    const int frames = in.Byte() % 240;
    int32_t out = 0;
    IO_RotatingLever_fnb_Grab(lever, &out);
    for (int i = 0; i < frames; ++i)
    {
        float step = 0.0f, applied = 0.0f;
        IO_RotatingLever_fnf_GetTurnStep(lever, &step, h.w.Hero(), 0.0f, 1);
        IO_RotatingLever_fnf_Turn(lever, &applied, std::fabs(step) * direction, 1);
        h.w.Frame();
        CheckMoonRod(h);
    }
    if (in.Byte() % 4) IO_RotatingLever_fnb_Release(lever, &out);
}

void MoonRodInput(FuzzReader& in)
{
    moonrodtest::HallOptions o;
    o.receivers = in.Byte() % 2 != 0;
    if (o.receivers) o.level0 = moonrodtest::kSolvableLevel0;
    o.speaker = in.Byte() % 2 != 0;
    moonrodtest::Hall h(o);
    for (size_t n = 0; n < kMaxSteps && in.More(); ++n)
    {
        const uint8_t kind = in.Byte() % 10;
        if (kind < 4)
        {
            const uint8_t who = in.Byte() % 8;
            OBJ_tdst_GameObject* sender = who < 4    ? h.Button(who)
                                          : who == 4 ? h.w.Mark(h.starter)
                                          : who == 5 ? h.w.Mark(h.finalHint)
                                          : who == 6 ? h.w.Mark(h.chatter)
                                                     : h.Lever(in.Byte() % 2 ? h.turnLever : h.liftLever);
            const int32_t ids[] = {2, 110, 7, 250};
            const uint8_t id = in.Byte() % 5;
            const int32_t values[] = {206, 0, 1, 207};
            const uint8_t value = in.Byte() % 5;
            h.From(sender, id < 4 ? ids[id] : in.Word(), value < 4 ? values[value] : in.Word());
        }
        else if (kind < 6)
            TurnMoonRodLever(h, in);
        else if (kind < 8)
            h.w.Frame(float(in.Byte() % 61) / 60.0f + 1.0f / 60.0f);
        else if (kind == 8)
            Kaelor_fnv_EnableControls(h.w.Hero(), in.Byte() % 2);
        else
        {
            h.From(h.w.Mark(h.chatter), 7, 1);
            h.w.Frame();
            h.w.Reload(float(in.Byte() % 4));
            h.w.Frame();
        }
        CheckMoonRod(h);
    }
    h.w.Frame();
    CheckMoonRod(h);
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        if (size > 0 && data[0] % 4 == 3)
        {
            FuzzReader in(data + 1, size - 1);
            MoonRodInput(in);
            return;
        }
        Scene s;
        const uint32_t partner1 = s.w.Word(s.forge, 160), pipe2 = s.w.Word(s.forge, 164);
        FuzzReader in(data, size);
        FUZZ_Steps(
            in, kMaxSteps,
            [&] {
                const uint8_t kind = in.Byte() % 10;
                if (kind < 3)
                {
                    AI_tdst_Message m = Message(in, s);
                    const size_t to[] = {s.mechanism, s.forge, s.forge, s.mirror, s.teleport, s.teleport};
                    const uint8_t pick = in.Byte() % 6;
                    // The teleport puzzle's touches come from its triggers.
                    if (to[pick] == s.teleport && (pick == 4 || !m.ul_Sender))
                        m.ul_Sender = AI_ObjectToValue(s.w.Mark(s.triggers[in.Byte() % 5]));
                    AI_EvalFunc_MSGSend_C(s.w.Model(to[pick]), &m);
                }
                else if (kind < 6)
                {
                    float applied = 0.0f;
                    const int8_t step = int8_t(in.Byte());
                    IO_RotatingLever_fnf_Turn(s.Valve(in.Byte() % 4), &applied, float(step) / 64.0f, 0);
                }
                else if (kind < 8)
                    s.w.Frame(float(in.Byte() % 61) / 60.0f + 1.0f / 60.0f);
                else if (kind == 8)
                {
                    const MATH_tdst_Vector at{float(int8_t(in.Byte())) / 3.0f, float(int8_t(in.Byte())) / 3.0f, 0};
                    AI_EvalFunc_OBJSetPos_C(in.Byte() % 2 ? s.w.Camera() : s.w.Mark(s.visitor), &at);
                }
                else
                {
                    const size_t model = in.Byte() % 3 == 2 ? s.side : s.rooms[in.Byte() % 2];
                    const uint32_t n = in.Byte() % 91u, value = in.Byte() % 2 ? uint32_t(in.Word()) : in.Byte() % 30u;
                    s.SetWord(model, n, value);
                }
                Check(s, partner1, pipe2);
            },
            [&] {
                s.w.Frame();
                Check(s, partner1, pipe2);
            });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
