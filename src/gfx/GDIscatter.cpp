// Point projection and the scatter rasteriser.

#include "gfx/GDIscatter.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXlist.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHmatrix.h"

float GDI_gf_ReadDepth = 0.0f;

float GDI_gaf_JitterA[256], GDI_gaf_JitterB[256], GDI_gaf_JitterC[256];
bool GDI_gb_JitterBuilt = false;

namespace
{

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

}  // namespace

float GDI_f_FastRec(float v)
{
    const uint32_t b = Bits(v);
    return FromBits(MATH_gaul_RecTable[(b >> 13) & 0x3FF] - (b & 0xFF800000u) + 0x7E800000u);
}

// ---------------------------------------------------------------------------
// Projection.

namespace
{

inline void ProjectOne(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const CAM_tdst_Camera* c, bool perspective)
{
    if (perspective)
    {
        const float w = GDI_f_FastRec(p->z);
        out->x = p->x * c->f_XScale * w + c->f_CenterX;
        out->y = c->f_CenterY - w * p->y * c->f_YScale;
        out->z = w;
    }
    else
    {
        out->x = p->x * c->f_XScale + c->f_CenterX;
        out->y = c->f_CenterY - p->y * c->f_YScale;
        out->z = GDI_f_FastRec(p->z);
    }
}

}  // namespace

void GDI_ProjectPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, int32_t count,
                       const CAM_tdst_Camera* camera)
{
    if (!out || !points || !camera) return;
    const bool perspective = camera->ul_Flags & CAM_Cul_Perspective;
    int32_t i = 0;
    // Four at a time while four remain; the input may be the output.
    for (; i + 4 <= count; i += 4)
    {
        MATH_tdst_Vector p0 = points[i], p1 = points[i + 1], p2 = points[i + 2], p3 = points[i + 3];
        ProjectOne(&out[i], &p0, camera, perspective);
        ProjectOne(&out[i + 1], &p1, camera, perspective);
        ProjectOne(&out[i + 2], &p2, camera, perspective);
        ProjectOne(&out[i + 3], &p3, camera, perspective);
    }
    for (; i < count; ++i)
    {
        MATH_tdst_Vector p = points[i];
        ProjectOne(&out[i], &p, camera, perspective);
    }
}

void GDI_TransformProjectPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, int32_t count,
                                const CAM_tdst_Camera* camera)
{
    if (!out || !points || !camera) return;
    const bool perspective = camera->ul_Flags & CAM_Cul_Perspective;
    for (int32_t i = 0; i < count; ++i)
    {
        MATH_tdst_Vector p;
        MATH_TransformPoint(&p, &camera->st_InverseMatrix, &points[i]);
        if (perspective && p.z <= 0.0f)
        {
            out[i].x = out[i].y = GDI_Cf_BehindCamera;
            out[i].z = GDI_f_FastRec(p.z);
            continue;
        }
        ProjectOne(&out[i], &p, camera, perspective);
    }
}

// ---------------------------------------------------------------------------
// Scatter parameters and jitter tables.

void GDI_GetScatterParams(const GFX_tdst_TextureParams* r, GDI_tdst_ScatterParams* out)
{
    out->uw_Flags = r->uw_Value12;
    out->ul_Format = r->ul_Value20 & 0xFF;
    out->f_Size = r->f_Value16;
    out->f_NormalOffset = FromBits(r->aul_Value28[0]);
    out->f_JitterScale = FromBits(r->aul_Value28[1]);
    out->f_SizeVariation = r->f_Value36;
    out->f_Anisotropy = r->f_Value40;
    out->f_FadeDistance = r->f_Value52;
    out->f_Height = FromBits(r->aul_Value56[0]);
}

void GDI_BuildJitterTables()
{
    for (int i = 0; i < 128; ++i)
    {
        const int r1 = CRT_rand(), r2 = CRT_rand(), r3 = CRT_rand();
        GDI_gaf_JitterA[i] = (float(r1 & 255) / 255.0f - 0.5f) * 0.1f;
        GDI_gaf_JitterB[i] = (float(r2 & 255) / 255.0f - 0.5f) * 0.1f;
        GDI_gaf_JitterC[i] = float(r3 & 255) / 255.0f - 0.5f;
    }
    for (int k = 0; k < 128; ++k)
    {
        GDI_gaf_JitterA[128 + k] = GDI_gaf_JitterA[127 - k];
        GDI_gaf_JitterB[128 + k] = GDI_gaf_JitterB[127 - k];
        GDI_gaf_JitterC[128 + k] = GDI_gaf_JitterC[127 - k];
    }
    GDI_gb_JitterBuilt = true;
}

// ---------------------------------------------------------------------------
// The rasteriser.

