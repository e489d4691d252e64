// Renderer services the graphics library calls; placeholders until the PC
// renderer lands.

#include "gfx/GDIdisplay.h"

// not built yet: the null driver stands in for the PC renderer's routines.
int32_t GDI_InstallPCDriver(GDI_tdst_DisplayData* display)
{
    GDI_InstallDriver(display, &GDI_gst_NullDriver, GDI_Cul_DriverVersion);
    return 1;
}

// not built yet: the texture list and the texture readers it walks.
void GDI_LoadWorldTextures(GDI_tdst_DisplayData*, WOR_tdst_World*) {}
