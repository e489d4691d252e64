/*
 * Turns geometry elements, strips and sprite lists into vertices in a shared dynamic buffer and
 * draws them, or draws a ready-made index list where an element has one. Work-area vertices go
 * through one routine that checks indices, so a bad index drops its triangle or its whole strip
 * instead of reading outside the arrays. A second, heap-allocated build of the same triangles
 * feeds the draw recorder when recording applies. Both the stream binding and the shader and
 * texture-stage commits live in global state objects, and they are set before the draw that
 * depends on them.
 */
#include "render/PCElement.h"

#include <cstdlib>
#include <cstring>

#include "render/PCBufferMgr.h"
#include "render/PCDrawRecorder.h"
#include "render/PCRender.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderSettings.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

struct WorkVertex
{
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(WorkVertex) == 36, "work-area vertex layout");

// All three conditions must hold. PCDRV_l_DrawElementData asks only after its draw has committed
// the texture stages, because the blend flags are read from that state.
bool Recording()
{
    return (g_PCTextureStageState.GetBlendFlags() & 0x8) && PCR_IsVideoOptionOn(2) &&
           (PCR_GetCaps() & PCR_CAPS_COLORDIFFUSION);
}

/// One vertex; false when an index lies outside its array.
bool FillVertex(const PCR_tdst_ElementInputs& in, uint32_t vertex, int32_t uv, const float* uvSeq, uint32_t colour,
                WorkVertex* out)
{
    // A rejected index may leave the output vertex untouched or half written, so callers must not
    // draw a vertex for which this answers false.
    if (vertex >= in.ul_PointCount) return false;
    const float* p = in.pf_Positions + 3 * vertex;
    out->x = p[0], out->y = p[1], out->z = p[2];
    if (in.pf_Normals)
    {
        const float* n = in.pf_Normals + 3 * vertex;
        out->nx = n[0], out->ny = n[1], out->nz = n[2];
    }
    else
        out->nx = out->ny = out->nz = 0.0f;
    out->colour = colour;
    out->u = out->v = 0.0f;
    // A sequence pointer wins over the index. With neither, or with a negative index, the UV stays
    // 0, 0 and the vertex is still valid.
    if (uvSeq)
    {
        out->u = uvSeq[0], out->v = uvSeq[1];
    }
    else if (in.pf_UVs && uv >= 0)
    {
        if ((uint32_t)uv >= in.ul_UVCount) return false;
        out->u = in.pf_UVs[2 * uv], out->v = in.pf_UVs[2 * uv + 1];
    }
    return true;
}

uint32_t VertexColour(const PCR_tdst_ElementInputs& in, uint32_t vertex)
{
    if (in.ul_DisplayFlags & 0x2000) return 0xFF808080u;
    // The range check is needed here because callers evaluate the colour as an argument, before
    // FillVertex can reject the vertex.
    uint32_t c = in.pul_Colours && vertex < in.ul_PointCount && vertex < in.ul_ColourCount ? in.pul_Colours[vertex]
                                                                                          : in.ul_ConstantColour;
    // The XOR comes after the OR, so it can also flip override bits. Colour 0x00112233 with
    // override 0xFF000000 and XOR 0x00FFFFFF gives 0xFFEEDDCC before the swap.
    return PCR_SwapRB((c | g_PCTextureStageState.GetAlphaOverride()) ^ in.ul_ColourXor);
}

