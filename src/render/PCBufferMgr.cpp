/*
 * Keeps geometry in malloc'd memory and mirrors it into Direct3D buffers, with one global manager
 * that owns the buffer objects. The manager creates a buffer and lists it, a caller fills its
 * memory copy and marks it dirty, and Upload copies that to the device when a draw needs it. A
 * count that falls to 0 moves the buffer from its live container to a released list, and Purge
 * deletes it from there. SetDevice has to come before the first buffer is created, and a device
 * reset runs between ReleaseDevice and RestoreDevice.
 */
#include "render/PCBufferMgr.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/core/Exception.h"
#include "pc/PCmain.h"
#include "render/PCD3DError.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

PCBufferMgr g_PCBufferMgr;

namespace
{

uint8_t* AllocCopy(size_t bytes)
{
    // malloc(0) may return null, so an empty buffer asks for one byte and null always means out of
    // memory. The bytes are left uninitialised.
    uint8_t* p = (uint8_t*)malloc(bytes ? bytes : 1);
    if (!p) throw ixo::MemoryException();
    return p;
}

template <class T> void EraseFrom(std::list<T*>* list, T* item)
{
    // Returns straight after the erase because that invalidates the iterator. An item that is not
    // in the list changes nothing.
    for (auto it = list->begin(); it != list->end(); ++it)
        if (*it == item)
        {
            list->erase(it);
            return;
        }
}

void BufferCreationFailed(const char* function, const char* call, GPU_Result r)
{
    PC_SetErrorCode(PC_ERROR_BUFFER_CREATION);
    PC_LogD3DError(function, call, r);
}

} // namespace

// ---------------------------------------------------------------------------
// Static vertex buffers.

PCVertexBuffer::PCVertexBuffer(uint32_t count, uint32_t stride, uint32_t format)
    : m_ul_Count(count), m_ul_Stride(stride), m_ul_Format(format)
{
    m_pc_Data = AllocCopy((size_t)count * stride);
}

PCVertexBuffer::~PCVertexBuffer()
{
    // PCStream can hold a pointer to this buffer, and PCIndexList::Draw reads the vertex count
    // through it, so the stream is told while the object is still whole.
    g_PCStream.Forget(this);
    ReleaseDevice();
    free(m_pc_Data);
}

GPU_Result PCVertexBuffer::CreateDeviceBuffer(uint32_t usage, const char* function)
{
    GPU_Device* device = g_PCBufferMgr.GetDevice();
    // With no device set, the call counts as failed, so both cases take the same error path.
    // Negative results are failures.
    GPU_Result r = device ? device->CreateVertexBuffer(m_ul_Count * m_ul_Stride, usage, m_ul_Format, GPU_POOL_DEFAULT,
                                                       &m_pst_Buffer)
                          : GPU_E_INVALIDCALL;
    if (r < 0)
    {
        // Null marks the device buffer as absent: a later Init tries again, and the static Upload
        // leaves the copy dirty until then.
        m_pst_Buffer = nullptr;
        BufferCreationFailed(function, "IDirect3DDevice9::CreateVertexBuffer", r);
    }
    return r;
}

void PCVertexBuffer::Init(bool upload)
{
    if (m_pst_Buffer) return;
    if (CreateDeviceBuffer(GPU_USAGE_WRITEONLY, "PCVertexBuffer::Init") < 0) return;
    // A new device buffer has no contents yet, so the copy must be sent even if it was uploaded to
    // an earlier one.
    m_uc_Dirty = 1;
    if (upload) Upload();
}

void PCVertexBuffer::ReleaseDevice()
{
    if (m_pst_Buffer) m_pst_Buffer->Release();
    m_pst_Buffer = nullptr;
}

void PCVertexBuffer::Upload()
{
    if (!m_uc_Dirty || !m_pst_Buffer) return;
    void* p = nullptr;
    uint32_t bytes = m_ul_Count * m_ul_Stride;
    if (m_pst_Buffer->Lock(0, bytes, &p, GPU_LOCK_NOSYSLOCK) >= 0 && p)
    {
        memcpy(p, m_pc_Data, bytes);
        m_pst_Buffer->Unlock();
    }
    m_uc_Dirty = 0;
}

void PCVertexBuffer::Release()
{
    // Needs a count of at least 1, since the unsigned value would wrap below 0. The manager only
    // queues the buffer here, so the object outlives this call.
    if (--m_ul_RefCount == 0) g_PCBufferMgr.ReleaseVertexBuffer(this);
}

// ---------------------------------------------------------------------------
// Dynamic vertex buffers.

