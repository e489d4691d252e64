#pragma once
// The graphics device the renderer draws through: a device object with
// resources (textures, surfaces, buffers, declarations, shaders, queries) and
// numbered render, texture-stage and sampler states. Results are 32-bit codes:
// 0 success, negative failure. No SDL or GL type appears here; the window is
// passed as an opaque pointer.

#include <cstdint>

typedef int32_t GPU_Result;

enum : GPU_Result
{
    GPU_OK = 0,
    GPU_S_FALSE = 1,                               // query result not ready yet
    GPU_E_FAIL = (GPU_Result)0x80004005u,
    GPU_E_OUTOFMEMORY = (GPU_Result)0x8007000Eu,
    GPU_E_INVALIDARG = (GPU_Result)0x80070057u,
    GPU_E_NOTAVAILABLE = (GPU_Result)0x8876086Au,
    GPU_E_INVALIDCALL = (GPU_Result)0x8876086Cu,
    GPU_E_DEVICELOST = (GPU_Result)0x88760868u,
    GPU_E_DEVICENOTRESET = (GPU_Result)0x88760869u,
    GPU_E_INVALIDDATA = (GPU_Result)0x88760B59u,   // utility: unreadable file in memory
};

/// Numbered surface formats (the numbers are the renderer's format codes and
/// key its format-name table).
enum GPU_Format : uint32_t
{
    GPU_FMT_UNKNOWN = 0,
    GPU_FMT_R8G8B8 = 20,
    GPU_FMT_A8R8G8B8 = 21,
    GPU_FMT_X8R8G8B8 = 22,
    GPU_FMT_R5G6B5 = 23,
    GPU_FMT_X1R5G5B5 = 24,
    GPU_FMT_A1R5G5B5 = 25,
    GPU_FMT_A4R4G4B4 = 26,
    GPU_FMT_P8 = 41,
    GPU_FMT_D24S8 = 75,
    GPU_FMT_INDEX16 = 101,
    GPU_FMT_DXT1 = 0x31545844u,
    GPU_FMT_DXT3 = 0x33545844u,
    GPU_FMT_DXT5 = 0x35545844u,
};

enum GPU_Pool : uint32_t { GPU_POOL_DEFAULT = 0, GPU_POOL_MANAGED = 1, GPU_POOL_SYSTEMMEM = 2 };

enum : uint32_t
{
    GPU_USAGE_RENDERTARGET = 0x1,
    GPU_USAGE_DEPTHSTENCIL = 0x2,
    GPU_USAGE_WRITEONLY = 0x8,
    GPU_USAGE_DYNAMIC = 0x200,
};

enum : uint32_t
{
    GPU_LOCK_READONLY = 0x10,
    GPU_LOCK_NOSYSLOCK = 0x800,
    GPU_LOCK_NOOVERWRITE = 0x1000,
    GPU_LOCK_DISCARD = 0x2000,
};

enum : uint32_t { GPU_CLEAR_TARGET = 0x1, GPU_CLEAR_ZBUFFER = 0x2, GPU_CLEAR_STENCIL = 0x4 };

enum : uint32_t { GPU_PRESENT_INTERVAL_DEFAULT = 0, GPU_PRESENT_INTERVAL_ONE = 1, GPU_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };

enum GPU_PrimitiveType : uint32_t
{
    GPU_PT_POINTLIST = 1,
    GPU_PT_LINELIST = 2,
    GPU_PT_LINESTRIP = 3,
    GPU_PT_TRIANGLELIST = 4,
    GPU_PT_TRIANGLESTRIP = 5,
    GPU_PT_TRIANGLEFAN = 6,
};

