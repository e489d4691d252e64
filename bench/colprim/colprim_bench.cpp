// Intersection primitives against a physics library's counterparts on the
// same 10^6 random cases: ray against box, triangle against box and ray
// against triangle, each block one pass over every case. Results are
// compared case by case.
//
// Triangle against box has two baselines. The physics library's test only
// compares the triangle's bounding box with the box (a filter doing less
// work than the exact test: every overlap we report must be one it reports
// too); it is printed as a reference without a target. The same exact work
// is the standard separating-axis test on the 13 axes (the three box axes,
// the triangle's normal, the nine box axes crossed with the edges), written
// here in plain scalar code with an early exit per axis; it must give our
// answer in every case, and that comparison carries the target.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

/// The standard separating-axis test of a triangle against an axis-aligned
/// box, touching counting as overlap. Coordinates are taken from the box
/// centre; on each axis the triangle's projection [min, max] is compared
/// with the box's radius r, and the axis separates when the projection lies
/// wholly beyond r or wholly below -r.
inline bool SatTriangleBox(const V& lo, const V& hi, const V& a, const V& b, const V& c)
{
    const float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
    const float hx = (hi.x - lo.x) * 0.5f, hy = (hi.y - lo.y) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
    const V p0{a.x - cx, a.y - cy, a.z - cz}, p1{b.x - cx, b.y - cy, b.z - cz}, p2{c.x - cx, c.y - cy, c.z - cz};
    // The box axes: the triangle's bounds against the box's.
    if (std::min({p0.x, p1.x, p2.x}) > hx || std::max({p0.x, p1.x, p2.x}) < -hx) return false;
    if (std::min({p0.y, p1.y, p2.y}) > hy || std::max({p0.y, p1.y, p2.y}) < -hy) return false;
    if (std::min({p0.z, p1.z, p2.z}) > hz || std::max({p0.z, p1.z, p2.z}) < -hz) return false;
    // The triangle's plane.
    const V e0{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e1{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const V n{e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z, e0.x * e1.y - e0.y * e1.x};
    if (std::fabs(n.x * p0.x + n.y * p0.y + n.z * p0.z) > hx * std::fabs(n.x) + hy * std::fabs(n.y) + hz * std::fabs(n.z))
        return false;
    // Box axis x edge: (1,0,0) x e = (0, -e.z, e.y) and so on. The edge's
    // own ends project to the same value, so two corners span the triangle:
    // p0 and the corner off the edge (p2 for the edge p0-p1, p1 for the
    // others).
    auto apart = [](float p, float q, float r) { return std::min(p, q) > r || std::max(p, q) < -r; };
    const V edges[3] = {e0, {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z}, {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z}};
    const V* off[3] = {&p2, &p1, &p1};
    for (int k = 0; k < 3; ++k)
    {
        const V& e = edges[k];
        const V& q = *off[k];
        if (apart(e.y * p0.z - e.z * p0.y, e.y * q.z - e.z * q.y, hy * std::fabs(e.z) + hz * std::fabs(e.y)))
            return false;
        if (apart(e.z * p0.x - e.x * p0.z, e.z * q.x - e.x * q.z, hx * std::fabs(e.z) + hz * std::fabs(e.x)))
            return false;
        if (apart(e.x * p0.y - e.y * p0.x, e.x * q.y - e.y * q.x, hx * std::fabs(e.y) + hy * std::fabs(e.x)))
            return false;
    }
    return true;
}

void SatTriangleBoxSide(std::vector<uint8_t>& hit)
{
    const Cases& c = Data();
    for (size_t i = 0; i < kCases; ++i) hit[i] = SatTriangleBox(c.lo[i], c.hi[i], c.v0[i], c.v1[i], c.v2[i]);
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

/// How the baseline's answers must relate to ours.
enum class Agree
{
    Boundary,  ///< exact tests computed otherwise: apart on boundary cases only (under 1 in 10^4)
    Same,      ///< the same test: the same answer in every case
    Coarser,   ///< a filter: it reports every overlap we find
};

/// Runs the two sides in alternating rounds and prints the ratio line (with
/// the target, or none for a reference doing other work), or answers false
/// (no ratio) when the results disagree beyond what the pair allows.
bool Compare(const char* name, Side ours, Side ref, Agree agree, double target, int rounds)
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
    const bool bad = agree == Agree::Coarser ? oursOnly != 0 : agree == Agree::Same ? differ != 0 : differ * 10000 >= kCases;
    if (bad)
    {
        std::fprintf(stderr, "bench_colprim: %s results differ from the reference\n", name);
        return false;
    }
    bench::PrintRatio(name, r.Ratios(0, 1), target);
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
BENCHMARK(BM_Side<SatTriangleBoxSide>)->Name("baseline/triangle_box_sat13")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Side<RefTriangleBox>)->Name("reference/triangle_box_bounds_only")->Unit(benchmark::kMillisecond);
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
    bool ok = Compare("ray_box", OursRayBox, RefRayBox, Agree::Boundary, 1.0, rounds);
    ok = Compare("triangle_box_vs_sat13", OursTriangleBox, SatTriangleBoxSide, Agree::Same, 1.0, rounds) && ok;
    std::printf("(the physics library's triangle-box test compares bounding boxes only: less work, no target)\n");
    ok = Compare("triangle_box_vs_bounds_only_filter", OursTriangleBox, RefTriangleBox, Agree::Coarser, 0, rounds) && ok;
    ok = Compare("ray_triangle", OursRayTriangle, RefRayTriangle, Agree::Boundary, 1.0, rounds) && ok;
    return ok ? 0 : 1;
}