void PCDynVertexBuffer::Init(bool upload)
{
    // Runs before the early return, so batch positions restart at 0 even when the device buffer
    // already exists.
    m_ul_BatchStart = m_ul_Cursor = m_ul_BatchCount = 0;
    if (m_pst_Buffer) return;
    if (CreateDeviceBuffer(GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC, "PCDynVertexBuffer::Init") < 0) return;
    m_uc_Dirty = 1;
    if (upload) Upload();
}

// Returns where the caller writes n vertices; Upload must follow before the next Reserve, because
// only Upload moves the cursor on. With room for 100 vertices, three batches of 40 start at 0, 40
// and, as 80 + 40 exceeds 100, at 0 again.
void* PCDynVertexBuffer::Reserve(uint32_t n)
{
    if (n > m_ul_Count)
    {
        ReleaseDevice();
        free(m_pc_Data);
        // AllocCopy may throw; the null keeps the destructor from freeing the old block a second
        // time.
        m_pc_Data = nullptr;
        m_pc_Data = AllocCopy((size_t)n * m_ul_Stride);
        m_ul_Count = n;
        m_ul_BatchStart = m_ul_Cursor = m_ul_BatchCount = 0;
        Init(false);
    }
    if (m_ul_Cursor + n > m_ul_Count) m_ul_Cursor = 0;
    m_ul_BatchStart = m_ul_Cursor;
    m_ul_BatchCount = n;
    m_uc_Dirty = 1;
    return m_pc_Data + (size_t)m_ul_BatchStart * m_ul_Stride;
}

void PCDynVertexBuffer::Upload()
{
    if (!m_uc_Dirty) return;
    if (m_pst_Buffer)
    {
        // Start 0 discards the old contents, so the driver need not wait for draws still reading
        // them. Any other start promises not to touch vertices already handed to the device, which
        // holds because the cursor only moves forward until it wraps.
        uint32_t flags = GPU_LOCK_NOSYSLOCK | (m_ul_BatchStart ? GPU_LOCK_NOOVERWRITE : GPU_LOCK_DISCARD);
        void* p = nullptr;
        uint32_t offset = m_ul_BatchStart * m_ul_Stride, bytes = m_ul_BatchCount * m_ul_Stride;
        if (m_pst_Buffer->Lock(offset, bytes, &p, flags) >= 0 && p)
        {
            memcpy(p, m_pc_Data + offset, bytes);
            m_pst_Buffer->Unlock();
        }
    }
    // Advances even without a device buffer, so batch positions in the memory copy follow the same
    // course.
    m_ul_Cursor += m_ul_BatchCount;
    m_uc_Dirty = 0;
}

void PCDynVertexBuffer::Release()
{
    if (--m_ul_RefCount == 0) g_PCBufferMgr.ReleaseDynamicBuffer(this);
}

// ---------------------------------------------------------------------------
// Index buffers.

PCIndexBuffer::PCIndexBuffer(uint32_t count) : m_ul_Count(count)
{
    m_pw_Data = (uint16_t*)AllocCopy((size_t)count * 2);
}

PCIndexBuffer::~PCIndexBuffer()
{
    ReleaseDevice();
    free(m_pw_Data);
}

void PCIndexBuffer::Init(bool upload)
{
    if (m_pst_Buffer) return;
    GPU_Device* device = g_PCBufferMgr.GetDevice();
    GPU_Result r = device ? device->CreateIndexBuffer(m_ul_Count * 2, GPU_USAGE_WRITEONLY, GPU_FMT_INDEX16,
                                                      GPU_POOL_DEFAULT, &m_pst_Buffer)
                          : GPU_E_INVALIDCALL;
    if (r < 0)
    {
        m_pst_Buffer = nullptr;
        BufferCreationFailed("PCIndexBuffer::Init", "IDirect3DDevice9::CreateIndexBuffer", r);
        return;
    }
    m_uc_Dirty = 1;
    if (upload) Upload();
}

void PCIndexBuffer::ReleaseDevice()
{
    if (m_pst_Buffer) m_pst_Buffer->Release();
    m_pst_Buffer = nullptr;
}

void PCIndexBuffer::Upload()
{
    if (!m_uc_Dirty || !m_pst_Buffer) return;
    void* p = nullptr;
    if (m_pst_Buffer->Lock(0, m_ul_Count * 2, &p, GPU_LOCK_NOSYSLOCK) >= 0 && p)
    {
        memcpy(p, m_pw_Data, (size_t)m_ul_Count * 2);
        m_pst_Buffer->Unlock();
    }
    m_uc_Dirty = 0;
}

void PCIndexBuffer::Release()
{
    if (--m_ul_RefCount == 0) g_PCBufferMgr.ReleaseIndexBuffer(this);
}

