// Textures, surfaces, buffers and queries of the device. Every texture is
// held on the GL side as 32-bit RGBA: levels are converted from their stored
// format on the CPU when they are uploaded. Managed and system-memory
// textures keep a memory copy of every level in the stored format, which is
// what LockRect hands out.

#include "platform/gpu/GPUdeviceImpl.h"
#include "platform/gpu/GPUformat.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Surfaces.

GPU_SurfaceImpl::GPU_SurfaceImpl(GPU_DeviceImpl* pDevice, GPU_SurfaceKind k, uint32_t w, uint32_t h, GPU_Format f)
    : device(pDevice), kind(k), width(w), height(h), format(f)
{
    if (kind == GPU_SurfaceKind::Plain)
        data.resize(GPU_LevelSize(format, width, height));
    if (kind == GPU_SurfaceKind::Depth)
    {
        GPU_DeviceImpl::Guard guard(device);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)width, (GLsizei)height);
    }
}

GPU_SurfaceImpl::~GPU_SurfaceImpl()
{
    if (renderbuffer)
    {
        GPU_DeviceImpl::Guard guard(device);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
    if (texture)
        texture->Release();
}

GPU_Result GPU_SurfaceImpl::GetDesc(GPU_SurfaceDesc* pDesc)
{
    pDesc->format = format;
    pDesc->width = width;
    pDesc->height = height;
    pDesc->usage = kind == GPU_SurfaceKind::Depth ? GPU_USAGE_DEPTHSTENCIL : texture ? texture->usage : 0;
    pDesc->pool = kind == GPU_SurfaceKind::Plain ? GPU_POOL_SYSTEMMEM : texture ? texture->pool : GPU_POOL_DEFAULT;
    return GPU_OK;
}

GPU_Result GPU_SurfaceImpl::LockRect(GPU_LockedRect* pLocked, const GPU_Rect* pRect, uint32_t flags)
{
    if (kind == GPU_SurfaceKind::TextureLevel)
        return texture->LockRect(level, pLocked, pRect, flags);
    if (kind != GPU_SurfaceKind::Plain)
        return GPU_E_INVALIDCALL;
    pLocked->pitch = (int32_t)GPU_RowPitch(format, width);
    size_t offset = 0;
    if (pRect)
        offset = (size_t)pRect->top * (size_t)pLocked->pitch + (size_t)pRect->left * GPU_BytesPerPixel(format);
    pLocked->pBits = data.data() + offset;
    return GPU_OK;
}

GPU_Result GPU_SurfaceImpl::UnlockRect()
{
    if (kind == GPU_SurfaceKind::TextureLevel)
        return texture->UnlockRect(level);
    return kind == GPU_SurfaceKind::Plain ? GPU_OK : GPU_E_INVALIDCALL;
}

// ---------------------------------------------------------------------------
// Textures.

GPU_TextureImpl::GPU_TextureImpl(GPU_DeviceImpl* pDevice, uint32_t w, uint32_t h, uint32_t l, uint32_t u,
                                 GPU_Format f, GPU_Pool p)
    : device(pDevice), width(w), height(h), levels(l), usage(u), format(f), pool(p)
{
    if (pool != GPU_POOL_DEFAULT)
        for (uint32_t i = 0; i < levels; i++)
            memory.emplace_back(GPU_LevelSize(format, LevelWidth(i), LevelHeight(i)));
    if (pool == GPU_POOL_SYSTEMMEM)
        return;
    GPU_DeviceImpl::Guard guard(device);
    glGenTextures(1, &tex);
    GPU_BindOwnTexture(GPU_UNIT_SCRATCH, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)levels - 1);
    for (uint32_t i = 0; i < levels; i++)
        glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA8, (GLsizei)LevelWidth(i), (GLsizei)LevelHeight(i), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
    if (format == GPU_FMT_X8R8G8B8 || format == GPU_FMT_X1R5G5B5 || format == GPU_FMT_R5G6B5)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
}

GPU_TextureImpl::~GPU_TextureImpl()
{
    if (tex)
    {
        GPU_DeviceImpl::Guard guard(device);
        glDeleteTextures(1, &tex);
    }
}

GPU_Result GPU_TextureImpl::GetLevelDesc(uint32_t level, GPU_SurfaceDesc* pDesc)
{
    if (level >= levels)
        return GPU_E_INVALIDCALL;
    *pDesc = {format, usage, pool, LevelWidth(level), LevelHeight(level)};
    return GPU_OK;
}

GPU_Result GPU_TextureImpl::GetSurfaceLevel(uint32_t level, GPU_Surface** ppSurface)
{
    if (level >= levels)
        return GPU_E_INVALIDCALL;
    auto* s = new GPU_SurfaceImpl(device, GPU_SurfaceKind::TextureLevel, LevelWidth(level), LevelHeight(level), format);
    s->texture = this;
    s->level = level;
    AddRef();
    *ppSurface = s;
    return GPU_OK;
}

GPU_Result GPU_TextureImpl::LockRect(uint32_t level, GPU_LockedRect* pLocked, const GPU_Rect* pRect, uint32_t flags)
{
    (void)flags;
    if (level >= levels || memory.empty())
        return GPU_E_INVALIDCALL;
    pLocked->pitch = (int32_t)GPU_RowPitch(format, LevelWidth(level));
    size_t offset = 0;
    if (pRect)
    {
        bool block = GPU_IsCompressed(format);
        size_t row = block ? (size_t)pRect->top / 4 : (size_t)pRect->top;
        size_t col = block ? (size_t)pRect->left / 4 * (format == GPU_FMT_DXT1 ? 8 : 16)
                           : (size_t)pRect->left * GPU_BytesPerPixel(format);
        offset = row * (size_t)pLocked->pitch + col;
    }
    pLocked->pBits = memory[level].data() + offset;
    return GPU_OK;
}