namespace
{

// Minimum and maximum of finite values, inline (the library's fminf and
// fmaxf are calls that also sort out not-a-number operands).
inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }

/// Reciprocals, square roots and rounding from the tables.
struct FastMath
{
    /// The table's reciprocal refined by one Newton step, so that edges
    /// through grid corners land within the snap below. The table formula
    /// carries the sign bit of v through, so negative values need no masking.
    static float Rec(float v)
    {
        const uint32_t b = Bits(v);
        float r = FromBits(MATH_gaul_RecTable[(b >> 13) & 0x3FF] - (b & 0xFF800000u) + 0x7E800000u);
        return r * (2.0f - v * r);
    }
    static float Sqrt(float v) { return MATH_f_FastSqrt(v); }
    /// Smallest integer at or above f (|f| below 2^22): rounded by the
    /// 1.5 x 2^23 addition, then corrected by one step.
    static int32_t Ceil(float f)
    {
        const float s = f + 12582912.0f;
        const int32_t i = int32_t(Bits(s) & 0x7FFFFF) - 0x400000;
        return i + int32_t(float(i) < f);  // no branch: the fraction is random
    }
    static int32_t Round(float f) { return int32_t(Bits(f + 12582912.0f) & 0x7FFFFF) - 0x400000; }
    /// The channels r, g, b, a (0 to 255) packed low byte first, all four at
    /// once: clamped (not-a-number to 0), then biased by 768.5, which puts
    /// 256 + the rounded channel in the bits from 14 up.
    static uint32_t Colour(const float* rgba)
    {
        __m128 c = _mm_loadu_ps(rgba);
        c = _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        __m128i b = _mm_srli_epi32(_mm_castps_si128(_mm_add_ps(c, _mm_set1_ps(768.5f))), 14);
        b = _mm_sub_epi32(b, _mm_set1_epi32((0x44000000 >> 14) + 256));
        b = _mm_packs_epi32(b, b);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(b, b)));
    }
};

/// The same with plain divisions and library square roots.
struct ExactMath
{
    static float Rec(float v) { return 1.0f / v; }
    static float Sqrt(float v) { return sqrtf(v); }
    static int32_t Ceil(float f) { return int32_t(std::ceil(f)); }
    static int32_t Round(float f) { return int32_t(std::nearbyint(f)); }
    /// The four channels clamped, rounded half up and converted at once.
    static uint32_t Colour(const float* rgba)
    {
        __m128 c = _mm_loadu_ps(rgba);
        c = _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        __m128i b = _mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f)));
        b = _mm_packs_epi32(b, b);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(b, b)));
    }
};

// Interpolants of a polygon vertex.
enum
{
    kX,
    kY,
    kZ,
    kFade,
    kR,
    kG,
    kB,
    kA,
    kU,
    kV,
    kDepth,
    kCount
};
/// The interpolants a sprite uses (the first ones).
constexpr int kEmitted = kA + 1;

struct Vtx
{
    float f[kCount];
};

constexpr int kMaxPoly = 16;
struct Poly
{
    int n = 0;
    Vtx v[kMaxPoly];
};

/// Grid coordinates are kept within +-2^22, where the rounding addition works.
constexpr float kGridLimit = 4194304.0f;
/// Row and cell bounds are taken 1/1024 of a cell early: an interpolated
/// edge that reaches a grid line within that covers the cell on it, and one
/// that ends within it does not, whatever the rounding of the reciprocals.
constexpr float kSnap = 1.0f / 1024.0f;

struct Context
{
    GDI_tdst_DisplayData* d;
    GEO_tdst_Geometry* g;
    uint32_t layerFlags;
    GDI_tdst_ScatterParams p;
    const MATH_tdst_Vector* points;
    const GEO_tdst_UV* uvs;
    int32_t uvCount;
    bool uvPerPoint;
    const uint32_t* colours;
    uint32_t constant, xorMask;
    float cot;
    MATH_tdst_Vector axis1, axis2;  // the camera's first two axes in object space
    float depthPlane[4];            // camera-space depth of an object point
    float planes[4][4];             // side planes, inside where positive
    __m128 planeX, planeY, planeZ, planeW;  // the same, one plane a lane
    // Per triangle.
    float rowStep[kCount], cellStep[kCount];
    MATH_tdst_Vector normal0;
    float spriteSize;
    int32_t sprites;
};

float PlaneDistance(const float plane[4], const Vtx& v)
{
    return plane[0] * v.f[kX] + plane[1] * v.f[kY] + plane[2] * v.f[kZ] + plane[3];
}

template <class M>
void Lerp(Vtx& out, const Vtx& a, const Vtx& b, float t)
{
    for (int k = 0; k < kCount; ++k) out.f[k] = a.f[k] + (b.f[k] - a.f[k]) * t;
}

