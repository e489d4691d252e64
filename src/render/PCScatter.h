#pragma once
// Driver requests of the graphics library's processor-side work: the sprites
// of the scatter rasteriser (18 begin, 19 one sprite, 20 end: drawn in
// batches of quads with the texture and blend already set) and the depth
// read-back of one pixel (27) into the shared depth value.

#include <cstddef>
#include <cstdint>

/// Quads drawn per batch: a full batch is drawn at once.
constexpr uint32_t PCDRV_Cul_ScatterQuadsPerBatch = 16384;
/// Sprites drawn per frame; later ones are dropped (logged once per run).
constexpr uint32_t PCDRV_Cul_ScatterSpritesPerFrame = 262144;

void PCDRV_v_ScatterBegin();
/// data: a GDI_tdst_ScatterSprite.
void PCDRV_v_ScatterSprite(uintptr_t data);
void PCDRV_v_ScatterEnd();
/// Starts a new frame's sprite count (the flip calls it).
void PCDRV_v_ScatterEndFrame();
/// Sprites taken in this frame, and the bytes the batch holds (for checks).
uint32_t PCDRV_ul_ScatterFrameSprites();
size_t PCDRV_ul_ScatterBatchBytes();
/// data: a GDI_tdst_ScreenPoint. Writes the camera-space depth of the pixel
/// into GDI_gf_ReadDepth; leaves it unchanged when the device cannot read it.
void PCDRV_v_ReadDepth(uintptr_t data);
/// Sprites in the open batch (for checks).
uint32_t PCDRV_ul_ScatterPending();
