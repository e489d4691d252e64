#pragma once
// Folder-private: the device object behind GPU_Device.

#include <SDL2/SDL.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gpu/GPUinternal.h"

struct GPU_StageSetup
{
    uint32_t state[GPU_MAX_STAGES][GPU_TSS_COUNT];
};

/// Fog step of a fragment program: none, the vertex stage's fog factor, or
/// linear fog from the pixel's depth.
enum class GPU_FogMode { None, Vertex, Table };

// What a draw's state switches on or off in its fragment program.
struct GPU_FragmentOptions
{
    GPU_FogMode fog = GPU_FogMode::None;
    uint32_t projected = 0; // bit i: stage i reads its texture projected
    uint32_t empty = 0;     // bit i: stage i has no texture
    bool alphaTest = false;
    bool sprite = false;    // point-sprite texture coordinates
};

class GPU_DeviceImpl : public GPU_Counted<GPU_Device>
{
public:
    /// Takes the device lock and makes the GL context current on the calling
    /// thread, waiting while another thread holds the context.
    class Guard
    {
    public:
        explicit Guard(GPU_DeviceImpl* pDevice);
        ~Guard();

    private:
        GPU_DeviceImpl* m_Device;
    };

    GPU_DeviceImpl() = default;
    ~GPU_DeviceImpl() override;
    GPU_Result Init(void* window, const GPU_PresentParams& params);

