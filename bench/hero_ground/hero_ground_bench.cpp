// The ground movement's steering on 200 heroes written with the content kit
// (the hero model, its action kit, dynamics), read through the object
// reader, given their AI instances and activated (the object setup runs):
// each frame the direction from the stick, the U-turn test, the gait, the
// facing and the smoothed speed, run through the hero code's own procedures
// on the heroes' variable buffers, against the same steps as a plain loop
// over structs holding the same values, fed the same sticks. The heroes walk
// circles (a steady stick turn), change gait with the stick's magnitude and
// turn back now and then. After every block each hero's facing, gait and
// smoothed speed must be the same bits on both sides.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFtime.h"
#include "anim/ANIplayer.h"
#include "anim/TIMErecorder.h"
#include "collision/DYNdynamics.h"
#include "contentkit/AiWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "support/AIAssembler.h"
#include "support/BenchContainer.h"

using namespace hero;

namespace
{
constexpr int kHeroes = 200, kFrames = 10;
constexpr uint32_t kModelKey = 0xcc000230u, kInstanceKeys = 0x3e00d000u, kHeroKeys = 0x3e00e000u;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr MATH_tdst_Vector kUp{0, 0, 1};
constexpr int32_t kKeep = -2;
constexpr float kRest = 0.25f, kUTurnAngle = 2.181662f;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_hero_ground: %s\n", what);
    std::exit(1);
}

/// The stick of hero i in frame f: a steady turn (circles), a magnitude
/// that walks the gaits, and a push back every 97 frames.
void Stick(int i, int f, float* angle, float* magnitude)
{
    *magnitude = 0.15f + 0.85f * float((f / 40 + i) % 6) / 5.0f;
    *angle = (f + 7 * i) % 97 == 0 ? 3.0f : 0.3f + 0.05f * float(i % 5);
}

/// The plain side's hero: the same values the steps read and write.
struct Walker
{
    MATH_tdst_Matrix m;  ///< orientation (sight = -J)
    MATH_tdst_Vector moveDir, facing, momentum;
    float invMass, turnRamp, stickMagnitude, stickAngle, moveAmount, smoothSpeed, uTurnTime, thresholds[3];
    int32_t gait, action, animAction, keepMoveDir, resetGaitOnTurn, gotoMode, uTurnActions[3];
};

