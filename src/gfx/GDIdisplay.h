#pragma once
// The display data: the one context through which the graphics library draws.
// It holds the renderer driver's 24 slots, the attached window and world, the
// screen size, the draw masks, the camera and matrix stack, the light list,
// the per-frame work area and the state flags. While graphics code runs,
// GDI_gpst_CurrentDisplay names the display being drawn.
//
// A frame is GDI_BeginDisplay (clear, fog request, viewport, view matrix as
// the stack's base), the world display pass, then GDI_EndDisplay (present).

#include <cstdint>

#include "gfx/CAMcamera.h"
#include "gfx/GDIdriver.h"

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;
struct GFX_tdst_Object;
struct LIGHT_tdst_Light;

/// Initial global and current draw masks.
constexpr uint32_t GDI_Cul_InitialDrawMask = 0x0D22557F;

/// Size of the display's work area and the offset of its scratch region.
constexpr uint32_t GDI_Cul_WorkAreaSize = 782096;
constexpr uint32_t GDI_Cul_WorkScratchOffset = 2008;

/// Per-object render flags (ul_ObjectFlags).
constexpr uint32_t GDI_Cul_OF_UVPerPoint = 0x2;
constexpr uint32_t GDI_Cul_OF_TransparentAllAtOnce = 0x4;
constexpr uint32_t GDI_Cul_OF_TransparentAtOnce = 0x8;
constexpr uint32_t GDI_Cul_OF_FixedQuadUV = 0x10;
constexpr uint32_t GDI_Cul_OF_DeformedPoints = 0x400;
constexpr uint32_t GDI_Cul_OF_Queued = 0x1000;
constexpr uint32_t GDI_Cul_OF_LightMapPass = 0x2000;
constexpr uint32_t GDI_Cul_OF_Flushing = 0x10000;
/// Bits kept when an object starts drawing.
constexpr uint32_t GDI_Cul_OF_KeptPerObject = 0x10804;

/// State flags (ul_StateFlags).
constexpr uint32_t GDI_Cul_SF_LightsSelected = 0x2;
constexpr uint32_t GDI_Cul_SF_Type6Selected = 0x4;
constexpr uint32_t GDI_Cul_SF_DefaultSelected = 0x20;
constexpr uint32_t GDI_Cul_SF_Frozen = 0x80;
constexpr uint32_t GDI_Cul_SF_SkipFlipOnce = 0x200000;
constexpr uint32_t GDI_Cul_SF_ClearDepthOnly = 0x400000;
constexpr uint32_t GDI_Cul_SF_DrawEffectOverlay = 0x20000000;

/// Fog record handed to the driver's Request slot with id 1 at each frame
/// start (and by the geometry render per object).
struct GDI_tdst_FogParams
{
    uint32_t ul_Flags;  ///< bit 0: fog on
    uint32_t ul_Colour;  ///< 0xAABBGGRR
    float f_Start;
    float f_End;
    float f_Density;
};

/// Lights gathered for the frame; emptied at each frame start.
struct GDI_tdst_LightList
{
    int32_t l_Capacity;  ///< 100
    int32_t l_Count;
    OBJ_tdst_GameObject** dpst_Lights;  ///< l_Capacity light objects; owned
};

/// The at most three strongest lights of the object being drawn.
struct GDI_tdst_StrongestLights
{
    int32_t l_Count;
    int32_t l_Count2;
    OBJ_tdst_GameObject** dpst_Lights;
};

/// Texture flags and memory budgets of a display (TEX_InitDisplaySettings).
struct GDI_tdst_TextureSettings
{
    uint32_t ul_Flags;  ///< TEX_Cul_Set*
    uint32_t ul_Second;
    uint32_t ul_Budget;  ///< bytes for normally loaded textures
    uint32_t ul_Remaining;  ///< budget - used after the budget pass (may wrap below 0)
    uint32_t ul_Used;
    uint32_t ul_DirectBudget;  ///< bytes for directly loaded textures
    uint32_t ul_DirectUsed;
    uint32_t ul_DirectRemaining;
};

/// Work record of the shadow modifiers: a count and an owned buffer.
struct GDI_tdst_ShadowRecord
{
    uint32_t ul_Count;
    void* p_Buffer;  ///< owned
};

