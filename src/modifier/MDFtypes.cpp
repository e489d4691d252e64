// The rows of the built modifier types. A type's module defines its row; it
// is listed here once, and MDF_InitDescriptors puts it at its type id.

#include "modifier/MDFcamera.h"
#include "modifier/MDFik.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFnoise.h"
#include "modifier/MDFshadow.h"

const MDF_tdst_Desc MDF_gast_TypeRows[] = {
    MDF_gst_Desc_IK3,        MDF_gst_Desc_FaceCamera, MDF_gst_Desc_Shadow,    MDF_gst_Desc_CameraBound,
    MDF_gst_Desc_IK25,       MDF_gst_Desc_NoiseScale, MDF_gst_Desc_Instances,
};
const uint32_t MDF_gul_TypeRowCount = sizeof(MDF_gast_TypeRows) / sizeof(MDF_gast_TypeRows[0]);