    GPU_Result GetCaps(GPU_Caps* pCaps) override;
    GPU_Result TestCooperativeLevel() override;
    void MarkLost() override;
    GPU_Result Reset(const GPU_PresentParams& params) override;
    GPU_Result Present() override;
    GPU_Result BeginScene() override { return GPU_OK; }
    GPU_Result EndScene() override { return GPU_OK; }
    void ReleaseThread() override;
    GPU_Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    bool IsTargetAlphaZero() override;
    GPU_Result SetViewport(const GPU_Viewport& viewport) override;
    GPU_Result GetViewport(GPU_Viewport* pViewport) override;
    void SetGammaRamp(const GPU_GammaRamp& ramp) override;
    void GetGammaRamp(GPU_GammaRamp* pRamp) override;
    GPU_Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GPU_Format format,
                             GPU_Pool pool, GPU_Texture** ppTexture) override;
    GPU_Result UpdateTexture(GPU_Texture* pSource, GPU_Texture* pDest) override;
    GPU_Result CreateDepthStencilSurface(uint32_t width, uint32_t height, GPU_Surface** ppSurface) override;
    GPU_Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GPU_Format format,
                                           GPU_Surface** ppSurface) override;
    GPU_Result GetBackBuffer(GPU_Surface** ppSurface) override;
    GPU_Result GetDepthStencilSurface(GPU_Surface** ppSurface) override;
    GPU_Result SetRenderTarget(uint32_t index, GPU_Surface* pSurface) override;
    GPU_Result SetDepthStencilSurface(GPU_Surface* pSurface) override;
    GPU_Result GetRenderTargetData(GPU_Surface* pTarget, GPU_Surface* pDest) override;
    GPU_Result GetFrontBufferData(GPU_Surface* pDest) override;
    GPU_Result ReadDepth(uint32_t x, uint32_t y, float* pDepth) override;
    GPU_Result StretchRect(GPU_Surface* pSource, const GPU_Rect* pSourceRect, GPU_Surface* pDest,
                           const GPU_Rect* pDestRect, bool linear) override;
    GPU_Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GPU_Pool pool,
                                  GPU_VertexBuffer** ppBuffer) override;
    GPU_Result CreateIndexBuffer(uint32_t length, uint32_t usage, GPU_Format format, GPU_Pool pool,
                                 GPU_IndexBuffer** ppBuffer) override;
    GPU_Result CreateVertexDeclaration(const GPU_VertexElement* pElements, GPU_VertexDeclaration** ppDecl) override;
    GPU_Result SetVertexDeclaration(GPU_VertexDeclaration* pDecl) override;
    GPU_Result SetStreamSource(uint32_t stream, GPU_VertexBuffer* pBuffer, uint32_t offset, uint32_t stride) override;
    GPU_Result SetIndices(GPU_IndexBuffer* pBuffer) override;
    GPU_Result CreateVertexShader(const uint32_t* pTokens, GPU_VertexShader** ppShader) override;
    GPU_Result CreatePixelShader(const uint32_t* pTokens, GPU_PixelShader** ppShader) override;
    GPU_Result SetVertexShader(GPU_VertexShader* pShader) override;
    GPU_Result SetPixelShader(GPU_PixelShader* pShader) override;
    GPU_Result SetVertexShaderConstantF(uint32_t start, const float* pData, uint32_t count) override;
    GPU_Result SetPixelShaderConstantF(uint32_t start, const float* pData, uint32_t count) override;
    GPU_Result SetRenderState(GPU_RenderState state, uint32_t value) override;
    GPU_Result GetRenderState(GPU_RenderState state, uint32_t* pValue) override;
    GPU_Result SetTextureStageState(uint32_t stage, GPU_StageState state, uint32_t value) override;
    GPU_Result SetSamplerState(uint32_t sampler, GPU_SamplerState state, uint32_t value) override;
    GPU_Result SetTexture(uint32_t stage, GPU_Texture* pTexture) override;
    GPU_Result DrawPrimitive(GPU_PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    GPU_Result DrawIndexedPrimitive(GPU_PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                    uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;
    GPU_Result DrawPrimitiveUP(GPU_PrimitiveType type, uint32_t primitiveCount, const void* pData,
                               uint32_t stride) override;
    GPU_Result CreateQuery(GPU_Query** ppQuery) override;

    /// Binds a texture level as the read framebuffer (for read-back and copies).
    void BindReadSurface(GPU_SurfaceImpl* pSurface);
    GLuint scratchFbo = 0;
    uint32_t nextId = 1;
    /// True when every command of frame (numbered from 1 by Present, and of
    /// the frames before it) has been carried out; frame 0 stands for none.
    bool FrameFinished(uint64_t frame);

private:
    friend class Guard;

    struct Stream
    {
        GPU_VertexBufferImpl* buffer = nullptr;
        uint32_t offset = 0, stride = 0;
    };

    // Window and context.
    SDL_Window* m_Window = nullptr;
    bool m_OwnWindow = false;
    SDL_GLContext m_Context = nullptr;
    std::recursive_mutex m_Mutex;
    std::condition_variable_any m_ContextFree;
    std::thread::id m_Owner;
    std::thread::id m_Creator;          // the thread that created the device
    int m_LockDepth = 0;
    bool m_Lost = false;
    GPU_PresentParams m_Params;

    // Targets.
    GPU_TextureImpl* m_BackTexture = nullptr;
    GPU_SurfaceImpl* m_BackBuffer = nullptr;
    GPU_SurfaceImpl* m_AutoDepth = nullptr;
    GPU_TextureImpl* m_FrontTexture = nullptr;
    GPU_SurfaceImpl* m_Target = nullptr;
    GPU_SurfaceImpl* m_Depth = nullptr;
    GLuint m_DrawFbo = 0, m_FrontFbo = 0;
    bool m_FboDirty = true;
    GPU_Viewport m_Viewport{};
    GPU_GammaRamp m_Gamma{};
    bool m_GammaIdentity = true; // every entry gives its own 8-bit level back
    bool m_FrameDiscard = false; // this frame's draws and clears are not sent to GL (GPU_SetRasterDiscard)
    int m_SwapInterval = -1;     // the swap interval last given to the window's context (-1: none yet)
    bool m_BackAlphaZero = false; // the back buffer's alpha is 0 everywhere (see IsTargetAlphaZero)
    bool m_FrontInBack = false;   // the image last presented is still in the back buffer (see KeepFrontImage)
    bool m_FrontGone = false;     // the image last presented was not kept (keepShownImage off)
    // Window frames: the back buffer's contents (and the automatic depth
    // surface's) live in the window's own buffers, drawn without a copy.
    int m_WindowUsable = -1;      // the window's buffers match the back buffer and survive a swap (-1: not probed)
    int m_WindowCheckedWidth = 0, m_WindowCheckedHeight = 0; // the size the window's GL buffers were seen to have
    bool m_InWindow = false;      // the back buffer's contents are in the window now
    bool m_WindowBound = false;   // the framebuffer applied is the window's (rows bottom first)
    bool m_BackSampled = false;   // this frame needed the back buffer as a texture
    bool m_BackSampledBefore = false; // the frame before did
    GLuint m_GammaTex = 0, m_PresentProgram = 0;

    // State.
    uint32_t m_RS[GPU_RS_COUNT] = {};
    GPU_StageSetup m_Stages{};
    uint32_t m_Samp[GPU_MAX_STAGES][GPU_SAMP_COUNT] = {};
    GPU_TextureImpl* m_Textures[GPU_MAX_STAGES] = {};
    GLuint m_Samplers[GPU_MAX_STAGES] = {};
    bool m_SamplerDirty[GPU_MAX_STAGES] = {};
    GPU_DeclImpl* m_Decl = nullptr;
    GPU_VertexShaderImpl* m_VS = nullptr;
    GPU_PixelShaderImpl* m_PS = nullptr;
    Stream m_Streams[GPU_MAX_STREAMS];
    GPU_IndexBufferImpl* m_Indices = nullptr;
    // A fence after each of the last frames' commands, oldest first.
    static constexpr int kFrameFences = 3;
    uint64_t m_Frame = 1;
    GLsync m_FrameFence[kFrameFences] = {};
    uint64_t m_FenceFrame[kFrameFences] = {};
    float m_VSConst[GPU_VS_CONSTANTS + 2][4] = {};
    float m_PSBlock[8 + 7][4] = {};
    bool m_VSDirty = true, m_PSDirty = true, m_ProgramDirty = true, m_RasterDirty = true;
    bool m_AttribsDirty = true; // the vertex array's pointers need setting from the declaration and streams
    uint32_t m_AttribArrays = 0xFFFFu; // slots whose arrays may be enabled
    int m_GenericWhite = -1;           // slot 1's value without an array is white (1), black (0), unknown (-1)
    GLuint m_VSUbo = 0, m_PSUbo = 0, m_Vao = 0, m_UserVbo = 0;
    // Vertex constants stream through a ring in m_VSUbo: each upload takes the
    // next block, so draws still pending keep theirs and nothing waits. A full
    // ring changes places with the spare one, which is written over in place
    // once the frames that drew from it have finished.
    GLuint m_VSUboSpare = 0;
    uint64_t m_VSUboFrame = 0, m_VSUboSpareFrame = 0;  // the last frames that drew from each
    GLintptr m_VSRingNext = -1, m_VSRingBlock = 0;  // -1: ring not allocated yet
    uint32_t m_VSRingCount = 0; // constant registers valid in the current block (the rest is unwritten)
    GLint m_UboAlign = 0;
    GLuint m_Program = 0;
    bool m_ProgramSprite = false; // the selected program gives point-sprite coordinates
    std::map<std::string, GLuint> m_Programs;
    std::map<std::string, GLuint> m_VertexObjects;

    GPU_Result CreateTargets();
    void ReleaseTargets();
    /// Gives the window the back buffer's size and the parameters' frame.
    void FitWindow();
    void SetDefaultStates();
    void ApplyFramebuffer();
    void ApplyRaster();
    void ApplySamplers();
    /// Uploads changed constants; rebinds the blocks when uploaded or when rebind.
    void ApplyConstants(bool points, bool rebind);
    void UploadVertexConstants(uint32_t count);
    GLuint SelectProgram();
    GLuint LinkProgram(const std::string& vs, const std::string& fs);
    std::string FragmentKey() const;
    GPU_FogMode FogMode() const;
    void ApplyAttributes(uint32_t baseVertex);
    bool PrepareDraw(GPU_PrimitiveType type);
    void PresentToWindow();
    /// Whether whole frames can be drawn in the window (probed once).
    bool WindowUsable();
    /// Whether the window's GL buffers have the size (checked once per size).
    bool WindowBuffersHaveSize(int width, int height);
    /// The back buffer is needed as a texture: contents drawn in the window
    /// are copied into the back texture and the automatic depth surface,
    /// and drawing goes on there.
    void NeedBackTexture();
    /// Ends the frame: a fence after its commands, the oldest fence dropped.
    void EndFrame();
    /// Before the back texture changes: the image it holds (the one last
    /// presented) becomes the front texture's, by exchanging the two
    /// textures' storage when the change overwrites the whole back buffer,
    /// by a copy otherwise.
    void KeepFrontImage(bool wholeOverwrite);
};

GLuint GPU_CompileShader(GLenum type, const std::string& source);