/// One Sutherland-Hodgman pass: the part where dist(v) >= 0 goes to kept, the
/// rest to cut; a vertex made on the plane is in both, with fade 1. When in
/// lies wholly on the kept side (the usual case) nothing is written but an
/// empty cut, and the answer is false: in is the kept part as it is.
template <class M, class Dist>
bool ClipPolygon(const Poly& in, Poly& kept, Poly* cut, Dist dist)
{
    if (cut) cut->n = 0;
    bool inside = true;
    for (int i = 0; i < in.n; ++i) inside &= dist(in.v[i]) >= 0.0f;
    if (inside) return false;
    kept.n = 0;
    for (int i = 0; i < in.n; ++i)
    {
        const Vtx& a = in.v[i];
        const Vtx& b = in.v[i + 1 < in.n ? i + 1 : 0];
        const float da = dist(a), db = dist(b);
        if (da >= 0.0f)
        {
            if (kept.n < kMaxPoly) kept.v[kept.n++] = a;
        }
        else if (cut && cut->n < kMaxPoly)
            cut->v[cut->n++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
        {
            Vtx m;
            Lerp<M>(m, a, b, da * M::Rec(da - db));
            m.f[kFade] = 1.0f;
            if (kept.n < kMaxPoly) kept.v[kept.n++] = m;
            if (cut && cut->n < kMaxPoly) cut->v[cut->n++] = m;
        }
    }
    return true;
}

template <class M>
void EmitSprite(Context& c, const float (&at)[kEmitted], float jitterA, float jitterB, float jitterC)
{
    const GDI_tdst_ScatterParams& p = c.p;
    float size = c.spriteSize;
    if (p.uw_Flags & GDI_Cuw_ScatterFadeSize) size *= at[kFade];
    if (p.uw_Flags & GDI_Cuw_ScatterAlphaSize) size *= at[kA] * (1.0f / 255.0f);
    size *= 1.0f + jitterC * p.f_SizeVariation;
    if (size == 0.0f) return;
    const float ja = jitterA * p.f_JitterScale, jb = jitterB * p.f_JitterScale, h = std::fabs(jitterB) * p.f_Height;
    MATH_tdst_Vector pos = {at[kX] + ja * c.rowStep[kX] + jb * c.cellStep[kX] + h * c.normal0.x,
                            at[kY] + ja * c.rowStep[kY] + jb * c.cellStep[kY] + h * c.normal0.y,
                            at[kZ] + ja * c.rowStep[kZ] + jb * c.cellStep[kZ] + h * c.normal0.z};
    MATH_tdst_Vector a1 = c.axis1, a2 = c.axis2;
    if (p.uw_Flags & GDI_Cuw_ScatterSurfaceAxes)
    {
        a1 = {c.rowStep[kX], c.rowStep[kY], c.rowStep[kZ]};
        a2 = {c.cellStep[kX], c.cellStep[kY], c.cellStep[kZ]};
    }
    GDI_tdst_ScatterSprite s;
    const float signs[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int k = 0; k < 4; ++k)
    {
        const float u = signs[k][0] * size, v = signs[k][1] * size;
        s.af_Corners[k][0] = pos.x + u * a1.x + v * a2.x;
        s.af_Corners[k][1] = pos.y + u * a1.y + v * a2.y;
        s.af_Corners[k][2] = pos.z + u * a1.z + v * a2.z;
    }
    s.ul_Colour = M::Colour(&at[kR]);
    c.d->st_Driver.pfn_Request(GDI_Cul_RequestScatterSprite, reinterpret_cast<uintptr_t>(&s));
    ++c.sprites;
}

/// The cells of a row between its edge crossings lv <= rv: the first cell
/// and the end, bounded by the grid unless bit 1 of the layer's flags lets
/// it repeat. False when the row has no cell.
template <class M>
bool CellRange(const Context& c, float lv, float rv, int32_t& first, float& end)
{
    first = M::Ceil(lv - kSnap);
    end = rv - kSnap;
    if (!(c.layerFlags & 0x2))
    {
        if (end < 0.0f || first > GDI_Cl_ScatterGrid) return false;
        if (end > float(GDI_Cl_ScatterGrid)) end = float(GDI_Cl_ScatterGrid);
        if (first < 0) first = 0;
    }
    else if (end > float(first + GDI_Cl_ScatterMaxUnclamped))
        end = float(first + GDI_Cl_ScatterMaxUnclamped);
    return end > float(first);
}

/// One sprite per cell of row r from first while the cell is below end; at
/// holds the emitted interpolants at the first cell, step their change per cell.
template <class M>
void EmitCells(Context& c, int32_t r, int32_t first, float end, float (&at)[kEmitted], const float (&step)[kEmitted])
{
    const uint32_t ur = uint32_t(r);
    const uint32_t hash = (1u << (ur & 15)) + ((uint32_t(r >> 1)) & 15) + ((uint32_t(r >> 2)) & 7) + uint32_t(first);
    uint32_t k = 0;
    for (int32_t cell = first; float(cell) < end; ++cell, ++k)
    {
        const uint32_t n = ((hash + k) & 255) ^ (ur & 255);
        EmitSprite<M>(c, at, GDI_gaf_JitterA[n], GDI_gaf_JitterB[n], GDI_gaf_JitterC[n]);
        for (int j = 0; j < kEmitted; ++j) at[j] += step[j];
    }
}

/// The cells of row r between two edge points, interpolated along the row.
template <class M>
void ScatterSpan(Context& c, int32_t r, const Vtx& e0, const Vtx& e1)
{
    const Vtx& l = e0.f[kV] <= e1.f[kV] ? e0 : e1;
    const Vtx& rt = e0.f[kV] <= e1.f[kV] ? e1 : e0;
    int32_t first;
    float end;
    if (!CellRange<M>(c, l.f[kV], rt.f[kV], first, end)) return;
    const float inv = M::Rec(rt.f[kV] - l.f[kV]);
    float at[kEmitted], step[kEmitted];
    const float t0 = float(first) - l.f[kV];
    for (int k = 0; k < kEmitted; ++k)
    {
        step[k] = (rt.f[k] - l.f[k]) * inv;
        at[k] = l.f[k] + step[k] * t0;
    }
    EmitCells<M>(c, r, first, end, at, step);
}

/// The rows of a polygon: the first row and the end, bounded by the grid
/// unless bit 0 of the layer's flags lets it repeat. False when none.
template <class M>
bool RowRange(const Context& c, const Poly& poly, int32_t& first, float& end)
{
    float minU = poly.v[0].f[kU], maxU = minU;
    for (int i = 1; i < poly.n; ++i)
    {
        minU = Min(minU, poly.v[i].f[kU]);
        maxU = Max(maxU, poly.v[i].f[kU]);
    }
    first = M::Ceil(minU - kSnap);
    end = maxU - kSnap;
    if (!(c.layerFlags & 0x1))
    {
        if (end < 0.0f || first > GDI_Cl_ScatterGrid) return false;
        if (end > float(GDI_Cl_ScatterGrid)) end = float(GDI_Cl_ScatterGrid);
        if (first < 0) first = 0;
    }
    else if (end > float(first + GDI_Cl_ScatterMaxUnclamped))
        end = float(first + GDI_Cl_ScatterMaxUnclamped);
    return end >= float(first);
}

/// The rows of one convex polygon whose vertex values are not all on one
/// plane (channels faded per vertex): every interpolant is carried along
/// the edges and across each row.
template <class M>
void ScatterScanPolygon(Context& c, const Poly& poly)
{
    if (poly.n < 3) return;
    int32_t first;
    float end;
    if (!RowRange<M>(c, poly, first, end)) return;
    // Edge reciprocals once per polygon.
    float inv[kMaxPoly];
    for (int i = 0; i < poly.n; ++i)
    {
        const float du = poly.v[i + 1 < poly.n ? i + 1 : 0].f[kU] - poly.v[i].f[kU];
        inv[i] = du != 0.0f ? M::Rec(du) : 0.0f;
    }
    int32_t r = first;
    do
    {
        const float u = float(r);
        Vtx lo, hi;
        bool found = false;
        for (int i = 0; i < poly.n; ++i)
        {
            const Vtx& a = poly.v[i];
            const Vtx& b = poly.v[i + 1 < poly.n ? i + 1 : 0];
            if (a.f[kU] == b.f[kU] || u < Min(a.f[kU], b.f[kU]) || u > Max(a.f[kU], b.f[kU])) continue;
            Vtx m;
            Lerp<M>(m, a, b, (u - a.f[kU]) * inv[i]);
            if (!found)
            {
                lo = hi = m;
                found = true;
            }
            else if (m.f[kV] < lo.f[kV])
                lo = m;
            else if (m.f[kV] > hi.f[kV])
                hi = m;
        }
        if (found) ScatterSpan<M>(c, r, lo, hi);
        ++r;
    } while (float(r) < end);
}

/// The rows of one convex polygon whose interpolants lie on one plane:
/// only the edges' crossings of each row are found; the values at a row's
/// first cell come from the vertex starting its nearer edge and the plane's
/// steps per row and per cell.
template <class M>
void ScatterScanPlanar(Context& c, const Poly& poly, const float (&rowStep)[kEmitted],
                       const float (&cellStep)[kEmitted])
{
    if (poly.n < 3) return;
    int32_t first;
    float end;
    if (!RowRange<M>(c, poly, first, end)) return;
    struct Edge
    {
        float u0, v0, dv, inv, lo, hi;
        int start;
    };
    Edge edges[kMaxPoly];
    int count = 0;
    for (int i = 0; i < poly.n; ++i)
    {
        const Vtx& a = poly.v[i];
        const Vtx& b = poly.v[i + 1 < poly.n ? i + 1 : 0];
        const float du = b.f[kU] - a.f[kU];
        if (du == 0.0f) continue;
        edges[count++] = {a.f[kU], a.f[kV], b.f[kV] - a.f[kV], M::Rec(du), Min(a.f[kU], b.f[kU]),
                          Max(a.f[kU], b.f[kU]), i};
    }
    int32_t r = first;
    do
    {
        const float u = float(r);
        float lv = 0.0f, rv = 0.0f;
        int start = -1;
        for (int i = 0; i < count; ++i)
        {
            const Edge& e = edges[i];
            if (u < e.lo || u > e.hi) continue;
            const float v = e.v0 + e.dv * ((u - e.u0) * e.inv);
            if (start < 0)
            {
                lv = rv = v;
                start = e.start;
            }
            else if (v < lv)
            {
                lv = v;
                start = e.start;
            }
            else if (v > rv)
                rv = v;
        }
        int32_t cell;
        float cellEnd;
        if (start >= 0 && CellRange<M>(c, lv, rv, cell, cellEnd))
        {
            const Vtx& a = poly.v[start];
            const float du = u - a.f[kU], dv = float(cell) - a.f[kV];
            float at[kEmitted];
            for (int k = 0; k < kEmitted; ++k) at[k] = a.f[k] + rowStep[k] * du + cellStep[k] * dv;
            EmitCells<M>(c, r, cell, cellEnd, at, cellStep);
        }
        ++r;
    } while (float(r) < end);
}

/// Finite and within the grid limit (not-a-number compares false).
bool Finite(float f)
{
    return std::fabs(f) < kGridLimit;
}

template <class M>
void ScatterTriangle(Context& c, const uint32_t idx[3], const uint32_t uv[3])
{
    const GDI_tdst_ScatterParams& p = c.p;
    const bool colourFormat = p.ul_Format >= 4;
    // The corners are built in the first polygon buffer.
    Poly bufA, bufB;
    bufA.n = 3;
    Vtx* v = bufA.v;
    for (int i = 0; i < 3; ++i)
    {
        if (idx[i] >= uint32_t(c.g->l_NbPoints) || uv[i] >= uint32_t(c.uvCount)) return;
        MATH_tdst_Vector pos = c.points[idx[i]];
        if (c.g->dst_PointNormal)
        {
            const MATH_tdst_Vector& n = c.g->dst_PointNormal[idx[i]];
            const float o = 0.1f * p.f_NormalOffset;
            pos.x += n.x * o, pos.y += n.y * o, pos.z += n.z * o;
        }
        Vtx& o = v[i];
        o.f[kX] = pos.x, o.f[kY] = pos.y, o.f[kZ] = pos.z;
        o.f[kU] = c.uvs[uv[i]].fU * float(GDI_Cl_ScatterGrid);
        o.f[kV] = c.uvs[uv[i]].fV * float(GDI_Cl_ScatterGrid);
        if (!Finite(pos.x) || !Finite(pos.y) || !Finite(pos.z) || !Finite(o.f[kU]) || !Finite(o.f[kV])) return;
        const uint32_t col = (c.colours ? c.colours[idx[i]] : c.constant) ^ c.xorMask;
        const float a = 0.9f * float(col >> 24) + 0.05f;
        o.f[kA] = a;
        for (int k = 0; k < 3; ++k)
        {
            const float ch = float((col >> (8 * k)) & 0xFF);
            o.f[kR + k] = (p.uw_Flags & GDI_Cuw_ScatterPremultiply) && colourFormat
                              ? 0.9f * ch * (a * (1.0f / 255.0f)) + 0.05f
                              : 0.9f * ch + 0.05f;
        }
        o.f[kFade] = 1.0f;
        o.f[kDepth] = c.depthPlane[0] * pos.x + c.depthPlane[1] * pos.y + c.depthPlane[2] * pos.z + c.depthPlane[3];
    }
    // Nothing to show.
    bool dark = colourFormat, clear = (p.uw_Flags & 0x38) != 0;
    for (int i = 0; i < 3; ++i)
    {
        if (v[i].f[kR] >= 4.0f || v[i].f[kG] >= 4.0f || v[i].f[kB] >= 4.0f) dark = false;
        if (v[i].f[kA] >= 4.0f) clear = false;
    }
    if (dark || clear) return;

    // Texture-space set-up: rows of constant u, cells along v.
    float minU = v[0].f[kU], maxU = minU, minV = v[0].f[kV], maxV = minV;
    for (int i = 1; i < 3; ++i)
    {
        minU = Min(minU, v[i].f[kU]), maxU = Max(maxU, v[i].f[kU]);
        minV = Min(minV, v[i].f[kV]), maxV = Max(maxV, v[i].f[kV]);
    }
    if (M::Round(minU) == M::Round(maxU) || M::Round(minV) == M::Round(maxV)) return;
    const float u1 = v[1].f[kU] - v[0].f[kU], v1 = v[1].f[kV] - v[0].f[kV];
    const float u2 = v[2].f[kU] - v[0].f[kU], v2 = v[2].f[kV] - v[0].f[kV];
    const float det = u1 * v2 - u2 * v1;
    if (det == 0.0f || !std::isfinite(det)) return;
    const float inv = M::Rec(det);
    for (int k = 0; k < kCount; ++k)
    {
        const float d1 = v[1].f[k] - v[0].f[k], d2 = v[2].f[k] - v[0].f[k];
        c.rowStep[k] = (d1 * v2 - d2 * v1) * inv;
        c.cellStep[k] = (d2 * u1 - d1 * u2) * inv;
    }
    MATH_tdst_Vector rs = {c.rowStep[kX], c.rowStep[kY], c.rowStep[kZ]};
    MATH_tdst_Vector cs = {c.cellStep[kX], c.cellStep[kY], c.cellStep[kZ]};
    MATH_tdst_Vector n;
    MATH_CrossProduct(&n, &rs, &cs);
    const float area = MATH_f_SqrNormVector(&n) > 0.0f ? M::Sqrt(MATH_f_SqrNormVector(&n)) : 0.0f;
    if (!(area > 0.0f) || !std::isfinite(area)) return;

    // Shape and size.
    const float e2 = Max(MATH_f_SqrNormVector(&rs), MATH_f_SqrNormVector(&cs));
    const float rootArea = M::Sqrt(area);
    if (rootArea * p.f_Anisotropy < M::Sqrt(e2)) return;
    const float cellScale = 200.0f * rootArea;
    const bool absolute = p.uw_Flags & GDI_Cuw_ScatterAbsoluteSize;
    c.spriteSize = p.f_Size * 0.01f * (absolute ? 1.0f : cellScale);
    c.normal0 = {0.0f, 0.0f, 0.0f};
    if (c.g->dst_PointNormal) c.normal0 = c.g->dst_PointNormal[idx[0]];

    // View culling against the side planes, pushed out by a margin.
    // (c / 200 is the root of the cell area.)
    const float margin = absolute ? 0.03f * rootArea + 0.1f * p.f_Size * 0.01f : p.f_Size * 0.01f * rootArea * 0.03f;
    // The polygon being cut is *cur; a cut writes into *spare and the two swap.
    Poly *cur = &bufA, *spare = &bufB;
    auto clip = [&](auto dist) {
        if (ClipPolygon<M>(*cur, *spare, nullptr, dist)) std::swap(cur, spare);
        return cur->n >= 3;
    };
    // The usual triangle lies inside all four planes: the twelve distances
    // at once (the same sums as PlaneDistance's), and no pass when none is
    // negative.
    int outside = 0;
    const __m128 zero = _mm_setzero_ps(), push = _mm_set1_ps(margin);
    for (int i = 0; i < 3; ++i)
    {
        const __m128 d =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c.planeX, _mm_set1_ps(v[i].f[kX])),
                                                        _mm_mul_ps(c.planeY, _mm_set1_ps(v[i].f[kY]))),
                                             _mm_mul_ps(c.planeZ, _mm_set1_ps(v[i].f[kZ]))),
                                  c.planeW),
                       push);
        outside |= _mm_movemask_ps(_mm_cmpnge_ps(d, zero));
    }
    for (int k = 0; k < 4 && outside; ++k)
    {
        const float* plane = c.planes[k];
        if (!clip([&](const Vtx& x) { return PlaneDistance(plane, x) + margin; })) return;
    }

    // Distance fading along the view direction.
    const float s = p.f_FadeDistance * cellScale * c.cot;
    const float nearCut = 0.01f, farCut = 0.8f * s, fadeStart = 0.125f * s;
    float minD = cur->v[0].f[kDepth], maxD = minD;
    for (int i = 1; i < cur->n; ++i)
        minD = Min(minD, cur->v[i].f[kDepth]), maxD = Max(maxD, cur->v[i].f[kDepth]);
    if (maxD < nearCut || minD > farCut || !(farCut > nearCut)) return;
    // Every vertex so far has fade 1, so the near part needs no new fade.
    // The usual polygon lies wholly before the fading: no cut.
    Poly farPart;
    const Poly* nearPart = cur;
    if (!(minD >= nearCut && maxD <= fadeStart && maxD <= farCut))
    {
        if (!clip([&](const Vtx& x) { return x.f[kDepth] - nearCut; })) return;
        if (!clip([&](const Vtx& x) { return farCut - x.f[kDepth]; })) return;
        nearPart = cur;
        if (ClipPolygon<M>(*cur, *spare, &farPart, [&](const Vtx& x) { return fadeStart - x.f[kDepth]; }))
            nearPart = spare;
    }
    const float fadeScale = farPart.n > 0 && farCut > fadeStart ? M::Rec(farCut - fadeStart) : 0.0f;
    for (int i = 0; i < farPart.n; ++i)
    {
        float f = (farCut - farPart.v[i].f[kDepth]) * fadeScale;
        farPart.v[i].f[kFade] = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    // The near part has fade 1 throughout: its values lie on the triangle's
    // plane. So do those of the far part, whose fade falls with the depth,
    // unless its channels are faded per vertex.
    float rowStep[kEmitted], cellStep[kEmitted];
    for (int k = 0; k < kEmitted; ++k) rowStep[k] = c.rowStep[k], cellStep[k] = c.cellStep[k];
    rowStep[kFade] = cellStep[kFade] = 0.0f;
    ScatterScanPlanar<M>(c, *nearPart, rowStep, cellStep);
    if (farPart.n >= 3 && (p.uw_Flags & GDI_Cuw_ScatterFadeColour))
    {
        for (int i = 0; i < farPart.n; ++i)
        {
            float* f = farPart.v[i].f;
            if (colourFormat)
                for (int k = kR; k <= kB; ++k) f[k] = (f[k] - 0.05f) * f[kFade] + 0.05f;
            else
                f[kA] = (f[kA] - 0.05f) * f[kFade] + 0.05f;
        }
        ScatterScanPolygon<M>(c, farPart);
    }
    else if (farPart.n >= 3)
    {
        rowStep[kFade] = -c.rowStep[kDepth] * fadeScale;
        cellStep[kFade] = -c.cellStep[kDepth] * fadeScale;
        ScatterScanPlanar<M>(c, farPart, rowStep, cellStep);
    }
}

