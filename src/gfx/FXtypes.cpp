// Registration of the effect types. Each type's module defines its row and
// adds it here; a null row creates nothing.

#include "gfx/FXtypes.h"

#include "gfx/FXhud.h"
#include "gfx/FXmap.h"
#include "gfx/FXpanel.h"
#include "gfx/FXscreen.h"

const FX_tdst_TypeOps* FX_gapst_TypeOps[FX_Cul_TypeCount] = {
    nullptr,  // 0: none
    nullptr,  // 1: not built yet
    nullptr,  // 2: not built yet
    nullptr,  // 3: parameters only, never created
    nullptr,  // 4: not built yet
    nullptr,  // 5: not built yet
    nullptr,  // 6: not built yet
    nullptr,  // 7: not built yet
    nullptr,  // 8: not built yet
    nullptr,  // 9: not built yet
    nullptr,  // 10: not built yet
    &FX_gst_ColourCycleOps,  // 11
    nullptr,  // 12: not built yet
    nullptr,  // 13: not built yet
    nullptr,  // 14: not built yet
    nullptr,  // 15: not built yet
    &FX_gst_MapPanelOps,  // 16
    &FX_gst_ObjectDisplayOps,  // 17
    nullptr,  // 18: not built yet
    &FX_gst_ScreenTextOps,  // 19
    nullptr,  // 20: not built yet
    nullptr,  // 21: not built yet
    nullptr,  // 22: not built yet
    &FX_gst_ScreenPanelOps,  // 23
    &FX_gst_AnimatorSetOps,  // 24
    &FX_gst_FlashOps,  // 25
    &FX_gst_PostSequenceOps,  // 26
    nullptr,  // 27: none
};
