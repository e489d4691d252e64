#pragma once
// Driver requests of the graphics library's processor-side work: the sprites
// of the scatter rasteriser (18 begin, 19 one sprite, 20 end: drawn as one
// batch of quads with the texture and blend already set) and the depth
// read-back of one pixel (27) into the shared depth value.

#include <cstdint>

void PCDRV_v_ScatterBegin();
/// data: a GDI_tdst_ScatterSprite.
void PCDRV_v_ScatterSprite(uintptr_t data);
void PCDRV_v_ScatterEnd();
/// data: a GDI_tdst_ScreenPoint. Writes the camera-space depth of the pixel
/// into GDI_gf_ReadDepth; leaves it unchanged when the device cannot read it.
void PCDRV_v_ReadDepth(uintptr_t data);
/// Sprites in the open batch (for checks).
uint32_t PCDRV_ul_ScatterPending();
