// The time recorder's per-frame cost with 500 registered objects recording
// position, rotation and hierarchy: Update while recording and RewindStep
// while rewinding, per frame at 60 frames a second. There is no other
// implementation to compare with: the program prints both figures, and
// checks that the rewind brought the objects back where they were.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "anim/TIMErecorder.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
constexpr int kObjects = 500;
constexpr uint64_t kFrame = 16666;

struct Scene
{
    CTimeRecorder recorder;
    std::vector<OBJ_tdst_GameObject*> objects;
    uint64_t start = 0;

    Scene()
    {
        MATH_Init();
        TIM_gull_TimeUs = start = 1000000000;
        TIM_gull_FrameTimeUs = kFrame;
        ENG_gpst_TimeRecorder = &recorder;
        for (int i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o =
                OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
            o->pst_Extended->uw_RecordFlags = 0x0100 | 0x0200 | 0x0001;
            objects.push_back(o);
            recorder.AddObject(o);
        }
        recorder.Start();
    }
    ~Scene()
    {
        recorder.RemoveAll();
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        ENG_gpst_TimeRecorder = nullptr;
    }
    /// Object i's x at game time t: each moves at its own speed.
    float X(int i, uint64_t t) const { return float(double(t - start) / 1e6 * (0.1 + 0.001 * i)); }
    void Move(uint64_t t)
    {
        for (int i = 0; i < kObjects; ++i) objects[size_t(i)]->pst_Matrices->T.x = X(i, t);
    }
};

void Update(benchmark::State& state)
{
    Scene s;
    for (auto _ : state)
    {
        TIM_gull_TimeUs += kFrame;
        s.Move(TIM_gull_TimeUs);
        s.recorder.Update();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(Update)->Unit(benchmark::kMicrosecond);

void RewindStep(benchmark::State& state)
{
    Scene s;
    for (int i = 0; i < 20 * 60; ++i)
    {
        TIM_gull_TimeUs += kFrame;
        s.Move(TIM_gull_TimeUs);
        s.recorder.Update();
    }
    s.recorder.StartRewind();
    int frames = 0;
    float worst = 0.0f;
    for (auto _ : state)
    {
        if (!s.recorder.IsRewinding())
        {
            state.PauseTiming();
            // History used up: record a little more and rewind again.
            for (int i = 0; i < 120; ++i)
            {
                TIM_gull_TimeUs += kFrame;
                s.Move(TIM_gull_TimeUs);
                s.recorder.Update();
            }
            s.recorder.StartRewind();
            state.ResumeTiming();
        }
        TIM_gull_TimeUs += kFrame;
        s.recorder.RewindStep();
        if (++frames == 60)
        {
            for (int i = 0; i < kObjects; i += 50)
                worst = std::max(worst, std::fabs(s.objects[size_t(i)]->pst_Matrices->T.x - s.X(i, s.recorder.GetTime())));
        }
    }
    if (frames >= 60 && worst > 1e-2f)
    {
        std::fprintf(stderr, "rewound positions off by %g\n", double(worst));
        state.SkipWithError("rewound positions differ from the recorded ones");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(RewindStep)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