struct GDI_tdst_DisplayData
{
    GDI_tdst_Driver st_Driver;
    uintptr_t h_Wnd;  ///< attached window; 0 when detached
    uint32_t ul_DisplayDrawMask;  ///< global draw mask
    uint32_t ul_ObjectFlags;  ///< GDI_Cul_OF_*
    MATH_tdst_Vector* pst_CurrentPoints;  ///< the points the geometry render draws from
    uint32_t ul_CurrentDrawMask;  ///< the mask in force for the object being drawn
    float f_ColourScale;  ///< 255 / max(width, height), set on window attach
    uint32_t* pul_CurrentGeoColours;  ///< colours of the geometry drawn, or null
    uint32_t* pul_CurrentVertexColours;  ///< the object's own colours, or null
    OBJ_tdst_GameObject* pst_CurrentGameObject;
    OBJ_tdst_GameObject* pst_LightingSource;  ///< object whose light set lights the current one
    GFX_tdst_Object* pst_CurrentGraphicObject;
    GFX_tdst_Object* pst_OverlayMaterial;  ///< drawn again over every element, or null
    int32_t l_ScreenWidth;
    int32_t l_ScreenHeight;
    CAM_tdst_ViewSettings st_ViewSettings;
    CAM_tdst_Camera st_Camera;
    CAM_tdst_Camera st_SavedCamera;  ///< the world display pass restores the camera from it
    GDI_tdst_LightList st_LightList;
    GDI_tdst_StrongestLights st_StrongestLights;
    GDI_tdst_MatrixStack st_MatrixStack;
    uint8_t* puc_WorkArea;  ///< GDI_Cul_WorkAreaSize zeroed bytes; owned
    /// Scratch region of the work area (GDI_Cul_WorkScratchOffset bytes in),
    /// kept as a typed pointer rather than a word inside the block.
    uint8_t* puc_WorkScratch;
    GDI_tdst_FogParams st_Fog;
    GDI_tdst_TextureSettings st_TexSettings;
    int32_t al_TextureCounts[2];  ///< textures uploaded by the last world load (plain, compressed)
    uint32_t ul_TextureMemoryTotal;  ///< bytes of the textures in the renderer
    uint32_t ul_CurrentAmbient;
    uint32_t ul_StateFlags;  ///< GDI_Cul_SF_*
    uint32_t ul_DriverData;  ///< what the driver's Open slot returned
    WOR_tdst_World* pst_World;  ///< attached world, or null
    GDI_tdst_ShadowRecord* pst_ShadowRecord;  ///< owned
    uint8_t uc_MainPass;  ///< set by the world display pass when it draws the visible objects
    uint32_t ul_FrameCounter;  ///< frames begun with a clear
    float f_MotionBlurSuspend;  ///< the motion blur draws nothing while above 0
    float f_Letterbox;  ///< fraction of the screen height under black bars at the top and bottom; 0 none
};

/// The display the graphics code draws now.
extern GDI_tdst_DisplayData* GDI_gpst_CurrentDisplay;
/// The game window's display.
extern GDI_tdst_DisplayData* GDI_gpst_MainDisplay;

/// First word of the work area (bit 0x1 cleared before each queued object is drawn).
inline uint32_t& GDI_WorkAreaWord(GDI_tdst_DisplayData* display)
{
    return *reinterpret_cast<uint32_t*>(display->puc_WorkArea);
}

// Library start-up and close-down.
void GFX_Init();
void GFX_Close();

// Display lifetime. Allocation failure raises ixo::MemoryException.
GDI_tdst_DisplayData* GDI_CreateDisplayData();
/// Null is ignored; the current display is null afterwards.
void GDI_DestroyDisplayData(GDI_tdst_DisplayData* display);
void GDI_ClearShadowRecord(GDI_tdst_DisplayData* display);
void GDI_FreeShadowRecord(GDI_tdst_DisplayData* display);

/// Driver slot 0 (Open) and slot 1 (Reserved, with Open's result).
uint32_t GDI_DriverOpen(GDI_tdst_DisplayData* display);
void GDI_DriverReserved(GDI_tdst_DisplayData* display, uint32_t value);

// Window and world.
/// Answers driver Init's result (negative on failure), or 1 during a reattach.
int32_t GDI_AttachWindow(GDI_tdst_DisplayData* display, uintptr_t window);
/// Answers driver Close's result, or 1 during a reattach.
int32_t GDI_DetachWindow(GDI_tdst_DisplayData* display);
/// Answers 0 when the driver refuses the new window (no world attached then), else 1.
int32_t GDI_ReattachWindow(GDI_tdst_DisplayData* display, uintptr_t window);
int32_t GDI_AttachWorld(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
int32_t GDI_DetachWorld(GDI_tdst_DisplayData* display);
void GDI_LoadWorldTextures(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
/// Clears the current display's counts of textures the last world load uploaded.
void GDI_ClearLoadedTextureCount();

/// After a world-list load: the display's frame counter moves 2000 frames on,
/// so that no per-frame stamp taken before the load matches a frame after it.
void GDI_StampAfterLoad(GDI_tdst_DisplayData* display);

// Frame.
void GDI_BeginDisplay(GDI_tdst_DisplayData* display);
void GDI_EndDisplay(GDI_tdst_DisplayData* display);

// Text variables: eight strings of at most 31 characters, empty at start-up.
constexpr uint32_t STR_Cul_TextVariableCount = 8;
constexpr uint32_t STR_Cul_TextVariableLength = 31;
extern char STR_gasz_TextVariables[STR_Cul_TextVariableCount][STR_Cul_TextVariableLength + 1];
void STR_SetTextVariable(uint32_t index, const char* text);
void STR_SetTextVariableChar(uint32_t index, uint32_t position, char character);
uint32_t STR_GetTextVariableLength(uint32_t index);
const char* STR_GetTextVariable(uint32_t index);