void DrawStrips(const PCR_tdst_ElementData& e, const PCR_tdst_ElementInputs& in)
{
    // UVs by vertex (0x2) take precedence over face mapping, so an element with both flags is
    // drawn.
    if ((in.ul_DisplayFlags & 0x10) && !(in.ul_DisplayFlags & 0x2))
    {
        // Face-mapped UVs cannot follow a strip: the element is skipped.
        ERR_LogPrintf("pas de chance, on n'a pas facemap + strip en magasin\n");
        return;
    }
    PCDynVertexBuffer* vb = g_PCRender.GetDynamicBuffer();
    for (uint32_t s = 0; s < e.ul_StripCount; s++)
    {
        const PCR_tdst_Strip& strip = e.pst_Strips[s];
        // Fewer than three points make no triangle, and the unsigned ul_Count - 2 below would wrap
        // around.
        if (strip.ul_Count < 3 || !strip.puw_Pairs) continue;
        WorkVertex* out = (WorkVertex*)vb->Reserve(strip.ul_Count);
        bool ok = true;
        for (uint32_t k = 0; k < strip.ul_Count && ok; k++)
        {
            uint32_t vertex = strip.puw_Pairs[2 * k];
            int32_t uv = (in.ul_DisplayFlags & 0x2) ? (int32_t)vertex : (int32_t)strip.puw_Pairs[2 * k + 1];
            ok = FillVertex(in, vertex, uv, nullptr, VertexColour(in, vertex), &out[k]);
        }
        // One bad index drops the whole strip, since leaving out a vertex would reconnect its
        // neighbours. A strip of 5 vertices draws 3 triangles.
        if (ok) g_PCRender.DrawDynamic(GPU_PT_TRIANGLESTRIP, strip.ul_Count - 2);
    }
}

/// The triangles into out (3 per triangle); answers how many were written
/// (a triangle with an index outside its arrays is left out).
uint32_t FillTriangles(const PCR_tdst_ElementData& e, const PCR_tdst_ElementInputs& in, WorkVertex* out)
{
    uint32_t written = 0;
    for (uint32_t t = 0; t < e.ul_Triangles; t++)
    {
        const uint16_t* tri = e.puw_Triangles + 8 * t;
        bool ok = true;
        for (uint32_t k = 0; k < 3 && ok; k++)
        {
            const float* seq = nullptr;
            int32_t uv = -1;
            if (in.ul_DisplayFlags & 0x2000)
            {
                // Sequential UVs ignore the indices: triangle 2, corner 1 takes entry 7, floats 14
                // and 15. Past the end the corner gets UV 0, 0 and the triangle is kept.
                if (in.pf_UVs && 3 * t + k < in.ul_UVCount) seq = in.pf_UVs + 2 * (3 * t + k);
            }
            else
                uv = (in.ul_DisplayFlags & 0x2) ? (int32_t)tri[k] : (int32_t)tri[3 + k];
            // The output position follows the written count, not t, so a rejected triangle's slot
            // is overwritten by the next one and the result has no gaps.
            ok = FillVertex(in, tri[k], uv, seq, VertexColour(in, tri[k]), &out[3 * written + k]);
        }
        written += ok;
    }
    return written;
}

} // namespace

uint8_t* PCDRV_BuildElementVertices(const PCR_tdst_ElementData& e, const PCR_tdst_ElementInputs& in, bool copy,
                                    uint32_t* triangles)
{
    *triangles = 0;
    PCVertexShaderState& vs = g_PCVertexShaderState;
    // Lighting is off while the work-area vertices are committed and drawn; the earlier setting is
    // remembered for the end of the function.
    bool lit = vs.GetFlags() & PCVS_LIGHTING;
    g_PCStream.Bind(6, nullptr, nullptr);
    vs.SetLighting(false);
    vs.SetCpuVertices(true);
    vs.Commit();
    g_PCTextureStageState.Commit(in.ul_DrawFlags);

    uint8_t* block = nullptr;
    // Strips leave the triangle count at 0 even when drawn, and with copy they yield no block.
    if (e.pst_Strips && (e.ul_StripFlags & 1))
    {
        if (!copy) DrawStrips(e, in);
    }
    else if (copy)
    {
        // 108 is three vertices of 36 bytes. The extra byte keeps the request above zero for an
        // empty element: 10 triangles ask for 1081 bytes.
        block = (uint8_t*)malloc((size_t)e.ul_Triangles * 108 + 1);
        if (block) *triangles = FillTriangles(e, in, (WorkVertex*)block);
    }
    else if (e.ul_Triangles && e.puw_Triangles)
    {
        PCDynVertexBuffer* vb = g_PCRender.GetDynamicBuffer();
        // Room is reserved for every triangle, but only the n accepted ones are drawn.
        uint32_t n = FillTriangles(e, in, (WorkVertex*)vb->Reserve(3 * e.ul_Triangles));
        *triangles = n;
        if (n) g_PCRender.DrawDynamic(GPU_PT_TRIANGLELIST, n);
    }
    if (lit) vs.SetLighting(true);
    return block;
}

