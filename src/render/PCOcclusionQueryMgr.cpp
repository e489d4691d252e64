/*
 * Measures how much of each registered shape is visible and hands that ratio to the shape's own
 * draw. Register puts a key in the this-frame map, carrying its queries over from the last-frame
 * map when it was there. RunFrame then draws the keys, destroys the queries left in the last-frame
 * map and swaps the two maps. SetDevice has to come first, since Register and RunFrame do nothing
 * without a device.
 */
#include "render/PCOcclusionQueryMgr.h"

#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFglow.h"
#include "platform/gpu/GPUdevice.h"
#include "render/PCVertexShaderState.h"

PCOcclusionQueryMgr g_PCOcclusionQueryMgr;
GPU_Device* g_pst_OcclusionQueryDevice = nullptr;

namespace
{

void DrawGlowSprite(PCOQ_tdst_Key* key, float ratio)
{
    MDF_GlowSprite_QueryDraw(key, ratio);
}

// Never null, because SetDrawFunction replaces null by the default; DrawAll calls it unchecked.
PCOQ_tdpfn_Draw s_pfn_Draw = &DrawGlowSprite;

} // namespace

PCOcclusionQueryMgr::~PCOcclusionQueryMgr()
{
    // The device is gone by now; only the bookkeeping is dropped.
    m_ast_Maps[0].clear();
    m_ast_Maps[1].clear();
}

void PCOcclusionQueryMgr::SetDrawFunction(PCOQ_tdpfn_Draw draw)
{
    s_pfn_Draw = draw ? draw : &DrawGlowSprite;
}

void PCOcclusionQueryMgr::SetDevice(GPU_Device* device)
{
    m_pst_Device = device;
    g_pst_OcclusionQueryDevice = device;
}

void PCOcclusionQueryMgr::Destroy(PCOcclusionQuery& q)
{
    for (int i = 0; i < 3; i++)
    {
        if (q.apst_All[i]) q.apst_All[i]->Release();
        if (q.apst_Visible[i]) q.apst_Visible[i]->Release();
        q.apst_All[i] = q.apst_Visible[i] = nullptr;
    }
}

void PCOcclusionQueryMgr::Register(PCOQ_tdst_Key* key)
{
    if (!key || !m_pst_Device) return;
    // A second registration in one frame changes nothing, so the key is drawn once.
    if (m_pst_ThisFrame->count(key)) return;
    auto last = m_pst_LastFrame->find(key);
    if (last != m_pst_LastFrame->end())
    {
        (*m_pst_ThisFrame)[key] = last->second;
        m_pst_LastFrame->erase(last); // moved: not destroyed at the end of the frame
        return;
    }
    PCOcclusionQuery q;
    q.pst_Key = key;
    for (int i = 0; i < 3; i++)
    {
        // A query whose creation failed stays null and is never issued.
        if (m_pst_Device->CreateQuery(&q.apst_All[i]) < 0) q.apst_All[i] = nullptr;
        if (m_pst_Device->CreateQuery(&q.apst_Visible[i]) < 0) q.apst_Visible[i] = nullptr;
    }
    (*m_pst_ThisFrame)[key] = q;
}

void PCOcclusionQueryMgr::RunFrame()
{
    if (!m_pst_Device) return;
    if (!m_pst_ThisFrame->empty()) DrawAll();
    // Keys not registered this frame lose their queries, also in a frame that
    // registered none.
    for (auto& [key, q] : *m_pst_LastFrame) Destroy(q);
    m_pst_LastFrame->clear();
    // The map just cleared becomes the next this-frame map, so registration starts from empty each
    // frame.
    Map* swap = m_pst_LastFrame;
    m_pst_LastFrame = m_pst_ThisFrame;
    m_pst_ThisFrame = swap;
}

void PCOcclusionQueryMgr::DrawAll()
{
    GPU_Device* d = m_pst_Device;
    g_PCVertexShaderState.SetDepthOffset(true);
    for (auto& [key, q] : *m_pst_ThisFrame)
    {
        uint32_t at = q.ul_IssueIndex;
        // The three query pairs form a ring. With three results outstanding the slot at the issue
        // index is still unread, so issuing waits until one has been read.
        if (q.ul_Pending < 3 && q.apst_All[at] && q.apst_Visible[at])
        {
            key->f_CurrentSize = key->f_QuerySize * 0.5f;
            g_PCVertexShaderState.SetDepthOffsetDistance(-key->f_DepthOffset);
            // With the depth test always passing, this count is the shape's full pixel count and
            // serves as the divisor.
            d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_ALWAYS);
            q.apst_All[at]->Begin();
            s_pfn_Draw(key, 0.0f);
            q.apst_All[at]->End();
            d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
            q.apst_Visible[at]->Begin();
            s_pfn_Draw(key, 0.0f);
            q.apst_Visible[at]->End();
            key->f_CurrentSize = key->f_Size * 0.5f;
            q.ul_Pending++;
            q.ul_IssueIndex = (at + 1) % 3;
        }
        if (q.ul_Pending)
        {
            uint32_t r = q.ul_ReadIndex;
            uint32_t all = 0, visible = 0;
            // Both counts must be ready together. If either is not, the read index stays and the
            // same pair is polled again next frame, while the old ratio remains in use.
            if (q.apst_All[r]->GetData(&all, false) == GPU_OK && q.apst_Visible[r]->GetData(&visible, false) == GPU_OK)
            {
                // 50 visible of 200 pixels give 0.25. A shape that covers no pixel gives 0 instead
                // of a division by zero.
                q.f_Ratio = all ? (float)visible / (float)all : 0.0f;
                q.ul_Pending--;
                q.ul_ReadIndex = (r + 1) % 3;
            }
        }
        // The final draw ignores depth, as occlusion already enters through the ratio.
        d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_ALWAYS);
        s_pfn_Draw(key, q.f_Ratio);
    }
    g_PCVertexShaderState.SetDepthOffset(false);
    d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
}

void PCOcclusionQueryMgr::ReleaseAll()
{
    for (Map* m : {m_pst_ThisFrame, m_pst_LastFrame})
    {
        for (auto& [key, q] : *m) Destroy(q);
        m->clear();
    }
}

const PCOcclusionQuery* PCOcclusionQueryMgr::Find(const PCOQ_tdst_Key* key, bool thisFrame) const
{
    const Map* m = thisFrame ? m_pst_ThisFrame : m_pst_LastFrame;
    auto it = m->find(const_cast<PCOQ_tdst_Key*>(key));
    return it == m->end() ? nullptr : &it->second;
}