/// Render states. Values of the numbered enumerations below are written as
/// the state's value.
enum GPU_RenderState : uint32_t
{
    GPU_RS_ZENABLE,             // 0 off, any other value on
    GPU_RS_FILLMODE,            // GPU_FILL_*
    GPU_RS_ZWRITEENABLE,
    GPU_RS_ALPHATESTENABLE,
    GPU_RS_SRCBLEND,            // GPU_BLEND_*
    GPU_RS_DESTBLEND,
    GPU_RS_CULLMODE,            // GPU_CULL_*
    GPU_RS_ZFUNC,               // GPU_CMP_*
    GPU_RS_ALPHAREF,            // 0..255
    GPU_RS_ALPHAFUNC,
    GPU_RS_DITHERENABLE,
    GPU_RS_ALPHABLENDENABLE,
    GPU_RS_FOGENABLE,
    GPU_RS_FOGCOLOR,            // 0xAARRGGBB
    GPU_RS_FOGTABLEMODE,        // GPU_FOG_NONE (vertex fog) or GPU_FOG_LINEAR
    GPU_RS_FOGSTART,            // float bits
    GPU_RS_FOGEND,              // float bits
    GPU_RS_TEXTUREFACTOR,       // 0xAARRGGBB
    GPU_RS_LIGHTING,            // kept, no effect: transforms are done by vertex shaders
    GPU_RS_POINTSIZE,           // float bits, used when the vertex shader writes no size
    GPU_RS_POINTSIZE_MIN,       // float bits
    GPU_RS_POINTSIZE_MAX,       // float bits
    GPU_RS_POINTSPRITEENABLE,
    GPU_RS_COLORWRITEENABLE,    // bits 1 red, 2 green, 4 blue, 8 alpha
    GPU_RS_BLENDOP,             // GPU_BLENDOP_*
    GPU_RS_SLOPESCALEDEPTHBIAS, // float bits
    GPU_RS_DEPTHBIAS,           // float bits, in units of the 0..1 depth range
    GPU_RS_COUNT
};

enum : uint32_t { GPU_FILL_POINT = 1, GPU_FILL_WIREFRAME = 2, GPU_FILL_SOLID = 3 };
enum : uint32_t { GPU_CULL_NONE = 1, GPU_CULL_CW = 2, GPU_CULL_CCW = 3 };
enum : uint32_t { GPU_FOG_NONE = 0, GPU_FOG_LINEAR = 3 };

enum : uint32_t
{
    GPU_CMP_NEVER = 1,
    GPU_CMP_LESS,
    GPU_CMP_EQUAL,
    GPU_CMP_LESSEQUAL,
    GPU_CMP_GREATER,
    GPU_CMP_NOTEQUAL,
    GPU_CMP_GREATEREQUAL,
    GPU_CMP_ALWAYS,
};

enum : uint32_t
{
    GPU_BLEND_ZERO = 1,
    GPU_BLEND_ONE,
    GPU_BLEND_SRCCOLOR,
    GPU_BLEND_INVSRCCOLOR,
    GPU_BLEND_SRCALPHA,
    GPU_BLEND_INVSRCALPHA,
    GPU_BLEND_DESTALPHA,
    GPU_BLEND_INVDESTALPHA,
    GPU_BLEND_DESTCOLOR,
    GPU_BLEND_INVDESTCOLOR,
};

enum : uint32_t { GPU_BLENDOP_ADD = 1, GPU_BLENDOP_SUBTRACT, GPU_BLENDOP_REVSUBTRACT, GPU_BLENDOP_MIN, GPU_BLENDOP_MAX };

/// Texture-stage states (stages 0..3).
enum GPU_StageState : uint32_t
{
    GPU_TSS_COLOROP,
    GPU_TSS_COLORARG1,
    GPU_TSS_COLORARG2,
    GPU_TSS_COLORARG0,          // third argument of MULTIPLYADD
    GPU_TSS_ALPHAOP,
    GPU_TSS_ALPHAARG1,
    GPU_TSS_ALPHAARG2,
    GPU_TSS_ALPHAARG0,
    GPU_TSS_TEXCOORDINDEX,      // which interpolated set the stage samples with
    GPU_TSS_TEXTURETRANSFORMFLAGS, // GPU_TTFF_*: PROJECTED divides by the last used component
    GPU_TSS_COUNT
};

