// A bone of a skeleton joining another object's group, or leaving its group
// and its look, through the script function on the animated object.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
constexpr uint32_t kBase = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) ? static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                                                           : nullptr;
}

/// An animated owner whose two bones show one geometry; bone 0 has mode 3
/// in the current bone map, bone 1 none. A weapon part sits in a group of
/// its own (a member showing the same geometry).
class AIBoneGroup : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        GFX_InitObjectTypes();
        m_Geometry = GFX_Retain(&GEO_Create(0, 0, 0, 0)->st_Header);
        m_Owner = Actor();
        OBJ_ChangeIdentityFlags(m_Owner,
                                m_Owner->ul_IdentityFlags | OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims,
                                m_Owner->ul_IdentityFlags);
        m_Skeleton = GRP_Create();
        for (OBJ_tdst_GameObject*& b : m_Bones)
        {
            b = Showing();
            GRP_AddObject(m_Skeleton, b);
        }
        GRP_AttachBones(m_Skeleton, m_Owner);
        ANI_GetAnim(m_Owner)->pst_Skeleton = m_Skeleton;  // not counted: the test frees it
        std::memset(&m_Map, 0xFF, sizeof m_Map);
        m_Map.auc_First[0] = 0;
        m_Map.auc_First[1] = 1;
        m_Map.auc_Mode[0] = 3;
        ANI_GetAnim(m_Owner)->pst_DefaultBoneMap = ANI_GetAnim(m_Owner)->pst_CurrentBoneMap = &m_Map;

        m_Part = OBJ_GameObject_Create(kBase);
        m_Member = Showing();
        m_Looks = GRP_Create();
        GRP_AddObject(m_Looks, m_Member);
        GRP_ObjAttachGroup(m_Part, m_Looks);
        OBJ_RefreshSkeletonFlag(m_Owner);
    }
    void TearDown() override
    {
        ANI_tdst_Anim* anim = ANI_GetAnim(m_Owner);
        anim->pst_DefaultBoneMap = anim->pst_CurrentBoneMap = nullptr;
        anim->pst_Skeleton = nullptr;
        for (OBJ_tdst_GameObject* b : m_Bones) OBJ_GameObject_Remove(b, false);
        GRP_Release(m_Skeleton);
        OBJ_GameObject_Remove(m_Part, false);
        OBJ_GameObject_Remove(m_Member, false);
        EXPECT_EQ(m_Geometry->l_RefCount, 1) << "every reference taken is given back";
        AITest::TearDown();
        GFX_Release(m_Geometry);
    }
    OBJ_tdst_GameObject* Showing()
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(kBase | OBJ_C_IdentityFlag_Visu);
        VisualOf(o)->pst_GO = GFX_Retain(m_Geometry);
        VisualOf(o)->ul_DrawMask &= ~0x40u;  // drawn
        return o;
    }
    /// The script form: "OBJSetBoneGroup(n, object)" run by the owner, the
    /// object in its variable.
    void Script(int32_t n, OBJ_tdst_GameObject* group)
    {
        const uint32_t word = AI_ObjectToValue(group);
        std::memcpy(m_Owner->pst_Extended->pst_AI->puc_Variables, &word, 4);
        RunAs(m_Owner);
        AINodeAssembler a;
        a.Const(n).Var(0, ai::Object).Func(0x3bc7);
        RunToEnd(a.Finish());
    }

    GFX_tdst_Object* m_Geometry = nullptr;
    OBJ_tdst_GameObject* m_Owner = nullptr;
    GRP_tdst_Group* m_Skeleton = nullptr;
    OBJ_tdst_GameObject* m_Bones[2] = {};
    ANI_tdst_BoneMap m_Map{};
    OBJ_tdst_GameObject* m_Part = nullptr;
    OBJ_tdst_GameObject* m_Member = nullptr;
    GRP_tdst_Group* m_Looks = nullptr;
};

TEST_F(AIBoneGroup, ABoneJoinsThePartsGroupWithMode0)
{
    const int32_t refs = m_Looks->l_NbRefs;
    Script(1, m_Part);
    EXPECT_EQ(m_Bones[1]->pst_Extended->pst_Group, m_Looks);
    EXPECT_TRUE(m_Bones[1]->ul_IdentityFlags & OBJ_C_IdentityFlag_Group);
    EXPECT_EQ(m_Looks->l_NbRefs, refs + 1);
    EXPECT_EQ(m_Map.auc_Mode[1], 0);
    EXPECT_EQ(VisualOf(m_Bones[1])->pst_GO, m_Geometry) << "the look of member 0";
    Script(1, m_Part);
    EXPECT_EQ(m_Looks->l_NbRefs, refs + 1) << "joining the same group again holds one reference";
    GRP_ObjDetachGroup(m_Bones[1], false);
}

// The member of a bone's group: by number, or (low byte 255) by the bone's
// selector in the current bone map, where a selector above 240 names none.
TEST_F(AIBoneGroup, TheGroupMemberOfABoneByNumberOrBySelector)
{
    Script(1, m_Part);  // bone 1 joins the part's group with mode 0
    const struct
    {
        uint8_t selector;
        int32_t bone, member;
        OBJ_tdst_GameObject* expected;
    } cases[] = {
        {0, 1, 0, m_Member},   {0, 1, -1, m_Member}, {0, 1, 0x1FF, m_Member}, {0, 1, 1, nullptr},
        {0, 0, 0, nullptr},    {0, 7, 0, nullptr},   {240, 1, 0, m_Member},   {240, 1, -1, nullptr},
        {241, 1, -1, nullptr}, {241, 1, 0, m_Member},
    };
    for (const auto& c : cases)
    {
        m_Map.auc_Mode[1] = c.selector;
        EXPECT_EQ(AI_EvalFunc_ANIGetBoneGroupObject_C(m_Owner, c.bone, c.member), c.expected)
            << "selector " << int(c.selector) << " bone " << c.bone << " member " << c.member;
    }
    m_Map.auc_Mode[1] = 0;
    GRP_ObjDetachGroup(m_Bones[1], false);
}

TEST_F(AIBoneGroup, WithoutAGroupTheBoneDropsItsLookAndItsVisualWhenItHasNoMode)
{
    ASSERT_EQ(ANI_GetAnim(m_Owner)->uc_BoneVisualFlags & 0x01, 0x01);
    Script(0, nullptr);  // mode 3: the visual stays, empty
    ASSERT_NE(VisualOf(m_Bones[0]), nullptr);
    EXPECT_EQ(VisualOf(m_Bones[0])->pst_GO, nullptr);
    EXPECT_EQ(ANI_GetAnim(m_Owner)->uc_BoneVisualFlags & 0x01, 0x01) << "bone 1 still shows the geometry";
    Script(1, m_Member);  // an object in no group: the same as none; no mode
    EXPECT_EQ(VisualOf(m_Bones[1]), nullptr);
    EXPECT_EQ(ANI_GetAnim(m_Owner)->uc_BoneVisualFlags & 0x01, 0);
    Script(7, m_Part);  // no such bone: nothing
    EXPECT_EQ(m_Looks->l_NbRefs, 1);
}

}  // namespace
