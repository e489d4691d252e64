/*
 * Keeps a growing list of draws, each with copies of the shader, texture stage and stream state
 * that were current when it was recorded, and issues them again in the same order on replay.
 * Record fills the next slot; Replay saves the live state, overwrites it record by record, empties
 * the list and then restores the saved state. Vertex blocks belong to the list until a replay
 * frees them.
 */
#include "render/PCDrawRecorder.h"

#include <cstdlib>

#include "render/PCBufferMgr.h"
#include "render/PCRender.h"
#include "render/PCRenderDisplay.h"

PCDrawRecorder g_PCDrawRecorder;

PCDrawRecorder::~PCDrawRecorder()
{
    for (PCDrawRecord* r : m_dpst_Records)
    {
        if (r) free(r->pc_Vertices);
        delete r;
    }
}

void PCDrawRecorder::Record(PCIndexList* element, uint8_t* vertices, uint32_t triangles)
{
    // While Replay walks the list nothing may be added to it, but the block was handed over with
    // the call and still has to be freed.
    if (m_ul_Replaying)
    {
        free(vertices);
        return;
    }
    if (m_ul_Count == m_ul_Capacity)
    {
        m_ul_Capacity *= 2;
        m_dpst_Records.resize(m_ul_Capacity, nullptr);
    }
    // Taken after the resize, which would leave an earlier reference dangling. Slots start null
    // and keep their record objects between replays, so the allocation happens once per slot.
    PCDrawRecord*& r = m_dpst_Records[m_ul_Count];
    if (!r) r = new PCDrawRecord;
    r->pst_Element = element;
    r->pc_Vertices = vertices;
    r->ul_Triangles = triangles;
    r->st_VertexShader = g_PCVertexShaderState;
    r->st_TextureStage = g_PCTextureStageState;
    r->st_Stream = g_PCStream;
    m_ul_Count++;
}

void PCDrawRecorder::Replay()
{
    static PCStream* s_pst_Stream = new PCStream;
    static PCVertexShaderState* s_pst_VertexShader = new PCVertexShaderState;
    static PCTextureStageState* s_pst_TextureStage = new PCTextureStageState;
    s_pst_Stream->CopyFrom(g_PCStream);
    *s_pst_VertexShader = g_PCVertexShaderState;
    s_pst_TextureStage->CopyFrom(g_PCTextureStageState);

    g_PCRender.ClearChannels(4, 0, 1.0f, 0.0f);
    if (m_ul_Count && m_pst_Device && g_PCRender.IsReady())
    {
        m_ul_Replaying = 1;
        for (uint32_t i = 0; i < m_ul_Count; i++)
        {
            PCDrawRecord* r = m_dpst_Records[i];
            g_PCVertexShaderState.CopyFrom(r->st_VertexShader);
            const PCTextureStageState& ts = r->st_TextureStage;
            // Drops bits 16 to 19 of the recorded flags, where the driver's screen draws put their
            // blend mode, and sets 0x40: 0x20204 becomes 0x244.
            g_PCTextureStageState.SetBlend((ts.GetBlendFlags() & ~0xF0000u) | 0x40, ts.GetAlphaRef(),
                                           ts.GetTextureSlot());
            g_PCTextureStageState.SetTextureFactor(ts.GetTextureFactor());
            if (r->pst_Element)
            {
                g_PCStream.CopyFrom(r->st_Stream);
                g_PCStream.Rebind();
                r->pst_Element->CommitAndDraw(m_pst_Device);
            }
            else
            {
                g_PCStream.Bind(6, nullptr, nullptr);
                g_PCVertexShaderState.Commit();
                g_PCTextureStageState.Commit(PCR_GetDisplayRenderFlags());
                if (r->pc_Vertices)
                    m_pst_Device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, r->ul_Triangles, r->pc_Vertices, 36);
            }
            // Nulled after the free, so the cleanup loop below and the destructor free null, which
            // does nothing.
            free(r->pc_Vertices);
            r->pc_Vertices = nullptr;
        }
    }
    // Blocks of records that were never replayed (no device) are freed too.
    for (uint32_t i = 0; i < m_ul_Count; i++)
    {
        free(m_dpst_Records[i]->pc_Vertices);
        m_dpst_Records[i]->pc_Vertices = nullptr;
    }
    m_ul_Count = 0;
    m_ul_Replaying = 0;

    g_PCStream.CopyFrom(*s_pst_Stream);
    g_PCStream.Rebind();
    g_PCVertexShaderState.CopyFrom(*s_pst_VertexShader);
    g_PCTextureStageState.SetBlend(s_pst_TextureStage->GetBlendFlags(), s_pst_TextureStage->GetAlphaRef(),
                                   s_pst_TextureStage->GetTextureSlot());
}
