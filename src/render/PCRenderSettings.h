#pragma once
// What the renderer reads of the video settings and the measured device
// capabilities (GameSettingsMgr). Without a settings manager the defaults of a
// fresh one apply: every video option on, no capability bits, levels 2.

#include <cstdint>

/// Capability bits of Hardware.INI the renderer tests.
enum : uint32_t
{
    PCR_CAPS_PIXELSHADER = 0x1,        // set for every device
    PCR_CAPS_PIXELSHADER2 = 0x2,       // set for every device
    PCR_CAPS_STREAMS = 1u << 14,       // more than one vertex stream
    PCR_CAPS_PIXELFOG = 1u << 15,
    PCR_CAPS_PUREDEVICE = 1u << 16,
    PCR_CAPS_ZBIAS = 1u << 21,
    PCR_CAPS_OCCLUSION = 1u << 23,
    PCR_CAPS_FULLSCREENGAMMA = 1u << 24,
    PCR_CAPS_INVERTFOGRANGE = 1u << 26,
    PCR_CAPS_FORCEVSFOG = 1u << 27,
    PCR_CAPS_COLORDIFFUSION = 1u << 28,
};

/// Render-flag bits of the settings (render targets measured by the installer).
enum : uint32_t
{
    PCR_RENDERFLAG_R5G6B5_TARGETS = 0x1,
    PCR_RENDERFLAG_SHADOWSCALING = 0x2,
    PCR_RENDERFLAG_ZENABLEFIX = 0x4,
};

/// Every value the renderer reads, for tools and tests that run the renderer
/// without the game's settings manager.
struct PCR_tdst_Settings
{
    uint32_t ul_Width = 800, ul_Height = 600, ul_Depth = 32, ul_FullScreen = 0;
    uint32_t aul_Options[4] = {2, 2, 2, 2};
    uint32_t aul_Switches[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t ul_Caps = PCR_CAPS_PIXELSHADER | PCR_CAPS_PIXELSHADER2;
    uint32_t ul_RenderFlags = 0;
};

/// While set (not null), the renderer reads these values instead of the
/// settings manager's. The record stays the caller's.
void PCR_SetSettingsOverride(const PCR_tdst_Settings* settings);

/// Video option n (the settings' switch n): on or off; false above 10.
bool PCR_IsVideoOptionOn(uint32_t n);
uint32_t PCR_GetCaps();
/// Changes bits of the capability word the renderer keeps for itself (the
/// occlusion-query bit decided by the capability check).
void PCR_SetCapsBits(uint32_t mask, bool on);
uint32_t PCR_GetSettingsRenderFlags();
uint32_t PCR_GetScreenWidth();
uint32_t PCR_GetScreenHeight();
uint32_t PCR_GetColourDepth();
bool PCR_IsFullScreen();
/// Texture-filtering level 0..2 (video value 0).
uint32_t PCR_GetTextureFilterLevel();
/// Shadow quality 0..2 (video value 3).
uint32_t PCR_GetShadowQuality();
