#pragma once
// Vertex types and their declarations. The renderer knows twelve vertex
// types (0..11); PCStream owns one declaration per type and binds a type with
// its one or two vertex buffers, setting the matching feature flags of the
// vertex-shader state. Type 12 means nothing bound.

#include <cstdint>

#include "platform/gpu/GPUdevice.h"

class PCVertexBuffer;

enum : uint32_t { PCSTREAM_TYPE_COUNT = 12, PCSTREAM_TYPE_NONE = 12 };

class PCStream
{
public:
    void Init(GPU_Device* device);
    /// Releases and clears the twelve declarations.
    void ReleaseAll();
    void Bind(uint32_t type, PCVertexBuffer* first, PCVertexBuffer* second);
    void Rebind();
    void Unbind();
    void CopyFrom(const PCStream& other);
    /// A buffer being destroyed: the stream stops remembering it.
    void Forget(const PCVertexBuffer* buffer);

    uint32_t GetCurrentType() const { return m_ul_CurrentType; }
    PCVertexBuffer* GetFirstBuffer() const { return m_pst_First; }
    GPU_VertexDeclaration* GetDeclaration(uint32_t type) const
    {
        return type < PCSTREAM_TYPE_COUNT ? m_apst_Decls[type] : nullptr;
    }
    /// Stream-0 stride of a type.
    static uint32_t GetStride(uint32_t type);

private:
    GPU_Device* m_pst_Device = nullptr;
    GPU_VertexDeclaration* m_pst_Decl7 = nullptr;
    GPU_VertexDeclaration* m_apst_Decls[PCSTREAM_TYPE_COUNT] = {};
    uint32_t m_ul_CurrentType = PCSTREAM_TYPE_NONE;
    PCVertexBuffer* m_pst_First = nullptr;
    PCVertexBuffer* m_pst_Second = nullptr;
};

extern PCStream g_PCStream;
