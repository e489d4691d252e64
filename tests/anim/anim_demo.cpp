// The demo's animated pieces read through the object reader: the lever's
// action bends its bones, the platform's own track moves it.

#include "AnimTestSupport.h"

#include <cmath>

#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "contentkit/AnimationDemo.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/ARRays/ARRtable.h"
#include "engine/OBJects/OBJload.h"
#include "gfx/GEOobject.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFtrail.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"

namespace
{
std::vector<MATH_tdst_Vector> g_Strip;
void RecordStrip(GEO_tdst_Geometry* g, GFX_tdst_Object*)
{
    g_Strip.assign(g->dst_Point, g->dst_Point + g->l_NbPoints);
}

/// A world's display tables: linking an object there shows it (control bit
/// 0x2), so the tracks after its second play outside the event pass.
struct DisplayTables
{
    WOR_tdst_World w{};
    DisplayTables() { ARR_List_Init(&w.st_DisplayList, nullptr); }
    ~DisplayTables() { ARR_List_Free(&w.st_DisplayList); }
    void Link(OBJ_tdst_GameObject* o)
    {
        WOR_World_LinkObject(o, &w);
        EXPECT_TRUE(OBJ_b_IsLinked(o));
    }
};

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
}  // namespace

TEST(AnimDemo, LeverBendsAndPlatformRises)
{
    contentkit::AnimationDemoKeys keys;
    LOA_InitAddressTables();
    MDF_InitDescriptors();  // the lever carries a trail
    contentkit::ContainerWriter kit;
    for (const auto& [key, bytes] : contentkit::AnimationDemoFiles(keys)) kit.AddFile(key, bytes);
    bigtest::OpenContainer open(kit.Build());
    void* lever = nullptr;
    void* platform = nullptr;
    LOA_AddPendingRef(keys.lever, &lever, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_AddPendingRef(keys.platform, &platform, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    auto* l = static_cast<OBJ_tdst_GameObject*>(lever);
    auto* p = static_cast<OBJ_tdst_GameObject*>(platform);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(p, nullptr);
    // The object reader queued the content the object files name; it is read
    // in the same resolve.
    ANI_tdst_Anim* anim = ANI_GetAnim(l);
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->pst_ActionKit, nullptr);
    ASSERT_NE(anim->pst_TemplateSkeleton, nullptr);
    ANI_AttachAnimation(l, nullptr);
    DisplayTables shown;
    shown.Link(l);
    ASSERT_NE(anim->pst_Skeleton, nullptr);
    ASSERT_EQ(anim->pst_Skeleton->l_Count, 3);
    // The demo script starts the lever's first action.
    WOR_tdst_World world{};
    ARR_PtrValueTable_Init(&world.st_EngineTables.st_Anims, 4, ARR_Cf_NoCompaction);
    ARR_PtrValueTable_Add(&world.st_EngineTables.st_Anims, l, 0);
    EXPECT_EQ(scrdemo::StartActions(&world), 1u);
    ARR_Table_Free(&world.st_EngineTables.st_Anims);
    EXPECT_EQ(anim->uw_CurrentAction, 0);
    ANI_StepObject(l, anim, 0.375f, nullptr);  // half of the 45-frame pull
    OBJ_tdst_GameObject* tip = anim->pst_Skeleton->ppst_Objects[2];
    // The tip's own share of the bend is 1.2 at the end of the pull: 0.6 now.
    const MATH_tdst_Matrix& local = tip->pst_Base->pst_Hierarchy->st_LocalMatrix;
    EXPECT_NEAR(std::atan2(local.J.z, local.J.y), 0.6f, 1e-3f);
    ANI_StepObject(l, anim, 0.5f + 0.375f, nullptr);  // through the pull and half the release
    EXPECT_EQ(anim->uc_CurrentItem, 1);
    ANI_StepObject(l, anim, 0.5f, nullptr);  // the release ends at 1.25 s; the pull loops
    EXPECT_EQ(anim->uc_CurrentItem, 0);

    p->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
    TIM_gf_FrameTime = 1.0f;
    EVE_gb_WorldPass = true;
    EVE_PlayObjectTracks(p);
    EVE_PlayObjectTracks(p);
    EVE_PlayObjectTracks(p);  // 3 s: up at 2 s, halfway back down
    EVE_gb_WorldPass = false;
    EXPECT_NEAR(p->pst_Matrices->T.z, 1.5f, 1e-4f);
    for (OBJ_tdst_GameObject* o : {l, p}) OBJ_GameObject_Remove(o, false);
    LOA_ClearAddressTables();
}

TEST(AnimDemo, LeverTrailFollowsItsMiddleBoneAndTip)
{
    contentkit::AnimationDemoKeys keys;
    LOA_InitAddressTables();
    MDF_InitDescriptors();
    contentkit::ContainerWriter kit;
    for (const auto& [key, bytes] : contentkit::AnimationDemoFiles(keys)) kit.AddFile(key, bytes);
    bigtest::OpenContainer open(kit.Build());
    void* lever = nullptr;
    LOA_AddPendingRef(keys.lever, &lever, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    auto* l = static_cast<OBJ_tdst_GameObject*>(lever);
    ASSERT_NE(l, nullptr);
    MDF_tdst_Modifier* m = MDF_FindModifier(l, 9, true, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass) << "registered by the display pass";
    auto* trail = static_cast<MDF_tdst_Trail*>(m->p_Data);
    ASSERT_EQ(trail->ul_Count, 2u);

    ANI_tdst_Anim* anim = ANI_GetAnim(l);
    ASSERT_NE(anim, nullptr);
    ANI_AttachAnimation(l, nullptr);
    DisplayTables shown;
    shown.Link(l);
    ASSERT_NE(anim->pst_Skeleton, nullptr);
    ASSERT_EQ(anim->pst_Skeleton->l_Count, 3);
    ACT_Action_Set(l, 0, false, nullptr);
    auto saved = MDF_gpfn_TrailDrawStrip;
    MDF_gpfn_TrailDrawStrip = RecordStrip;
    MDF_gul_TrailCount = 0;
    TIM_gf_FrameTime = 1.0f / 30.0f;
    // Ten frames of the pull: the pose fills the lever's bone matrix set, the
    // display pass registers the trail and the world draws it.
    std::vector<MATH_tdst_Vector> first;
    for (int frame = 0; frame < 10; ++frame)
    {
        ANI_StepObject(l, anim, 1.0f / 30.0f, nullptr);
        OBJ_ComputeSkeletonPose(l);
        g_Strip.clear();
        MDF_ApplyFlagged(l, MDF_Cul_DisplayPass);
        EXPECT_EQ(MDF_gul_TrailCount, 1u);
        MDF_Trail_DrawAll();
        ASSERT_EQ(g_Strip.size(), 16u) << "eight sample pairs, newest first";
        // The newest pair: the middle bone's position, and the tip's position
        // moved a quarter along the tip's third axis.
        const MATH_tdst_Matrix* middle = anim->pst_Skeleton->ppst_Objects[1]->pst_Matrices;
        const MATH_tdst_Matrix* tip = anim->pst_Skeleton->ppst_Objects[2]->pst_Matrices;
        const MATH_tdst_Vector edge{tip->T.x + 0.25f * tip->K.x, tip->T.y + 0.25f * tip->K.y,
                                    tip->T.z + 0.25f * tip->K.z};
        EXPECT_LT(Distance(g_Strip[0], middle->T), 1e-4f) << frame;
        EXPECT_LT(Distance(g_Strip[1], edge), 1e-4f) << frame;
        if (frame == 0) first = g_Strip;
    }
    // The first frame starts collapsed; the bend has since swept the ribbon
    // open: its newest and oldest tip edges lie apart.
    EXPECT_LT(Distance(first[1], first[15]), 1e-6f);
    EXPECT_GT(Distance(g_Strip[1], g_Strip[15]), 0.05f);
    EXPECT_GT(Distance(g_Strip[1], first[1]), 0.1f) << "the tip moved";

    MDF_gpfn_TrailDrawStrip = saved;
    TIM_gf_FrameTime = 0;
    OBJ_GameObject_Remove(l, false);
    LOA_ClearAddressTables();
}
