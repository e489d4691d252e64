// Random tutorial traffic into a kit tutorial display and zones: the game
// state's remaining-display counters (the count word at 28 included) and
// switches, the display's own variables file (built-in rules and counter
// clearing on or off), the hero's counters through his saved record, zones
// of rules drawn from the rule table near or away from the hero, then a list
// of steps: requests of any number (0 to 90 mostly, any word now and then)
// with or without a text, frames of various lengths, the hero moved, zones
// switched on and off by message. After each step the manager's request and
// selection are -1 or a tutorial 0 to 90 and its opacity stays within 0..1.
// The fatal report is an accepted end of an input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIsavebuffer.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsave.h"
#include "contentkit/SaveWriter.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/LevelWorld.h"

namespace
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using lvl::TutorialManagerVars;
using lvl::TutorialZoneVars;

constexpr size_t kMaxSteps = 96, kMaxZones = 4;
constexpr uint32_t kDisplayModel = 0x3d740001u, kZoneModelBase = 0x3d740010u, kZoneObjectBase = 0x3d740100u,
                   kHeroRecord = 0x3d7f7777u;

#define FUZZ_RULE_KEY(name, key) key,
constexpr uint32_t kRuleKeys[] = {LVL_TUTORIAL_ZONE_RULES(FUZZ_RULE_KEY) LVL_TUTORIAL_FIGHT_RULES(FUZZ_RULE_KEY)};
#undef FUZZ_RULE_KEY

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

std::map<uint32_t, uint32_t> DisplayWords(FuzzReader& in)
{
    std::map<uint32_t, uint32_t> w;
    for (size_t off : {offsetof(TutorialManagerVars, f_ShowStart), offsetof(TutorialManagerVars, f_MaxTime),
                       offsetof(TutorialManagerVars, f_MinTime), offsetof(TutorialManagerVars, f_ArmedFightStart)})
        w[uint32_t(off)] = Bits(-1.0f);
    for (size_t off : {offsetof(TutorialManagerVars, i_Shown), offsetof(TutorialManagerVars, i_Selected),
                       offsetof(TutorialManagerVars, i_Request)})
        w[uint32_t(off)] = 0xFFFFFFFFu;
    const uint8_t options = in.Byte();
    w[uint32_t(offsetof(TutorialManagerVars, b_BuiltInRules))] = options & 1u;
    w[uint32_t(offsetof(TutorialManagerVars, b_ClearCounters))] = (options >> 1) & 1u;
    return w;
}

/// The game state's counters and switches: a count word that may claim more
/// counters than exist, counters of any sign.
void GameState(FuzzReader& in, LevelWorld& w)
{
    const uint8_t count = in.Byte();
    w.GameState()[lvl::tutorialstate::kCounterCount] = count < 200 ? count % 40u : uint32_t(in.Word());
    for (int32_t i = 0; i < lvl::kCountedTutorials; ++i)
        w.GameState()[lvl::tutorialstate::kCounters + 4 * uint32_t(i)] = uint32_t(int32_t(int8_t(in.Byte())) % 5);
    const uint8_t switches = in.Byte();
    w.GameState()[lvl::tutorialstate::kDisplaySwitch] = switches & 1u;
    w.GameState()[lvl::tutorialstate::kTutorialsOn] = (switches >> 1) & 1u;
    w.GameState()[lvl::tutorialstate::kHintCounter] = (switches >> 2) & 3u;
}

/// The hero's counters as a loaded game brings them: his saved record.
void HeroRecord(FuzzReader& in, LevelWorld& w)
{
    w.c.e.world.model.initWords[hero::mk_FactoryKey.offset] = kHeroRecord;
    contentkit::AiSave save;
    const uint32_t packed = uint32_t(in.Word());
    save.records.push_back({kHeroRecord, {uint32_t(in.Byte()), 100, packed, 0, 0, 0, 0}, 0});
    const std::string bytes = contentkit::WriteAiSave(save);
    std::memcpy(&AI_gst_SaveBuffer, bytes.data(), sizeof AI_gst_SaveBuffer);
    AI_EvalFunc_SAVReadBuffer_C();
}

