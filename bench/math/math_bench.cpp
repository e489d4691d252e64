// The flagged matrix product for every flag combination the engine uses
// (identity, translation only, rotation + translation, scaled, full) against
// Eigen's 4x4 float product of the same matrices, and the table-driven square
// root, reciprocal and sine against the C library, with their largest error
// over their range. A product with a scale also rounds the lengths of the
// result's axes to 0.0001 and divides the axes by them; for those, Eigen doing
// the same after its product is printed as a reference. Every product side
// writes its results, which are checked against each other; sides run in
// alternating blocks, the order reversed each round.

#include "support/BenchSupport.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/GDIscatter.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{

constexpr size_t kPairs = 256;
constexpr int kProductRepeats = 2000;  // passes over the pairs per timed block (a few ms)

enum Kind
{
    KIND_IDENTITY,
    KIND_TRANSLATION,
    KIND_ROTATION_TRANSLATION,
    KIND_SCALED,
    KIND_FULL,
    KIND_COUNT
};
const char* const kKindNames[KIND_COUNT] = {"identity", "translation only", "rotation + translation", "scaled",
                                            "full"};

uint32_t g_Seed = 7;
float Rand01()
{
    g_Seed = g_Seed * 1664525u + 1013904223u;
    return float(g_Seed >> 8) / float(1 << 24);
}

MATH_tdst_Matrix MakeMatrix(Kind kind)
{
    MATH_tdst_Matrix m;
    m.lType = 0;
    MATH_SetIdentityMatrix(&m);
    if (kind == KIND_IDENTITY) return m;
    if (kind != KIND_TRANSLATION && kind != KIND_SCALED)
    {
        MATH_tdst_Vector axis = {Rand01() - 0.5f, Rand01() - 0.5f, Rand01() + 0.1f};
        MATH_NormalizeVector(&axis, &axis);
        MATH_MakeRotationAxisAngle(&m, &axis, Rand01() * 6.0f, nullptr, false);
    }
    if (kind != KIND_SCALED)
    {
        m.T = {Rand01() * 10, Rand01() * 10, Rand01() * 10};
        m.lType |= MATH_Cul_TypeTranslation;
    }
    if (kind == KIND_SCALED || kind == KIND_FULL)
    {
        MATH_tdst_Vector s = {0.5f + Rand01(), 0.5f + Rand01(), 0.5f + Rand01()};
        MATH_SetMatrixScale(&m, &s);
    }
    return m;
}

/// The engine matrix as a 4x4 of rows I', J', K', T (row vectors).
Eigen::Matrix4f ToEigen(const MATH_tdst_Matrix& m)
{
    MATH_tdst_Matrix b;
    MATH_BakeMatrixScale(&b, &m);
    Eigen::Matrix4f e;
    e << b.I.x, b.I.y, b.I.z, 0, b.J.x, b.J.y, b.J.z, 0, b.K.x, b.K.y, b.K.z, 0, b.T.x, b.T.y, b.T.z, 1;
    return e;
}

struct ProductSet
{
    std::vector<MATH_tdst_Matrix> a, b, out;
    std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> ea, eb, eout, escaled;

