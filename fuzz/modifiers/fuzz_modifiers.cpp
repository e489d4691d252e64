// Feeds the input to the modifier-list reader of game objects, then runs the
// passes over what it read, copies the list and destroys it. The first byte
// picks the byte order (bit 0), a linked wind receiver block of 8 bytes ahead
// of the list (bit 1) and a rewinding time recorder (bit 2); the rest is the
// list. The object has a father, bone matrices, a group and a wind receiver,
// so that the types that use them run their steps. A fatal report is an accepted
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
#include "modifier/MDFwind.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/MATHs/MATHinit.h"
#include "FuzzSupport.h"

namespace
{
bool AnyKey(uint32_t) { return true; }
bool g_Rewinding = false;
bool Rewinding() { return g_Rewinding; }

void Init()
{
    static const bool s_bDone = [] {
        FUZZ_Init();
        MATH_Init();
        MDF_InitDescriptors();
        MDF_gst_Services.pfn_KeyExists = AnyKey;
        GDI_DepthLists_Init();
        MDF_gst_Services.pfn_IsRewinding = Rewinding;
        MDF_Wind_Init();
        TIM_gf_FrameTime = 1.0f / 60.0f;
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

static int OneInput(const uint8_t* data, size_t size)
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
    g_Rewinding = false;
    const uint32_t kShape = OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                            OBJ_C_IdentityFlag_Hierarchy;
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(kShape);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(kShape);
    OBJ_tdst_GameObject* members[4];
    for (int i = 0; i < 4; ++i)
    {
        members[i] = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        members[i]->pst_Matrices->T = MATH_tdst_Vector{0.0f, 0.0f, -float(i + 1)};
    }
    GRP_tdst_Group group{members, 4};
    for (OBJ_tdst_GameObject* x : {o, copy})
    {
        OBJ_SetAddMatrixCount(x, 8, false);
        x->pst_Base->pst_Hierarchy->pst_Father = x->pst_Base->pst_Hierarchy->pst_InitialFather = father;
        MATH_SetIdentityMatrix(&x->pst_Base->pst_Hierarchy->st_LocalMatrix);
        x->pst_Base->pst_Hierarchy->st_LocalMatrix.T = MATH_tdst_Vector{1.0f, 0.0f, 0.0f};
        x->pst_Extended->pst_Group = &group;
    }
    MDF_WindReceiver_CreateSampled(o);
    std::vector<LOA_tdst_PendingRef> refs;
    const uint32_t sourcesBefore = MDF_Wind_GetSourceTable()->ul_NbUsed;
    const void* shadowsBefore = MDF_gpst_ShadowList;
    try
    {
        // The bytes go into a buffer of their own, so that a read past them is caught.
        std::vector<uint8_t> list(data + 1, data + size);
        size_t skip = 0;
        if (data[0] & 2)
        {
            int32_t n = MDF_WindReceiver_LoadLinked(o, list.data(), uint32_t(list.size()), 0x00F00F00u, &refs);
            skip = n > 0 ? size_t(n) : list.size();
            if (auto* r = dynamic_cast<MDF_tdst_LinkedWindReceiver*>(MDF_Wind_GetReceiver(o))) r->pst_Linked = o;
        }
        list.erase(list.begin(), list.begin() + long(skip));
        if (MDF_LoadObjectList(o, list.data(), uint32_t(list.size()), 0x00F00F00u, &refs) >= 0)
        {
            MDF_ReinitAll(o);
            if (MDF_tdst_WindReceiver* r = MDF_Wind_GetReceiver(o)) r->Reset();
            for (int frame = 0; frame < 3; ++frame)
            {
                g_Rewinding = (data[0] & 4) && frame == 1;
                TIM_gf_Time = float(frame) / 60.0f;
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
        else
            FUZZ_NoteRefused();
    }
    catch (const FuzzFatalReport&)
    {
    }
    g_Rewinding = false;
    GDI_DepthLists_Reset();
    OBJ_GameObject_Remove(copy, false);
    OBJ_GameObject_Remove(o, false);
    for (OBJ_tdst_GameObject* m : members) OBJ_GameObject_Remove(m, false);
    OBJ_GameObject_Remove(father, false);
    // Nothing stays listed once its modifier is gone, whether the list read
    // to its end or the fatal report cut it short.
    if (MDF_Wind_GetSourceTable()->ul_NbUsed != sourcesBefore) __builtin_trap();
    if (MDF_gpst_ShadowList != shadowsBefore) __builtin_trap();
    if (MDF_gpst_WaterList || MDF_gpst_WaterSurfaceList) __builtin_trap();
    for (MDF_tdst_Trail* t : MDF_gapst_TrailList)
        if (t) __builtin_trap();
    MDF_Strands_DrawQueued();
    BIG_gb_BigEndian = 0;
    GDI_gpst_CurrentDisplay = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The flags byte and the wind receiver block it asks for stay; the list's
// counts and sizes stay true most of the time.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    return FUZZ_MutateFramed(data, size, maxSize, seed, size > 0 && (data[0] & 2) ? 9 : 1);
}
