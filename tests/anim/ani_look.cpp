// Look control: easing back without permission, the front limit, the free
// switch, goals reached directly; the bone numbers that find the look bones.

#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Three bones, a hand-built kit of one action with one item, and a bone map are hung on an
// animated object, so ANI_LookAt runs without loaded content. Bone 0 is the root that yaw is
// measured against; bones 1 and 2 are the ones that look. The pieces are fixture members, so
// TearDown unhooks them before the object is removed.
class AniLook : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        OBJ_ChangeIdentityFlags(m_Object, m_Object->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
        for (OBJ_tdst_GameObject*& b : m_Bones)
        {
            b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
            m_Objects.push_back(b);
        }
        // Takes the vector's buffer as it stands after three insertions; adding to m_Objects later
        // could move it and leave the group pointing at the old one.
        m_Group = {m_Objects.data(), 3};
        // This bit is the item's permission to look; a test clears it to make the head ease back.
        m_Item.uc_Flags = 0x04;
        m_Item.uc_Repetitions = 1;
        m_Action = {1, 255, 1, &m_Item};
        m_Actions[0] = &m_Action;
        m_Kit = {1, 1, nullptr, m_Actions};
        m_Anim = ANI_GetAnim(m_Object);
        m_Anim->pst_Skeleton = &m_Group;
        m_Anim->pst_ActionKit = &m_Kit;
        m_Anim->pst_CurrentAction = &m_Action;
        m_Anim->uc_CurrentItem = 0;
        // The bone map numbers the look bones: number 0 is bone 1, number 1 bone 2.
        std::memset(m_Map.auc_First, 0xFF, sizeof(m_Map.auc_First));
        std::memset(m_Map.auc_Mode, 0xFF, sizeof(m_Map.auc_Mode));
        m_Map.auc_First[1] = 0;
        m_Map.auc_First[2] = 1;
        m_Anim->pst_CurrentBoneMap = &m_Map;
    }
    void TearDown() override
    {
        m_Anim->pst_Skeleton = nullptr;
        m_Anim->pst_ActionKit = nullptr;
        m_Anim->pst_CurrentBoneMap = nullptr;
        OBJ_GameObject_Remove(m_Object, false);
        for (OBJ_tdst_GameObject* b : m_Bones) OBJ_GameObject_Remove(b, false);
    }
    // Yaw of bone i's sight (-J) against the root's.
    float Yaw(int i)
    {
        // Using J for both in place of -J gives the same angle, since the two signs cancel. Height
        // is ignored: with the root's J at (0, 1) and the bone's at (-sin a, cos a), the cross
        // product is sin a and the dot product cos a, so the result is a.
        MATH_tdst_Vector r = m_Bones[0]->pst_Matrices->J, d = m_Bones[i]->pst_Matrices->J;
        return std::atan2(r.x * d.y - r.y * d.x, r.x * d.x + r.y * d.y);
    }
    void Turn(int i, float yaw)
    {
        MATH_tdst_Vector up{0, 0, 1};
        MATH_MakeRotationAxisAngle(m_Bones[i]->pst_Matrices, &up, yaw, nullptr, true);
    }
    OBJ_tdst_GameObject* m_Object = nullptr;
    OBJ_tdst_GameObject* m_Bones[3] = {};
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    GRP_tdst_Group m_Group{};
    ACT_tdst_ActionItem m_Item{};
    ACT_tdst_Action m_Action{};
    ACT_tdst_Action* m_Actions[1] = {};
    ACT_tdst_ActionKit m_Kit{};
    ANI_tdst_Anim* m_Anim = nullptr;
    ANI_tdst_BoneMap m_Map{};
};
}  // namespace

TEST_F(AniLook, WithoutPermissionTheHeadEasesBackInSixFramesAtRate04)
{
    m_Item.uc_Flags = 0;
    Turn(1, 1.0f);
    MATH_tdst_Vector target{5, 5, 0};
    float expected = 1.0f;
    for (int frame = 1; frame <= 10; frame++)
    {
        ANI_LookAt(m_Object, &target, 1.0f, 1, false, false, false, true);
        // The passed rate of 1.0 does not move the head here: each easing frame keeps 0.6 of the
        // yaw. After frame 5 it stands at 0.07776 and stays there, while the counter stops at 6.
        if (frame <= 5) expected *= 0.6f;
        EXPECT_NEAR(Yaw(1), expected, 1e-4f) << "frame " << frame;
    }
    EXPECT_EQ(m_Anim->uc_LookCounter, 6);
    m_Item.uc_Flags = 0x04;
    ANI_LookAt(m_Object, &target, 0.5f, 1, false, false, false, true);
    EXPECT_EQ(m_Anim->uc_LookCounter, 0) << "permission resets the counter";
}

