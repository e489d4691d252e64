#pragma once
// The viewport and projection of a view: the screen size, the display's fit
// rules and aspect, and the camera's field of view, depth range and viewport
// fractions.

#include <cstdint>

#include "platform/gpu/GPUdevice.h"
#include "platform/gpu/GPUmatrix.h"

struct PCR_tdst_ViewInput
{
    uint32_t ul_Width, ul_Height;  // screen size in pixels
    uint32_t ul_FitFlags;          // bit 0 fit height, bit 1 fit width, bit 2 width driven
    float f_ProjectionScale;       // the display's
    float f_CameraScale;
    float f_FixedAspect;           // height over width for aspect modes outside 1..6
    int32_t l_AspectMode;          // 1..6: the screen's aspect
    float f_WidthFraction, f_HeightFraction;  // 0 width: full screen, written back as 1
    float f_OffsetX, f_OffsetY;
    float f_FieldOfView;           // radians
    float f_Near, f_Far;
};

/// Fills the viewport and the projection (row vectors, clip w = view z). A
/// view whose scale product is 0 (or not finite) gets the full-screen viewport.
void PCR_ComputeView(PCR_tdst_ViewInput* view, GPU_Viewport* viewport, GPU_Matrix* projection);
