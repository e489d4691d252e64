// The rows of the built modifier types. A type's module defines its row; it
// is listed here once, and MDF_InitDescriptors puts it at its type id.

#include "modifier/MDFbridge.h"
#include "modifier/MDFburst.h"
#include "modifier/MDFcamera.h"
#include "modifier/MDFchain.h"
#include "modifier/MDFcloth.h"
#include "modifier/MDFdeform.h"
#include "modifier/MDFglow.h"
#include "modifier/MDFdynbone.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFik.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFlag.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFmorph.h"
#include "modifier/MDFnoise.h"
#include "modifier/MDFrope.h"
#include "modifier/MDFscatter.h"
#include "modifier/MDFshadow.h"
#include "modifier/MDFsoundzone.h"
#include "modifier/MDFspread.h"
#include "modifier/MDFspring.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "modifier/MDFwake.h"
#include "modifier/MDFwater.h"
#include "modifier/MDFwatersurface.h"
#include "modifier/MDFwind.h"

// Gathers the descriptors defined by the separate modifier modules into one array of copies. The
// rows come from objects in other source files, so the array is filled during start-up
// initialisation and not at compile time; code that runs earlier in start-up may still find it
// zeroed. A row should itself be a compile-time constant, such as a number and function addresses,
// because the order of start-up initialisation between source files is not fixed. The id is the
// first value inside a row, as with 9 for the trail, and the numbers at the right only repeat it
// for the reader.
const MDF_tdst_Desc MDF_gast_TypeRows[] = {
    MDF_gst_Desc_Snap,        // 0
    MDF_gst_Desc_Sine,        // 1
    MDF_gst_Desc_Burst,       // 2
    MDF_gst_Desc_IK3,         // 3
    MDF_gst_Desc_Morph,       // 4
    MDF_gst_Desc_FaceCamera,  // 5
    MDF_gst_Desc_Shadow,      // 6
    MDF_gst_Desc_CameraBound, // 7
    MDF_gst_Desc_Type8,       // 8
    MDF_gst_Desc_Trail,       // 9
    MDF_gst_Desc_VerletChain, // 10
    MDF_gst_Desc_SpriteScatter, // 11
    MDF_gst_Desc_Mirror,      // 12
    MDF_gst_Desc_LagAxis,     // 13
    MDF_gst_Desc_LagChain,    // 14
    MDF_gst_Desc_SoundZone,   // 15
    MDF_gst_Desc_Type16,      // 16
    MDF_gst_Desc_Water,       // 17
    MDF_gst_Desc_Cloth,       // 18
    MDF_gst_Desc_Spring,      // 19
    MDF_gst_Desc_Rope,        // 20
    MDF_gst_Desc_WaterSurface, // 21
    MDF_gst_Desc_DynamicBone, // 22
    MDF_gst_Desc_Strands,     // 23
    MDF_gst_Desc_Wake,        // 24
    MDF_gst_Desc_IK25,        // 25
    MDF_gst_Desc_NoiseScale,  // 26
    MDF_gst_Desc_WindSource,  // 27
    MDF_gst_Desc_Spread,      // 28
    MDF_gst_Desc_Bridge,      // 29
    MDF_gst_Desc_Emit,        // 30
    MDF_gst_Desc_Instances,   // 31
    MDF_gst_Desc_GlowSprite,  // 32
    MDF_gst_Desc_BoneSet,     // 33
    MDF_gst_Desc_BoneCopies,  // 34
    MDF_gst_Desc_VoiceBank,   // 35
    MDF_gst_Desc_Portal,      // 36
};
// Follows the initialiser, so adding a row needs no change here; ids 0 to 36 give 37. Unlike the
// rows, it is a compile-time constant.
const uint32_t MDF_gul_TypeRowCount = sizeof(MDF_gast_TypeRows) / sizeof(MDF_gast_TypeRows[0]);
