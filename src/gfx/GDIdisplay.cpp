// Display data: creation, window and world attach, frame begin and end, and
// the library's start-up and close-down.

#include "gfx/GDIdisplay.h"

#include "gfx/GFXtexparams.h"

#include <algorithm>
#include <cstring>

#include "base/memory/Allocator.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GFXobject.h"
#include "gfx/GFXtexparams.h"
#include "gfx/TEXproc.h"
#include "gfx/pending/GFXpending.h"
#include "pc/GameSettingsMgr.h"

GDI_tdst_DisplayData* GDI_gpst_CurrentDisplay = nullptr;
GDI_tdst_DisplayData* GDI_gpst_MainDisplay = nullptr;

namespace
{

constexpr int32_t kLightCapacity = 100;
constexpr int32_t kReservedTextures = 500;
constexpr int32_t kReservedPalettes = 150;

/// Set while GDI_ReattachWindow moves the display to another window.
bool s_b_Reattaching = false;

// Throws instead of returning null, so callers need no check. The zero fill is what gives a new
// display its null pointers, zero counts and cleared flags.
void* AllocZeroed(uint32_t size)
{
    void* block = MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(size);
    std::memset(block, 0, size);
    return block;
}

}  // namespace

void GFX_Init()
{
    GFX_InitObjectTypes();
    MAT_InitMaterialTypes();
    LIGHT_InitLightType();
    GEO_InitGeometryType();
    LOD_InitSmallTypes();
    STR_InitTextType();
    PAG_InitParticleType();
    TEX_Proc_Init();
    TEX_List_Init();
    // Must come before anything is queued for depth-sorted drawing, as it gives the node pool its
    // start pointers.
    GDI_DepthLists_Init();
    ELS_InitElementSetType();
    TWO_InitTwoTextureType();
}

void GFX_Close()
{
    STR_FreeWorkObject();
    FX_Close();
    TEX_List_Close();
    GFX_FreeTextureParams();
}

GDI_tdst_DisplayData* GDI_CreateDisplayData()
{
    auto* d = static_cast<GDI_tdst_DisplayData*>(AllocZeroed(sizeof(GDI_tdst_DisplayData)));
    try
    {
        d->puc_WorkArea = static_cast<uint8_t*>(AllocZeroed(GDI_Cul_WorkAreaSize));
        d->st_LightList.dpst_Lights =
            static_cast<OBJ_tdst_GameObject**>(AllocZeroed(kLightCapacity * sizeof(OBJ_tdst_GameObject*)));
    }
    catch (...)
    {
        // Releases what was allocated before passing the exception on. The display block starts
        // zeroed, so puc_WorkArea is null here when its own allocation was the one that failed.
        MEM_Free(d->puc_WorkArea);
        MEM_Free(d);
        throw;
    }
    // Points into the work area, so it is not freed separately; 782096 - 2008 leaves 780088 bytes
    // from here to the end of the block.
    d->puc_WorkScratch = d->puc_WorkArea + GDI_Cul_WorkScratchOffset;
    d->st_LightList.l_Capacity = kLightCapacity;
    d->ul_DisplayDrawMask = GDI_Cul_InitialDrawMask;
    d->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask;
    d->st_ViewSettings.f_Scale = 1.0f;
    d->st_ViewSettings.f_FreeAspect = 1.0f;
    d->st_ViewSettings.l_AspectMode = 2;
    CAM_InitCamera(&d->st_Camera);
    GDI_InitMatrixStack(&d->st_MatrixStack);
    TEX_InitDisplaySettings(d);
    return d;
}

// Resets only the count; the record and its buffer stay allocated for further use.
void GDI_ClearShadowRecord(GDI_tdst_DisplayData* display)
{
    if (display && display->pst_ShadowRecord) display->pst_ShadowRecord->ul_Count = 0;
}

void GDI_FreeShadowRecord(GDI_tdst_DisplayData* display)
{
    if (!display || !display->pst_ShadowRecord) return;
    // The buffer goes first because its only pointer here is in the record. Clearing the display's
    // pointer afterwards makes a second call do nothing.
    MEM_Free(display->pst_ShadowRecord->p_Buffer);
    MEM_Free(display->pst_ShadowRecord);
    display->pst_ShadowRecord = nullptr;
}

