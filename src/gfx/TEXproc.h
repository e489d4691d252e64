#pragma once
// Procedural textures: water ripples, fire and MPEG video whose pixels are
// computed every frame and sent to the renderer through the display
// driver's request slot.

#include <cstdint>
#include <vector>

struct GDI_tdst_DisplayData;

struct TEX_tdst_Procedural;

/// One procedural kind: its operations.
struct TEX_tdst_ProcKind
{
    uint32_t ul_Kind;  // 0 none, 1 water ripple, 2 fire, 3 video
    void* (*pfn_Create)(const uint8_t* data, uint32_t size, uint16_t width, uint16_t height);
    void (*pfn_Destroy)(TEX_tdst_Procedural* record);
    void (*pfn_Animate)(TEX_tdst_Procedural* record);
    int32_t (*pfn_Render)(TEX_tdst_Procedural* record);
};

struct TEX_tdst_Procedural
{
    int16_t w_Texture;
    uint16_t uw_Flags;  // bit 0: in direct mode the renderer owns the pixel buffer
    uint32_t* pul_Pixels;
    uint16_t uw_Width;
    uint16_t uw_Height;
    const TEX_tdst_ProcKind* pst_Kind;
    void* p_State;
    bool b_OwnPixels;
};

enum : uint32_t
{
    TEX_C_ProcRequestPixels = 12,     // {pixels, texture index}: take new pixels
    TEX_C_ProcRequestBuffer = 34,     // the renderer's pixel buffer of a texture
    TEX_C_ProcDirectMode = 0x200000,  // display texture flag
    TEX_C_ProcMaxSize = 1024,  // widest and tallest procedural texture
};

/// The record of request 12.
struct TEX_tdst_ProcPixels
{
    uint32_t* pul_Pixels;
    int32_t l_Texture;
};

/// The record of request 34: the texture's content key in, the buffer out.
struct TEX_tdst_ProcBuffer
{
    uint32_t ul_Key;
    uint32_t* pul_Pixels;
};

extern TEX_tdst_ProcKind TEX_gast_ProcKinds[4];
extern std::vector<TEX_tdst_Procedural> TEX_gst_Procedurals;

void TEX_Proc_Init();
/// A kind's state from its file data; null when the kind or the data is
/// refused (sizes of 8 or less for ripples, sides above TEX_C_ProcMaxSize).
void* TEX_Proc_Create(uint16_t kind, const uint8_t* data, uint32_t size, uint16_t width, uint16_t height);
struct TEX_tdst_FileDesc;
/// Appends a record of a kind-5 texture: kind, flags and state from the
/// file's descriptor, width, height and key from its texture entry.
void TEX_Proc_Add(int32_t texture, TEX_tdst_FileDesc* desc);
/// Frees a kind's state that no record took.
void TEX_Proc_DestroyState(uint16_t kind, void* state);
/// Appends a record with its fields given.
void TEX_Proc_AddRecord(int16_t texture, uint16_t kind, uint16_t flags, void* state, uint16_t width, uint16_t height,
                  uint32_t key);
void TEX_Proc_AllocPixels(GDI_tdst_DisplayData* display);
void TEX_Proc_Update(GDI_tdst_DisplayData* display);
TEX_tdst_Procedural* TEX_Proc_Find(int16_t texture);
/// The record of the texture whose entry has that content key, or null.
TEX_tdst_Procedural* TEX_Proc_FindKey(uint32_t key);
void TEX_Proc_FreeAll(GDI_tdst_DisplayData* display);

/// The ripple drops shared by every ripple texture, back to their start.
void TEX_Proc_ResetRipples();
/// Sets a fire's mode (0 rising heat, 1 in-place blur).
void TEX_Proc_SetFireMode(TEX_tdst_Procedural* record, uint32_t mode);
/// The heights (ripple) or heat (fire) field A of a record, for tests and
/// scripts that seed them.
int16_t* TEX_Proc_RippleField(TEX_tdst_Procedural* record);
uint8_t* TEX_Proc_FireField(TEX_tdst_Procedural* record);