    explicit ProductSet(Kind kind)
    {
        for (size_t i = 0; i < kPairs; ++i)
        {
            a.push_back(MakeMatrix(kind));
            b.push_back(MakeMatrix(kind));
            ea.push_back(ToEigen(a.back()));
            eb.push_back(ToEigen(b.back()));
        }
        out.resize(kPairs);
        eout.resize(kPairs);
        escaled.resize(kPairs);
    }
    void Ours()
    {
        for (size_t i = 0; i < kPairs; ++i) MATH_MulMatrixMatrix(&out[i], &a[i], &b[i]);
    }
    void Theirs()
    {
        for (size_t i = 0; i < kPairs; ++i) eout[i].noalias() = ea[i] * eb[i];
    }
    /// The product, then the scale step of the flagged product written with
    /// Eigen: axis lengths rounded to 0.0001 with Eigen's rint (which, built
    /// for SSE2, rounds some lengths lying within a float of a half step the
    /// other way: the scales may differ by one step), no scale when all three
    /// are 1 or all 0 within 0.0001, else the axes divided by them. The scales
    /// go in the fourth column, which the affine product leaves 0. Eigen
    /// stores columns, so a column holds one component of every row and the
    /// squared lengths of the rows are sums of whole columns.
    void TheirsWithScale()
    {
        for (size_t i = 0; i < kPairs; ++i)
        {
            Eigen::Matrix4f& p = escaled[i];
            p.noalias() = ea[i] * eb[i];
            const Eigen::Array4f squared =
                p.col(0).array().square() + p.col(1).array().square() + p.col(2).array().square();
            Eigen::Array4f scale = (squared.sqrt() * 10000.0f).rint() * 0.0001f;
            scale(3) = 1.0f;  // the translation row keeps its length
            if (((scale - 1.0f).abs() < 0.0001f).all() || (scale.head<3>().abs() < 0.0001f).all()) continue;
            p.leftCols<3>().array().colwise() /= scale;
            p.col(3) = scale.matrix();
        }
    }
    /// Largest difference between the two sides' products (with the scale step:
    /// the axes times the scales, and the scales themselves).
    float Difference(bool withScale) const
    {
        float worst = 0;
        for (size_t i = 0; i < kPairs; ++i)
        {
            if (!withScale)
            {
                worst = std::max(worst, (ToEigen(out[i]) - eout[i]).cwiseAbs().maxCoeff());
                continue;
            }
            Eigen::Matrix4f theirs = escaled[i];
            Eigen::Vector3f scale = theirs.topRightCorner<3, 1>();
            if (scale.isZero()) scale.setOnes();
            theirs.topLeftCorner<3, 3>() = scale.asDiagonal() * theirs.topLeftCorner<3, 3>();
            theirs.col(3) << 0, 0, 0, 1;
            worst = std::max(worst, (ToEigen(out[i]) - theirs).cwiseAbs().maxCoeff());
            const Eigen::Vector3f ours = MATH_b_TestScaleType(&out[i])
                                             ? Eigen::Vector3f(out[i].Sx, out[i].Sy, out[i].Sz)
                                             : Eigen::Vector3f::Ones();
            worst = std::max(worst, (ours - scale).cwiseAbs().maxCoeff());
        }
        return worst;
    }
};

void CompareProducts(int rounds)
{
    for (int kind = 0; kind < KIND_COUNT; ++kind)
    {
        ProductSet set{Kind(kind)};
        // Side 2, Eigen with the scale step, only where the flagged product
        // has one to do.
        const bool scaled = kind == KIND_SCALED || kind == KIND_FULL;
        bench::Rounds r = bench::Alternate(
            scaled ? 3 : 2, rounds, [](size_t) {},
            [&](size_t side) {
                for (int rep = 0; rep < kProductRepeats; ++rep)
                {
                    if (side == 0)
                        set.Ours();
                    else if (side == 1)
                        set.Theirs();
                    else
                        set.TheirsWithScale();
                    benchmark::ClobberMemory();
                }
            });
        // Scales are rounded to 0.0001 by the flagged product.
        const float difference = std::max(set.Difference(false), scaled ? set.Difference(true) : 0.0f);
        if (!(difference < 0.01f))
        {
            std::fprintf(stderr, "%s: the products differ by %g\n", kKindNames[kind], double(difference));
            std::exit(1);
        }
        const double products = double(kPairs) * kProductRepeats;
        std::printf("product %-22s flagged %.2f ns, Eigen Matrix4f %.2f ns", kKindNames[kind],
                    r.MedianWall(0) / products * 1e9, r.MedianWall(1) / products * 1e9);
        if (scaled) std::printf(", Eigen with the scale step %.2f ns", r.MedianWall(2) / products * 1e9);
        std::printf(" (largest difference %.2g)\n", double(difference));
        bench::PrintRatio(std::string("math product ") + kKindNames[kind] + ": flagged / Eigen", r.Ratios(0, 1), 1.0);
        if (scaled)
            bench::PrintRatio(std::string("math product ") + kKindNames[kind] +
                                  ": flagged / Eigen with the scale step (reference)",
                              r.Ratios(0, 2), 0);
    }
}

std::vector<float> Inputs(float low, float high, size_t count)
{
    std::vector<float> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = low + (high - low) * float(i) / float(count - 1);
    return v;
}

