#include "render/PCRenderDisplay.h"

PCR_tdst_DisplayLink PCR_gst_Display;
