#include "demo/DemoLevels.h"

#include <cstddef>
#include <initializer_list>
#include <string>

#include "contentkit/AiWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/LevelWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/levels/LevelVars.h"

namespace demo
{
namespace
{
constexpr uint32_t kAI = 0x20, kMessages = 0x8000;
constexpr uint32_t kLevel200Model = 0x00D0EA41u, kLevel200Vars = 0x00D0EA42u;
constexpr uint32_t kRegistrarModel = 0x00D0EA43u, kRegistrarVars = 0x00D0EA44u;
// The registered functions the models run (bound by these keys).
constexpr uint32_t kMain200 = 0x8a0003f5u, kExit200 = 0x8a0003f6u, kInit200 = 0x8a0003f7u,
                   kStart200 = 0x8a0003f8u, kSave200 = 0x64008e70u;
constexpr uint32_t kRegister = 0x640008b7u, kUnregister = 0x640008b8u;
// Load events: 4 starts an object, 5 initialises it, 6 ends it.
constexpr size_t kStartEvent = 4, kInitEvent = 5, kExitEvent = 6;

/// The model's variables, model and instance files and its functions' (compiled)
/// files, and the object that runs it: no shape, no collision, messages on.
uint32_t AddLevelObject(contentkit::ContainerWriter& c, uint32_t objectKey, const char* name,
                        const contentkit::LevelModel& model, uint32_t modelKey, uint32_t varsKey,
                        uint32_t instanceKey, std::initializer_list<uint32_t> functions)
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
    c.AddFile(objectKey, contentkit::WriteGao(g, false));
    return objectKey;
}

std::vector<uint32_t> EventProcs(std::initializer_list<std::pair<size_t, uint32_t>> procs)
{
    std::vector<uint32_t> out(kExitEvent + 1, 0);
    for (const auto& [event, function] : procs) out[event] = function;
    return out;
}
}  // namespace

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
}  // namespace demo