GPU_Result GPU_TextureImpl::UnlockRect(uint32_t level)
{
    if (level >= levels || memory.empty())
        return GPU_E_INVALIDCALL;
    if (tex)
        Upload(level, memory[level].data());
    return GPU_OK;
}

void GPU_TextureImpl::Upload(uint32_t level, const uint8_t* pBytes)
{
    uint32_t w = LevelWidth(level), h = LevelHeight(level);
    // A8R8G8B8 levels are stored as the bytes B, G, R, A already: they go
    // up as they are, without a converted copy.
    std::vector<uint8_t> bgra;
    if (format != GPU_FMT_A8R8G8B8)
    {
        bgra.resize((size_t)w * h * 4);
        if (!GPU_ConvertToBGRA(format, pBytes, w, h, bgra.data()))
            return;
        pBytes = bgra.data();
    }
    GPU_DeviceImpl::Guard guard(device);
    GPU_BindOwnTexture(GPU_UNIT_SCRATCH, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, 0, 0, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_BYTE, pBytes);
}

// ---------------------------------------------------------------------------
// Buffers: a memory shadow written through Lock, copied to GL at Unlock.

GPU_VertexBufferImpl::GPU_VertexBufferImpl(GPU_DeviceImpl* pDevice, uint32_t length, GLenum t)
    : device(pDevice), target(t), shadow(length)
{
    GPU_DeviceImpl::Guard guard(device);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)length, nullptr, GL_DYNAMIC_DRAW);
}

GPU_VertexBufferImpl::~GPU_VertexBufferImpl()
{
    GPU_DeviceImpl::Guard guard(device);
    glDeleteBuffers(1, &buffer);
}

GPU_Result GPU_VertexBufferImpl::Lock(uint32_t offset, uint32_t size, void** ppData, uint32_t flags)
{
    if (locked || offset > shadow.size())
        return GPU_E_INVALIDCALL;
    if (size == 0 || size > shadow.size() - offset)
        size = (uint32_t)shadow.size() - offset;
    lockOffset = offset;
    lockSize = size;
    lockFlags = flags;
    locked = true;
    *ppData = shadow.data() + offset;
    return GPU_OK;
}

GPU_Result GPU_VertexBufferImpl::Unlock()
{
    if (!locked)
        return GPU_E_INVALIDCALL;
    locked = false;
    GPU_DeviceImpl::Guard guard(device);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Discard: fresh storage, so the GPU may still read the old contents;
    // only the locked range is defined afterwards, which is all a discarding
    // writer may rely on. Once every draw that read the buffer has been
    // carried out its storage is reused as it is instead (fresh storage may
    // cost an allocation and a clear of the whole buffer).
    if ((lockFlags & GPU_LOCK_DISCARD) && !device->FrameFinished(drawnInFrame))
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)shadow.size(), nullptr, GL_DYNAMIC_DRAW);
    if (!lockSize)
        return GPU_OK;
    // No overwrite: the writer promises that no queued draw reads the range,
    // so it is written in place without waiting for them (a plain sub-data
    // write into a buffer that queued draws read goes through fresh storage).
    if ((lockFlags & (GPU_LOCK_NOOVERWRITE | GPU_LOCK_DISCARD)) == GPU_LOCK_NOOVERWRITE)
        if (void* p = glMapBufferRange(GL_ARRAY_BUFFER, lockOffset, lockSize, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT))
        {
            memcpy(p, shadow.data() + lockOffset, lockSize);
            glUnmapBuffer(GL_ARRAY_BUFFER);
            return GPU_OK;
        }
    glBufferSubData(GL_ARRAY_BUFFER, lockOffset, lockSize, shadow.data() + lockOffset);
    return GPU_OK;
}

GPU_IndexBufferImpl::GPU_IndexBufferImpl(GPU_DeviceImpl* pDevice, uint32_t length)
    : store(new GPU_VertexBufferImpl(pDevice, length, GL_ELEMENT_ARRAY_BUFFER))
{
}

GPU_IndexBufferImpl::~GPU_IndexBufferImpl()
{
    store->Release();
}

GPU_Result GPU_IndexBufferImpl::Lock(uint32_t offset, uint32_t size, void** ppData, uint32_t flags)
{
    return store->Lock(offset, size, ppData, flags);
}

GPU_Result GPU_IndexBufferImpl::Unlock()
{
    return store->Unlock();
}

// ---------------------------------------------------------------------------
// Occlusion queries.

GPU_QueryImpl::GPU_QueryImpl(GPU_DeviceImpl* pDevice) : device(pDevice)
{
    GPU_DeviceImpl::Guard guard(device);
    glGenQueries(1, &query);
}

GPU_QueryImpl::~GPU_QueryImpl()
{
    GPU_DeviceImpl::Guard guard(device);
    glDeleteQueries(1, &query);
}

GPU_Result GPU_QueryImpl::Begin()
{
    GPU_DeviceImpl::Guard guard(device);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    return GPU_OK;
}

GPU_Result GPU_QueryImpl::End()
{
    GPU_DeviceImpl::Guard guard(device);
    glEndQuery(GL_SAMPLES_PASSED);
    issued = true;
    return GPU_OK;
}

GPU_Result GPU_QueryImpl::GetData(uint32_t* pSamples, bool flush)
{
    GPU_DeviceImpl::Guard guard(device);
    if (!issued)
        return GPU_E_INVALIDCALL;
    GLuint ready = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &ready);
    if (!ready && !flush)
        return GPU_S_FALSE;
    GLuint samples = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    if (pSamples)
        *pSamples = samples;
    return GPU_OK;
}
