// One 200-triangle element (a 10 x 10 grid of quads over the whole texture,
// tilted in front of the camera, its colours changing across it) scattered
// with the reciprocal and square-root tables against the same placement with
// plain divisions and sqrtf. Both sides must hand over the same number of
// sprites at the same places (within 2e-3) with the same colours (within 1
// per channel); a mismatch ends the program. Sides alternate in blocks of
// 200 scatters.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "support/BenchSupport.h"

namespace
{

// Builds one tilted, coloured grid mesh on first use, then scatters it through two calls whose
// sprites are compared one by one before either is timed. The calls return only a count. The
// sprites themselves arrive at Collect through the display driver's request hook, which adds to
// g_Sum and keeps copies while g_Out is set. SameSprites sets g_Out around each side and clears it
// again, so timed blocks run without recording. The comparison runs again after the timing, and a
// mismatch in either run makes the exit code 1.
constexpr int kSide = 10;
constexpr int kBlock = 200;  ///< scatters per timed block

// Points at a local vector of SameSprites while a side is recorded, so it must be null again
// before that function compares and returns.
std::vector<GDI_tdst_ScatterSprite>* g_Out = nullptr;
double g_Sum = 0.0;

// Requests with another id return 0 before data is read, since only the scatter request carries a
// sprite address there.
uintptr_t Collect(uint32_t id, uintptr_t data)
{
    if (id != GDI_Cul_RequestScatterSprite) return 0;
    const auto* s = reinterpret_cast<const GDI_tdst_ScatterSprite*>(data);
    if (g_Out) g_Out->push_back(*s);
    g_Sum += double(s->af_Corners[0][0]) + double(s->af_Corners[2][1]) + double(s->ul_Colour & 0xFFFF);
    return 0;
}

// The element, geometry, work words and display hold raw pointers into these members, so a filled
// Scene must stay where it is and its vectors must not grow.
struct Scene
{
    GDI_tdst_DisplayData* display = nullptr;
    MATH_tdst_Matrix view;
    std::vector<MATH_tdst_Vector> points;
    std::vector<GEO_tdst_UV> uvs;
    std::vector<uint32_t> colours;
    std::vector<GEO_tdst_Triangle> triangles;
    GEO_tdst_Element element{};
    GEO_tdst_Geometry geometry{};
    GFX_tdst_TextureParams params{};
    MAT_tdst_Layer layer{};
};

Scene& TheScene()
{
    static Scene s;
    // A non-null display marks the scene as built, so the set-up below runs once.
    if (s.display) return s;
    MATH_Init();
    s.display = GDI_CreateDisplayData();
    GDI_gpst_CurrentDisplay = s.display;
    // The null driver is copied whole and only its request entry is then replaced, which leaves
    // its other entries as they were.
    s.display->st_Driver = GDI_gst_NullDriver;
    s.display->st_Driver.pfn_Request = &Collect;
    MATH_SetIdentityMatrix(&s.view);
    s.display->st_Camera.pst_CurrentMatrix = &s.view;
    s.display->st_Camera.f_FieldOfVision = 1.5f;
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i)
        {
            const float u = float(i) / kSide, v = float(j) / kSide;
            // x and y run from -1 to 1, while depth goes from 3 in the first row to 5 in the last,
            // which gives the tilt.
            s.points.push_back({u * 2.0f - 1.0f, v * 2.0f - 1.0f, 3.0f + v * 2.0f});
            s.uvs.push_back({u, v});
            // The largest channel values are 250, 250 and 240, so no channel spills into its
            // neighbour's byte.
            s.colours.push_back(0xFF000000u | uint32_t(j * 25) << 16 | uint32_t(i * 25) << 8 | uint32_t((i + j) * 12));
        }
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
        {
            // The first quad has a = 0, b = 1, c = 11 and d = 12, giving triangles 0, 1, 12 and 0,
            // 12, 11 that share the diagonal.
            const uint16_t a = uint16_t(j * (kSide + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kSide + 1),
                           d = uint16_t(c + 1);
            const uint16_t tri[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : tri)
            {
                GEO_tdst_Triangle x{};
                // One index serves for both point and UV because the two vectors were filled in
                // step.
                for (int k = 0; k < 3; ++k) x.auw_Index[k] = x.auw_UV[k] = t[k];
                s.triangles.push_back(x);
            }
        }
    // This entry follows the 200 triangles and is not included in l_NbTriangles.
    GEO_tdst_Triangle end{};
    end.ul_Flags = 0xFFFFFFFF;
    s.triangles.push_back(end);
    s.element.l_NbTriangles = 2 * kSide * kSide;
    s.element.dst_Triangle = s.triangles.data();
    s.geometry.l_NbPoints = int32_t(s.points.size());
    s.geometry.dst_Point = s.points.data();
    s.geometry.l_NbUVs = int32_t(s.uvs.size());
    s.geometry.dst_UV = s.uvs.data();
    s.geometry.l_NbElements = 1;
    s.geometry.dst_Element = &s.element;
    s.display->pst_CurrentPoints = s.points.data();
    GEO_tdst_WorkWords* w = GEO_Work(s.display);
    w->pst_UVs = s.uvs.data();
    w->pul_Colours = s.colours.data();
    s.params.f_Value16 = 1.0f;
    s.params.f_Value40 = 10.0f;
    s.params.f_Value52 = 100.0f;
    s.params.f_Value36 = 0.3f;
    const float jitter = 1.0f;
    // Copies the float's bit pattern into the slot; an assignment could convert the value instead.
    std::memcpy(&s.params.aul_Value28[1], &jitter, 4);
    CRT_srand(1);
    GDI_BuildJitterTables();
    return s;
}

int32_t Fast(Scene& s)
{
    return GDI_ScatterElement(s.display, &s.geometry, &s.layer, &s.element, &s.params);
}
int32_t Exact(Scene& s)
{
    return GDI_ScatterElementExact(s.display, &s.geometry, &s.layer, &s.element, &s.params);
}

// Sprites are matched by position in the two lists, so both sides must also emit them in the same
// order.
bool SameSprites(Scene& s)
{
    std::vector<GDI_tdst_ScatterSprite> a, b;
    g_Out = &a;
    Fast(s);
    g_Out = &b;
    Exact(s);
    g_Out = nullptr;
    // The floor of 1000 keeps two empty or nearly empty results from passing as equal.
    if (a.size() != b.size() || a.size() < 1000)
    {
        std::fprintf(stderr, "sprite counts %zu and %zu\n", a.size(), b.size());
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                if (std::fabs(a[i].af_Corners[k][j] - b[i].af_Corners[k][j]) > 2e-3f)
                {
                    std::fprintf(stderr, "sprite %zu corner %d differs\n", i, k);
                    return false;
                }
        for (int k = 0; k < 32; k += 8)
        {
            // Channels are compared byte by byte: 0x7F against 0x80 passes, 0x7F against 0x81
            // fails.
            const int ca = int((a[i].ul_Colour >> k) & 0xFF), cb = int((b[i].ul_Colour >> k) & 0xFF);
            if (ca - cb > 1 || cb - ca > 1)
            {
                std::fprintf(stderr, "sprite %zu colour %08x against %08x\n", i, a[i].ul_Colour, b[i].ul_Colour);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Blocks take a few milliseconds: many rounds, so that the median holds
    // on a loaded machine.
    const int rounds = bench::RoundsFromArgs(argc, argv, 101);
    Scene& s = TheScene();
    if (!SameSprites(s)) return 1;
    int64_t sprites = 0;
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        for (int k = 0; k < kBlock; ++k) sprites += side == 0 ? Fast(s) : Exact(s);
    });
    std::printf("sprites per scatter: %d (checksum %.1f)\n", Fast(s), g_Sum);
    // A median covers a block of 200 scatters, so a block of 0.004 s prints as 20 microseconds.
    std::printf("microseconds per scatter (median, wall / cpu): tables %.1f / %.1f, plain divisions %.1f / %.1f\n",
                r.MedianWall(0) / kBlock * 1e6, r.MedianCpu(0) / kBlock * 1e6, r.MedianWall(1) / kBlock * 1e6,
                r.MedianCpu(1) / kBlock * 1e6);
    bench::PrintRatio("plain divisions / scatter tables, 200 triangles", r.Ratios(0, 1), 1.0);
    return SameSprites(s) ? 0 : 1;
}
