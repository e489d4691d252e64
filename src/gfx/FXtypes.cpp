// Registration of the effect types. Each type's module defines its row and
// adds it here; a null row creates nothing.

#include "gfx/FXtypes.h"

#include "gfx/FXcommon.h"
#include "gfx/FXhud.h"
#include "gfx/FXmap.h"
#include "gfx/FXpanel.h"
#include "gfx/FXscreen.h"

const FX_tdst_TypeOps* FX_gapst_TypeOps[FX_Cul_TypeCount] = {
    nullptr,  // 0: none
    &FX_gst_BeamOps,  // 1
    &FX_gst_BoltOps,  // 2
    nullptr,  // 3: parameters only, never created
    &FX_gst_FlareOps,  // 4
    &FX_gst_FlareStackOps,  // 5
    &FX_gst_SmokeOps,  // 6
    &FX_gst_GridOps,  // 7
    &FX_gst_MotionStreakOps,  // 8
    &FX_gst_DropOps,  // 9
    &FX_gst_StreakOps,  // 10
    &FX_gst_ColourCycleOps,  // 11
    &FX_gst_RibbonOps,  // 12
    &FX_gst_SparkOps,  // 13
    &FX_gst_MaskOps,  // 14
    &FX_gst_WipeOps,  // 15
    &FX_gst_MapPanelOps,  // 16
    &FX_gst_ObjectDisplayOps,  // 17
    &FX_gst_SunBurstOps,  // 18
    &FX_gst_ScreenTextOps,  // 19
    &FX_gst_GhostOps,  // 20
    &FX_gst_GlowOps,  // 21
    &FX_gst_DebrisOps,  // 22
    &FX_gst_ScreenPanelOps,  // 23
    &FX_gst_AnimatorSetOps,  // 24
    &FX_gst_FlashOps,  // 25
    &FX_gst_PostSequenceOps,  // 26
    nullptr,  // 27: none
};