enum : uint32_t
{
    GPU_TOP_DISABLE = 1,
    GPU_TOP_SELECTARG1,
    GPU_TOP_SELECTARG2,
    GPU_TOP_MODULATE,
    GPU_TOP_MODULATE2X,
    GPU_TOP_MODULATE4X,
    GPU_TOP_ADD,
    GPU_TOP_MULTIPLYADD,        // arg1 * arg2 + arg0
};

enum : uint32_t
{
    GPU_TA_DIFFUSE = 0,
    GPU_TA_CURRENT = 1,
    GPU_TA_TEXTURE = 2,
    GPU_TA_TFACTOR = 3,
    GPU_TA_SPECULAR = 4,
    GPU_TA_SELECTMASK = 0xF,
    GPU_TA_COMPLEMENT = 0x10,     // 1 - value
    GPU_TA_ALPHAREPLICATE = 0x20, // the alpha in every channel
};

enum : uint32_t { GPU_TTFF_DISABLE = 0, GPU_TTFF_COUNT2 = 2, GPU_TTFF_COUNT3 = 3, GPU_TTFF_COUNT4 = 4, GPU_TTFF_PROJECTED = 256 };

enum GPU_SamplerState : uint32_t
{
    GPU_SAMP_ADDRESSU,   // GPU_TADDRESS_*
    GPU_SAMP_ADDRESSV,
    GPU_SAMP_BORDERCOLOR, // 0xAARRGGBB
    GPU_SAMP_MAGFILTER,  // GPU_TEXF_*
    GPU_SAMP_MINFILTER,
    GPU_SAMP_MIPFILTER,
    GPU_SAMP_COUNT
};

enum : uint32_t { GPU_TADDRESS_WRAP = 1, GPU_TADDRESS_MIRROR, GPU_TADDRESS_CLAMP, GPU_TADDRESS_BORDER };
enum : uint32_t { GPU_TEXF_NONE = 0, GPU_TEXF_POINT, GPU_TEXF_LINEAR };

/// Vertex element types and usages of a declaration.
enum : uint8_t
{
    GPU_DECLTYPE_FLOAT1 = 0,
    GPU_DECLTYPE_FLOAT2,
    GPU_DECLTYPE_FLOAT3,
    GPU_DECLTYPE_FLOAT4,
    GPU_DECLTYPE_COLOR,  // 4 bytes B, G, R, A read as (r, g, b, a) in 0..1
    GPU_DECLTYPE_SHORT4, // four signed 16-bit integers read as floats
    GPU_DECLTYPE_UNUSED = 17,
};

enum : uint8_t
{
    GPU_DECLUSAGE_POSITION = 0,
    GPU_DECLUSAGE_BLENDWEIGHT,
    GPU_DECLUSAGE_BLENDINDICES,
    GPU_DECLUSAGE_NORMAL,
    GPU_DECLUSAGE_PSIZE,
    GPU_DECLUSAGE_TEXCOORD,
    GPU_DECLUSAGE_POSITIONT = 9,   // screen pixels x, y, depth z, reciprocal w: no vertex shader runs
    GPU_DECLUSAGE_COLOR = 10,
};

/// One element of a vertex declaration; a list ends with GPU_DECL_END.
struct GPU_VertexElement
{
    uint16_t stream;   // 0 or 1
    uint16_t offset;   // bytes from the start of the vertex
    uint8_t type;
    uint8_t usage;
    uint8_t usageIndex;
};
#define GPU_DECL_END {0xFF, 0, GPU_DECLTYPE_UNUSED, 0, 0}