bool PCIndexBuffer::Grow(uint32_t count)
{
    // Never shrinks. On true the old indices are lost, and the caller has to refill the copy and
    // set the dirty byte.
    if (m_ul_Count >= count) return false;
    ReleaseDevice();
    free(m_pw_Data);
    m_pw_Data = nullptr;
    m_pw_Data = (uint16_t*)AllocCopy((size_t)count * 2);
    m_ul_Count = count;
    Init(false);
    return true;
}

// ---------------------------------------------------------------------------
// Index lists of geometry elements.

void PCIndexList::Init(uint32_t triangles, const uint16_t* indices)
{
    m_ul_Triangles = triangles;
    m_pst_Indices = g_PCBufferMgr.CreateIndexBuffer(triangles * 3);
    // Three 16-bit indices make 6 bytes per triangle, so 2 triangles copy 12 bytes. The list holds
    // the one reference its new buffer starts with and gives it back in Release.
    memcpy(m_pst_Indices->m_pw_Data, indices, (size_t)triangles * 6);
    m_pst_Indices->m_uc_Dirty = 1;
    m_pst_Indices->Upload();
}

bool PCIndexList::Draw(GPU_Device* device)
{
    if (!m_ul_Triangles || !m_pst_Indices) return true;
    // Sends indices changed since the last draw, or still waiting for a device buffer; a clean
    // buffer costs nothing.
    m_pst_Indices->Upload();
    device->SetIndices(m_pst_Indices->m_pst_Buffer);
    const PCVertexBuffer* first = g_PCStream.GetFirstBuffer();
    // The draw call is told that indices lie between 0 and this count, so the vertex buffer must
    // be bound in PCStream beforehand.
    uint32_t vertices = first ? first->m_ul_Count : 0;
    return device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, vertices, 0, m_ul_Triangles) >= 0;
}

bool PCIndexList::CommitAndDraw(GPU_Device* device)
{
    g_PCVertexShaderState.Commit();
    g_PCTextureStageState.Commit(PCR_GetDisplayRenderFlags());
    return Draw(device);
}

void PCIndexList::Release()
{
    if (m_pst_Indices) m_pst_Indices->Release();
    m_pst_Indices = nullptr;
    m_ul_Triangles = 0;
}

// ---------------------------------------------------------------------------
// The manager.

PCBufferMgr::~PCBufferMgr()
{
    // At exit the device is gone: only the memory copies are freed.
    m_pst_Device = nullptr;
}

void PCBufferMgr::SetDevice(GPU_Device* device)
{
    // The first device stays until Close; later calls are ignored.
    if (m_uc_Initialised) return;
    m_pst_Device = device;
    m_uc_Initialised = 1;
}

PCIndexBuffer* PCBufferMgr::CreateIndexBuffer(uint32_t count)
{
    PCIndexBuffer* b = new PCIndexBuffer(count);
    // The object is returned even if its device buffer could not be made. The caller can still
    // fill the copy, and RestoreDevice tries again.
    b->Init(false);
    m_lst_Index.push_back(b);
    return b;
}

PCVertexBuffer* PCBufferMgr::CreateVertexBuffer(uint32_t count, uint32_t stride, uint32_t format)
{
    PCVertexBuffer* b = new PCVertexBuffer(count, stride, format);
    b->Init(false);
    m_lst_Vertex.push_back(b);
    return b;
}

PCDynVertexBuffer* PCBufferMgr::GetDynamicVertexBuffer(uint32_t count, uint32_t stride, uint32_t format)
{
    // The format alone is the key. For an existing buffer the count and stride arguments are
    // ignored, so callers get their room through Reserve.
    auto it = m_map_Dynamic.find(format);
    if (it != m_map_Dynamic.end())
    {
        it->second->m_ul_RefCount++;
        return it->second;
    }
    PCDynVertexBuffer* b = new PCDynVertexBuffer(count, stride, format);
    b->Init(false);
    m_map_Dynamic[format] = b;
    return b;
}

PCDynVertexBuffer* PCBufferMgr::GetSharedDynamicBuffer(uint32_t count, uint32_t stride, uint32_t format)
{
    auto it = m_map_Dynamic.find(format);
    return it != m_map_Dynamic.end() ? it->second : GetDynamicVertexBuffer(count, stride, format);
}

