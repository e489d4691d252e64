// The skeleton link of a game object: the father its data names, as the
// object reader leaves it, against a link made at run time; and the switch
// that stops an object's AI, which detaches only run-time links.

#include <gtest/gtest.h>

#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "support/AIAssembler.h"
#include "support/AIColWorld.h"

namespace
{
constexpr uint32_t kIdentityHierarchy = 0x400000;

TEST(AiSkeletonLink, IsTheFatherTheDataNamesNotARunTimeOne)
{
    kootest::AIPrepare();
    aicol::KitWorld kw;
    const uint32_t fatherKey = kw.AddObject(aicol::PlacedObject(0, 0, 0));
    contentkit::Gao bone = aicol::PlacedObject(1, 0, 0);
    bone.identity |= kIdentityHierarchy;
    bone.fatherKey = fatherKey;
    bone.localMatrix.t[0] = 1.0f;
    kw.AddObject(bone);
    kw.AddObject(aicol::PlacedObject(0, 3, 0));
    kw.Load();
    OBJ_tdst_GameObject* father = kw[0];
    OBJ_tdst_GameObject* linked = kw[1];
    OBJ_tdst_GameObject* loose = kw[2];

    EXPECT_EQ(OBJ_GetSkeletonLink(linked), father);
    EXPECT_EQ(OBJ_GetSkeletonLink(father), nullptr) << "no hierarchy record";
    EXPECT_EQ(OBJ_GetSkeletonLink(nullptr), nullptr);

    EXPECT_EQ(AI_EvalFunc_OBJAttachToFather_C(loose, father), nullptr) << "no father before";
    EXPECT_EQ(OBJ_GetFather(loose), father);
    EXPECT_EQ(OBJ_GetSkeletonLink(loose), nullptr) << "a plain father link";

    // Stopping the AI detaches the plain link only.
    AI_EvalFunc_OBJSetAIDisabled_C(loose, 1);
    AI_EvalFunc_OBJSetAIDisabled_C(linked, 1);
    EXPECT_EQ(OBJ_GetFather(loose), nullptr);
    EXPECT_EQ(OBJ_GetFather(linked), father);
    EXPECT_EQ(OBJ_GetSkeletonLink(linked), father);
}
}  // namespace
