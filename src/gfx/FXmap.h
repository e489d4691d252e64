#pragma once
// The map panel (effect type 16): a map texture in a screen rectangle,
// scrolled to keep a main object in the middle, with up to fifteen further
// tracked objects as icons, turned with the camera's heading, growing when
// shown and shrinking when hidden, and known zones marked in its palette.

#include <cstdint>

#include "gfx/FXtypes.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct FX_tdst_Effect;

constexpr int32_t FX_Cl_MapTracked = 16;

constexpr uint32_t FX_Cul_MapSaved = 0x1;
constexpr uint32_t FX_Cul_MapBlink = 0x2;
constexpr uint32_t FX_Cul_MapHidden = 0x4;
constexpr uint32_t FX_Cul_MapShowing = 0x8;
constexpr uint32_t FX_Cul_MapHiding = 0x10;
constexpr uint32_t FX_Cul_MapZoneMode = 0x20;
constexpr uint32_t FX_Cul_MapScreenMode = 0x40;

/// The parameters scripts reach keep their offsets (0..111); the tracked
/// objects are pointers and follow in this platform's layout.
struct FX_tdst_MapPanel
{
    MATH_tdst_Vector st_Corner1;       ///< 16200 (z: depth)
    MATH_tdst_Vector st_Corner2;       ///< 16201
    MATH_tdst_Vector st_WorldOrigin;   ///< 16202
    MATH_tdst_Vector st_WorldSize;     ///< 16203
    MATH_tdst_Vector st_IconCentre;    ///< 16204
    MATH_tdst_Vector st_ScreenCorner1;  ///< 16205
    MATH_tdst_Vector st_ScreenCorner2;  ///< 16206
    float f_Zoom;         ///< 16000
    float f_BlinkPeriod;  ///< 16001
    float f_FadeTime;     ///< 16002, 0.2 at creation
    float f_FadeTimer;    ///< 16003
    uint8_t uc_FlashZone;  ///< 16105, 255 none
    uint8_t auc_Pad[2];
    uint8_t uc_CornerRotation;  ///< 16104
    uint32_t ul_ZoneBits;       ///< 16103
    uint32_t ul_WrittenZoneBits;
    OBJ_tdst_GameObject* apst_Tracked[FX_Cl_MapTracked];
    uint32_t aul_Entries[FX_Cl_MapTracked];  ///< icon index (low 4 bits), 0x10 blink
    int16_t aw_Icons[FX_Cl_MapTracked];      ///< icon layers' textures before the first draw
    int32_t l_Count;
    uint32_t aul_SavedPalette[24];  ///< rows 0, 1 and 2 of eight colours
    float f_BlinkTimer;
    float f_FlashTimer;  ///< 2 at creation
    uint32_t ul_PanelFlags;  ///< FX_Cul_Map*, 0x24 at creation
};

extern const FX_tdst_TypeOps FX_gst_MapPanelOps;

/// Tracked objects: mode 0 main object, 1 append, -1 remove.
void FX_SetMapEntries(FX_tdst_Effect* first, int32_t id, OBJ_tdst_GameObject* object, int32_t mode, uint32_t entry);
/// The integer setter (16100 show, 16101 zone mode, 16102 screen mode).
void FX_MapPanel_SetInt(FX_tdst_MapPanel* map, int32_t param, int32_t value);
