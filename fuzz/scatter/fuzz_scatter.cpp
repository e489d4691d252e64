// Random triangles, UVs, colours, scatter parameters and cameras through the
// scatter rasteriser with a driver that counts the sprites: the count stays
// within the grid's bound and nothing is read outside the arrays.

#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{

// Builds one mesh element from the input and passes it once to GDI_ScatterElement. The display
// data is made on the first run and kept, with a null driver whose request hook counts sprites in
// g_Sprites. A run sets that counter to zero just before the call, then compares it with the
// number the call returns. The display points into arrays local to OneInput, so each run has to
// set those pointers again before the call.
int64_t g_Sprites = 0;

uintptr_t Count(uint32_t id, uintptr_t data)
{
    if (id == GDI_Cul_RequestScatterSprite)
    {
        const auto* s = reinterpret_cast<const GDI_tdst_ScatterSprite*>(data);
        // The volatile target keeps this read from being optimised away, so a sprite pointer that
        // is too short or dangling shows up here.
        volatile float touch = s->af_Corners[3][2];
        (void)touch;
        ++g_Sprites;
    }
    return 0;
}

struct Reader
{
    const uint8_t* p;
    size_t n;
    template <class T>
    T Get()
    {
        T v{};
        // With too few bytes left the value is zero and nothing is consumed: at 2 bytes left a
        // float reads as 0, and a following uint8_t still takes a byte.
        if (n >= sizeof(T))
        {
            std::memcpy(&v, p, sizeof(T));
            p += sizeof(T);
            n -= sizeof(T);
        }
        return v;
    }
};

GDI_tdst_DisplayData* Display()
{
    static GDI_tdst_DisplayData* d = [] {
        FUZZ_Init();
        MATH_Init();
        GDI_tdst_DisplayData* x = GDI_CreateDisplayData();
        x->st_Driver = GDI_gst_NullDriver;
        // Only this display's copy of the driver table is changed; GDI_gst_NullDriver stays as it
        // was.
        x->st_Driver.pfn_Request = &Count;
        return x;
    }();
    return d;
}

}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    GDI_tdst_DisplayData* d = Display();
    Reader r{data, size};
    // Points and UVs number 1 to 9, never 0, because colours[0] and the modulo by uv.size() below
    // need an element. Triangles number 0 to 5.
    const uint8_t points = uint8_t(r.Get<uint8_t>() % 9 + 1);
    const uint8_t uvCount = uint8_t(r.Get<uint8_t>() % 9 + 1);
    const uint8_t triCount = uint8_t(r.Get<uint8_t>() % 6);
    std::vector<MATH_tdst_Vector> p(points), n(points);
    std::vector<GEO_tdst_UV> uv(uvCount);
    std::vector<uint32_t> colours(points);
    for (auto& v : p) v = {r.Get<float>(), r.Get<float>(), r.Get<float>()};
    for (auto& v : n) v = {r.Get<float>(), r.Get<float>(), r.Get<float>()};
    for (auto& v : uv) v = {r.Get<float>(), r.Get<float>()};
    for (auto& c : colours) c = r.Get<uint32_t>();
    // One triangle more than l_NbTriangles reports, so the array is never empty; the extra one has
    // all its flags set.
    std::vector<GEO_tdst_Triangle> tris(size_t(triCount) + 1);
    for (uint8_t t = 0; t < triCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            tris[t].auw_Index[k] = uint16_t(r.Get<uint8_t>() % 12);  // some past the points
            // With at most 9 UVs, indices 9 to 11 are out of range in each run.
            tris[t].auw_UV[k] = uint16_t(r.Get<uint8_t>() % 12);
        }
    tris[triCount].ul_Flags = 0xFFFFFFFF;
    GFX_tdst_TextureParams params{};
    params.uw_Value12 = r.Get<uint16_t>();
    params.ul_Value20 = r.Get<uint8_t>();
    params.f_Value16 = r.Get<float>();
    params.aul_Value28[0] = r.Get<uint32_t>();
    params.aul_Value28[1] = r.Get<uint32_t>();
    params.f_Value36 = r.Get<float>();
    params.f_Value40 = r.Get<float>();
    params.f_Value52 = r.Get<float>();
    params.aul_Value56[0] = r.Get<uint32_t>();
    MAT_tdst_Layer layer{};
    layer.ul_Flags = r.Get<uint8_t>() & 3;
    MATH_tdst_Matrix view;
    MATH_SetIdentityMatrix(&view);
    view.T = {r.Get<float>(), r.Get<float>(), r.Get<float>()};
    view.lType |= MATH_Cul_TypeTranslation;
    d->st_Camera.pst_CurrentMatrix = &view;
    d->st_Camera.f_FieldOfVision = r.Get<float>();
    const uint8_t flags = r.Get<uint8_t>();
    // The same bit picks the UV array below; the two must agree, as this flag changes how the
    // pairs are indexed.
    d->ul_ObjectFlags = (flags & 1) ? GDI_Cul_OF_UVPerPoint : 0;

    GEO_tdst_Element e{};
    e.l_NbTriangles = triCount;
    e.dst_Triangle = tris.data();
    GEO_tdst_Geometry g{};
    g.l_NbPoints = points;
    g.dst_Point = p.data();
    g.dst_PointNormal = (flags & 2) ? n.data() : nullptr;
    g.l_NbUVs = uvCount;
    g.dst_UV = uv.data();
    g.l_NbElements = 1;
    g.dst_Element = &e;
    d->pst_CurrentPoints = p.data();
    GEO_tdst_WorkWords* w = GEO_Work(d);
    // Per-point UVs read as many pairs as points: give them that many.
    std::vector<GEO_tdst_UV> perPoint(points);
    // The pairs repeat when there are fewer than points: 3 UVs for 5 points give 0, 1, 2, 0, 1.
    for (size_t i = 0; i < perPoint.size(); ++i) perPoint[i] = uv[i % uv.size()];
    w->pst_UVs = (flags & 1) ? perPoint.data() : uv.data();
    w->pul_Colours = (flags & 4) ? colours.data() : nullptr;
    w->ul_ConstantColour = colours[0];
    w->ul_SecondColour = 0;

    g_Sprites = 0;
    const int32_t answered = GDI_ScatterElement(d, &g, &layer, &e, &params);
    // Each triangle gives at most two parts of at most 1,024 rows of 1,025 cells
    // (33 x 33 inside the grid).
    const int64_t perTriangle = (layer.ul_Flags & 3) ? 2LL * 1025 * 1025 : 2LL * 33 * 33;
    // With both layer bits clear, two triangles allow 2 * 2,178 = 4,356 sprites; with no
    // triangles, a single sprite traps.
    if (g_Sprites != answered || g_Sprites > perTriangle * triCount) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
