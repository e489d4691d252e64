// Feeds the input to the modifier-list reader of game objects, then runs the
// passes over what it read, copies the list and destroys it. The first byte
// picks the byte order; the rest is the list. A fatal report is an accepted
// end of bad input: it becomes an exception so the next input runs.

#include <cstdint>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFshadow.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "modifier/MDFwater.h"
#include "modifier/MDFwatersurface.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/MATHs/MATHinit.h"
#include "FuzzSupport.h"

namespace
{
bool AnyKey(uint32_t) { return true; }

void Init()
{
    static const bool s_bDone = [] {
        FUZZ_Init();
        MATH_Init();
        MDF_InitDescriptors();
        MDF_gst_Services.pfn_KeyExists = AnyKey;
        GDI_DepthLists_Init();
        // No texture list here: shadow textures get a slot from their key.
        MDF_gst_Services.pfn_TextureAdd = [](uint32_t key) { return int32_t(key & 0xFF); };
        MDF_gst_Services.pfn_TextureFind = [](uint32_t) { return -1; };
        MDF_gst_Services.pfn_TextureRetain = [](int32_t) {};
        MDF_gst_Services.pfn_TextureRemove = [](int32_t) {};
        // Sound on, so that sound zones and voice banks take their full paths.
        MDF_gst_SoundServices.pfn_SoundOn = [] { return true; };
        return true;
    }();
    (void)s_bDone;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Init();
    if (size < 1) return 0;
    static std::vector<uint8_t> s_Work(GDI_Cul_WorkAreaSize);
    GDI_tdst_DisplayData display{};
    display.st_Driver = GDI_gst_NullDriver;
    // A matrix stack whose top the depth-sorted lists read.
    display.st_MatrixStack.uw_Capacity = GDI_Cuw_MatrixStackCapacity;
    GDI_ResetMatrixStack(&display.st_MatrixStack, nullptr);
    display.st_MatrixStack.pst_Top = &display.st_MatrixStack.ast_Matrices[0];
    display.st_MatrixStack.pst_Top->T.z = 1.0f;
    MATH_SetIdentityMatrix(&display.st_Camera.st_Matrix);
    display.puc_WorkArea = s_Work.data();
    display.puc_WorkScratch = s_Work.data() + GDI_Cul_WorkScratchOffset;
    GDI_gpst_CurrentDisplay = &display;
    BIG_gb_BigEndian = data[0] & 1;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    std::vector<LOA_tdst_PendingRef> refs;
    bool fatal = false;
    try
    {
        // The bytes go into a buffer of their own, so that a read past them is caught.
        std::vector<uint8_t> list(data + 1, data + size);
        if (MDF_LoadObjectList(o, list.data(), uint32_t(list.size()), 0x00F00F00u, &refs) >= 0)
        {
            for (int frame = 0; frame < 2; ++frame)
            {
                MDF_BeginHookedStep(o);
                MDF_EndHookedStep(o);
                MDF_Water_UpdateAll();
                MDF_WaterSurface_BeginFrame();
                MDF_ApplyFlagged(o, MDF_Cul_DisplayPass | MDF_Cul_EnginePass);
                display.ul_ObjectFlags = 0;
                MDF_ApplyAll(o);
                MDF_UnapplyAll(o);
                MDF_UnapplyDisplayPass(o);
                MDF_Strands_DrawQueued();
                MDF_Trail_DrawAll();
            }
            uint8_t marks[512] = {};
            MDF_CallExtraAll(o->pst_Extended->pst_Modifiers, marks);
            MDF_ReinitAll(o);
            MDF_CopyList(copy, o->pst_Extended->pst_Modifiers);
        }
    }
    catch (const FuzzFatalReport&)
    {
        // The game ends here; what a half-read list left in the global lists
        // is dropped so that the next input starts clean.
        fatal = true;
    }
    GDI_DepthLists_Reset();
    OBJ_GameObject_Remove(copy, false);
    OBJ_GameObject_Remove(o, false);
    if (fatal)
    {
        MDF_gpst_ShadowList = nullptr;
        MDF_gpst_WaterList = nullptr;
        MDF_gpst_WaterSurfaceList = nullptr;
        for (MDF_tdst_Trail*& t : MDF_gapst_TrailList) t = nullptr;
        MDF_gul_TrailCount = 0;
        MDF_gul_StrandQueueCount = 0;
    }
    if (MDF_gpst_ShadowList) __builtin_trap();  // a shadow outlived its modifier
    // Nothing stays listed once its modifier is gone.
    if (MDF_gpst_WaterList || MDF_gpst_WaterSurfaceList) __builtin_trap();
    for (MDF_tdst_Trail* t : MDF_gapst_TrailList)
        if (t) __builtin_trap();
    MDF_Strands_DrawQueued();
    BIG_gb_BigEndian = 0;
    GDI_gpst_CurrentDisplay = nullptr;
    return 0;
}