template <class M>
int32_t Scatter(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, MAT_tdst_Layer* layer, GEO_tdst_Element* e,
                const GFX_tdst_TextureParams* params)
{
    if (!d || !g || !e || !params || !d->pst_CurrentPoints || g->l_NbPoints <= 0) return 0;
    GEO_tdst_WorkWords* w = GEO_Work(d);
    Context c;
    c.d = d;
    c.g = g;
    c.layerFlags = layer ? layer->ul_Flags : 0;
    GDI_GetScatterParams(params, &c.p);
    c.points = d->pst_CurrentPoints;
    c.uvPerPoint = d->ul_ObjectFlags & GDI_Cul_OF_UVPerPoint;
    c.uvs = w->pst_UVs;
    if (!c.uvs) return 0;
    c.uvCount = c.uvPerPoint ? g->l_NbPoints : g->l_NbUVs;
    if (c.uvs == w->ast_QuadUVs) c.uvCount = 4;
    const uint8_t* arrays = d->puc_WorkArea + GEO_Cul_WorkArraysOffset;
    const uint8_t* uvAt = reinterpret_cast<const uint8_t*>(c.uvs);
    if (uvAt >= arrays && uvAt < d->puc_WorkArea + GDI_Cul_WorkAreaSize && c.uvCount > GEO_Cl_WorkPoints)
        c.uvCount = GEO_Cl_WorkPoints;
    c.colours = w->pul_Colours;
    c.constant = w->ul_ConstantColour;
    c.xorMask = w->ul_SecondColour;
    c.sprites = 0;

    const float half = d->st_Camera.f_FieldOfVision * 0.5f;
    c.cot = MATH_f_FastCos(half) * FastMath::Rec(MATH_f_FastSin(half));

    // The current matrix places the element: its rows give the camera axes
    // and the view planes in object space.
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    const MATH_tdst_Matrix* m = d->st_Camera.pst_CurrentMatrix ? d->st_Camera.pst_CurrentMatrix : &identity;
    MATH_tdst_Vector ex, ey, ez;
    const MATH_tdst_Vector bx = {1, 0, 0}, by = {0, 1, 0}, bz = {0, 0, 1};
    MATH_RotateVector(&ex, m, &bx);
    MATH_RotateVector(&ey, m, &by);
    MATH_RotateVector(&ez, m, &bz);
    const float row[3][4] = {{ex.x, ey.x, ez.x, m->T.x}, {ex.y, ey.y, ez.y, m->T.y}, {ex.z, ey.z, ez.z, m->T.z}};
    MATH_tdst_Vector* axes[2] = {&c.axis1, &c.axis2};
    for (int k = 0; k < 2; ++k)
    {
        const float len2 = row[k][0] * row[k][0] + row[k][1] * row[k][1] + row[k][2] * row[k][2];
        const float s = len2 > 0.0f ? 1.0f / len2 : 0.0f;
        *axes[k] = {row[k][0] * s, row[k][1] * s, row[k][2] * s};
    }
    for (int k = 0; k < 4; ++k) c.depthPlane[k] = row[2][k];
    const float norm = 1.0f / std::sqrt(1.0f + c.cot * c.cot);
    for (int k = 0; k < 4; ++k)
    {
        const int axis = k < 2 ? 0 : 1;
        const float sign = (k & 1) ? -1.0f : 1.0f;
        for (int j = 0; j < 4; ++j) c.planes[k][j] = (row[2][j] + sign * c.cot * row[axis][j]) * norm;
    }
    c.planeX = _mm_setr_ps(c.planes[0][0], c.planes[1][0], c.planes[2][0], c.planes[3][0]);
    c.planeY = _mm_setr_ps(c.planes[0][1], c.planes[1][1], c.planes[2][1], c.planes[3][1]);
    c.planeZ = _mm_setr_ps(c.planes[0][2], c.planes[1][2], c.planes[2][2], c.planes[3][2]);
    c.planeW = _mm_setr_ps(c.planes[0][3], c.planes[1][3], c.planes[2][3], c.planes[3][3]);

    d->st_Driver.pfn_SetTextureBlend(params->w_TextureIndex, layer ? layer->ul_Flags : 0,
                                     layer ? layer->ul_AnimWord : 0);
    d->st_Driver.pfn_Request(GDI_Cul_RequestScatterBegin, 0);
    if (!GDI_gb_JitterBuilt) GDI_BuildJitterTables();

    if ((g->ul_Flags & GEO_Cul_Flag_Strips) && e->pst_Strips)
    {
        const GEO_tdst_StripSet* set = e->pst_Strips;
        for (uint32_t s = 0; s < set->ul_StripCount; ++s)
        {
            const GEO_tdst_Strip& strip = set->dst_Strips[s];
            if (!strip.pst_Pairs) continue;
            for (uint32_t i = 0; i + 2 < strip.ul_VertexCount; ++i)
            {
                uint32_t idx[3], uv[3];
                for (int k = 0; k < 3; ++k)
                {
                    idx[k] = strip.pst_Pairs[i + k].uw_Point;
                    uv[k] = c.uvPerPoint ? idx[k] : strip.pst_Pairs[i + k].uw_UV;
                }
                ScatterTriangle<M>(c, idx, uv);
            }
        }
    }
    else if (e->dst_Triangle)
    {
        for (int32_t t = 0; t < e->l_NbTriangles; ++t)
        {
            const GEO_tdst_Triangle& tri = e->dst_Triangle[t];
            uint32_t idx[3], uv[3];
            for (int k = 0; k < 3; ++k)
            {
                idx[k] = tri.auw_Index[k];
                uv[k] = c.uvPerPoint ? idx[k] : tri.auw_UV[k];
            }
            ScatterTriangle<M>(c, idx, uv);
        }
    }
    d->st_Driver.pfn_Request(GDI_Cul_RequestScatterEnd, 0);
    return c.sprites;
}

}  // namespace

