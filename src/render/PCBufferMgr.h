#pragma once
// Vertex and index buffers with a system-memory copy beside the device
// buffer. Writers fill the copy and set the dirty byte; the copy reaches the
// device just before the buffer is bound or drawn. Because every buffer can
// rebuild its device object from the copy, a device reset releases all device
// buffers before and re-creates them after. Buffers are reference counted; a
// buffer released to 0 waits on a released list until the end of the frame.
//
// Dynamic buffers (one per vertex format, shared) stream batches: the first
// batch of a frame and the first after a wrap lock with DISCARD, the others
// with NOOVERWRITE behind the previous ones.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

#include "platform/gpu/GPUdevice.h"

class PCBuffer
{
public:
    virtual ~PCBuffer() = default;
    /// Creates the device buffer when there is none; uploads when asked.
    virtual void Init(bool upload) = 0;
    virtual void ReleaseDevice() = 0;
    virtual void Upload() = 0;
    virtual void Release() = 0;
};

class PCVertexBuffer : public PCBuffer
{
public:
    PCVertexBuffer(uint32_t count, uint32_t stride, uint32_t format);
    ~PCVertexBuffer() override;
    void Init(bool upload) override;
    void ReleaseDevice() override;
    void Upload() override;
    void Release() override;

    GPU_VertexBuffer* m_pst_Buffer = nullptr;
    uint8_t* m_pc_Data = nullptr;  // count x stride bytes
    uint32_t m_ul_Count;
    uint32_t m_ul_Stride;
    uint32_t m_ul_Format;
    uint8_t m_uc_Dirty = 1;
    uint32_t m_ul_RefCount = 1;

protected:
    GPU_Result CreateDeviceBuffer(uint32_t usage, const char* function);
};

class PCDynVertexBuffer : public PCVertexBuffer
{
public:
    PCDynVertexBuffer(uint32_t count, uint32_t stride, uint32_t format) : PCVertexBuffer(count, stride, format) {}
    void Init(bool upload) override;
    void Upload() override;
    void Release() override;
    /// Room for n vertices in the memory copy (the batch being written).
    void* Reserve(uint32_t n);

    uint32_t m_ul_BatchStart = 0;
    uint32_t m_ul_Cursor = 0;
    uint32_t m_ul_BatchCount = 0;
};

class PCIndexBuffer : public PCBuffer
{
public:
    explicit PCIndexBuffer(uint32_t count);
    ~PCIndexBuffer() override;
    void Init(bool upload) override;
    void ReleaseDevice() override;
    void Upload() override;
    void Release() override;
    /// Re-creates the buffer for count indices when it holds fewer; the
    /// contents are undefined until refilled. False when it was large enough.
    bool Grow(uint32_t count);

    GPU_IndexBuffer* m_pst_Buffer = nullptr;
    uint16_t* m_pw_Data = nullptr;
    uint32_t m_ul_Count;
    uint8_t m_uc_Dirty = 1;
    uint32_t m_ul_RefCount = 1;
};

/// The index list of a geometry element: three indices per triangle.
class PCIndexList
{
public:
    void Init(uint32_t triangles, const uint16_t* indices);
    /// Indexed triangle list over the first buffer bound by PCStream; false
    /// when the draw call fails (no triangles counts as success).
    bool Draw(GPU_Device* device);
    bool CommitAndDraw(GPU_Device* device);
    void Release();

    uint32_t m_ul_Triangles = 0;
    PCIndexBuffer* m_pst_Indices = nullptr;
};

class PCBufferMgr
{
public:
    PCBufferMgr() = default;
    ~PCBufferMgr();

    void SetDevice(GPU_Device* device);
    GPU_Device* GetDevice() const { return m_pst_Device; }
    PCIndexBuffer* CreateIndexBuffer(uint32_t count);
    PCVertexBuffer* CreateVertexBuffer(uint32_t count, uint32_t stride, uint32_t format);
    PCDynVertexBuffer* GetDynamicVertexBuffer(uint32_t count, uint32_t stride, uint32_t format);
    /// The dynamic buffer of a format for a draw that holds it only while
    /// drawing: no reference is taken (the manager keeps the one it made).
    PCDynVertexBuffer* GetSharedDynamicBuffer(uint32_t count, uint32_t stride, uint32_t format);
    PCIndexBuffer* GetQuadIndexBuffer(uint32_t quads);
    void ReleaseVertexBuffer(PCVertexBuffer* buffer);
    void ReleaseIndexBuffer(PCIndexBuffer* buffer);
    void ReleaseDynamicBuffer(PCDynVertexBuffer* buffer);
    void Purge(bool withDynamic);
    void EndFrame();
    void ReleaseDevice();
    void RestoreDevice();
    void Close();

    size_t GetLiveVertexBufferCount() const { return m_lst_Vertex.size(); }
    /// Counts the closes: a buffer made under another generation is gone.
    uint32_t GetGeneration() const { return m_ul_Generation; }
    size_t GetReleasedVertexBufferCount() const { return m_lst_ReleasedVertex.size(); }

private:
    GPU_Device* m_pst_Device = nullptr;
    uint8_t m_uc_Initialised = 0;
    uint32_t m_ul_Generation = 0;
    std::list<PCIndexBuffer*> m_lst_Index;
    std::list<PCIndexBuffer*> m_lst_ReleasedIndex;
    PCIndexBuffer* m_pst_QuadIndices = nullptr;
    std::list<PCVertexBuffer*> m_lst_Vertex;
    std::list<PCVertexBuffer*> m_lst_ReleasedVertex;
    std::map<uint32_t, PCDynVertexBuffer*> m_map_Dynamic;
    std::list<PCDynVertexBuffer*> m_lst_ReleasedDynamic;
};

extern PCBufferMgr g_PCBufferMgr;

/// Error code stored when a device buffer cannot be created.
enum : uint32_t { PC_ERROR_BUFFER_CREATION = 1002 };
