// The demo's animated pieces read through the object reader: the lever's
// action bends its bones, the platform's own track moves it.

#include "AnimTestSupport.h"

#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "contentkit/AnimationDemo.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "engine/OBJects/OBJload.h"
#include "pc/TIMframe.h"

TEST(AnimDemo, LeverBendsAndPlatformRises)
{
    contentkit::AnimationDemoKeys keys;
    LOA_InitAddressTables();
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
    l->ul_ControlFlags |= 0x2;  // shown: the tracks after the second play outside the event pass
    ASSERT_NE(anim->pst_Skeleton, nullptr);
    ASSERT_EQ(anim->pst_Skeleton->l_Count, 3);
    // The demo flow starts the lever's first action, as a script would.
    WOR_tdst_World world{};
    ARR_PtrValueTable_Init(&world.st_EngineTables.st_Anims, 4, ARR_Cf_NoCompaction);
    ARR_PtrValueTable_Add(&world.st_EngineTables.st_Anims, l, 0);
    ENG_DemoFlow_StartActions(&world);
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