uint32_t PCDRV_l_DrawElementData(const PCR_tdst_ElementData& e, const PCR_tdst_ElementInputs& in)
{
    if (!g_PCRender.IsReady()) return 0;
    // The prebuilt path reads nothing from the inputs but the draw flags, and it binds no stream
    // itself.
    if (e.pst_Prebuilt)
    {
        g_PCVertexShaderState.Commit();
        g_PCTextureStageState.Commit(in.ul_DrawFlags);
        if (e.pst_Prebuilt->Draw(g_PCRender.GetDevice()) && Recording())
            g_PCDrawRecorder.Record(e.pst_Prebuilt, nullptr, 0);
        return 0;
    }
    uint32_t drawn = 0;
    PCDRV_BuildElementVertices(e, in, false, &drawn);
    // Strip elements are excluded because a copying build returns no block for them.
    if (Recording() && !(e.pst_Strips && (e.ul_StripFlags & 1)))
    {
        uint32_t copied = 0;
        uint8_t* block = PCDRV_BuildElementVertices(e, in, true, &copied);
        if (block) g_PCDrawRecorder.Record(nullptr, block, copied);
    }
    return 0;
}

namespace
{

struct SpriteVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

struct PointVertex
{
    float x, y, z, size;
    uint32_t colour;
};

float EntryFactor(uint32_t entry)
{
    float f;
    // The index bits are part of the float and sit in its low mantissa: 0x3F800005 names point 5
    // with a factor of about 1.0000006. At worst, near 1.0, they add under 0.008.
    memcpy(&f, &entry, 4);
    return f;
}

uint32_t DrawPointSprites(const PCR_tdst_SpriteList& list, const PCR_tdst_ElementInputs& in)
{
    g_PCTextureStageState.Commit(0x1000800);
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(list.ul_Count, sizeof(PointVertex), 0x62);
    PointVertex* out = (PointVertex*)vb->Reserve(list.ul_Count);
    uint32_t n = 0;
    for (uint32_t i = 0; i < list.ul_Count; i++)
    {
        uint32_t vertex = list.pul_Entries[i] & 0xFFFF;
        if (vertex >= in.ul_PointCount) continue;
        const float* p = in.pf_Positions + 3 * vertex;
        // n advances only for accepted entries, so the points stay contiguous. A list size of 0.01
        // with factor 1 gives a point size of 20.
        out[n++] = {p[0], p[1], p[2], list.f_Size * EntryFactor(list.pul_Entries[i]) * 2000.0f, VertexColour(in, vertex)};
    }
    g_PCStream.Bind(11, vb, nullptr);
    g_PCVertexShaderState.Commit();
    if (n) g_PCRender.GetDevice()->DrawPrimitive(GPU_PT_POINTLIST, vb->m_ul_BatchStart, n);
    return 0;
}

} // namespace

