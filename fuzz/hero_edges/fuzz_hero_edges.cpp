// Random edges round a hero on a narrow ledge: the kit hero (with the edge,
// hang, climb, beam and air behaviours and their actions) stands on a ledge
// line along a wall over a drop, put there by the edge walk's start; the
// input adds up to eight more line events near it (ends within 3 m, flags
// from the hang, ledge, beam, pole and joint families or any word, one of
// the axis normals), some of them joined to the ledge's ends. Each frame the
// input holds or lets go of inputs 0, 1, 2 and 5 and moves the stick; at
// most 600 frames of animation, AI and collisions. After every frame the
// hero's position must be finite, and a hero left hanging (the hang
// behaviour's hanging sub-state; its timed let-go falls for a second before
// the air takes over) must have a line event within reach of its hands (the
// hang lets go when none lies within 1.3 m of them; the hands stand less
// than 1.5 m from the feet). The fatal report is an accepted end of an input; the world goes
// after each input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using herotest::HeroWorld;
using Box = HeroWorld::RoomBox;
constexpr int kMaxFrames = 600, kHanging = 1073;
constexpr size_t kMaxLines = 8;
constexpr uint32_t kHang = 0xbb000019u, kFrameKeys[] = {0x4e000910u, 0xbb000014u, 0xbb000016u, 0xbb000028u, kHang,
                                                     0x057ccadbu, 0x057cc9cbu, 0x0a0001fau, 0x057cca46u,
                                                     0x330007ecu, 0x33000dbeu, 0x33000d26u, 0xbb000024u};
constexpr uint32_t kFlags[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x400, 0x1000, 0x2000, 0x40000, 0x40001,
                               0x80000, 0x80400, 0x1000a, 0x4000};
constexpr contentkit::Vec3 kNormals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

/// Within 3 m of the origin, in quarter-metre steps.
float Near(FuzzReader& in)
{
    return float(int8_t(in.Byte()) % 13) * 0.25f;
}

contentkit::LineEventElement Line(contentkit::Vec3 a, contentkit::Vec3 b, uint32_t flags, contentkit::Vec3 n)
{
    contentkit::LineEventElement e;
    e.flags = flags;
    e.p0 = a, e.p1 = b;
    e.direction = n;
    return e;
}

/// The ledge (x from -3 to 3 at z = 0, y = 0, its wall at y > 0.3) and the
/// input's line events on a box of their own.
std::unique_ptr<HeroWorld> Build(FuzzReader& in, std::vector<contentkit::LineEventElement>& lines)
{
    contentkit::HeroModel m;
    for (uint32_t key : kFrameKeys) m.functionKeys.push_back(key);
    m.freeRoot = true;
    m.actions.clear();
    for (uint16_t a : {0, 1, 3, 54, 59, 115, 116, 121, 123, 124, 125, 128, 129, 146, 147, 150, 151, 152, 197, 198, 199,
                       200, 201, 202, 203, 204, 205, 206, 209, 210, 218, 323, 328, 329, 348, 349, 350, 351, 352, 353,
                       354, 355, 356, 357, 523, 524})
        m.actions.push_back({a, 30, uint8_t(in.Byte() & 0x19), 0, (in.Byte() & 1) != 0});
    m.initWords[hero::mb_Active.offset] = 1;
    m.initWords[hero::mb_InputEnabled.offset] = 1;
    m.initWords[hero::mk_FactoryKey.offset] = 0xFFFFFFFFu;
    auto w = std::make_unique<HeroWorld>(m);
    Box ledge{{0, 0, 0}, {-3, -0.15f, -0.2f, 3, 0.3f, 0}};
    lines.push_back(Line({3, 0, 0}, {-3, 0, 0}, 0x2, {0, 1, 0}));
    const size_t extra = in.Byte() % (kMaxLines + 1);
    for (size_t k = 0; k < extra && in.More(); ++k)
    {
        const uint8_t pick = in.Byte();
        const uint32_t flags = pick < 240 ? kFlags[pick % 16] : uint32_t(in.Word());
        // Half of them start at an end of the ledge, so that they join it.
        contentkit::Vec3 a{Near(in), Near(in), Near(in)};
        if (pick & 0x10) a = {(pick & 0x20) ? 3.0f : -3.0f, 0, 0};
        const contentkit::Vec3 b{Near(in), Near(in), Near(in)};
        lines.push_back(Line(a, b, flags, kNormals[in.Byte() % 6]));
    }
    ledge.lineEvents = lines;
    w->room = {ledge, {{0, 0, 0}, {-6, 0.3f, -0.2f, 6, 1.3f, 4}}};
    if (in.Byte() & 1) w->room.push_back({{0, 0, 0}, {-6, -6, -4.2f, 6, 6, -4}});
    for (uint32_t key : {0xbb0000d9u, 0xbb0000dau, 0xbb0000dcu, 0xbb0000ddu}) w->markers.push_back({key});
    return w;
}

float SegmentDistance(const MATH_tdst_Vector& p, const contentkit::Vec3& a, const contentkit::Vec3& b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const float qx = p.x - a[0], qy = p.y - a[1], qz = p.z - a[2];
    const float dd = dx * dx + dy * dy + dz * dz;
    float t = dd > 0.0f ? (qx * dx + qy * dy + qz * dz) / dd : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return std::hypot(qx - t * dx, qy - t * dy, qz - t * dz);
}

void Check(const HeroWorld& w, const std::vector<contentkit::LineEventElement>& lines)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(w.hero, &p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        FUZZ_Fail("the hero's position is not finite", p.x);
    // The let-go and climb-up sub-states leave the edge on their own.
    if (herotest::Slot2(w) != kHang || hero::Vars(w.instance).Get(hero::mi_BhvSubState) != kHanging) return;
    float nearest = 1e9f;
    for (const auto& e : lines) nearest = std::fmin(nearest, SegmentDistance(p, e.p0, e.p1));
    if (nearest > 1.3f + 1.5f) FUZZ_Fail("hanging with no line event within reach", nearest);
}

void Play(FuzzReader& in, HeroWorld& w, const std::vector<contentkit::LineEventElement>& lines)
{
    for (int frame = 0; frame < kMaxFrames && in.More(); ++frame)
    {
        const uint8_t buttons = in.Byte();
        w.pad.Button(0, buttons & 1);
        w.pad.Button(1, buttons & 2);
        w.pad.Button(2, buttons & 4);
        w.pad.Button(5, buttons & 8);
        if (buttons & 0x10) w.pad.Stick(float(int8_t(in.Byte())) / 127.0f, float(int8_t(in.Byte())) / 127.0f);
        w.Animate();
        w.Frame(1.0f / 60.0f);
        if (buttons & 0x20) w.Collide();
        Check(w, lines);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    return FUZZ_RunScene([&] {
        std::vector<contentkit::LineEventElement> lines;
        std::unique_ptr<HeroWorld> w = Build(in, lines);
        w->Load();
        herotest::ViewCamera camera;
        for (int i = 0; i < 3; ++i) w->Frame(1.0f / 60.0f);
        const MATH_tdst_Vector at{float(int8_t(in.Byte()) % 12) * 0.25f, 0, 0}, sight{0, -1, 0};
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
        int32_t started = 0;
        Kaelor_fnb_StartEdgeWalk(w->hero, &started);
        Play(in, *w, lines);
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