struct GPU_Viewport
{
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct GPU_Rect
{
    int32_t left, top, right, bottom;
};

struct GPU_LockedRect
{
    int32_t pitch;     // bytes per row (per row of 4x4 blocks for the DXT formats)
    void* pBits;
};

struct GPU_SurfaceDesc
{
    GPU_Format format;
    uint32_t usage;
    GPU_Pool pool;
    uint32_t width, height;
};

struct GPU_GammaRamp
{
    uint16_t red[256], green[256], blue[256];
};

struct GPU_PresentParams
{
    uint32_t backBufferWidth = 0, backBufferHeight = 0; // 0: the window's size
    GPU_Format backBufferFormat = GPU_FMT_A8R8G8B8;     // A8R8G8B8, X8R8G8B8 or R5G6B5
    bool windowed = true;
    bool autoDepthStencil = true;                        // a D24S8 depth surface with the back buffer
    uint32_t presentationInterval = GPU_PRESENT_INTERVAL_DEFAULT;
    // Off: the image presented is kept only until the back buffer next
    // changes (GetFrontBufferData then reads the back buffer as it is). The
    // device may then draw frames that read nothing back straight into the
    // window instead of copying each one there.
    bool keepShownImage = true;
};

struct GPU_Caps
{
    uint32_t maxTextureWidth, maxTextureHeight;
    uint32_t maxSimultaneousTextures, maxTextureBlendStages;
    uint32_t maxPrimitiveCount, maxVertexIndex;
    uint32_t maxStreams, maxStreamStride;
    uint32_t vertexShaderVersionMajor, vertexShaderVersionMinor;
    uint32_t maxVertexShaderConst;
    uint32_t pixelShaderVersionMajor, pixelShaderVersionMinor;
    float maxPointSize;
    bool occlusionQueries;
    bool depthBias;
    uint32_t vendorId, deviceId;
    char description[128];
    char driver[64];
};

/// Reference counting shared by every resource: created with a count of 1,
/// destroyed when Release brings it to 0. Release returns the new count.
class GPU_Resource
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~GPU_Resource() = default;
};

/// A 2-D image: a texture level, the back buffer, a depth surface, or a
/// system-memory plain surface. Lock is allowed on system-memory and managed
/// surfaces only; the pointer stays valid until UnlockRect.
class GPU_Surface : public GPU_Resource
{
public:
    virtual GPU_Result GetDesc(GPU_SurfaceDesc* pDesc) = 0;
    virtual GPU_Result LockRect(GPU_LockedRect* pLocked, const GPU_Rect* pRect, uint32_t flags) = 0;
    virtual GPU_Result UnlockRect() = 0;
};

class GPU_Texture : public GPU_Resource
{
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual GPU_Result GetLevelDesc(uint32_t level, GPU_SurfaceDesc* pDesc) = 0;
    /// The level as a surface, with one more reference (the caller releases it).
    virtual GPU_Result GetSurfaceLevel(uint32_t level, GPU_Surface** ppSurface) = 0;
    /// Managed and system-memory textures only; the new contents reach the
    /// device at UnlockRect.
    virtual GPU_Result LockRect(uint32_t level, GPU_LockedRect* pLocked, const GPU_Rect* pRect, uint32_t flags) = 0;
    virtual GPU_Result UnlockRect(uint32_t level) = 0;
};

/// Vertex and index buffers: a byte store written through Lock. DISCARD gives
/// fresh storage; NOOVERWRITE promises not to touch data already drawn.
class GPU_VertexBuffer : public GPU_Resource
{
public:
    virtual GPU_Result Lock(uint32_t offset, uint32_t size, void** ppData, uint32_t flags) = 0;
    virtual GPU_Result Unlock() = 0;
    virtual uint32_t GetSize() = 0;
};

class GPU_IndexBuffer : public GPU_Resource
{
public:
    virtual GPU_Result Lock(uint32_t offset, uint32_t size, void** ppData, uint32_t flags) = 0;
    virtual GPU_Result Unlock() = 0;
    virtual uint32_t GetSize() = 0;
};

class GPU_VertexDeclaration : public GPU_Resource {};
class GPU_VertexShader : public GPU_Resource {};
class GPU_PixelShader : public GPU_Resource {};