/// Largest relative error of the fast square root and reciprocal over 1e-6
/// to 1e6, and largest absolute error of the fast sine over -8 pi to 8 pi.
void PrintErrors()
{
    double sqrtError = 0, recError = 0;
    for (double e = -6; e <= 6; e += 1e-5)
    {
        float x = float(std::pow(10.0, e));
        double want = std::sqrt(double(x));
        sqrtError = std::max(sqrtError, std::fabs(double(MATH_f_FastSqrt(x)) - want) / want);
        recError = std::max(recError, std::fabs(double(GDI_f_FastRec(x)) * double(x) - 1.0));
    }
    double sinError = 0;
    for (float x : Inputs(-8 * float(M_PI), 8 * float(M_PI), 2000001))
        sinError = std::max(sinError, std::fabs(double(MATH_f_FastSin(x)) - std::sin(double(x))));
    const double sinBound = M_PI / 1024 * 1.01;  // half a table step
    std::printf("fast sqrt largest relative error %.3g (10 bits: at most %.3g) %s\n", sqrtError, 1.0 / 1024,
                sqrtError <= 1.0 / 1024 ? "within" : "OUT OF BOUNDS");
    std::printf("fast reciprocal largest relative error %.3g (10 bits: at most %.3g) %s\n", recError, 1.0 / 1024,
                recError <= 1.0 / 1024 ? "within" : "OUT OF BOUNDS");
    std::printf("fast sin largest absolute error %.3g (half a table step: at most %.3g) %s\n", sinError, sinBound,
                sinError <= sinBound ? "within" : "OUT OF BOUNDS");
}

/// One fast function against the library's over the same inputs, both inlined
/// in their loops. The sums are checked against each other within the fast
/// function's largest error: relative (of every value, all of one sign) or
/// absolute (per value).
template <class Fast, class Lib>
void CompareFunction(const char* name, const char* libName, const std::vector<float>& in, Fast fast, Lib lib,
                     double bound, bool relative, int rounds)
{
    constexpr int kRepeats = 200;
    double sums[2] = {};
    bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            double sum = 0;
            for (int rep = 0; rep < kRepeats; ++rep)
            {
                if (side == 0)
                    for (float x : in) sum += fast(x);
                else
                    for (float x : in) sum += lib(x);
                benchmark::ClobberMemory();
            }
            sums[side] = sum;
        });
    const double allowed = relative ? bound * std::fabs(sums[1]) : bound * kRepeats * double(in.size());
    if (!(std::fabs(sums[0] - sums[1]) <= allowed))
    {
        std::fprintf(stderr, "fast %s: results far from %s (sums %.9g and %.9g)\n", name, libName, sums[0], sums[1]);
        std::exit(1);
    }
    bench::PrintRatio(std::string("math fast ") + name + " / " + libName, r.Ratios(0, 1), 0);
}

/// The fast functions against the C library's, with the bounds of PrintErrors.
void CompareFunctions(int rounds)
{
    const std::vector<float> positive = Inputs(0.01f, 1e4f, 4096), angles = Inputs(-20.0f, 20.0f, 4096);
    CompareFunction("sqrt", "std::sqrt", positive, [](float x) { return MATH_f_FastSqrt(x); },
                    [](float x) { return std::sqrt(x); }, 1.0 / 1024, true, rounds);
    CompareFunction("reciprocal", "1 / x", positive, [](float x) { return GDI_f_FastRec(x); },
                    [](float x) { return 1.0f / x; }, 1.0 / 1024, true, rounds);
    CompareFunction("sin", "std::sin", angles, [](float x) { return MATH_f_FastSin(x); },
                    [](float x) { return std::sin(x); }, M_PI / 1024 * 1.01, false, rounds);
}

// Each product on its own, in Google Benchmark's usual form.
void BM_FlaggedProduct(benchmark::State& state)
{
    ProductSet set{Kind(state.range(0))};
    for (auto _ : state)
    {
        set.Ours();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPairs));
}
void BM_EigenProduct(benchmark::State& state)
{
    ProductSet set{Kind(state.range(0))};
    for (auto _ : state)
    {
        set.Theirs();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPairs));
}
BENCHMARK(BM_FlaggedProduct)->DenseRange(0, KIND_COUNT - 1);
BENCHMARK(BM_EigenProduct)->DenseRange(0, KIND_COUNT - 1);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    MATH_Init();
    benchmark::RunSpecifiedBenchmarks();
    CompareProducts(rounds);
    PrintErrors();
    CompareFunctions(rounds);
    benchmark::Shutdown();
    return 0;
}
