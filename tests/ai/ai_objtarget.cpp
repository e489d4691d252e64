// The target record a visual (else an animation) aims with: scripts fill an
// empty slot or one they set, never a target the object's data gave it; an
// animated object hands its target to the visuals of its skeleton unless an
// animated ancestor owns it; copies climb both father chains.

#include <gtest/gtest.h>

#include <bit>

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjvisual.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
constexpr uint16_t kSetTarget = 0x1ffa, kGetTarget = 0x1ffb, kRefresh = 0x1ffc, kCopy = 0x1fff, kSetValue = 0x2000,
                   kSetSecond = 0x2001, kGetSecond = 0x2002;

class AIObjTarget : public AIVisualTest
{
protected:
    void TearDown() override
    {
        for (auto& [anim, group] : m_Skeletons)
        {
            anim->pst_Skeleton = nullptr;
            GRP_Release(group);
        }
        AIVisualTest::TearDown();
    }
    static OBJ_tdst_Target& TargetOf(OBJ_tdst_GameObject* o)
    {
        if (OBJ_tdst_Visual* v = VisualOf(o)) return v->st_Target;
        return ANI_GetAnim(o)->st_Target;
    }
    /// A target that came with the object's data (no reader fills one yet:
    /// the content's state, written here).
    static void DataTarget(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* target, bool second = false)
    {
        (second ? TargetOf(o).ul_Second : TargetOf(o).ul_Object) = AI_ObjectToValue(target);
    }
    OBJ_tdst_GameObject* Animated()
    {
        OBJ_tdst_GameObject* o = InWorld(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
        return o;
    }
    /// The animated owner's skeleton: the bones attached to it.
    void Skeleton(OBJ_tdst_GameObject* owner, std::initializer_list<OBJ_tdst_GameObject*> bones)
    {
        GRP_tdst_Group* group = GRP_Create();
        for (OBJ_tdst_GameObject* b : bones) GRP_AddObject(group, b);
        GRP_AttachBones(group, owner);
        ANI_GetAnim(owner)->pst_Skeleton = group;  // not counted: tear-down frees it
        m_Skeletons.emplace_back(ANI_GetAnim(owner), group);
    }
    std::vector<std::pair<ANI_tdst_Anim*, GRP_tdst_Group*>> m_Skeletons;
};

TEST_F(AIObjTarget, ScriptsFillAnEmptySlotOrTheirOwnButNeverTheDataTarget)
{
    OBJ_tdst_GameObject *a = ActorInWorld(), *b = ActorInWorld();
    struct Case
    {
        uint16_t set, get;
        bool second;
        uint8_t flag;
    } slots[] = {{kSetTarget, kGetTarget, false, 0x10}, {kSetSecond, kGetSecond, true, 0x20}};
    for (const Case& c : slots)
    {
        OBJ_tdst_GameObject* withData = VisualActor();
        DataTarget(withData, a, c.second);
        Call(withData, c.set, {b});
        EXPECT_EQ(Object(withData, c.get, {}), a) << c.set << ": the data's target stays";
        EXPECT_EQ(TargetOf(withData).uc_Flags, 0) << c.set;

        OBJ_tdst_GameObject* empty = VisualActor();
        EXPECT_EQ(Object(empty, c.get, {}), nullptr);
        Call(empty, c.set, {a});
        EXPECT_EQ(Object(empty, c.get, {}), a) << c.set;
        EXPECT_EQ(TargetOf(empty).uc_Flags, 0x08 | c.flag) << c.set;
        Call(empty, c.set, {b});
        EXPECT_EQ(Object(empty, c.get, {}), b) << c.set << ": a script replaces its own target";
    }
}

TEST_F(AIObjTarget, ARemovedTargetReadsNullAndLeavesTheSlotFree)
{
    OBJ_tdst_GameObject* o = VisualActor();
    OBJ_tdst_GameObject* gone = Plain(OBJ_C_IdentityFlag_BaseObject);
    Forget(gone);
    DataTarget(o, gone);
    OBJ_GameObject_Remove(gone, false);
    EXPECT_EQ(Object(o, kGetTarget, {}), nullptr);
    OBJ_tdst_GameObject* next = ActorInWorld();
    Call(o, kSetTarget, {next});
    EXPECT_EQ(Object(o, kGetTarget, {}), next);
    // Objects with neither a visual nor animation data have no record.
    OBJ_tdst_GameObject* plain = ActorInWorld();
    Call(plain, kSetTarget, {next});
    EXPECT_EQ(Object(plain, kGetTarget, {}), nullptr);
    EXPECT_EQ(Object(plain, kGetSecond, {}), nullptr);
}

TEST_F(AIObjTarget, AnAnimatedObjectHandsItsTargetToItsSkeletonsVisuals)
{
    OBJ_tdst_GameObject* owner = Animated();
    OBJ_tdst_GameObject *bone = VisualActor(), *boneWithData = VisualActor(), *plainBone = ActorInWorld();
    Skeleton(owner, {bone, boneWithData, plainBone});
    OBJ_tdst_GameObject *t = ActorInWorld(), *data = ActorInWorld();
    DataTarget(boneWithData, data);
    Call(owner, kSetTarget, {t});
    EXPECT_EQ(Object(owner, kGetTarget, {}), t);
    EXPECT_EQ(TargetOf(owner).uc_Flags, 0x18);
    EXPECT_EQ(Object(bone, kGetTarget, {}), t);
    EXPECT_EQ(Object(boneWithData, kGetTarget, {}), data);

    // The animation's own second slot is written even over its data's.
    DataTarget(owner, data, true);
    Call(owner, kSetSecond, {t});
    EXPECT_EQ(Object(owner, kGetSecond, {}), t);
    EXPECT_EQ(TargetOf(owner).uc_Flags & 0x20, 0x20);
    EXPECT_EQ(Object(bone, kGetSecond, {}), t);
}

TEST_F(AIObjTarget, AChildOfAnAnimatedFatherLeavesTheTargetToIt)
{
    OBJ_tdst_GameObject *father = Animated(), *middle = ActorInWorld(), *child = Animated();
    AI_EvalFunc_OBJAttachToFather_C(middle, father);
    AI_EvalFunc_OBJAttachToFather_C(child, middle);
    OBJ_tdst_GameObject* t = ActorInWorld();
    Call(child, kSetTarget, {t});
    Call(child, kSetSecond, {t});
    EXPECT_EQ(Object(child, kGetTarget, {}), nullptr);
    EXPECT_EQ(Object(child, kGetSecond, {}), nullptr);
    EXPECT_EQ(TargetOf(child).uc_Flags, 0);
    // Detached, the child owns its target again.
    AI_EvalFunc_OBJDetachFromFather_C(child);
    Call(child, kSetTarget, {t});
    EXPECT_EQ(Object(child, kGetTarget, {}), t);
}

TEST_F(AIObjTarget, RefreshAndValueMarkTheRecordChanged)
{
    OBJ_tdst_GameObject* o = VisualActor();
    TargetOf(o).uc_Flags = 0x41;  // as the aiming code leaves it after a read
    Call(o, kRefresh, {});
    EXPECT_EQ(TargetOf(o).uc_Flags, 0x09);
    TargetOf(o).uc_Flags = 0x40;
    Call(o, kSetValue, {-7});
    EXPECT_EQ(TargetOf(o).uc_Flags, 0x08);
    const MATH_tdst_Vector& s = TargetOf(o).st_Second;
    for (float w : {s.x, s.y, s.z}) EXPECT_EQ(std::bit_cast<int32_t>(w), -7);
    // The animation's record when there is no visual.
    OBJ_tdst_GameObject* animated = Animated();
    Call(animated, kSetValue, {3});
    EXPECT_EQ(std::bit_cast<int32_t>(TargetOf(animated).st_Second.y), 3);
    EXPECT_EQ(TargetOf(animated).uc_Flags, 0x08);
}

TEST_F(AIObjTarget, CopyTakesVectorsAndFlagsAndClimbsBothFatherChains)
{
    OBJ_tdst_GameObject *srcFather = VisualActor(), *src = VisualActor();
    OBJ_tdst_GameObject *dstFather = VisualActor(), *dst = VisualActor();
    AI_EvalFunc_OBJAttachToFather_C(src, srcFather);
    AI_EvalFunc_OBJAttachToFather_C(dst, dstFather);
    Call(src, kSetValue, {11});
    Call(srcFather, kSetValue, {22});
    TargetOf(src).st_First = MATH_tdst_Vector{1.0f, 2.0f, 3.0f};
    TargetOf(src).uc_Flags |= 0x07;
    TargetOf(dst).uc_Flags = 0x40 | 0x80;
    Call(dst, kCopy, {src});
    EXPECT_EQ(TargetOf(dst).uc_Flags, 0x80 | 0x10 | 0x0f) << "0x40 taken from the source (clear), 0x80 kept";
    EXPECT_EQ(TargetOf(dst).st_First.z, 3.0f);
    EXPECT_EQ(std::bit_cast<int32_t>(TargetOf(dst).st_Second.x), 11);
    EXPECT_EQ(std::bit_cast<int32_t>(TargetOf(dstFather).st_Second.x), 22) << "the copy climbs to the fathers";
    EXPECT_EQ(TargetOf(dstFather).uc_Flags, 0x18);

    // A target the data gave stops the copy at once.
    OBJ_tdst_GameObject* kept = VisualActor();
    DataTarget(kept, ActorInWorld());
    Call(kept, kCopy, {src});
    EXPECT_EQ(TargetOf(kept).uc_Flags, 0);
    EXPECT_EQ(TargetOf(kept).st_Second.x, 0.0f);
}
}  // namespace
