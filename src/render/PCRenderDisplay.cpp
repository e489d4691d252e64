/*
 * Answers each query from the current display or, when there is none, from the link record. The
 * choice is made anew on every call, so nothing has to be refreshed when the display changes.
 */
#include "render/PCRenderDisplay.h"

#include "gfx/GDIdisplay.h"
#include "gfx/GEOworkarea.h"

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

uint32_t PCR_GetDisplayConstantColour()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // A display that has no work area yet also falls back to the link record.
    return d && d->puc_WorkArea ? GEO_Work(d)->ul_ConstantColour : PCR_gst_Display.ul_ConstantColour;
}

uint32_t PCR_GetDisplayColourMask()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    return d && d->puc_WorkArea ? GEO_Work(d)->ul_SecondColour : PCR_gst_Display.ul_ColourMask;
}
