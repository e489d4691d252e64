#pragma once
// Folder-private: the GL side of the device's resources. Only files of
// src/platform/gpu include this.

#include <epoxy/gl.h>

#include <atomic>
#include <vector>

#include "platform/gpu/GPUdevice.h"
#include "platform/gpu/GPUshader.h"

class GPU_DeviceImpl;

/// Texture units past the stages, for the device's own work (uploads, the
/// gamma ramp, presenting): binding there never disturbs a stage's texture.
enum : uint32_t { GPU_UNIT_SCRATCH = GPU_MAX_STAGES, GPU_UNIT_RAMP = GPU_MAX_STAGES + 1 };

/// Binds tex on one of the device's own units and leaves that unit active.
inline void GPU_BindOwnTexture(uint32_t unit, GLuint tex)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, tex);
}

/// Reference count shared by the resource classes.
template <class Base>
class GPU_Counted : public Base
{
public:
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        uint32_t n = --m_Refs;
        if (n == 0)
            delete this;
        return n;
    }

private:
    std::atomic<uint32_t> m_Refs{1};
};

class GPU_TextureImpl;

enum class GPU_SurfaceKind { TextureLevel, Depth, Plain };

class GPU_SurfaceImpl : public GPU_Counted<GPU_Surface>
{
public:
    GPU_SurfaceImpl(GPU_DeviceImpl* pDevice, GPU_SurfaceKind kind, uint32_t width, uint32_t height, GPU_Format format);
    ~GPU_SurfaceImpl() override;
    GPU_Result GetDesc(GPU_SurfaceDesc* pDesc) override;
    GPU_Result LockRect(GPU_LockedRect* pLocked, const GPU_Rect* pRect, uint32_t flags) override;
    GPU_Result UnlockRect() override;

    GPU_DeviceImpl* device;
    GPU_SurfaceKind kind;
    uint32_t width, height;
    GPU_Format format;
    GPU_TextureImpl* texture = nullptr; // TextureLevel: the owner (held with a reference)
    uint32_t level = 0;
    GLuint renderbuffer = 0;           // Depth
    std::vector<uint8_t> data;         // Plain: the pixels
};

class GPU_TextureImpl : public GPU_Counted<GPU_Texture>
{
public:
    GPU_TextureImpl(GPU_DeviceImpl* pDevice, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                    GPU_Format format, GPU_Pool pool);
    ~GPU_TextureImpl() override;
    uint32_t GetLevelCount() override { return levels; }
    GPU_Result GetLevelDesc(uint32_t level, GPU_SurfaceDesc* pDesc) override;
    GPU_Result GetSurfaceLevel(uint32_t level, GPU_Surface** ppSurface) override;
    GPU_Result LockRect(uint32_t level, GPU_LockedRect* pLocked, const GPU_Rect* pRect, uint32_t flags) override;
    GPU_Result UnlockRect(uint32_t level) override;

    uint32_t LevelWidth(uint32_t level) const { return width >> level ? width >> level : 1; }
    uint32_t LevelHeight(uint32_t level) const { return height >> level ? height >> level : 1; }
    /// Uploads one level from the memory copy (or from the given bytes).
    void Upload(uint32_t level, const uint8_t* pBytes);

    GPU_DeviceImpl* device;
    uint32_t width, height, levels, usage;
    GPU_Format format;
    GPU_Pool pool;
    GLuint tex = 0;                            // none for system memory
    std::vector<std::vector<uint8_t>> memory;  // level copies for managed and system memory
};

class GPU_VertexBufferImpl : public GPU_Counted<GPU_VertexBuffer>
{
public:
    GPU_VertexBufferImpl(GPU_DeviceImpl* pDevice, uint32_t length, GLenum target);
    ~GPU_VertexBufferImpl() override;
    GPU_Result Lock(uint32_t offset, uint32_t size, void** ppData, uint32_t flags) override;
    GPU_Result Unlock() override;
    uint32_t GetSize() override { return (uint32_t)shadow.size(); }

    GPU_DeviceImpl* device;
    GLenum target;
    GLuint buffer = 0;
    std::vector<uint8_t> shadow;
    uint32_t lockOffset = 0, lockSize = 0, lockFlags = 0;
    bool locked = false;
    uint64_t drawnInFrame = 0;  ///< the device's last frame that drew from the buffer (0: none)
};

/// Index buffers share the vertex buffer's storage code.
class GPU_IndexBufferImpl : public GPU_Counted<GPU_IndexBuffer>
{
public:
    GPU_IndexBufferImpl(GPU_DeviceImpl* pDevice, uint32_t length);
    ~GPU_IndexBufferImpl() override;
    GPU_Result Lock(uint32_t offset, uint32_t size, void** ppData, uint32_t flags) override;
    GPU_Result Unlock() override;
    uint32_t GetSize() override { return store->GetSize(); }

    GPU_VertexBufferImpl* store;
};

class GPU_DeclImpl : public GPU_Counted<GPU_VertexDeclaration>
{
public:
    std::vector<GPU_VertexElement> elements;
    bool pretransformed = false;
    uint32_t id = 0;
};

class GPU_VertexShaderImpl : public GPU_Counted<GPU_VertexShader>
{
public:
    GPU_ShaderProgram program;
    std::string glsl;
    uint32_t id = 0;
    uint32_t constantsRead = 0; // registers c0..c(n-1) cover every constant it reads
};

class GPU_PixelShaderImpl : public GPU_Counted<GPU_PixelShader>
{
public:
    std::string glsl;
    uint32_t id = 0;
    uint32_t sampled = 0; // bit i: the program loads texture register i
};

class GPU_QueryImpl : public GPU_Counted<GPU_Query>
{
public:
    explicit GPU_QueryImpl(GPU_DeviceImpl* pDevice);
    ~GPU_QueryImpl() override;
    GPU_Result Begin() override;
    GPU_Result End() override;
    GPU_Result GetData(uint32_t* pSamples, bool flush) override;

    GPU_DeviceImpl* device;
    GLuint query = 0;
    bool issued = false;
};