/// Occlusion query: Begin, draws, End; GetData gives the number of samples
/// that passed the depth test, or GPU_S_FALSE while the result is not ready.
class GPU_Query : public GPU_Resource
{
public:
    virtual GPU_Result Begin() = 0;
    virtual GPU_Result End() = 0;
    /// flush: wait for the result instead of answering GPU_S_FALSE.
    virtual GPU_Result GetData(uint32_t* pSamples, bool flush) = 0;
};

/// The device. Every call takes the device lock, so two threads may use one
/// device; the GL context follows the calling thread. A thread that stops
/// drawing calls ReleaseThread so that another thread can take the context.
class GPU_Device : public GPU_Resource
{
public:
    /// window: the game window (an SDL window), or null for a hidden window of
    /// its own (tests, tools). On failure *ppDevice is null.
    static GPU_Result Create(void* window, const GPU_PresentParams& params, GPU_Device** ppDevice);

    virtual GPU_Result GetCaps(GPU_Caps* pCaps) = 0;
    virtual GPU_Result TestCooperativeLevel() = 0;
    /// Simulates the loss of the device: TestCooperativeLevel answers
    /// GPU_E_DEVICENOTRESET until Reset. Default-pool resources must be
    /// released before Reset succeeds.
    virtual void MarkLost() = 0;
    /// Makes the back buffer and depth surface anew from the parameters. A
    /// back buffer of another size than the window's gives the window that
    /// client size (the display mode a player chose); the window is
    /// borderless at the screen's corner when not windowed, captioned when
    /// windowed.
    virtual GPU_Result Reset(const GPU_PresentParams& params) = 0;
    virtual GPU_Result Present() = 0;
    virtual GPU_Result BeginScene() = 0;
    virtual GPU_Result EndScene() = 0;
    virtual void ReleaseThread() = 0;

    virtual GPU_Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    virtual GPU_Result SetViewport(const GPU_Viewport& viewport) = 0;
    virtual GPU_Result GetViewport(GPU_Viewport* pViewport) = 0;
    virtual void SetGammaRamp(const GPU_GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GPU_GammaRamp* pRamp) = 0;

