#pragma once
// The device owner. PCRender creates the device for the game window from the
// video settings, records and logs what it can do, sets the renderer's default
// states, and handles lost devices, display-mode changes, the brightness ramp,
// screenshots and channel clears. Every other renderer manager receives its
// device from here; a reset releases and re-creates them in a fixed order.
//
// After a reset fails the renderer has no usable device objects: IsReady()
// answers false and the drawing routines do nothing until a later reset
// succeeds.

#include <cstdint>

#include "platform/gpu/GPUdevice.h"

class PCDynVertexBuffer;

/// Makes the device (GPU_Device::Create unless a test installs its own).
typedef GPU_Result (*PCR_tdpfn_CreateDevice)(void* window, const GPU_PresentParams& params, GPU_Device** device);

enum : uint32_t { PCR_E_FAIL = 0x80004005u };

class PCRender
{
public:
    PCRender();

    /// 0, or 0x80004005 when no device can be made.
    uint32_t Create(void* window, void* display);
    void Release();
    void ResetDevice();
    bool CheckLostDevice();
    GPU_Result ChangeDisplayMode();
    void SetBackBufferTarget();
    /// With a viewport: stores it first when store is set, then sets it; with
    /// none: sets the stored viewport.
    void SetViewport(const GPU_Viewport* viewport, bool store);
    void DrawDynamic(GPU_PrimitiveType type, uint32_t primitives);
    void ClearChannels(uint32_t flags, uint32_t colour, float depth, float stencil);
    void SetGamma(float value);
    void SaveBackBufferToFile();
    bool CheckCaps();
    void LogDeviceInfo();
    void SetDefaultStates();

    GPU_Device* GetDevice() const { return m_pst_Device; }
    bool IsReady() const { return m_pst_Device != nullptr && m_b_Ready; }
    const GPU_Caps& GetCaps() const { return m_st_Caps; }
    const GPU_PresentParams& GetPresentParams() const { return m_st_Params; }
    const GPU_Viewport& GetStoredViewport() const { return m_st_Viewport; }
    PCDynVertexBuffer* GetDynamicBuffer() const { return m_pst_DynBuffer; }
    GPU_Surface* GetBackBuffer() const { return m_pst_BackBuffer; }
    uint32_t GetBackBufferWidth() const { return m_st_Params.backBufferWidth; }
    uint32_t GetBackBufferHeight() const { return m_st_Params.backBufferHeight; }
    float GetBrightness() const { return m_f_Brightness; }

    static void SetDeviceFactory(PCR_tdpfn_CreateDevice factory);

private:
    void TakeSurfaces();
    void ReleaseSurfaces();
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();

    GPU_Caps m_st_Caps;
    GPU_Device* m_pst_Device = nullptr;
    GPU_Surface* m_pst_BackBuffer = nullptr;
    GPU_Surface* m_pst_DepthSurface = nullptr;
    void* m_pv_Window = nullptr;
    uint8_t m_uc_FullScreen = 0;
    GPU_PresentParams m_st_Params;
    GPU_Viewport m_st_Viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    float m_f_Brightness = 0.0f;
    uint32_t m_ul_ColourDepth = 0;
    PCDynVertexBuffer* m_pst_DynBuffer = nullptr;
    bool m_b_Ready = false;
};

extern PCRender g_PCRender;
