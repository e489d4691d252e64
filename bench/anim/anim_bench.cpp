// Blended pose of 8 channels on a 64-bone skeleton with quaternion keys: the
// event-track key decoding and interpolation with the engine's spherical mix,
// against the same pose done with Eigen (Quaternionf::slerp), which decodes
// the same 16-bit key words from the same records. Both sides compute the
// same 64 rotations per pose and are checked against each other; the sides
// run in alternating blocks (order reversed every round) and the median ratio
// goes through bench::PrintRatio.

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include "anim/EVEplay.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHquaternion.h"
#include "support/BenchSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kChannels = 8, kBones = 64;

// Key records {size 12, flags 0x1010, four i16} of two keys per bone track.
struct Data
{
    std::vector<uint8_t> records;                  // kChannels * kBones * 2 records of 12 bytes
    std::vector<EVE_tdst_Event> events;            // same order
    std::vector<EVE_tdst_Track> tracks;            // kChannels * kBones
    float weights[kChannels];
    float t = 0.3f;  // seconds into a 1 s key
};

Data Make()
{
    MATH_Init();
    Data d;
    std::mt19937 rng(11);
    const int n = kChannels * kBones;
    d.records.resize(size_t(n) * 2 * 12);
    d.events.resize(size_t(n) * 2);
    d.tracks.resize(n);
    for (int i = 0; i < n; i++)
    {
        for (int k = 0; k < 2; k++)
        {
            Eigen::Quaternionf q = Eigen::Quaternionf::UnitRandom();
            if (q.w() < 0) q.coeffs() *= -1.0f;
            uint8_t* r = &d.records[(size_t(i) * 2 + k) * 12];
            uint16_t size = 12, flags = EVE_C_KeyFlag_Quaternion | EVE_C_KeyFlag_QuatI16;
            int16_t w[4] = {EVE_QuatWord(q.x()), EVE_QuatWord(q.y()), EVE_QuatWord(q.z()), EVE_QuatWord(q.w())};
            std::memcpy(r, &size, 2);
            std::memcpy(r + 2, &flags, 2);
            std::memcpy(r + 4, w, 8);
            d.events[size_t(i) * 2 + k] = {60, EVE_C_EventType_Key, reinterpret_cast<uintptr_t>(r)};
        }
        EVE_tdst_Track& t = d.tracks[i];
        t = {};
        t.pst_AllEvents = &d.events[size_t(i) * 2];
        t.uw_NumEvents = 2;
        t.uw_Gizmo = uint16_t(i % kBones);
    }
    float sum = 0.0f;
    for (float& w : d.weights) sum += (w = 0.05f + float(rng() % 100) / 100.0f);
    for (float& w : d.weights) w /= sum;
    return d;
}

// The engine side: keys decoded and interpolated by the event-track module,
// channels mixed progressively by w_i / (sum so far).
void EnginePose(const Data& d, MATH_tdst_Quaternion* pose)
{
    float sum = 0.0f;
    for (int c = 0; c < kChannels; c++)
    {
        float w = d.weights[c];
        float t = w / (sum + w);
        for (int b = 0; b < kBones; b++)
        {
            const EVE_tdst_Track& tr = d.tracks[size_t(c) * kBones + b];
            MATH_tdst_Quaternion q;
            EVE_InterpolateKeyRotation(&tr, &tr.pst_AllEvents[0], &tr.pst_AllEvents[1], d.t, &q);
            if (c == 0)
                pose[b] = q;
            else
            {
                MATH_tdst_Quaternion mixed;
                MATH_SlerpQuaternion(&mixed, &pose[b], &q, t, true);
                pose[b] = mixed;
            }
        }
        sum += w;
    }
}

// A key's four 16-bit words (x, y, z, w in units of 2^-15) as Eigen reads them.
Eigen::Quaternionf EigenKey(const uint8_t* record)
{
    int16_t w[4];
    std::memcpy(w, record + 4, 8);
    const float unit = 1.0f / 32768.0f;
    return Eigen::Quaternionf(float(w[3]) * unit, float(w[0]) * unit, float(w[1]) * unit, float(w[2]) * unit);
}

void EigenPose(const Data& d, Eigen::Quaternionf* pose)
{
    float sum = 0.0f;
    float s = d.t / 1.0f;
    for (int c = 0; c < kChannels; c++)
    {
        float w = d.weights[c];
        float t = w / (sum + w);
        for (int b = 0; b < kBones; b++)
        {
            const uint8_t* keys = &d.records[(size_t(c) * kBones + b) * 2 * 12];
            Eigen::Quaternionf q = EigenKey(keys).slerp(s, EigenKey(keys + 12));
            pose[b] = c == 0 ? q : pose[b].slerp(t, q);
        }
        sum += w;
    }
}

void Check(const Data& d)
{
    MATH_tdst_Quaternion a[kBones];
    Eigen::Quaternionf b[kBones];
    EnginePose(d, a);
    EigenPose(d, b);
    for (int i = 0; i < kBones; i++)
    {
        float dot = a[i].x * b[i].x() + a[i].y * b[i].y() + a[i].z * b[i].z() + a[i].w * b[i].w();
        if (std::fabs(std::fabs(dot) - 1.0f) > 1e-4f)
        {
            std::fprintf(stderr, "pose mismatch at bone %d (dot %f)\n", i, dot);
            std::exit(1);
        }
    }
}

void BM_EnginePose(benchmark::State& state)
{
    static const Data d = Make();
    MATH_tdst_Quaternion pose[kBones];
    for (auto _ : state)
    {
        EnginePose(d, pose);
        benchmark::DoNotOptimize(pose);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChannels * kBones);
}

void BM_EigenPose(benchmark::State& state)
{
    static const Data d = Make();
    Eigen::Quaternionf pose[kBones];
    for (auto _ : state)
    {
        EigenPose(d, pose);
        benchmark::DoNotOptimize(pose);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChannels * kBones);
}

BENCHMARK(BM_EnginePose);
BENCHMARK(BM_EigenPose);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 41);
    Data d = Make();
    Check(d);
    MATH_tdst_Quaternion a[kBones];
    Eigen::Quaternionf b[kBones];
    // Short blocks (a few milliseconds) and many rounds: on a shared machine a
    // block that loses its processor is one outlier among many rounds.
    constexpr int kPosesPerBlock = 100;
    const bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            for (int i = 0; i < kPosesPerBlock; i++)
            {
                if (side == 0)
                {
                    EnginePose(d, a);
                    benchmark::DoNotOptimize(a);
                }
                else
                {
                    EigenPose(d, b);
                    benchmark::DoNotOptimize(b);
                }
                benchmark::ClobberMemory();
            }
        });
    std::printf("pose: engine %.1f us, Eigen %.1f us (medians per pose; CPU %.1f us against %.1f us)\n",
                r.MedianWall(0) * 1e6 / kPosesPerBlock, r.MedianWall(1) * 1e6 / kPosesPerBlock,
                r.MedianCpu(0) * 1e6 / kPosesPerBlock, r.MedianCpu(1) * 1e6 / kPosesPerBlock);
    bench::PrintRatio("blended pose / Eigen slerp", r.Ratios(0, 1), 1.0);
    return 0;
}
