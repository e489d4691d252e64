#include "render/PCRenderDisplay.h"

#include "gfx/GDIdisplay.h"

PCR_tdst_DisplayLink PCR_gst_Display;

uint32_t PCR_GetDisplayRenderFlags()
{
    return GDI_gpst_CurrentDisplay ? GDI_gpst_CurrentDisplay->ul_CurrentDrawMask : PCR_gst_Display.ul_RenderFlags;
}

uint32_t PCR_GetDisplayAmbient()
{
    return GDI_gpst_CurrentDisplay ? GDI_gpst_CurrentDisplay->ul_CurrentAmbient : PCR_gst_Display.ul_AmbientColour;
}

const MATH_tdst_Matrix* PCR_GetDisplayViewMatrix()
{
    return GDI_gpst_CurrentDisplay ? &GDI_gpst_CurrentDisplay->st_Camera.st_InverseMatrix
                                   : &PCR_gst_Display.st_CameraMatrix;
}
