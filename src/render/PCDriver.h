#pragma once
// The PC display driver: the routines the graphics library's driver slots
// reach, and the screen drawing that the menus and the front end call
// directly. Colours arrive as 0xAABBGGRR and are R/B-swapped for the device.
// Every routine does nothing while the renderer has no usable device.

#include <cstdint>

struct PCNamedTexture;

/// Creates the device on the window (null: a hidden window of its own) and
/// initialises every renderer manager; 0, or 0x80004005.
uint32_t Xbox_l_Init(void* window, void* display);
uint32_t Xbox_l_Close();
/// flags bit 0: colour target, bit 1: depth and stencil.
uint32_t Xbox_l_Clear(uint32_t flags, uint32_t colour);
void Xbox_v_Flip();
void Xbox_v_SetTextureBlend(int32_t texture, uint32_t blendFlags, uint32_t colour);
/// -1: back to the back buffer; otherwise a shadow texture (when shadows exist).
void Xbox_v_SetRenderTarget(int32_t slot, uint32_t clear);
/// x, y in pixels; width and height as fractions of the back buffer.
uint32_t Xbox_l_DrawRectangle(float x, float y, float widthFraction, float heightFraction, uint32_t colour,
                              uint32_t blendMode);
uint32_t Xbox_l_DrawRotatedQuad(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
                                float vBottom, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                float angle, uint32_t blendMode, PCNamedTexture* texture);