// Neither closes the driver nor detaches the world; GDI_DetachWindow does both and needs the
// display still alive, so it belongs before this call. The current display ends up null even if
// another display was current on entry.
void GDI_DestroyDisplayData(GDI_tdst_DisplayData* display)
{
    if (!display) return;
    GDI_gpst_CurrentDisplay = display;
    GDI_FreeShadowRecord(display);
    GDI_FreeMatrixStack(&display->st_MatrixStack);
    MEM_Free(display->st_LightList.dpst_Lights);
    MEM_Free(display->puc_WorkArea);
    MEM_Free(display);
    GDI_gpst_CurrentDisplay = nullptr;
    if (GDI_gpst_MainDisplay == display) GDI_gpst_MainDisplay = nullptr;
}

uint32_t GDI_DriverOpen(GDI_tdst_DisplayData* display)
{
    return display->st_Driver.pfn_Open();
}

void GDI_DriverReserved(GDI_tdst_DisplayData* display, uint32_t value)
{
    display->st_Driver.pfn_Reserved(value);
}

int32_t GDI_AttachWindow(GDI_tdst_DisplayData* display, uintptr_t window)
{
    // Read before the detach, which sets the handle to 0.
    bool attachedBefore = display->h_Wnd != 0;
    if (attachedBefore) GDI_DetachWindow(display);
    display->h_Wnd = window;
    // Without a settings manager the screen size already in the display is kept.
    if (PC_gpst_GameSettingsMgr)
    {
        const PC_tdst_VideoSettings& video = PC_gpst_GameSettingsMgr->GetVideoSettings();
        display->l_ScreenWidth = int32_t(video.ul_Width);
        display->l_ScreenHeight = int32_t(video.ul_Height);
    }
    int32_t larger = std::max(display->l_ScreenWidth, display->l_ScreenHeight);
    // A 1920 x 1080 screen gives 255 / 1920, about 0.133. A size of zero gives 0 instead of a
    // division by zero.
    display->f_ColourScale = larger > 0 ? 255.0f / float(larger) : 0.0f;
    CAM_SetupViewport(&display->st_ViewSettings, &display->st_Camera, display->l_ScreenWidth,
                      display->l_ScreenHeight);
    // During a reattach the driver is still open, so only the handle, size and viewport are
    // renewed. A display that had no window goes on to the driver's Init even then.
    if (s_b_Reattaching && attachedBefore) return 1;
    int32_t result = display->st_Driver.pfn_Init(window, display);
    display->st_Driver.pfn_ReserveTextures(display, kReservedTextures, kReservedPalettes);
    return result;
}

// In a reattach only the handle is dropped, leaving the world and driver for GDI_ReattachWindow to
// deal with. Otherwise the world is detached first, while the driver is still open.
int32_t GDI_DetachWindow(GDI_tdst_DisplayData* display)
{
    display->h_Wnd = 0;
    if (s_b_Reattaching) return 1;
    GDI_DetachWorld(display);
    return display->st_Driver.pfn_Close(display);
}

int32_t GDI_ReattachWindow(GDI_tdst_DisplayData* display, uintptr_t window)
{
    // The flag turns the nested attach and detach into a plain change of handle, size and
    // viewport. It is lowered before the world is detached and the driver adapts to the new
    // window.
    s_b_Reattaching = true;
    GDI_AttachWindow(display, window);
    s_b_Reattaching = false;
    // Saved because GDI_DetachWorld clears the display's pointer, and the world is attached again
    // once the driver has accepted the window.
    WOR_tdst_World* world = display->pst_World;
    GDI_DetachWorld(display);
    if (!display->st_Driver.pfn_Readapt(window, display)) return 0;
    GDI_AttachWorld(display, world);
    return 1;
}

// A null world is accepted: the old one is detached and the call still answers 1. Attaching the
// world already in place also goes through a full detach.
int32_t GDI_AttachWorld(GDI_tdst_DisplayData* display, WOR_tdst_World* world)
{
    if (!display) return 0;
    GDI_DetachWorld(display);
    GDI_gpst_CurrentDisplay = display;
    display->pst_World = world;
    if (world)
    {
        if (TEX_List_HasNewTextures()) GDI_LoadWorldTextures(display, world);
        FX_InvalidateMapPalettes(world);
    }
    return 1;
}

int32_t GDI_DetachWorld(GDI_tdst_DisplayData* display)
{
    if (display->pst_World)
    {
        // Made current before the procedural textures are freed, and left current afterwards.
        GDI_gpst_CurrentDisplay = display;
        TEX_Proc_FreeAll(display);
        display->pst_World = nullptr;
    }
    return 1;
}

