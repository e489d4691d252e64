#include "demo/DemoLevels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "contentkit/AiWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/LevelWriter.h"
#include "contentkit/WorldWriter.h"
#include "demo/DemoObjects.h"
#include "demo/DemoTextures.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/levels/LevelVars.h"

namespace demo
{
namespace
{
constexpr uint32_t kAI = 0x20, kMessages = 0x8000, kVisual = 0x4000;
constexpr uint32_t kLevel200Model = 0x00D0EA41u, kLevel200Vars = 0x00D0EA42u;
constexpr uint32_t kRegistrarModel = 0x00D0EA43u, kRegistrarVars = 0x00D0EA44u;
// The registered functions the models run (bound by these keys).
constexpr uint32_t kMain200 = 0x8a0003f5u, kExit200 = 0x8a0003f6u, kInit200 = 0x8a0003f7u,
                   kStart200 = 0x8a0003f8u, kSave200 = 0x64008e70u;
constexpr uint32_t kRegister = 0x640008b7u, kUnregister = 0x640008b8u;
// The tutorial display's and the zone's files, and the display's text object.
constexpr uint32_t kDisplayModel = 0x00D0EB01u, kDisplayVars = 0x00D0EB02u, kDisplayInstance = 0x00D0EB03u,
                   kDisplayText = 0x00D0EB04u, kDisplayMaterial = 0x00D0EB05u;
constexpr uint32_t kZoneModel = 0x00D0EB12u, kZoneVars = 0x00D0EB13u;
constexpr uint32_t kBankOffsets = 0x00D0EB21u, kBankStrings = 0x00D0EB22u;
// The manager's functions: SetPriorities at its init, Init on its main
// track, which hands the track to Main; the others started by key.
constexpr uint32_t kSetPriorities = 0x0b004612u, kManagerInit = 0x0b004618u, kManagerMain = 0x0b004622u,
                   kBuiltInRules = 0x0b004778u, kClearCounters = 0x0b004779u, kFadeIn = 0x0b009752u,
                   kFadeOut = 0x0b009753u;
// The zone's: Wait on its main track, OnMessage on the second, messages
// on at its start; its rule, T55.
constexpr uint32_t kZoneWait = 0x0b004640u, kZoneMessages = 0x0b00462fu, kEnableMessages = 0x0b004632u,
                   kRuleT55 = 0x0b0047a8u;
// Load events: 4 starts an object, 5 initialises it, 6 ends it.
constexpr size_t kStartEvent = 4, kInitEvent = 5, kExitEvent = 6;

std::vector<uint32_t> EventProcs(std::initializer_list<std::pair<size_t, uint32_t>> procs)
{
    std::vector<uint32_t> out(kExitEvent + 1, 0);
    for (const auto& [event, function] : procs) out[event] = function;
    return out;
}

/// The model's variables, model and instance files and its functions' (compiled)
/// files; answers the object that runs it: no shape, no collision, messages on.
contentkit::Gao LevelObject(contentkit::ContainerWriter& c, const char* name, const contentkit::LevelModel& model,
                            uint32_t modelKey, uint32_t varsKey, uint32_t instanceKey,
                            std::initializer_list<uint32_t> functions)
{
    const contentkit::AiWriter writer;
    std::vector<contentkit::AiModelEntry> entries{{varsKey, ".ova"}};
    for (uint32_t f : functions)
    {
        entries.push_back({f, ".ofc"});
        // The compiled function runs in place of its nodes: the file holds none.
        c.AddFile(f, writer.Function(contentkit::AiFunction{}));
    }
    c.AddFile(varsKey, writer.Vars(contentkit::LevelVariables(model)));
    c.AddFile(modelKey, writer.Model(entries));
    c.AddFile(instanceKey, writer.Instance(modelKey, 0));
    contentkit::Gao g = contentkit::PlacedGao(kAI | kMessages);
    g.name = name;
    g.ext.aiKey = instanceKey;
    return g;
}

uint32_t AddLevelObject(contentkit::ContainerWriter& c, uint32_t objectKey, const char* name,
                        const contentkit::LevelModel& model, uint32_t modelKey, uint32_t varsKey,
                        uint32_t instanceKey, std::initializer_list<uint32_t> functions)
{
    c.AddFile(objectKey, contentkit::WriteGao(LevelObject(c, name, model, modelKey, varsKey, instanceKey, functions),
                                              false));
    return objectKey;
}

uint32_t FloatWord(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

/// The tutorial display: its manager with nothing shown, selected or
/// requested and no times, the built-in rules off; a text object drawn with
/// the demo font, kept out of the world's display: only the manager's
/// display effect draws it, while the universe's interface and tutorial
/// switches are on.
uint32_t AddTutorialDisplay(contentkit::ContainerWriter& c)
{
    using lvl::TutorialManagerVars;
    contentkit::LevelModel manager;
    manager.layout = contentkit::LevelLayout::TutorialManager;
    for (size_t off : {offsetof(TutorialManagerVars, f_ShowStart), offsetof(TutorialManagerVars, f_MaxTime),
                       offsetof(TutorialManagerVars, f_MinTime), offsetof(TutorialManagerVars, f_ArmedFightStart)})
        manager.initWords[uint32_t(off)] = FloatWord(-1.0f);
    for (size_t off : {offsetof(TutorialManagerVars, i_Shown), offsetof(TutorialManagerVars, i_Selected),
                       offsetof(TutorialManagerVars, i_Request)})
        manager.initWords[uint32_t(off)] = 0xFFFFFFFFu;
    manager.initTracks[0] = kManagerInit;
    manager.eventProcs = EventProcs({{kInitEvent, kSetPriorities}});
    contentkit::Gao g = LevelObject(c, "tutorial display", manager, kDisplayModel, kDisplayVars, kDisplayInstance,
                                    {kSetPriorities, kManagerInit, kManagerMain, kBuiltInRules, kClearCounters,
                                     kFadeIn, kFadeOut});
    c.AddFile(kDisplayText, contentkit::WriteTextObject(64));
    // The demo font at half brightness coloured by each character's colour
    // and alpha (colour source 3, the geometry's colours), blended by its
    // alpha (mode 1).
    contentkit::LayeredMaterial font;
    font.layers.push_back({0, (3u << 13) | (1u << 16), 0, 0, 0, kColouredFontTexture});
    c.AddFile(kDisplayMaterial, contentkit::WriteLayeredMaterial(font, 6));
    g.identity |= kVisual;
    g.controlFlags |= OBJ_C_ControlFlag_NoDisplay;
    g.visual.goKey = kDisplayText;
    g.visual.materialKey = kDisplayMaterial;
    g.visual.drawMask = 0xFFFFFFFFu;
    c.AddFile(lvl::kTutorialDisplayKey, contentkit::WriteGao(g, false));
    return lvl::kTutorialDisplayKey;
}

/// The tutorial zone round lever L (kTutorialZoneBox on its pivot).
uint32_t AddLeverZone(contentkit::ContainerWriter& c)
{
    using lvl::TutorialZoneVars;
    contentkit::LevelModel zone;
    zone.layout = contentkit::LevelLayout::TutorialZone;
    zone.initWords[offsetof(TutorialZoneVars, b_ZoneOn)] = 1;
    zone.initWords[offsetof(TutorialZoneVars, fn_Rule)] = kRuleT55;
    zone.initWords[offsetof(TutorialZoneVars, b_NeedsHero)] = 1;
    zone.initWords[offsetof(TutorialZoneVars, st_TextA)] = kTutorialBank;
    zone.initWords[offsetof(TutorialZoneVars, st_TextA) + 4] = kLeverTextIndex;
    zone.initTracks[0] = kZoneWait;
    zone.initTracks[1] = kZoneMessages;
    zone.eventProcs = EventProcs({{kStartEvent, kEnableMessages}});
    contentkit::Gao g = LevelObject(c, "tutorial zone L", zone, kZoneModel, kZoneVars, kTutorialZoneInstance,
                                    {kZoneWait, kZoneMessages, kEnableMessages, kRuleT55});
    std::copy(kLeverAt, kLeverAt + 3, g.matrix.t);
    std::copy(kTutorialZoneBox, kTutorialZoneBox + 6, g.bv);
    c.AddFile(kTutorialZoneKey, contentkit::WriteGao(g, false));
    return kTutorialZoneKey;
}

}  // namespace

contentkit::TextBank TutorialTextBank()
{
    return contentkit::TextBank{kTutorialBank, {contentkit::TextLanguage{kBankOffsets, kBankStrings, {kLeverText}}}};
}

std::vector<uint32_t> AddDemoLevels(contentkit::ContainerWriter& c)
{
    // The controller: its message loop every frame on slot 0, its start
    // (messages on, AI order 100), init (the IO_Manager's listener list,
    // the saved word) and exit on the load events.
    contentkit::LevelModel controller;
    controller.layout = contentkit::LevelLayout::Controller200;
    controller.initWords[offsetof(lvl::LC200Vars, k_SaveKey)] = uint32_t(kLevel200SaveKey);
    controller.initTracks[0] = kMain200;
    controller.eventProcs = EventProcs({{kStartEvent, kStart200}, {kInitEvent, kInit200}, {kExitEvent, kExit200}});
    // The registrar: bank 20101, line 2 the tone; registered at its init,
    // removed at its exit.
    contentkit::LevelModel registrar;
    registrar.layout = contentkit::LevelLayout::Registrar;
    registrar.initWords[offsetof(lvl::RegistrarVars, i_VoiceBank)] = uint32_t(kLevelBank);
    registrar.initWords[offsetof(lvl::RegistrarVars, a_VoiceEvents) + 4 * kLevelLine] = kLevelLineEvent;
    registrar.eventProcs = EventProcs({{kInitEvent, kRegister}, {kExitEvent, kUnregister}});
    // The registrar first: the bank is known before any line of it is asked for.
    return {AddLevelObject(c, kRegistrarKey, "voice bank 20101", registrar, kRegistrarModel, kRegistrarVars,
                           kRegistrarInstance, {kRegister, kUnregister}),
            AddLevelObject(c, kLevel200Key, "level controller 200", controller, kLevel200Model, kLevel200Vars,
                           kLevel200Instance, {kMain200, kExit200, kInit200, kStart200, kSave200})};
}

std::vector<uint32_t> AddDemoTutorials(contentkit::ContainerWriter& c)
{
    // The display before the zone that asks it.
    return {AddTutorialDisplay(c), AddLeverZone(c)};
}
}  // namespace demo
