// Registration of the effect types. Each type's module defines its row and
// adds it here; a null row creates nothing.

#include "gfx/FXtypes.h"

#include "gfx/FXcommon.h"

const FX_tdst_TypeOps* FX_gapst_TypeOps[FX_Cul_TypeCount] = {
    nullptr,  // 0: none
    &FX_gst_BeamOps,  // 1
    &FX_gst_BoltOps,  // 2
    nullptr,  // 3: parameters only, never created
    &FX_gst_FlareOps,  // 4
    &FX_gst_FlareStackOps,  // 5
    nullptr,  // 6: not built yet
    nullptr,  // 7: not built yet
    nullptr,  // 8: not built yet
    &FX_gst_DropOps,  // 9
    &FX_gst_StreakOps,  // 10
    nullptr,  // 11: not built yet
    &FX_gst_RibbonOps,  // 12
    &FX_gst_SparkOps,  // 13
    nullptr,  // 14: not built yet
    nullptr,  // 15: not built yet
    nullptr,  // 16: not built yet
    nullptr,  // 17: not built yet
    nullptr,  // 18: not built yet
    nullptr,  // 19: not built yet
    nullptr,  // 20: not built yet
    nullptr,  // 21: not built yet
    &FX_gst_DebrisOps,  // 22
    nullptr,  // 23: not built yet
    nullptr,  // 24: not built yet
    nullptr,  // 25: not built yet
    nullptr,  // 26: not built yet
    nullptr,  // 27: none
};
