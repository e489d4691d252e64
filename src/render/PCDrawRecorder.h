#pragma once
// The draw recorder keeps the draws that write destination alpha together
// with the whole state they were drawn with, and draws them again after the
// scene into the alpha channel only: the glow mask the glow effect reads.

#include <cstdint>
#include <vector>

#include "platform/gpu/GPUdevice.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

class PCIndexList;

struct PCDrawRecord
{
    PCVertexShaderState st_VertexShader;
    PCTextureStageState st_TextureStage;
    PCStream st_Stream;
    PCIndexList* pst_Element = nullptr;
    uint8_t* pc_Vertices = nullptr;  // work-area vertices (type 6, 36 bytes each), owned until replayed
    uint32_t ul_Triangles = 0;
};

class PCDrawRecorder
{
public:
    ~PCDrawRecorder();
    void SetDevice(GPU_Device* device) { m_pst_Device = device; }
    /// vertices (when not null) is a heap block the recorder owns from now on.
    void Record(PCIndexList* element, uint8_t* vertices, uint32_t triangles);
    void Replay();

    uint32_t GetCount() const { return m_ul_Count; }
    uint32_t GetCapacity() const { return m_ul_Capacity; }
    const PCDrawRecord* GetRecord(uint32_t i) const { return i < m_ul_Count ? m_dpst_Records[i] : nullptr; }

private:
    GPU_Device* m_pst_Device = nullptr;
    std::vector<PCDrawRecord*> m_dpst_Records = std::vector<PCDrawRecord*>(125, nullptr);
    uint32_t m_ul_Replaying = 0;
    uint32_t m_ul_Count = 0;
    uint32_t m_ul_Capacity = 125;
};

extern PCDrawRecorder g_PCDrawRecorder;
