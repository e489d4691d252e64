#pragma once
// Occlusion queries: per registered key the shape is drawn twice (depth test
// off, then on) inside two queries, and the two pixel counts give the
// visibility ratio that the key's own draw uses. Results are polled up to
// three frames late, so the GPU is never waited for. A key must be registered
// every frame; a key missing for a frame loses its queries.

#include <cstdint>
#include <map>

class GPU_Device;
class GPU_Query;

/// The fields of the owner's record that the manager reads and writes.
struct PCOQ_tdst_Key
{
    float f_QuerySize;   // size of the shape drawn inside the queries
    float f_Size;        // size of the visible draw
    float f_DepthOffset; // distance the shape is pushed towards the eye
    float f_CurrentSize; // the size the owner's draw uses, written here
};

/// The owner's draw: draws the key's shape with its brightness scaled by ratio.
using PCOQ_tdpfn_Draw = void (*)(PCOQ_tdst_Key* key, float ratio);

struct PCOcclusionQuery
{
    GPU_Query* apst_All[3] = {};
    GPU_Query* apst_Visible[3] = {};
    PCOQ_tdst_Key* pst_Key = nullptr;
    float f_Ratio = 0.0f;
    uint32_t ul_IssueIndex = 0;
    uint32_t ul_ReadIndex = 0;
    uint32_t ul_Pending = 0;
};

class PCOcclusionQueryMgr
{
public:
    ~PCOcclusionQueryMgr();
    void SetDevice(GPU_Device* device);
    void Register(PCOQ_tdst_Key* key);
    void RunFrame();
    void ReleaseAll();

    /// The draw called for every key; the glow sprite's query draw by default.
    static void SetDrawFunction(PCOQ_tdpfn_Draw draw);

    /// The query object of a key in the this-frame or last-frame map, or null.
    const PCOcclusionQuery* Find(const PCOQ_tdst_Key* key, bool thisFrame) const;

private:
    using Map = std::map<PCOQ_tdst_Key*, PCOcclusionQuery>;
    static void Destroy(PCOcclusionQuery& q);
    void DrawAll();

    GPU_Device* m_pst_Device = nullptr;
    Map m_ast_Maps[2];
    Map* m_pst_ThisFrame = &m_ast_Maps[0];
    Map* m_pst_LastFrame = &m_ast_Maps[1];
};

extern PCOcclusionQueryMgr g_PCOcclusionQueryMgr;
extern GPU_Device* g_pst_OcclusionQueryDevice;