uint32_t PCDRV_l_DrawSpritesData(const PCR_tdst_SpriteList& list, const PCR_tdst_ElementInputs& in,
                                 const float axisX[3], const float axisY[3])
{
    if (!g_PCRender.IsReady() || !list.ul_Count || !list.pul_Entries) return 0;
    if (g_PCVertexShaderState.GetFlags() & PCVS_POINTSIZE) return DrawPointSprites(list, in);
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(4 * list.ul_Count, sizeof(SpriteVertex), 0x142);
    SpriteVertex* out = (SpriteVertex*)vb->Reserve(4 * list.ul_Count);
    const float s = list.f_Size, k = list.f_Ratio;
    // These are half extents, with the ratio applied to the width only. Size 2 and ratio 0.5 give
    // a quad 2 wide and 4 high before the entry's factor.
    const float corners[4][2] = {{s * k, -s}, {-s * k, -s}, {-s * k, s}, {s * k, s}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    uint32_t quads = 0;
    for (uint32_t i = 0; i < list.ul_Count; i++)
    {
        uint32_t vertex = list.pul_Entries[i] & 0xFFFF;
        if (vertex >= in.ul_PointCount) continue; // an entry naming no point draws nothing
        const float* p = in.pf_Positions + 3 * vertex;
        float f = EntryFactor(list.pul_Entries[i]);
        uint32_t colour = VertexColour(in, vertex);
        for (int c = 0; c < 4; c++)
        {
            SpriteVertex& v = out[4 * quads + c];
            // The corner offset runs along the two camera axes, which keeps the quad in the
            // camera's plane around its point.
            v.x = p[0] + f * (corners[c][0] * axisX[0] + corners[c][1] * axisY[0]);
            v.y = p[1] + f * (corners[c][0] * axisX[1] + corners[c][1] * axisY[1]);
            v.z = p[2] + f * (corners[c][0] * axisX[2] + corners[c][1] * axisY[2]);
            v.colour = colour;
            v.u = uvs[c][0];
            v.v = uvs[c][1];
        }
        quads++;
    }
    g_PCStream.Bind(7, vb, nullptr);
    g_PCVertexShaderState.SetCpuVertices(true);
    g_PCVertexShaderState.Commit();
    g_PCTextureStageState.Commit(0x1000800);
    // Sized for the whole list, which is enough because skipped entries only lower the quad count.
    PCIndexBuffer* indices = g_PCBufferMgr.GetQuadIndexBuffer(list.ul_Count);
    indices->Upload();
    GPU_Device* device = g_PCRender.GetDevice();
    device->SetIndices(indices->m_pst_Buffer);
    // The batch start is passed as base vertex, so the shared indices can count from 0 for every
    // reservation. Three quads use 12 vertices and 6 triangles.
    if (quads)
        device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)vb->m_ul_BatchStart, 0, 4 * quads, 0, 2 * quads);
    return 0;
}

uint32_t PCDRV_l_DrawStripsPositionNormal(const PCR_tdst_ElementData& e, const PCR_tdst_ElementInputs& in)
{
    if (!g_PCRender.IsReady() || !e.pst_Strips || !(e.ul_StripFlags & 1)) return 0;
    PCDynVertexBuffer* vb = g_PCRender.GetDynamicBuffer();
    if (!vb) return 0;
    // The work-area format with its normal; the caller's shader flags
    // (screen-space or water) take effect here.
    g_PCStream.Bind(6, vb, nullptr);
    g_PCVertexShaderState.Commit();
    for (uint32_t s = 0; s < e.ul_StripCount; s++)
    {
        const PCR_tdst_Strip& strip = e.pst_Strips[s];
        if (strip.ul_Count < 3 || !strip.puw_Pairs) continue;
        // Only the first two pairs are read, so the strip's indices must run consecutively along
        // both rows.
        uint32_t i = strip.puw_Pairs[0], k = strip.puw_Pairs[2];
        WorkVertex* out = (WorkVertex*)vb->Reserve(strip.ul_Count);
        bool ok = true;
        for (uint32_t n = 0; n < strip.ul_Count && ok; n++)
        {
            // With i = 10 and k = 20, five vertices read points 10, 20, 11, 21, 12.
            uint32_t vertex = (n & 1 ? k : i) + n / 2;
            ok = vertex < in.ul_PointCount;
            if (!ok) break;
            const float* p = in.pf_Positions + 3 * vertex;
            out[n].x = p[0], out[n].y = p[1], out[n].z = p[2];
            // Without normals, the normal fields also keep what the buffer held.
            if (in.pf_Normals)
            {
                const float* nn = in.pf_Normals + 3 * vertex;
                out[n].nx = nn[0], out[n].ny = nn[1], out[n].nz = nn[2];
            }
        }
        if (ok) g_PCRender.DrawDynamic(GPU_PT_TRIANGLESTRIP, strip.ul_Count - 2);
    }
    return 0;
}