bool IsNull(const MATH_tdst_Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

/// The direction: the sight turned about the vertical by the stick angle.
MATH_tdst_Vector Rotated(const MATH_tdst_Vector& v, float angle)
{
    const float h = MATH_f_SqrNormVector(&kUp);
    MATH_tdst_Vector p, w, u, cross, out;
    MATH_ScaleVector(&p, &kUp, MATH_f_DotProduct(&v, &kUp) / h);
    MATH_SubVector(&w, &v, &p);
    MATH_NormalizeVector(&u, &kUp);
    MATH_CrossProduct(&cross, &u, &w);
    MATH_AddScaleVector(&out, &p, &w, std::cos(angle));
    MATH_AddScaleVector(&out, &out, &cross, std::sin(angle));
    return out;
}

float Now()
{
    return TIM_gf_Time - AI_gf_TimeMark;
}

/// One frame of the plain side.
void PlainFrame(Walker& w)
{
    MATH_tdst_Vector sight;
    MATH_NegVector(&sight, &w.m.J);
    // Direction.
    if (!w.keepMoveDir && w.turnRamp < 1.0f) w.turnRamp = std::min(w.turnRamp + 2.0f * kFrameTime, 1.0f);
    if (!(w.stickMagnitude > kRest))
        w.moveDir = {0, 0, 0}, w.moveAmount = 0.0f;
    else
    {
        MATH_tdst_Vector dir = w.moveDir;
        if (!w.keepMoveDir) dir = Rotated(sight, -(w.stickAngle * w.turnRamp));
        if (IsNull(dir)) dir = sight;
        else MATH_NormalizeVectorOrZero(&dir, &dir);
        w.moveDir = dir;
        w.moveAmount = w.stickMagnitude;
    }
    // U-turn: the frame ends there.
    if (!IsNull(w.facing) && !IsNull(w.moveDir) && std::fabs(MATH_f_SignedAngle(&w.facing, &w.moveDir, &kUp)) > kUTurnAngle)
    {
        w.facing = w.moveDir;
        if (w.resetGaitOnTurn) w.resetGaitOnTurn = 0, w.gait = 0;
        if (w.smoothSpeed > 3.3f) w.gait = 2;
        if (w.gait == kKeep) w.gait = 0;
        if (w.gait == 2 && (w.action == 11 || !(Now() - w.uTurnTime >= 0.7f)))
            w.uTurnTime = Now(), w.animAction = 14;
        else
        {
            if (w.gait == 2) w.uTurnTime = Now();
            if (w.gait >= 0 && w.gait < 3 && w.uTurnActions[w.gait] >= 0) w.animAction = w.uTurnActions[w.gait];
        }
        w.gait = kKeep;
        return;
    }
    // Gait.
    w.resetGaitOnTurn = 0;
    w.gait = 0;
    for (int i = 0; i < 3; ++i)
        if (w.moveAmount >= w.thresholds[i]) w.gait = i;
    // Facing.
    MATH_tdst_Vector facing = sight;
    if (!IsNull(w.moveDir))
    {
        const float k = w.gotoMode ? 10.0f : w.animAction == 42 ? 3.0f : 5.0f;
        MATH_BlendVector(&facing, &sight, &w.moveDir, std::min(k * kFrameTime, 1.0f));
    }
    w.facing = facing;
    MATH_MakeFrameFromUp(&w.m, &facing, &kUp, false);
    // The speed given to the body, then its smoothed horizontal part.
    MATH_tdst_Vector speed;
    MATH_ScaleVector(&speed, &facing, 4.0f * w.moveAmount);
    if (w.invMass == 0.0f) w.momentum = {0, 0, 0};
    else w.momentum = {speed.x / w.invMass, speed.y / w.invMass, speed.z / w.invMass};
    MATH_ScaleVector(&speed, &w.momentum, w.invMass);
    const float h = std::sqrt(speed.x * speed.x + speed.y * speed.y);
    w.smoothSpeed = w.smoothSpeed <= h ? h : MATH_f_Lerp(w.smoothSpeed, h, 10.0f * kFrameTime);
}

/// One frame of the hero code's procedures on a hero.
void HeroFrame(OBJ_tdst_GameObject* o, Vars& v)
{
    GroundSteer(o, v);
    if (GroundUTurn(o, v)) return;
    v.Set(mb_ResetGaitOnTurn, 0);
    int32_t gait = 0;
    Kaelor_fn_iGetMovementActionBasedOnJoy(o, &gait, v.Get(mf_MoveAmount));
    v.Set(mi_Gait, gait);
    GroundFace(o, v);
    MATH_tdst_Vector speed;
    const MATH_tdst_Vector facing = v.Get(mv_Facing);
    MATH_ScaleVector(&speed, &facing, 4.0f * v.Get(mf_MoveAmount));
    AI_EvalFunc_DYNSetSpeed_C(o, &speed);
    GroundSmoothSpeed(o, v);
}

struct Scene
{
    std::string path;
    WOR_tdst_World world{};
    CTimeRecorder recorder;
    std::vector<OBJ_tdst_GameObject*> heroes;
    std::vector<Walker> walkers;
    int frames[2] = {0, 0};

    Scene()
    {
        MATH_Init();
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
        ENG_gpst_TimeRecorder = &recorder;
        TIM_gf_FrameTime = kFrameTime;
        const contentkit::HeroModel model;
        contentkit::ContainerWriter kit;
        const contentkit::AiWriter w;
        for (const auto& [key, bytes] : contentkit::HeroActionKitFiles(model)) kit.AddFile(key, bytes);
        for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModelKey, w)) kit.AddFile(key, bytes);
        for (uint32_t i = 0; i < kHeroes; ++i)
        {
            contentkit::Gao g = contentkit::HeroGao(model, kInstanceKeys + i);
            g.matrix.t[0] = float(i % 20) * 8.0f, g.matrix.t[1] = float(i / 20) * 8.0f;
            kit.AddFile(kInstanceKeys + i, w.Instance(kModelKey, 0));
            kit.AddFile(kHeroKeys + i, contentkit::WriteGao(g, false));
        }
        path = bench::OpenContainer(kit, "bench_hero_ground");
        WOR_World_Init(&world, kHeroes + 16, true);
        WOR_gpst_CurrentWorld = &world;
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < kHeroes; ++i) keys.push_back(kHeroKeys + i);
        heroes = bench::LoadObjects(&world, keys, "bench_hero_ground", [](OBJ_tdst_GameObject* o) {
            o->pst_Extended->pst_AI = AI_LoadInstance(o->st_Keys.ul_AI);
            if (!o->pst_Extended->pst_AI) Fail("a hero's instance was not read");
            OBJ_PrepareCollision(o);
        });
        OBJ_World_MarkLive(&world);
        for (OBJ_tdst_GameObject* o : heroes)
        {
            ANI_AttachAnimation(o, &world);
            AI_TriggerEvent(o, 5);
            recorder.AddObject(o);
            if (!IsHero(o)) Fail("an object is not a hero");
        }
        for (OBJ_tdst_GameObject* o : heroes) walkers.push_back(FromHero(o));
    }

    /// The plain side starts from the values the setup gave the hero.
    static Walker FromHero(OBJ_tdst_GameObject* o)
    {
        const Vars v(o->pst_Extended->pst_AI);
        const DYN_tdst_Dynamics* d = o->pst_Base && o->pst_Base->pst_Dynamics ? o->pst_Base->pst_Dynamics : nullptr;
        if (!d) Fail("a hero has no dynamics");
        Walker w{};
        w.m = *o->pst_Matrices;
        w.moveDir = v.Get(mv_MoveDir), w.facing = v.Get(mv_Facing), w.momentum = d->st_Momentum;
        w.invMass = d->f_InvMass, w.turnRamp = v.Get(mf_TurnRamp), w.moveAmount = v.Get(mf_MoveAmount);
        w.smoothSpeed = v.Get(mf_SmoothSpeed), w.uTurnTime = v.Get(mf_UTurnTime);
        w.gait = v.Get(mi_Gait), w.action = v.Get(mi_Action), w.animAction = AI_EvalFunc_ACTGetAction_C(o), w.keepMoveDir = v.Get(mb_KeepMoveDir);
        w.resetGaitOnTurn = v.Get(mb_ResetGaitOnTurn), w.gotoMode = v.Get(mb_GotoMode);
        for (uint32_t i = 0; i < 3; ++i)
        {
            w.thresholds[i] = v.Get(af_JoyThresholds[i]);
            w.uTurnActions[i] = v.Get(mai_UTurnActions[i]);
        }
        return w;
    }

    /// A block of frames of one side; each side keeps its own frame count
    /// and clock.
    void Block(size_t side)
    {
        for (int n = 0; n < kFrames; ++n)
        {
            const int f = frames[side]++;
            TIM_gf_Time = 100.0f + float(f) * kFrameTime;
            for (int i = 0; i < kHeroes; ++i)
            {
                float angle, magnitude;
                Stick(i, f, &angle, &magnitude);
                if (side == 1)
                {
                    Walker& w = walkers[size_t(i)];
                    w.stickAngle = angle, w.stickMagnitude = magnitude;
                    PlainFrame(w);
                    continue;
                }
                OBJ_tdst_GameObject* o = heroes[size_t(i)];
                Vars v(o->pst_Extended->pst_AI);
                v.Set(mf_StickAngle, angle);
                v.Set(mf_StickMagnitude, magnitude);
                HeroFrame(o, v);
            }
        }
    }

    /// Facings, gaits and smoothed speeds agree (when both sides ran as many frames).
    void Check() const
    {
        if (frames[0] != frames[1]) return;
        for (size_t i = 0; i < heroes.size(); ++i)
        {
            const Vars v(heroes[i]->pst_Extended->pst_AI);
            const Walker& w = walkers[i];
            const MATH_tdst_Vector f = v.Get(mv_Facing);
            if (std::memcmp(&f, &w.facing, sizeof f) != 0 || v.Get(mi_Gait) != w.gait ||
                v.Get(mf_SmoothSpeed) != w.smoothSpeed)
            {
                std::fprintf(stderr,
                             "bench_hero_ground: hero %zu after %d frames: facing (%g %g %g) / (%g %g %g), gait %d / %d, "
                             "speed %g / %g\n",
                             i, frames[0], double(f.x), double(f.y), double(f.z), double(w.facing.x),
                             double(w.facing.y), double(w.facing.z), v.Get(mi_Gait), w.gait,
                             double(v.Get(mf_SmoothSpeed)), double(w.smoothSpeed));
                std::exit(1);
            }
        }
    }
};

Scene& TheScene()
{
    static Scene* s = new Scene;  // lives as long as the process: its world is current
    return *s;
}

void BM_HeroProcedures(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.Block(0);
}
BENCHMARK(BM_HeroProcedures);

void BM_PlainLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.Block(1);
}
BENCHMARK(BM_PlainLoop);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The absolute runs come first, on a scene of their own.
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Scene& s = TheScene();
    // Both sides start from the heroes' present state.
    s.walkers.clear();
    for (OBJ_tdst_GameObject* o : s.heroes) s.walkers.push_back(Scene::FromHero(o));
    s.frames[0] = s.frames[1] = std::max(s.frames[0], s.frames[1]);
    bench::Rounds r = bench::Alternate(2, rounds, [&](size_t) { s.Check(); }, [&](size_t side) { s.Block(side); });
    s.Check();
    int gaits[3] = {0, 0, 0};
    for (const Walker& w : s.walkers)
        if (w.gait >= 0 && w.gait < 3) ++gaits[w.gait];
    std::printf("gaits at the end: %d standing, %d walking, %d running of %d heroes\n", gaits[0], gaits[1], gaits[2],
                kHeroes);
    bench::PrintRatio("hero_ground", r.Ratios(0, 1), 0.33);
    return 0;
}