void GDI_BeginDisplay(GDI_tdst_DisplayData* display)
{
    GDI_gpst_CurrentDisplay = display;
    // A frozen display skips the clear, the fog request and the frame count, but its viewport,
    // camera, matrix stack and light list are still set up below.
    if (!(display->ul_StateFlags & GDI_Cul_SF_Frozen))
    {
        uint32_t colour = display->pst_World ? display->pst_World->ul_BackgroundColour : 0;
        if (display->ul_StateFlags & GDI_Cul_SF_ClearDepthOnly)
        {
            display->st_Driver.pfn_Clear(2, colour);
            // The flag serves one clear. If it is raised while the display is frozen, it waits for
            // the first frame that is not.
            display->ul_StateFlags &= ~GDI_Cul_SF_ClearDepthOnly;
        }
        else
        {
            display->st_Driver.pfn_Clear(3, colour);
        }
        display->st_Driver.pfn_Request(1, reinterpret_cast<uintptr_t>(&display->st_Fog));
        ++display->ul_FrameCounter;
    }
    CAM_SetupViewport(&display->st_ViewSettings, &display->st_Camera, display->l_ScreenWidth,
                      display->l_ScreenHeight);
    display->st_Driver.pfn_SetView(&display->st_Camera);
    CAM_ComputeViewMatrix(&display->st_Camera);
    // The stack base comes from the camera's inverse matrix, so this has to follow
    // CAM_ComputeViewMatrix; otherwise objects would be placed with the previous view.
    GDI_ResetMatrixStack(&display->st_MatrixStack, &display->st_Camera.st_InverseMatrix);
    display->st_LightList.l_Count = 0;
}

void GDI_EndDisplay(GDI_tdst_DisplayData* display)
{
    GDI_gpst_CurrentDisplay = display;
    // Drawn ahead of the flip so that it is part of the presented frame; it is drawn even when the
    // flip is then skipped.
    if ((display->ul_StateFlags & GDI_Cul_SF_DrawEffectOverlay) && display->pst_World)
        FX_DrawOverlay(display, display->pst_World);
    if (display->ul_StateFlags & (GDI_Cul_SF_SkipFlipOnce | GDI_Cul_SF_Frozen))
    {
        // Only the one-time flag is dropped; a frozen display goes on skipping the flip until its
        // own flag is cleared elsewhere.
        display->ul_StateFlags &= ~GDI_Cul_SF_SkipFlipOnce;
        return;
    }
    display->st_Driver.pfn_Flip();
}

// Text variables.

char STR_gasz_TextVariables[STR_Cul_TextVariableCount][STR_Cul_TextVariableLength + 1];

// Only the low byte of the index counts, so 256 selects variable 0 while 9 is ignored. Null text
// empties the variable, and a 40-character text keeps its first 31.
void STR_SetTextVariable(uint32_t index, const char* text)
{
    index &= 0xFF;
    if (index >= STR_Cul_TextVariableCount) return;
    char* v = STR_gasz_TextVariables[index];
    size_t n = text ? strnlen(text, STR_Cul_TextVariableLength) : 0;
    if (n) std::memcpy(v, text, n);
    v[n] = 0;
}

// Writes one character without moving the terminator, so it can expose older text: after "hello"
// and then "hi", putting x at position 2 gives "hixlo". Positions from 31 to 255 write nothing,
// and larger ones wrap to their low byte.
void STR_SetTextVariableChar(uint32_t index, uint32_t position, char character)
{
    index &= 0xFF;
    if (index >= STR_Cul_TextVariableCount) return;
    char* v = STR_gasz_TextVariables[index];
    v[STR_Cul_TextVariableLength] = 0;
    position &= 0xFF;
    if (position < STR_Cul_TextVariableLength) v[position] = character;
}

uint32_t STR_GetTextVariableLength(uint32_t index)
{
    index &= 0xFF;
    if (index >= STR_Cul_TextVariableCount) return 0;
    // The bound takes in the last byte, which both setters keep at 0, so the result is at most 31.
    return uint32_t(strnlen(STR_gasz_TextVariables[index], STR_Cul_TextVariableLength + 1));
}

// Returns the live storage, so a later set changes the text behind a pointer already handed out.
// An index of 8 to 255 gives null.
const char* STR_GetTextVariable(uint32_t index)
{
    index &= 0xFF;
    return index < STR_Cul_TextVariableCount ? STR_gasz_TextVariables[index] : nullptr;
}

void GDI_StampAfterLoad(GDI_tdst_DisplayData* display)
{
    if (display) display->ul_FrameCounter += 2000;
}