int32_t GDI_ScatterElement(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry, MAT_tdst_Layer* layer,
                           GEO_tdst_Element* element, const GFX_tdst_TextureParams* params)
{
    return Scatter<FastMath>(display, geometry, layer, element, params);
}

int32_t GDI_ScatterElementExact(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry, MAT_tdst_Layer* layer,
                                GEO_tdst_Element* element, const GFX_tdst_TextureParams* params)
{
    return Scatter<ExactMath>(display, geometry, layer, element, params);
}

const GFX_tdst_TextureParams* GDI_ReferenceTextureParams(int32_t texture)
{
    const TEX_tdst_List& list = TEX_gst_GlobalTexList;
    if (texture < 0 || texture >= list.l_NumberMaxOfTextures || !list.dst_Texture || !list.dp_Params) return nullptr;
    if (!(list.dst_Texture[texture].uw_Flags & TEX_Cuw_Params)) return nullptr;
    return static_cast<const GFX_tdst_TextureParams*>(list.dp_Params[texture]);
}

void SWR_DrawReferenceTextureElement(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry,
                                     MAT_tdst_Layer* layer, GEO_tdst_Element* element)
{
    if (!layer) return;
    const GFX_tdst_TextureParams* params = GDI_ReferenceTextureParams(layer->w_TextureId);
    if (params) GDI_ScatterElement(display, geometry, layer, element, params);
}
