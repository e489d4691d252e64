#pragma once
// Vertex shaders generated from feature flags. Every draw runs a vs_1_1 text
// assembled from fixed fragments chosen by the 32-bit feature word of
// PCVertexShaderState; each word is built, assembled and created once per
// device and cached under the word. The water shader is hand-written and kept
// apart (flag 0x800000).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gpu/GPUdevice.h"

/// A growable, always zero-terminated text: appends grow the capacity to the
/// needed length plus 4096; formatted appends keep at least 1000 bytes free.
class VSTextBuffer
{
public:
    VSTextBuffer() = default;
    ~VSTextBuffer();
    VSTextBuffer(const VSTextBuffer&) = delete;
    VSTextBuffer& operator=(const VSTextBuffer&) = delete;

    /// E_OUTOFMEMORY (the append dropped) when the buffer cannot grow.
    GPU_Result Append(const char* text);
    GPU_Result AppendF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* Text() const { return m_pc_Text ? m_pc_Text : ""; }
    size_t Length() const { return m_ul_Length; }

private:
    bool Reserve(size_t needed, size_t grow);

    size_t m_ul_Capacity = 0;
    char* m_pc_Text = nullptr;
    size_t m_ul_Length = 0;
};

class VertexShaderMgr
{
public:
    VertexShaderMgr() = default;
    ~VertexShaderMgr();

    void Init(GPU_Device* device);
    void CreateWaterShader();
    /// Makes the shader of the feature flags current (building it on a miss).
    void Set(uint32_t flags);
    void ReleaseAll();

    /// The shader text of a feature word (what Set assembles on a miss).
    static void BuildText(uint32_t flags, VSTextBuffer* text);
    static void BuildWaterText(VSTextBuffer* text);

    /// Texts built since the device was set (a test of the cache).
    uint32_t GetBuildCount() const { return m_ul_Builds; }
    size_t GetCacheSize() const { return m_map_Cache.size(); }
    bool IsWaterShaderCreated() const { return m_ul_WaterCreated != 0; }

private:
    GPU_Device* m_pst_Device = nullptr;
    std::map<uint32_t, GPU_VertexShader*> m_map_Cache;
    GPU_VertexShader* m_pst_Water = nullptr;
    uint32_t m_ul_WaterCreated = 0;
    uint32_t m_ul_Builds = 0;
};

extern VertexShaderMgr g_VertexShaderMgr;

/// Assembles a shader text (length counts the terminating zero) into token
/// words; the failure is logged for function with the assembler's call name.
GPU_Result PCR_AssembleShaderText(const char* function, const char* text, size_t length,
                                  std::vector<uint32_t>* tokens);
