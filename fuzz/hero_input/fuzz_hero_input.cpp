// Random pad streams through the hero's input track and ground movement in a
// kit room: a floor with up to three walls where the input puts them, a
// camera in view 0, and per frame the held inputs 0 to 7 and now and then a
// new stick (any axis value, NaN and the infinities among them) or a turn of
// the camera; at most 600 frames, each the animation step, the AI pass and
// the collision pass. After every frame the hero's position, sight, up and
// speed must be finite (the pad reads a non-finite axis as centred). The fatal report is an accepted end of an input; the
// world goes after each input.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "hero_air/HeroFuzzChecks.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using herofuzz::Near;
using herotest::HeroWorld;
constexpr int kMaxFrames = 600;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();

/// An axis value: mostly -1..1 in steps, now and then beyond, NaN or an infinity.
float Axis(FuzzReader& in)
{
    const uint8_t b = in.Byte();
    switch (b % 16)
    {
    case 0: return kNaN;
    case 1: return kInf;
    case 2: return -kInf;
    case 3: return float(int8_t(in.Byte())) / 16.0f;
    default: return float(int8_t(b)) / 127.0f;
    }
}

std::unique_ptr<HeroWorld> Room(FuzzReader& in)
{
    contentkit::HeroModel m;
    for (uint32_t key : {0xbb000014u, 0xbb000016u, 0xbb000028u, 0xbb00001cu, 0x330008d9u, 0xbb000017u, 0xbb000019u})
        m.functionKeys.push_back(key);
    for (uint16_t a : {48, 54, 69, 70, 7, 11, 14, 42, 60, 61, 62}) m.actions.push_back({a});
    m.initWords[hero::mb_Active.offset] = 1;
    m.initWords[hero::mb_InputEnabled.offset] = 1;
    m.initWords[hero::mk_FactoryKey.offset] = 0xFFFFFFFFu;
    auto w = std::make_unique<HeroWorld>(m);
    w->room = {HeroWorld::Floor()};
    const uint8_t walls = in.Byte() % 4;
    for (uint8_t i = 0; i < walls; ++i)
    {
        const bool alongX = in.Byte() & 1;
        const float h = 0.5f + float(in.Byte() % 8) * 0.5f;
        HeroWorld::RoomBox wall{{Near(in), Near(in), 0}, {-2, -0.1f, 0, 2, 0.1f, h}};
        if (!alongX) wall.box[0] = -0.1f, wall.box[1] = -2, wall.box[3] = 0.1f, wall.box[4] = 2;
        wall.materialFlags = in.Byte() & 1 ? 0x10000u : 0u;
        w->room.push_back(wall);
    }
    w->Load();
    w->Frame();
    return w;
}

void Play(FuzzReader& in, HeroWorld& w, herotest::ViewCamera& camera)
{
    for (int frame = 0; frame < kMaxFrames && in.More(); ++frame)
    {
        const uint8_t buttons = in.Byte(), extra = in.Byte();
        for (int32_t b = 0; b < 8; ++b) w.pad.Button(b, (buttons >> b) & 1);
        if (extra & 1) w.pad.Stick(Axis(in), Axis(in));
        if (extra & 2)
        {
            const float a = float(in.Byte()) * 0.0246f;
            camera.Look({std::sin(a), -std::cos(a), (extra & 4) ? -0.7f : 0.0f}, {0, 0, 1});
        }
        w.Animate();
        w.Frame(1.0f / 60.0f);
        w.Collide();
        herofuzz::CheckBody(w);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    return FUZZ_RunScene([&] {
        auto w = Room(in);
        herotest::ViewCamera camera;
        herofuzz::CheckBody(*w);
        Play(in, *w, camera);
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