PCIndexBuffer* PCBufferMgr::GetQuadIndexBuffer(uint32_t quads)
{
    uint32_t count = quads * 6;
    bool fill = false;
    if (!m_pst_QuadIndices)
    {
        m_pst_QuadIndices = CreateIndexBuffer(count);
        // Adds the manager's own reference to the one from creation, so the buffer survives until
        // ReleaseDevice or Close drops it.
        m_pst_QuadIndices->m_ul_RefCount++;
        fill = true;
    }
    else
        fill = m_pst_QuadIndices->Grow(count);
    if (fill)
    {
        uint16_t* p = m_pst_QuadIndices->m_pw_Data;
        for (uint32_t q = 0; q < m_pst_QuadIndices->m_ul_Count / 6; q++)
        {
            uint16_t v = (uint16_t)(4 * q);
            // Two triangles share the diagonal from corner 0 to corner 2: quad 1 has v = 4 and
            // gives 4, 5, 6, 4, 6, 7. Indices are 16 bits wide, so quad 16383 is the last that
            // fits, ending at 65535.
            const uint16_t quad[6] = {v, (uint16_t)(v + 1), (uint16_t)(v + 2), v, (uint16_t)(v + 2), (uint16_t)(v + 3)};
            memcpy(p + 6 * q, quad, sizeof(quad));
        }
        m_pst_QuadIndices->m_uc_Dirty = 1;
    }
    return m_pst_QuadIndices;
}

void PCBufferMgr::ReleaseVertexBuffer(PCVertexBuffer* buffer)
{
    EraseFrom(&m_lst_Vertex, buffer);
    m_lst_ReleasedVertex.push_back(buffer);
}

void PCBufferMgr::ReleaseIndexBuffer(PCIndexBuffer* buffer)
{
    EraseFrom(&m_lst_Index, buffer);
    m_lst_ReleasedIndex.push_back(buffer);
}

void PCBufferMgr::ReleaseDynamicBuffer(PCDynVertexBuffer* buffer)
{
    auto it = m_map_Dynamic.find(buffer->m_ul_Format);
    // Another buffer may be mapped under the same format, so the entry goes only if it is this
    // one.
    if (it != m_map_Dynamic.end() && it->second == buffer) m_map_Dynamic.erase(it);
    m_lst_ReleasedDynamic.push_back(buffer);
}

void PCBufferMgr::Purge(bool withDynamic)
{
    for (PCVertexBuffer* b : m_lst_ReleasedVertex) delete b;
    m_lst_ReleasedVertex.clear();
    for (PCIndexBuffer* b : m_lst_ReleasedIndex) delete b;
    m_lst_ReleasedIndex.clear();
    if (!withDynamic) return;
    for (PCDynVertexBuffer* b : m_lst_ReleasedDynamic) delete b;
    m_lst_ReleasedDynamic.clear();
}

void PCBufferMgr::EndFrame()
{
    for (auto& kv : m_map_Dynamic)
        kv.second->m_ul_BatchStart = kv.second->m_ul_Cursor = kv.second->m_ul_BatchCount = 0;
    // Released dynamic buffers stay queued here; they go at a device release or at Close.
    Purge(false);
}

void PCBufferMgr::ReleaseDevice()
{
    if (!m_uc_Initialised) return;
    if (m_pst_QuadIndices)
    {
        // The manager's own reference; the buffer goes when no caller holds it.
        PCIndexBuffer* quads = m_pst_QuadIndices;
        // Cleared first so that the next GetQuadIndexBuffer builds and fills a new buffer. One
        // that callers still hold stays in the live list and is restored with the others.
        m_pst_QuadIndices = nullptr;
        quads->Release();
    }
    // Released buffers are in no live list, so the loops below would miss their device objects,
    // and Direct3D 9 refuses a reset while default-pool resources exist.
    Purge(true);
    for (PCIndexBuffer* b : m_lst_Index) b->ReleaseDevice();
    for (PCVertexBuffer* b : m_lst_Vertex) b->ReleaseDevice();
    for (auto& kv : m_map_Dynamic) kv.second->ReleaseDevice();
}

void PCBufferMgr::RestoreDevice()
{
    if (!m_uc_Initialised) return;
    for (PCIndexBuffer* b : m_lst_Index) b->Init(true);
    for (PCVertexBuffer* b : m_lst_Vertex) b->Init(true);
    // Batches are rewritten through Reserve, so there is nothing to upload; Init also restarts
    // their positions.
    for (auto& kv : m_map_Dynamic) kv.second->Init(false);
}

void PCBufferMgr::Close()
{
    if (m_pst_QuadIndices)
    {
        PCIndexBuffer* quads = m_pst_QuadIndices;
        m_pst_QuadIndices = nullptr;
        quads->Release();
    }
    Purge(true);
    // Deletes whatever is left regardless of reference counts. Holders must compare the
    // generation, raised below, before they use or release an old pointer.
    for (PCIndexBuffer* b : m_lst_Index) delete b;
    m_lst_Index.clear();
    for (PCVertexBuffer* b : m_lst_Vertex) delete b;
    m_lst_Vertex.clear();
    for (auto& kv : m_map_Dynamic) delete kv.second;
    m_map_Dynamic.clear();
    m_pst_Device = nullptr;
    m_uc_Initialised = 0;
    m_ul_Generation++;
}