TEST_F(AniLook, TargetBehindWithTheFrontLimitBringsTheHeadToTheFront)
{
    Turn(1, 0.5f);
    MATH_tdst_Vector behind{0, 10, 0};  // the rest sight is -y
    // The fifth argument is the front limit. At rate 1.0 a single call takes the head from 0.5 to
    // yaw 0 instead of towards a side.
    ANI_LookAt(m_Object, &behind, 1.0f, 1, true, false, false, true);
    EXPECT_NEAR(Yaw(1), 0.0f, 1e-4f);
}

TEST_F(AniLook, FreeSwitchAllowsAFullTurn)
{
    // Yaw a from the rest sight -y is the direction (sin a, -cos a), so 2.5 lies beyond a quarter
    // turn.
    MATH_tdst_Vector target{10 * std::sin(2.5f), -10 * std::cos(2.5f), 0};
    ANI_LookAt(m_Object, &target, 1.0f, 1, false, false, false, true);
    EXPECT_NEAR(Yaw(1), 3.14159265f / 2, 1e-4f) << "kind 1 stops at a quarter turn";
    const MATH_tdst_Vector& j = m_Bones[1]->pst_Matrices->J;
    EXPECT_NEAR(std::atan2(-j.z, std::sqrt(j.x * j.x + j.y * j.y)), 0.5235988f, 1e-4f) << "kind 1 lifts the head by its offset";
    ANI_LookAt(m_Object, &target, 1.0f, 1, false, true, false, true);
    EXPECT_NEAR(Yaw(1), 2.5f, 1e-4f);
    EXPECT_NEAR(Yaw(2), 2.5f, 1e-4f) << "the second bone follows the first, taking none of its own";
}

TEST_F(AniLook, AGoalWithinTheLastTurnIsReachedDirectly)
{
    MATH_tdst_Vector target{10 * std::sin(1.0f), -10 * std::cos(1.0f), 0};  // yaw 1.0
    ANI_LookAt(m_Object, &target, 0.5f, 1, false, false, false, true);
    EXPECT_NEAR(Yaw(1), 0.5f, 1e-4f) << "the first frame moves by the rate";
    ANI_LookAt(m_Object, &target, 0.5f, 1, false, false, false, true);
    EXPECT_NEAR(Yaw(1), 1.0f, 1e-4f) << "what is left is no more than the last turn";
    auto lookAt = [this](float yaw) {
        MATH_tdst_Vector t{10 * std::sin(yaw), -10 * std::cos(yaw), 0};
        ANI_LookAt(m_Object, &t, 0.5f, 1, false, false, false, true);
        return Yaw(1);
    };
    // From 1.0 towards 0.2 half of -0.8 is taken, giving 0.6.
    EXPECT_NEAR(lookAt(0.2f), 0.6f, 1e-4f) << "a reached goal left no turn to reach the next one directly";
    // The goal turns back behind the last turn's direction: the move is made
    // by the rate and not remembered, so the frame after moves by the rate.
    EXPECT_NEAR(lookAt(0.9f), 0.75f, 1e-4f);
    // From 0.6, half of 0.3 gave 0.75. The 0.15 still left equals that move, but the move was not
    // remembered, so half is taken again: 0.825. This step is remembered, and the 0.075 left
    // matches it, so the next call reaches 0.9.
    EXPECT_NEAR(lookAt(0.9f), 0.825f, 1e-4f);
    EXPECT_NEAR(lookAt(0.9f), 0.9f, 1e-4f);
}

TEST_F(AniLook, BoneNumbersFindTheirIndex)
{
    struct Case
    {
        const char* name;
        bool map;
        int32_t number;
        int32_t index;
    } cases[] = {
        {"mapped number 0", true, 0, 1},
        {"mapped number 1", true, 1, 2},
        {"number the map does not hold", true, 2, 255},
        {"negative number", true, -1, 255},
        {"no map: no numbers", false, 1, 255},
    };
    for (const Case& c : cases)
    {
        m_Anim->pst_CurrentBoneMap = c.map ? &m_Map : nullptr;
        // 255 stands for no index. Entry 0 of the map also holds 0xFF, yet number -1 must not be
        // taken as matching it.
        EXPECT_EQ(OBJ_GetBoneIndex(m_Object, c.number), c.index) << c.name;
    }
    m_Anim->pst_Skeleton = nullptr;
    EXPECT_EQ(OBJ_GetBoneIndex(m_Object, 0), 255) << "no bone group";
    EXPECT_EQ(OBJ_GetBoneIndex(nullptr, 0), 255);
}
