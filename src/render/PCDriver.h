#pragma once
// The PC display driver: the routines the graphics library's driver slots
// reach, and the screen drawing that the menus and the front end call
// directly. Colours arrive as 0xAABBGGRR and are R/B-swapped for the device.
// Every routine does nothing while the renderer has no usable device.

#include <cstdint>

struct PCNamedTexture;
struct PCR_tdst_Light;
struct MATH_tdst_Matrix;
struct CAM_tdst_Camera;
struct GDI_tdst_FogParams;
struct GDI_tdst_DisplayData;
struct MATH_tdst_Vector;
struct GEO_tdst_UV;
struct GEO_tdst_Element;
struct TEX_tdst_FileDesc;
struct PCR_tdst_ElementInputs;
struct PCR_tdst_ElementData;
struct PCTextureDescriptor;

/// Creates the device on the window (null: a hidden window of its own) and
/// initialises every renderer manager; 0, or 0x80004005.
uint32_t PCDRV_l_Init(void* window, void* display);
uint32_t PCDRV_l_Close();
/// flags bit 0: colour target, bit 1: depth and stencil.
uint32_t PCDRV_l_Clear(uint32_t flags, uint32_t colour);
void PCDRV_v_Flip();
void PCDRV_v_SetTextureBlend(int32_t texture, uint32_t blendFlags, uint32_t colour);
/// -1: back to the back buffer; otherwise a shadow texture (when shadows exist).
void PCDRV_v_SetRenderTarget(int32_t slot, uint32_t clear);
/// x, y in pixels; width and height as fractions of the back buffer.
uint32_t PCDRV_l_DrawRectangle(float x, float y, float widthFraction, float heightFraction, uint32_t colour,
                              uint32_t blendMode);
uint32_t PCDRV_l_DrawRotatedQuad(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
                                float vBottom, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                float angle, uint32_t blendMode, PCNamedTexture* texture);
/// The textured quad (x0, y0) to (x1, y1) in pixels, white, opaque, for a
/// picture drawn apart from the game's display (the movies): nothing of the
/// current display is read.
uint32_t PCDRV_l_DrawScreenPicture(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
                                  float vBottom, PCNamedTexture* texture);

/// Object-to-view matrix of the following draws (slots 8 and 23).
int32_t PCDRV_l_SetMatrix(const MATH_tdst_Matrix* matrix);
/// Viewport and projection from the camera and the current display's view settings.
void PCDRV_v_SetView(CAM_tdst_Camera* camera);
/// 1: fog record; 18, 19, 20: scattered sprites; 22: palette upload; 27: depth
/// read-back; 31, 32, 35 accepted; others warned about. Always 0.
uintptr_t PCDRV_l_Request(uint32_t id, uintptr_t data);
void PCDRV_v_SetFog(const GDI_tdst_FogParams* fog);
/// A light of the lighting pass for the current object; a fifth is dropped.
void PCDRV_v_AddLight(uint32_t kind, const PCR_tdst_Light& light);

// The graphics library's records as the drawing and texture routines read them.
/// Positions, normals, colours and UVs of a draw from the display's current
/// geometry and work area; the UV count follows the array handed over.
void PCDRV_FillInputs(GDI_tdst_DisplayData* display, MATH_tdst_Vector* points, GEO_tdst_UV* uvs, int32_t pointCount,
                      PCR_tdst_ElementInputs* in);
/// Triangles, strips (when the geometry carries them) and the prebuilt index
/// list (while the geometry's prebuilt buffer is the bound stream).
void PCDRV_FillElement(GDI_tdst_DisplayData* display, GEO_tdst_Element* element, PCR_tdst_ElementData* e);
void PCDRV_FillTextureDescriptor(TEX_tdst_FileDesc* file, PCTextureDescriptor* out);
/// Request 22: the texture list's palette index into the palette slot of that number.
void PCDRV_UploadListPalette(int32_t index);
