// Intersection primitives against a physics library's counterparts on the
// same 10^6 random cases: ray against box, triangle against box and ray
// against triangle, each block one pass over every case. Results are
// compared case by case. The reference triangle-box test compares bounding
// boxes only (less work than the exact test), so there every overlap we
// report must be one it reports too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include "collision/COLintersect.h"
#include "support/BenchSupport.h"

namespace
{
typedef MATH_tdst_Vector V;
constexpr size_t kCases = 1000000;
constexpr int kRounds = 11;

struct Cases
{
    std::vector<V> o, d, lo, hi, v0, v1, v2;
    std::vector<float> maxT;
    std::vector<btVector3> bo, bto, blo, bhi, btri;
};

const Cases& Data()
{
    static Cases c = [] {
        Cases k;
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> u(-1, 1);
        auto point = [&](float s) { return V{u(gen) * s, u(gen) * s, u(gen) * s}; };
        for (size_t i = 0; i < kCases; ++i)
        {
            V a = point(2), b = point(2);
            V lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
            V hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
            V o = point(5), aim = point(2.5f), d;
            MATH_SubVector(&d, &aim, &o);
            if (MATH_f_NormVector(&d) < 1e-3f) d = V{1, 0, 0};
            MATH_NormalizeVector(&d, &d);
            const float maxT = 1 + 9 * (u(gen) * 0.5f + 0.5f);
            k.o.push_back(o), k.d.push_back(d), k.lo.push_back(lo), k.hi.push_back(hi), k.maxT.push_back(maxT);
            k.v0.push_back(point(2)), k.v1.push_back(point(2)), k.v2.push_back(point(2));
            k.bo.emplace_back(o.x, o.y, o.z);
            k.bto.emplace_back(o.x + d.x * maxT, o.y + d.y * maxT, o.z + d.z * maxT);
            k.blo.emplace_back(lo.x, lo.y, lo.z);
            k.bhi.emplace_back(hi.x, hi.y, hi.z);
            for (const V& v : {k.v0.back(), k.v1.back(), k.v2.back()}) k.btri.emplace_back(v.x, v.y, v.z);
        }
        return k;
    }();
    return c;
}

// ------------------------------------------------------------ the sides

void OursRayBox(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    for (size_t i = 0; i < kCases; ++i)
    {
        const V box[2] = {c.lo[i], c.hi[i]};
        float t;
        hit[i] = COL_RayHitBox(&c.o[i], &c.d[i], box, nullptr, c.maxT[i], &t) != 0;
    }
}

void RefRayBox(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    for (size_t i = 0; i < kCases; ++i)
    {
        btScalar param = 1;
        btVector3 normal;
        hit[i] = btRayAabb(c.bo[i], c.bto[i], c.blo[i], c.bhi[i], param, normal);
    }
}

void OursTriangleBox(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    for (size_t i = 0; i < kCases; ++i) hit[i] = COL_TriangleHitsBox(&c.lo[i], &c.hi[i], &c.v0[i], &c.v1[i], &c.v2[i]) != 0;
}

void RefTriangleBox(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    for (size_t i = 0; i < kCases; ++i) hit[i] = TestTriangleAgainstAabb2(&c.btri[3 * i], c.blo[i], c.bhi[i]);
}

void OursRayTriangle(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    for (size_t i = 0; i < kCases; ++i)
    {
        float t;
        hit[i] = COL_RayHitsTriangle(&c.o[i], &c.d[i], &c.v0[i], &c.v1[i], &c.v2[i], &t, nullptr, 0) && t <= c.maxT[i];
    }
}

struct Hit : btTriangleRaycastCallback
{
    Hit() : btTriangleRaycastCallback(btVector3(0, 0, 0), btVector3(1, 0, 0)) {}
    bool hit = false;
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override
    {
        hit = true;
        return fraction;
    }
};

void RefRayTriangle(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    Hit cb;
    for (size_t i = 0; i < kCases; ++i)
    {
        cb.m_from = c.bo[i];
        cb.m_to = c.bto[i];
        cb.m_hitFraction = 1;
        cb.hit = false;
        cb.processTriangle(const_cast<btVector3*>(&c.btri[3 * i]), 0, 0);
        hit[i] = cb.hit;
    }
}

// ------------------------------------------------------------ alternation

using Side = void (*)(std::vector<uint8_t>&);

/// Runs the two sides in alternating rounds and prints the ratio line, or
/// answers false (no ratio) when the results disagree beyond what the pair
/// allows: exact tests may part on boundary cases only (under 1 in 10^4),
/// and the coarse reference must report every overlap we find.
bool Compare(const char* name, Side ours, Side ref, bool refIsCoarser, int rounds)
{
    std::vector<uint8_t> hits[2] = {std::vector<uint8_t>(kCases), std::vector<uint8_t>(kCases)};
    const Side sides[2] = {ours, ref};
    const bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            sides[side](hits[side]);
            benchmark::DoNotOptimize(hits[side].data());
        });
    size_t differ = 0, oursOnly = 0, found = 0;
    for (size_t i = 0; i < kCases; ++i)
    {
        differ += hits[0][i] != hits[1][i];
        oursOnly += hits[0][i] && !hits[1][i];
        found += hits[0][i];
    }
    std::printf("%s: %zu hits of %zu cases, %zu answered otherwise by the reference\n", name, found, kCases, differ);
    if (refIsCoarser ? oursOnly != 0 : differ * 10000 >= kCases)
    {
        std::fprintf(stderr, "bench_colprim: %s results differ from the reference\n", name);
        return false;
    }
    bench::PrintRatio(name, r.Ratios(0, 1), 1.0);
    return true;
}

template <Side S>
void BM_Side(benchmark::State& state)
{
    std::vector<uint8_t> hit(kCases);
    for (auto _ : state) S(hit);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCases));
}
BENCHMARK(BM_Side<OursRayBox>)->Name("ours/ray_box")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side<RefRayBox>)->Name("reference/ray_box")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side<OursTriangleBox>)->Name("ours/triangle_box")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side<RefTriangleBox>)->Name("reference/triangle_box_bounds")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side<OursRayTriangle>)->Name("ours/ray_triangle")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side<RefRayTriangle>)->Name("reference/ray_triangle")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    Data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int rounds = bench::RoundsFromArgs(argc, argv, 11);
    bool ok = Compare("ray_box", OursRayBox, RefRayBox, false, rounds);
    ok = Compare("triangle_box", OursTriangleBox, RefTriangleBox, true, rounds) && ok;
    ok = Compare("ray_triangle", OursRayTriangle, RefRayTriangle, false, rounds) && ok;
    return ok ? 0 : 1;
}
