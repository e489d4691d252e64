// Random jumps and falls in random kit rooms: a floor at a height the input
// picks, up to four boxes (ledges, walls, steps) whose line events carry the
// edge flags the air code tests, the hero on the floor or dropped from up to
// 12 m, and per frame the held inputs 0 to 7 and now and then a new stick;
// while the hero is in the air the input may bind the second airborne
// behaviour on its track as content does. At most 600 frames, each the
// animation step, the AI pass and the collision pass. After every frame the
// hero's position, sight, up and speed must be finite and its state one the
// hero's behaviours set. The fatal report is an accepted end of an input;
// the world goes after each input.

#include <cmath>
#include <cstdint>
#include <memory>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "HeroFuzzChecks.h"
#include "ai/AIcompiled.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using herofuzz::Fail;
using herofuzz::Near;
using herotest::HeroWorld;
constexpr int kMaxFrames = 600;
constexpr uint32_t kEdgeFlags[] = {0x1, 0x2, 0x400, 0x1000, 0x40000, 0x1000a, 0x80400, 0x4c1400, 0x3};
constexpr uint32_t kSecondAir = 0x3300581bu;
/// The states the hero's behaviours set (0 before the first).
constexpr int32_t kStates[] = {0, 1, 3, 4, 5, 7, 8, 9, 10, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25};

void Check(const HeroWorld& w)
{
    herofuzz::CheckBody(w);
    const int32_t state = w.Vars().Get(hero::mi_BhvState);
    bool known = false;
    for (int32_t s0 : kStates) known = known || state == s0;
    if (!known) Fail("a state no behaviour sets", state);
}

HeroWorld::RoomBox Box(FuzzReader& in)
{
    const float w = 0.25f + float(in.Byte() % 8) * 0.25f, d = 0.25f + float(in.Byte() % 8) * 0.25f;
    const float h = 0.25f + float(in.Byte() % 24) * 0.25f;
    HeroWorld::RoomBox b{{Near(in), Near(in), 0}, {-w, -d, 0, w, d, h}};
    b.materialFlags = (in.Byte() & 3) == 0 ? 0x10000u : 0u;
    b.designFlags = uint16_t(in.Byte() & 0x0c);
    const uint8_t edges = in.Byte() % 4;
    for (uint8_t i = 0; i < edges; ++i)
    {
        // A top edge of the box (or, now and then, a degenerate one).
        const uint8_t side = in.Byte();
        const float x = (side & 1) ? w : -w, y = (side & 2) ? d : -d;
        const contentkit::Vec3 a{-w, y, h}, c = (side & 4) ? contentkit::Vec3{-w, y, h} : contentkit::Vec3{w, y, h};
        const contentkit::Vec3 e = (side & 8) ? contentkit::Vec3{x, -d, h} : a;
        b.lineEvents.push_back(herotest::Segment(e, c, kEdgeFlags[in.Byte() % 9], {0, y > 0 ? 1.0f : -1.0f, 0}));
    }
    return b;
}

std::unique_ptr<HeroWorld> Room(FuzzReader& in)
{
    contentkit::HeroModel m;
    for (uint32_t key : {0xbb000014u, 0xbb000016u, 0xbb000028u, 0xbb00001cu, 0x330008d9u, 0xbb000017u, 0xbb000019u,
                         kSecondAir, 0x057cc9a6u, 0x0a00077du})
        m.functionKeys.push_back(key);
    for (uint16_t a : {48, 54, 69, 70, 60, 61, 62, 63, 76, 77, 91, 92, 93, 94, 101, 102, 121, 150, 400, 426})
        m.actions.push_back({a});
    m.actions.push_back({71, 60, 0, 0x1000});
    m.freeRoot = (in.Byte() & 1) != 0;
    m.initWords[hero::mb_Active.offset] = 1;
    m.initWords[hero::mb_InputEnabled.offset] = 1;
    m.initWords[hero::mk_FactoryKey.offset] = 0xFFFFFFFFu;
    auto w = std::make_unique<HeroWorld>(m);
    HeroWorld::RoomBox floor = HeroWorld::Floor();
    floor.at.z = -float(in.Byte() % 16) * 0.5f;
    w->room = {floor};
    const uint8_t boxes = in.Byte() % 5;
    for (uint8_t i = 0; i < boxes; ++i) w->room.push_back(Box(in));
    w->Load();
    w->Frame();
    if (in.Byte() & 1)
    {
        const MATH_tdst_Vector top{Near(in), Near(in), float(in.Byte() % 49) * 0.25f};
        AI_EvalFunc_OBJSetPos_C(w->hero, &top);
        Kaelor_fn_TransitionToAir(w->hero, (in.Byte() & 1) ? 71 : 69, 0, 0, -2, 0, 0, 2);
    }
    return w;
}

void Play(FuzzReader& in, HeroWorld& w)
{
    for (int frame = 0; frame < kMaxFrames && in.More(); ++frame)
    {
        const uint8_t buttons = in.Byte(), extra = in.Byte();
        for (int32_t b = 0; b < 8; ++b) w.pad.Button(b, (buttons >> b) & 1);
        if (extra & 1) w.pad.Stick(float(int8_t(in.Byte())) / 127.0f, float(int8_t(in.Byte())) / 127.0f);
        if ((extra & 2) && w.Vars().Get(hero::mi_BhvSubState) == 1042 && herotest::Slot2(w) != kSecondAir)
        {
            AI2C_ScopedTarget scope(w.hero);
            AI_EvalFunc_AITrackChange_C(2, hero::FunctionOfKey(kSecondAir));
        }
        w.Animate();
        w.Frame(1.0f / 60.0f);
        w.Collide();
        Check(w);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    return FUZZ_RunScene([&] {
        auto w = Room(in);
        herotest::ViewCamera camera;
        Check(*w);
        Play(in, *w);
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
