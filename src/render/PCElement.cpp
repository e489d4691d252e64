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

bool Recording()
{
    return (g_PCTextureStageState.GetBlendFlags() & 0x8) && PCR_IsVideoOptionOn(2) &&
           (PCR_GetCaps() & PCR_CAPS_COLORDIFFUSION);
}

/// One vertex; false when an index lies outside its array.
bool FillVertex(const PCR_tdst_ElementInputs& in, uint32_t vertex, int32_t uv, const float* uvSeq, uint32_t colour,
                WorkVertex* out)
{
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
    uint32_t c = in.pul_Colours && vertex < in.ul_PointCount ? in.pul_Colours[vertex] : in.ul_ConstantColour;
    return PCR_SwapRB((c | g_PCTextureStageState.GetAlphaOverride()) ^ in.ul_ColourXor);
}

void DrawStrips(const PCR_tdst_ElementData& e, const PCR_tdst_ElementInputs& in)
{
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
        if (strip.ul_Count < 3 || !strip.puw_Pairs) continue;
        WorkVertex* out = (WorkVertex*)vb->Reserve(strip.ul_Count);
        bool ok = true;
        for (uint32_t k = 0; k < strip.ul_Count && ok; k++)
        {
            uint32_t vertex = strip.puw_Pairs[2 * k];
            int32_t uv = (in.ul_DisplayFlags & 0x2) ? (int32_t)vertex : (int32_t)strip.puw_Pairs[2 * k + 1];
            ok = FillVertex(in, vertex, uv, nullptr, VertexColour(in, vertex), &out[k]);
        }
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
                if (in.pf_UVs && 3 * t + k < in.ul_UVCount) seq = in.pf_UVs + 2 * (3 * t + k);
            }
            else
                uv = (in.ul_DisplayFlags & 0x2) ? (int32_t)tri[k] : (int32_t)tri[3 + k];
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
    bool lit = vs.GetFlags() & PCVS_LIGHTING;
    g_PCStream.Bind(6, nullptr, nullptr);
    vs.SetLighting(false);
    vs.SetCpuVertices(true);
    vs.Commit();
    g_PCTextureStageState.Commit(in.ul_DrawFlags);

    uint8_t* block = nullptr;
    if (e.pst_Strips && (e.ul_StripFlags & 1))
    {
        if (!copy) DrawStrips(e, in);
    }
    else if (copy)
    {
        block = (uint8_t*)malloc((size_t)e.ul_Triangles * 108 + 1);
        if (block) *triangles = FillTriangles(e, in, (WorkVertex*)block);
    }
    else if (e.ul_Triangles && e.puw_Triangles)
    {
        PCDynVertexBuffer* vb = g_PCRender.GetDynamicBuffer();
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
    if (Recording() && !(e.pst_Strips && (e.ul_StripFlags & 1)))
    {
        uint32_t copied = 0;
        uint8_t* block = PCDRV_BuildElementVertices(e, in, true, &copied);
        if (block) g_PCDrawRecorder.Record(nullptr, block, copied);
    }
    return 0;
}
