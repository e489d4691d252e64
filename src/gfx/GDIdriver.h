#pragma once
// The renderer driver: 24 function slots through which the graphics library
// clears, draws, uploads textures and presents. The library never calls the
// renderer directly. GDI_DRIVER_SLOTS names every slot once, in table order,
// with its result and arguments; the struct, the slot names used in messages
// and the null driver are all generated from it.

#include <cstdint>

struct GDI_tdst_DisplayData;
struct CAM_tdst_Camera;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
struct GEO_tdst_Element;
struct GEO_tdst_SpriteElement;
struct GEO_tdst_UV;
struct TEX_tdst_Texture;
struct TEX_tdst_FileDesc;
struct TEX_tdst_Palette;

/// Bumped whenever a slot's signature changes.
constexpr uint32_t GDI_Cul_DriverVersion = 1;
constexpr uint32_t GDI_Cul_DriverSlotCount = 24;

// X(index, Name, result, (arguments))
#define GDI_DRIVER_SLOTS(X)                                                                                   \
    /* Called once at window attach; the result is kept as the display's driver data. */                    \
    X(0, Open, uint32_t, ())                                                                                  \
    /* Called with Open's result when the window is destroyed. */                                             \
    X(1, Reserved, void, (uint32_t openResult))                                                               \
    /* Creates the device for the window; negative on failure. */                                             \
    X(2, Init, int32_t, (uintptr_t window, GDI_tdst_DisplayData * display))                                   \
    /* Releases the device. */                                                                                \
    X(3, Close, int32_t, (GDI_tdst_DisplayData * display))                                                    \
    /* Moves the device to another window; 0 means refused. */                                                \
    X(4, Readapt, int32_t, (uintptr_t window, GDI_tdst_DisplayData * display))                                \
    /* Bit 0 colour, bit 1 depth and stencil; colour 0xAABBGGRR. */                                           \
    X(5, Clear, int32_t, (uint32_t flags, uint32_t colour))                                                   \
    /* x, y in pixels; width, height as fractions of the screen. */                                           \
    X(6, DrawRectangle, void, (float x, float y, float width, float height, uint32_t colour, uint32_t blend)) \
    /* Presents the frame and opens the next. */                                                              \
    X(7, Flip, void, ())                                                                                      \
    /* Object-to-view matrix for the following draws. */                                                     \
    X(8, SetMatrix, int32_t, (const MATH_tdst_Matrix* matrix))                                                \
    /* Viewport and projection from the camera and the display's view settings. */                           \
    X(9, SetView, void, (CAM_tdst_Camera * camera))                                                           \
    /* One geometry element with the work area's colours and texture coordinates. */                          \
    X(10, DrawElement, int32_t,                                                                               \
      (GEO_tdst_Element * element, MATH_tdst_Vector * points, GEO_tdst_UV * uvs, int32_t pointCount))         \
    /* Generic request by id (1 fog record, 34 pixel buffer, ...). */                                         \
    X(11, Request, uintptr_t, (uint32_t id, uintptr_t data))                                                  \
    /* Texture (-1 none) and blend of a material layer; top byte of value = layer alpha. */                   \
    X(12, SetTextureBlend, void, (int32_t texture, uint32_t blendFlags, uint32_t value))                      \
    /* The element's points as camera-facing quads. */                                                        \
    X(13, DrawSprites, int32_t, (GEO_tdst_SpriteElement * element, MATH_tdst_Vector * points, int32_t pointCount)) \
    /* Called with 500 and 150 after Init. */                                                                 \
    X(14, ReserveTextures, int32_t, (GDI_tdst_DisplayData * display, int32_t textures, int32_t palettes))     \
    X(15, LoadTexture, int32_t,                                                                               \
      (GDI_tdst_DisplayData * display, TEX_tdst_Texture * texture, TEX_tdst_FileDesc * descriptor))           \
    /* Uploads pixel data unchanged. */                                                                       \
    X(16, LoadTextureDirect, int32_t,                                                                         \
      (GDI_tdst_DisplayData * display, TEX_tdst_Texture * texture, TEX_tdst_FileDesc * descriptor))           \
    X(17, LoadPalette, int32_t, (GDI_tdst_DisplayData * display, TEX_tdst_Palette * palette, int32_t index))  \
    /* Callers pass -1 as the copy source. */                                                                 \
    X(18, SetTexturePalette, void,                                                                            \
      (GDI_tdst_DisplayData * display, int32_t texture, int32_t link, int32_t palette, int32_t copySource))   \
    /* Never called. */                                                                                       \
    X(19, Reserved2, void, ())                                                                                \
    X(20, UnloadTexture, void, (GDI_tdst_DisplayData * display, int32_t texture))                             \
    X(21, UnloadPalette, void, (GDI_tdst_DisplayData * display, int32_t palette))                             \
    /* -1 is the back buffer. */                                                                              \
    X(22, SetRenderTarget, void, (int32_t texture))                                                           \
    X(23, SetMatrix2, int32_t, (const MATH_tdst_Matrix* matrix))

#define GDI_DRIVER_SLOT_TYPE(index, Name, result, args) typedef result(*GDI_tdpfn_##Name) args;
GDI_DRIVER_SLOTS(GDI_DRIVER_SLOT_TYPE)
#undef GDI_DRIVER_SLOT_TYPE

/// The 24 slots in table order; a slot is named pfn_<Name>.
struct GDI_tdst_Driver
{
#define GDI_DRIVER_SLOT_FIELD(index, Name, result, args) GDI_tdpfn_##Name pfn_##Name;
    GDI_DRIVER_SLOTS(GDI_DRIVER_SLOT_FIELD)
#undef GDI_DRIVER_SLOT_FIELD
};
static_assert(sizeof(GDI_tdst_Driver) == GDI_Cul_DriverSlotCount * sizeof(void*), "24 slots, nothing else");

/// Slot name by index ("Open", ..., "SetMatrix2"); null past the table.
const char* GDI_sz_DriverSlotName(uint32_t slot);
/// Index of the first null slot of driver, or -1 when every slot is set.
int32_t GDI_l_FirstMissingSlot(const GDI_tdst_Driver* driver);

/// A driver whose every slot does nothing: Open 0, Init 1, Readapt 0 (refused),
/// Request 0, every other result 0. The library runs on it without a renderer.
extern const GDI_tdst_Driver GDI_gst_NullDriver;

/// Copies driver into the display's slots. A driver of another version, or one
/// with a null slot, is refused (the log names the missing slot) and the
/// display keeps its slots; answers 1 when installed, 0 when refused.
int32_t GDI_InstallDriver(GDI_tdst_DisplayData* display, const GDI_tdst_Driver* driver, uint32_t version);
/// Fills the 24 slots with the PC renderer's routines; answers 1.
int32_t GDI_InstallPCDriver(GDI_tdst_DisplayData* display);