/// The zones, added right after the display; their count.
size_t AddZones(FuzzReader& in, LevelWorld& w)
{
    const size_t zones = in.Byte() % (kMaxZones + 1);
    for (size_t i = 0; i < zones; ++i)
    {
        const uint32_t rule = in.Byte() < 240 ? kRuleKeys[in.Byte() % std::size(kRuleKeys)] : uint32_t(in.Word());
        const uint8_t flags = in.Byte();
        const MATH_tdst_Vector at = flags & 4 ? MATH_tdst_Vector{0, 0, 0} : MATH_tdst_Vector{20, 20, 0};
        w.AddModelAt(kZoneObjectBase + uint32_t(i), LevelLayout::TutorialZone, kZoneModelBase + uint32_t(i),
                     leveltest::KeysTutorialZone(rule),
                     {{uint32_t(offsetof(TutorialZoneVars, b_ZoneOn)), flags & 1u},
                      {uint32_t(offsetof(TutorialZoneVars, fn_Rule)), rule},
                      {uint32_t(offsetof(TutorialZoneVars, b_NeedsHero)), (flags >> 1) & 1u}},
                     at);
    }
    return zones;
}

void Check(LevelWorld& w, size_t display)
{
    const auto tutorial = [](int32_t n) { return n == -1 || (n >= 0 && n < lvl::kTutorialCount); };
    const int32_t request = int32_t(w.Word(display, offsetof(TutorialManagerVars, i_Request)));
    const int32_t selected = int32_t(w.Word(display, offsetof(TutorialManagerVars, i_Selected)));
    if (!tutorial(request)) FUZZ_Fail("i_Request", request);
    if (!tutorial(selected)) FUZZ_Fail("i_Selected", selected);
    float fade = 0.0f;
    const uint32_t bits = w.Word(display, offsetof(TutorialManagerVars, f_Fade));
    std::memcpy(&fade, &bits, 4);
    if (!(fade >= 0.0f && fade <= 1.0f)) FUZZ_Fail("f_Fade (bits)", int32_t(bits));
}

void Step(FuzzReader& in, LevelWorld& w, size_t display, size_t zones)
{
    const uint8_t op = in.Byte() % 8;
    if (op < 4)
    {
        const uint8_t pick = in.Byte();
        const int32_t n = pick < 230 ? int32_t(pick % 96) - 3 : in.Word();
        const lvl::TutorialText text{pick & 1 ? 0xFFFFFFFFu : uint32_t(in.Word()), uint32_t(in.Byte())};
        Tutorial_Manager_fnv_Request(w.Model(display), n, op == 3 ? nullptr : &text);
        return;
    }
    if (op < 6)
    {
        const float seconds[] = {1.0f / 60.0f, 0.25f, 1.0f, 8.5f};
        w.Run(seconds[in.Byte() % 4]);
        return;
    }
    if (op == 6)
    {
        const MATH_tdst_Vector at{float(int8_t(in.Byte())) / 16.0f, float(int8_t(in.Byte())) / 16.0f, 0.0f};
        AI_EvalFunc_OBJSetPos_C(w.Hero(), &at);
        w.Frame();
        return;
    }
    if (zones == 0) return;
    const size_t zone = display + 1 + in.Byte() % zones;
    AI_EvalFunc_MSGSendId_C(w.Model(zone), in.Byte() & 1 ? 110 : 111, 0);
    w.Frame();
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        LevelWorld w;
        GameState(in, w);
        HeroRecord(in, w);
        const size_t display = w.AddModelAt(lvl::kTutorialDisplayKey, LevelLayout::TutorialManager, kDisplayModel,
                                            leveltest::KeysTutorialManager(), DisplayWords(in));
        const size_t zones = AddZones(in, w);
        w.Load();
        FUZZ_Steps(
            in, kMaxSteps,
            [&] {
                Step(in, w, display, zones);
                Check(w, display);
            },
            [] {});
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
