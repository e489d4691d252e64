// Random effect commands (message 8), broadcasts, timed pulses and levels
// into the pulse manager of a kit world: the hero on a floor, the game
// state, the camera of view 0, the flash template the copy commands copy
// and an object for the commands to name. Each input reads a list of steps;
// a step is a message to the manager (its command among those it knows or
// any word, its second object among the world's objects, none or any word,
// its values small or any bits), a pulse or a level added directly, or a
// frame of a random length. After every step the queue holds 0 to 10
// pulses and no live entry has a negative time left. The fatal report is an
// accepted end of an input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFview.h"
#include "scripts/levels/LVLprops.h"
#include "scripts/levels/LVLpulse.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/PulseManager.h"

namespace
{
using herotest::HeroWorld;

constexpr size_t kMaxSteps = 96;
constexpr uint32_t kGameState = 0xcc00008eu, kCamera = 0xcc000403u, kTemplate = 0x33000d47u, kSecond = 0x3d0f0021u;
constexpr int32_t kCommands[] = {1, 2, 10, 11, 12, 13, 14, 15, 20, 22, 30, 31, 32, 40, 50, 51, 110};

float Value(FuzzReader& in)
{
    const uint8_t kind = in.Byte() % 4;
    const uint32_t bits = uint32_t(in.Word());
    if (kind == 0)
    {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    return kind == 1 ? 0.0f : float(int32_t(bits % 4000u) - 1000) / 10.0f;
}

struct Scene
{
    Scene()
    {
        w.room = {HeroWorld::Floor()};
        w.wordObjects.push_back({kGameState, 0x3d0f0002u, {}});
        HeroWorld::WordObject camera{kCamera, 0x3d0f0003u, {}};
        camera.wordCount = 128;
        camera.identity = OBJ_C_IdentityFlag_Msg;
        w.wordObjects.push_back(camera);
        HeroWorld::WordObject flash{kTemplate, 0x3d0f0023u, {}};
        contentkit::LevelModel flashModel;
        flashModel.layout = contentkit::LevelLayout::FlashEffect;
        flashModel.eventProcs = {0, 0, 0, 0, 0, lvl::kFlashInitKey};
        flash.vars = contentkit::LevelVariables(flashModel);
        flash.functionKeys = {lvl::kFlashInitKey};
        w.wordObjects.push_back(flash);
        w.markers.push_back({kSecond});
        w.wordObjects.push_back(leveltest::PulseManager(true));
        w.Load();
        manager = w.Other(leveltest::kManagerKey);
        AI_EvalFunc_MSGEnable_C(w.Other(kCamera));
        AI_EvalFunc_VIEWSetCamera_C(w.Other(kCamera), 0);
        leveltest::Start(manager);
        w.Frame(0.125f);
    }
    ~Scene() { AI_EvalFunc_VIEWSetCamera_C(nullptr, 0); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    HeroWorld w;
    OBJ_tdst_GameObject* manager = nullptr;
};

void Message(FuzzReader& in, Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte() % 8;
    m.l_Id = id < 6 ? 8 : id == 6 ? 7 : in.Word();
    const uint8_t command = in.Byte();
    m.l_Int1 = command < 240 ? kCommands[command % std::size(kCommands)] : in.Word();
    const uint8_t fourth = in.Byte() % 4;
    m.l_Int2 = fourth == 0 ? -1 : fourth == 1 ? int32_t(in.Byte() % 4) : in.Word();
    OBJ_tdst_GameObject* objects[] = {s.w.hero, s.w.markers[0].object, s.w.Other(kTemplate), s.manager, nullptr};
    const uint8_t second = in.Byte() % 6;
    m.ul_Object2 = second < 5 ? AI_ObjectToValue(objects[second]) : uint32_t(in.Word());
    const uint8_t sender = in.Byte() % 6;
    m.ul_Sender = sender < 5 ? AI_ObjectToValue(objects[sender]) : uint32_t(in.Word());
    m.f_Float1 = Value(in);
    m.f_Float2 = Value(in);
    for (float& f : m.af_Vector1) f = Value(in);
    AI_EvalFunc_MSGSend_C(s.manager, &m);
}

void Check(const Scene& s)
{
    const lvl::PulseManagerVars& v = leveltest::Vars(s.manager);
    if (v.i_PulseCount < 0 || v.i_PulseCount > lvl::kPulseQueueSize) FUZZ_Fail("queue count", v.i_PulseCount);
    for (int32_t i = 0; i < v.i_PulseCount; ++i)
        if (v.af_PulseTime[i] < 0.0f) FUZZ_Fail("negative time left in entry", i);
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        Scene s;
        FuzzReader in(data, size);
        FUZZ_Steps(
            in, kMaxSteps,
            [&] {
                const uint8_t step = in.Byte() % 8;
                if (step < 4)
                    Message(in, s);
                else if (step == 4)
                {
                    const int32_t kind = in.Byte() % 5 - 1;
                    const float duration = Value(in), strength = Value(in), overlap = Value(in);
                    fnv_AddTimedPulse(s.manager, kind, duration, strength, overlap);
                }
                else if (step == 5)
                {
                    const int32_t kind = in.Byte() % 3, mode = in.Byte() % 4;
                    const float amount = Value(in);
                    Pulse_Manager_fnv_AddLevel(s.manager, kind, mode, amount,
                                               in.Byte() % 3 ? int32_t(in.Byte()) : in.Word());
                }
                else
                    s.w.Frame(float(1 + in.Byte() % 64) / 64.0f);
                Check(s);
            },
            [&] {
                s.w.Frame(0.125f);
                Check(s);
            });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