    virtual GPU_Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GPU_Format format,
                                     GPU_Pool pool, GPU_Texture** ppTexture) = 0;
    /// Copies every level of a system-memory texture into a default-pool one
    /// of the same size, level count and format.
    virtual GPU_Result UpdateTexture(GPU_Texture* pSource, GPU_Texture* pDest) = 0;
    virtual GPU_Result CreateDepthStencilSurface(uint32_t width, uint32_t height, GPU_Surface** ppSurface) = 0;
    virtual GPU_Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GPU_Format format,
                                                   GPU_Surface** ppSurface) = 0;
    virtual GPU_Result GetBackBuffer(GPU_Surface** ppSurface) = 0;
    virtual GPU_Result GetDepthStencilSurface(GPU_Surface** ppSurface) = 0;
    /// A render-target surface (back buffer or a render-target texture level); null only for index > 0.
    virtual GPU_Result SetRenderTarget(uint32_t index, GPU_Surface* pSurface) = 0;
    virtual GPU_Result SetDepthStencilSurface(GPU_Surface* pSurface) = 0;
    /// Render target -> system-memory surface of the same size.
    virtual GPU_Result GetRenderTargetData(GPU_Surface* pTarget, GPU_Surface* pDest) = 0;
    /// The last presented image -> an A8R8G8B8 system-memory surface at least that large.
    virtual GPU_Result GetFrontBufferData(GPU_Surface* pDest) = 0;
    /// The depth (0..1, as the depth test compares it) of one pixel of the
    /// current depth surface, pixel rows counted from the top. Fails outside
    /// the surface or without one; devices that cannot read back say so.
    virtual GPU_Result ReadDepth(uint32_t x, uint32_t y, float* pDepth)
    {
        (void)x, (void)y, (void)pDepth;
        return GPU_E_NOTAVAILABLE;
    }
    /// Whether the alpha of every pixel of the current render target is known
    /// to be 0: a clear with alpha 0 covered it and nothing has written its
    /// alpha since (kept for the back buffer; no for other targets).
    virtual bool IsTargetAlphaZero() { return false; }
    /// Copies (scaling with the filter) between render-target surfaces; null rectangles mean whole.
    virtual GPU_Result StretchRect(GPU_Surface* pSource, const GPU_Rect* pSourceRect, GPU_Surface* pDest,
                                   const GPU_Rect* pDestRect, bool linear) = 0;

    virtual GPU_Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GPU_Pool pool,
                                          GPU_VertexBuffer** ppBuffer) = 0;
    virtual GPU_Result CreateIndexBuffer(uint32_t length, uint32_t usage, GPU_Format format, GPU_Pool pool,
                                         GPU_IndexBuffer** ppBuffer) = 0;
    virtual GPU_Result CreateVertexDeclaration(const GPU_VertexElement* pElements, GPU_VertexDeclaration** ppDecl) = 0;
    virtual GPU_Result SetVertexDeclaration(GPU_VertexDeclaration* pDecl) = 0;
    virtual GPU_Result SetStreamSource(uint32_t stream, GPU_VertexBuffer* pBuffer, uint32_t offset, uint32_t stride) = 0;
    virtual GPU_Result SetIndices(GPU_IndexBuffer* pBuffer) = 0;

    /// Shaders from the token words of the assembler (GPU_AssembleShader).
    virtual GPU_Result CreateVertexShader(const uint32_t* pTokens, GPU_VertexShader** ppShader) = 0;
    virtual GPU_Result CreatePixelShader(const uint32_t* pTokens, GPU_PixelShader** ppShader) = 0;
    virtual GPU_Result SetVertexShader(GPU_VertexShader* pShader) = 0;
    virtual GPU_Result SetPixelShader(GPU_PixelShader* pShader) = 0;
    /// Registers c0..c191 of vertex shaders, c0..c7 of pixel shaders.
    virtual GPU_Result SetVertexShaderConstantF(uint32_t start, const float* pData, uint32_t count) = 0;
    virtual GPU_Result SetPixelShaderConstantF(uint32_t start, const float* pData, uint32_t count) = 0;

    virtual GPU_Result SetRenderState(GPU_RenderState state, uint32_t value) = 0;
    virtual GPU_Result GetRenderState(GPU_RenderState state, uint32_t* pValue) = 0;
    virtual GPU_Result SetTextureStageState(uint32_t stage, GPU_StageState state, uint32_t value) = 0;
    virtual GPU_Result SetSamplerState(uint32_t sampler, GPU_SamplerState state, uint32_t value) = 0;
    virtual GPU_Result SetTexture(uint32_t stage, GPU_Texture* pTexture) = 0;

    virtual GPU_Result DrawPrimitive(GPU_PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual GPU_Result DrawIndexedPrimitive(GPU_PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                            uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) = 0;
    /// Draws from caller memory through stream 0 (stream 0 is unbound afterwards).
    virtual GPU_Result DrawPrimitiveUP(GPU_PrimitiveType type, uint32_t primitiveCount, const void* pData,
                                       uint32_t stride) = 0;

    virtual GPU_Result CreateQuery(GPU_Query** ppQuery) = 0;
};

/// Runs that save only some of their frames (headless test runs): while set,
/// every device's frames from its next Present on go through every call of
/// this layer as usual (state, programs, buffers, textures) but their draws,
/// clears and copies are not sent to GL, nor is the frame copied to the window
/// and swapped, which saves the software driver's work on frames nobody sees.
/// Reads (screenshots, depth) still run, and read what the buffers hold.
/// Off by default.
void GPU_SetRasterDiscard(bool discard);

/// Number of stages, samplers and streams the device offers.
enum : uint32_t { GPU_MAX_STAGES = 4, GPU_MAX_STREAMS = 2, GPU_VS_CONSTANTS = 192, GPU_PS_CONSTANTS = 8 };

inline uint32_t GPU_FloatBits(float f)
{
    uint32_t u;
    __builtin_memcpy(&u, &f, 4);
    return u;
}
