// Bone modes: hiding and showing bones, bones taking the look of a member of
// their group, the bone maps the modes are kept in, and bone maps applied by
// the action player.

#include "AnimTestSupport.h"

#include "anim/ANIplayer.h"
#include "base/memory/Allocator.h"
#include "contentkit/ActionWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFmodifier.h"

#include <cstring>
#include <vector>

using namespace animtest;

namespace
{
constexpr uint32_t kBase = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
// Hiding sets both bits and showing clears both, so most checks compare against the whole mask and
// a half-hidden bone does not pass.
constexpr uint32_t kHidden = OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_BoneHidden;
// With both bits set the extra matrices are OBJ_tdst_MatrixRef entries pointing at matrices held
// elsewhere. The owner's list, made without references, holds the matrices themselves.
constexpr uint32_t kRefs = OBJ_C_IdentityFlag_AddMatrix | OBJ_C_IdentityFlag_AddMatArePointer;

// p_VisualOrAnim is one slot for two kinds of data, so the identity flag has to be checked before
// the cast. The owner and member 0, made without the flag, give null.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) ? static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                                                           : nullptr;
}

// Takes a reference for the object's visual, so the caller keeps whatever reference it had. Null
// gives an object that has a visual but shows nothing, which is how the bones start.
OBJ_tdst_GameObject* NewShowing(GFX_tdst_Object* go)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(kBase | OBJ_C_IdentityFlag_Visu);
    if (go) VisualOf(o)->pst_GO = GFX_Retain(go);
    return o;
}

/// A bare graphic object of the given type, no reference held yet.
GFX_tdst_Object* NewGraphic(uint32_t type)
{
    GFX_tdst_Object* go = GFX_Object_Create(type);
    GFX_Object_Init(go, type);
    return go;
}

std::vector<uint32_t> ModifierTypes(OBJ_tdst_GameObject* o)
{
    std::vector<uint32_t> types;
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next) types.push_back(m->pst_Desc->ul_Type);
    return types;
}

/// An animated owner with three plain bone matrices and three bones; bone 0
/// belongs to a group of looks: [no visual, shows A, shows B with two
/// references to the owner's matrices and a modifier]. Two bone maps: the
/// default one and the current one, whose number table is {2, 0, 1}.
class BoneModes : public testing::Test
{
protected:
    void SetUp() override
    {
        GFX_InitObjectTypes();
        MDF_InitDescriptors();
        // These are the test's own references. Members 1 and 2 add theirs below, so before a mode
        // is applied A, B and the material each stand at 2, and TearDown expects 1 once the
        // objects are gone.
        m_A = GFX_Retain(NewGraphic(GFX_C_Type_Geometry));
        m_B = GFX_Retain(NewGraphic(GFX_C_Type_Geometry));
        m_Material = GFX_Retain(NewGraphic(GFX_C_Type_Material));

        m_Owner = OBJ_GameObject_Create(kBase);
        OBJ_ChangeIdentityFlags(m_Owner, m_Owner->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
        OBJ_SetAddMatrixCount(m_Owner, 3, false);
        m_Anim = ANI_GetAnim(m_Owner);
        m_Skeleton = GRP_Create();
        for (OBJ_tdst_GameObject*& b : m_Bones)
        {
            b = NewShowing(nullptr);
            GRP_AddObject(m_Skeleton, b);
        }
        GRP_AttachBones(m_Skeleton, m_Owner);
        m_Anim->pst_Skeleton = m_Skeleton;  // not counted: the test frees it

        m_Looks = GRP_Create();
        // Made without a visual, so that mode 0 selects a member with no look to give.
        m_Members[0] = OBJ_GameObject_Create(kBase);
        m_Members[1] = NewShowing(m_A);
        VisualOf(m_Members[1])->apst_ObjectRefs[0] = m_Members[0];  // a light reference of its own
        m_Members[2] = NewShowing(m_B);
        VisualOf(m_Members[2])->pst_Material = GFX_Retain(m_Material);
        // Room for two words: the leading 1 and one colour. The block a later test gives the bone
        // leads with 0 and is four bytes long.
        VisualOf(m_Members[2])->pul_Values = static_cast<uint32_t*>(MEM_GetDefaultAllocator()->MallocOrThrow(8));
        VisualOf(m_Members[2])->pul_Values[0] = 1;
        VisualOf(m_Members[2])->pul_Values[1] = 0xFF00FF00u;
        // The last argument asks for reference entries, unlike the owner's list above, so
        // p_Entries is cast to OBJ_tdst_MatrixRef here and to MATH_tdst_Matrix in OwnerMatrix.
        OBJ_SetAddMatrixCount(m_Members[2], 2, true);
        auto* refs = static_cast<OBJ_tdst_MatrixRef*>(m_Members[2]->pst_Base->pst_AddMatrices->p_Entries);
        // Each entry names the member itself and no matrix. What carries over to a bone is the
        // index: the copied entry is aimed at the owner's matrix 2 or 0.
        refs[0] = {nullptr, m_Members[2], 2};
        refs[1] = {nullptr, m_Members[2], 0};
        MDF_AddToList(m_Members[2], MDF_Create(m_Members[2], 17, nullptr));
        // A member's position in the group is the mode that selects it, so this order fixes modes
        // 0, 1 and 2.
        for (OBJ_tdst_GameObject* m : m_Members) GRP_AddObject(m_Looks, m);
        GRP_ObjAttachGroup(m_Bones[0], m_Looks);
        m_Looks->l_NbRefs++;  // the test's own

        // 0xFF in a number slot means no bone number; in a mode slot it is -1 as a byte, which
        // leaves the bone alone. With the three numbers set below, index 0 holds number 2, index 1
        // number 0 and index 2 number 1.
        std::memset(&m_Default, 0xFF, sizeof(m_Default));
        std::memset(&m_Current, 0xFF, sizeof(m_Current));
        m_Current.auc_First[0] = 2;
        m_Current.auc_First[1] = 0;
        m_Current.auc_First[2] = 1;
        m_Anim->pst_DefaultBoneMap = &m_Default;
        m_Anim->pst_CurrentBoneMap = &m_Current;
    }
    void TearDown() override
    {
        // The maps are members of this fixture and the skeleton is released by hand below, so the
        // owner is parted from them before it is removed.
        m_Anim->pst_DefaultBoneMap = m_Anim->pst_CurrentBoneMap = nullptr;
        m_Anim->pst_Skeleton = nullptr;
        for (OBJ_tdst_GameObject* b : m_Bones) OBJ_GameObject_Remove(b, false);
        GRP_Release(m_Skeleton);
        for (OBJ_tdst_GameObject* m : m_Members) OBJ_GameObject_Remove(m, false);
        GRP_Release(m_Looks);
        OBJ_GameObject_Remove(m_Owner, false);
        EXPECT_EQ(m_A->l_RefCount, 1) << "every reference the bones took is given back";
        EXPECT_EQ(m_B->l_RefCount, 1);
        EXPECT_EQ(m_Material->l_RefCount, 1);
        for (GFX_tdst_Object* go : {m_A, m_B, m_Material}) GFX_Release(go);
    }
    MATH_tdst_Matrix* OwnerMatrix(int i)
    {
        return static_cast<MATH_tdst_Matrix*>(m_Owner->pst_Base->pst_AddMatrices->p_Entries) + i;
    }

    GFX_tdst_Object *m_A = nullptr, *m_B = nullptr, *m_Material = nullptr;
    OBJ_tdst_GameObject* m_Owner = nullptr;
    ANI_tdst_Anim* m_Anim = nullptr;
    GRP_tdst_Group* m_Skeleton = nullptr;
    GRP_tdst_Group* m_Looks = nullptr;
    OBJ_tdst_GameObject* m_Bones[3] = {};
    OBJ_tdst_GameObject* m_Members[3] = {};
    ANI_tdst_BoneMap m_Default{};
    ANI_tdst_BoneMap m_Current{};
};
}  // namespace

TEST_F(BoneModes, MinusOneChangesNothingAndMinusThreeHidesWithoutUnlinking)
{
    m_Bones[1]->ul_ControlFlags |= OBJ_C_ControlFlag_Linked;
    const uint32_t control = m_Bones[1]->ul_ControlFlags;
    OBJ_SetBoneMode(m_Owner, 1, -1, false);
    OBJ_SetBoneMode(m_Owner, 0, -1, true);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags, control);
    EXPECT_EQ(m_Current.auc_Mode[1], 0xFF);
    EXPECT_EQ(m_Default.auc_Mode[1], 0xFF);

    OBJ_SetBoneMode(m_Owner, 1, -3, false);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags & kHidden, kHidden);
    EXPECT_TRUE(m_Bones[1]->ul_ControlFlags & OBJ_C_ControlFlag_Linked) << "hidden, still linked";
    // Modes are kept as bytes, so negative ones wrap: 256 - 3 = 253 here and 256 - 2 = 254 below.
    EXPECT_EQ(m_Current.auc_Mode[1], 253);

    // -2 shows it again; a bone without a group keeps -2 as its mode.
    OBJ_SetBoneMode(m_Owner, 1, -2, false);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags & kHidden, 0u);
    EXPECT_EQ(m_Current.auc_Mode[1], 254);
}

TEST_F(BoneModes, ByNumberWritesBothMapsAtTheNumbersIndexByIndexOnlyTheCurrentMap)
{
    struct Case
    {
        bool byNumber;
        int32_t n;
        int hiddenBone;    // -1: none
        int slot;          // where the mode lands; -1: nowhere
        bool inDefault;
    };
    // By number, the bone changed is group entry n itself, while the mode goes to the index whose
    // number is n. Number 2 hides bone 2, yet 253 lands in slot 0, since auc_First[0] is 2.
    const Case cases[] = {
        {false, 0, 0, 0, false},  // entry 0 of the group, the current map only
        {true, 0, 0, 1, true},    // number 0 sits at index 1 of the number table
        {true, 2, 2, 0, true},
        {false, 3, -1, -1, false},  // past the group: nothing
        {true, 7, -1, -1, false},   // no bone with that number
    };
    for (const Case& c : cases)
    {
        std::memset(m_Default.auc_Mode, 0xFF, sizeof(m_Default.auc_Mode));
        std::memset(m_Current.auc_Mode, 0xFF, sizeof(m_Current.auc_Mode));
        for (OBJ_tdst_GameObject* b : m_Bones) b->ul_ControlFlags &= ~kHidden;
        OBJ_SetBoneMode(m_Owner, c.n, -3, c.byNumber);
        for (int i = 0; i < 3; i++)
        {
            SCOPED_TRACE(testing::Message() << (c.byNumber ? "number " : "index ") << c.n << ", bone/slot " << i);
            EXPECT_EQ((m_Bones[i]->ul_ControlFlags & kHidden) != 0, i == c.hiddenBone);
            EXPECT_EQ(m_Current.auc_Mode[i], i == c.slot ? 253 : 0xFF);
            EXPECT_EQ(m_Default.auc_Mode[i], i == c.slot && c.inDefault ? 253 : 0xFF);
        }
    }
    // With the current map being the default one the mode is written once, by number as by index.
    m_Anim->pst_CurrentBoneMap = &m_Default;
    m_Default.auc_First[1] = 0;
    OBJ_SetBoneMode(m_Owner, 0, 4, true);
    // The group ends at member 2, yet 4 is stored as given: a mode that names no member still goes
    // into the map.
    EXPECT_EQ(m_Default.auc_Mode[1], 4);
}

TEST_F(BoneModes, AMemberGivesTheBoneItsLookAndTheOldOneIsReleased)
{
    OBJ_tdst_GameObject* bone = m_Bones[0];
    OBJ_tdst_Visual* v = VisualOf(bone);
    // The bone's reference brings A to 3: the test's, member 1's and this one. Taking member 2's
    // look must drop A to 2 and raise B from 2 to 3.
    v->pst_GO = GFX_Retain(m_A);
    v->pul_Values = static_cast<uint32_t*>(MEM_GetDefaultAllocator()->MallocOrThrow(4));
    v->pul_Values[0] = 0;
    v->apst_ObjectRefs[1] = m_Owner;  // the bone's light reference
    bone->ul_ControlFlags |= kHidden;

    OBJ_SetBoneMode(m_Owner, 0, 2, false);
    v = VisualOf(bone);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->pst_GO, m_B);
    EXPECT_EQ(m_A->l_RefCount, 2) << "the test's and member 1's: the bone let A go";
    EXPECT_EQ(m_B->l_RefCount, 3);
    EXPECT_EQ(v->pst_Material, m_Material);
    ASSERT_NE(v->pul_Values, nullptr);
    EXPECT_NE(v->pul_Values, VisualOf(m_Members[2])->pul_Values) << "its own colours";
    EXPECT_EQ(v->pul_Values[1], 0xFF00FF00u);
    EXPECT_EQ(v->apst_ObjectRefs[1], m_Owner) << "the member has no light references: the bone's are kept";
    EXPECT_EQ(bone->ul_ControlFlags & kHidden, 0u);
    EXPECT_EQ(m_Current.auc_Mode[0], 2);
    // The member's references name the owner's matrices.
    ASSERT_EQ(bone->ul_IdentityFlags & kRefs, kRefs);
    OBJ_tdst_AddMatrices* am = bone->pst_Base->pst_AddMatrices;
    ASSERT_EQ(am->l_Count, 2);
    auto* refs = static_cast<OBJ_tdst_MatrixRef*>(am->p_Entries);
    // Entry 0 was {null, member 2, 2}. On the bone it keeps index 2 but names the owner and points
    // at the owner's third matrix; entry 1 goes to the first matrix in the same way.
    EXPECT_EQ(refs[0].pst_Matrix, OwnerMatrix(2));
    EXPECT_EQ(refs[0].pst_Object, m_Owner);
    EXPECT_EQ(refs[0].l_Index, 2);
    EXPECT_EQ(refs[1].pst_Matrix, OwnerMatrix(0));
    EXPECT_EQ(ModifierTypes(bone), std::vector<uint32_t>{17});
    EXPECT_EQ(bone->pst_Extended->pst_Modifiers->pst_Owner, bone);
    EXPECT_NE(bone->pst_Extended->pst_Modifiers, m_Members[2]->pst_Extended->pst_Modifiers);

    // Member 1: its light reference comes with its visual, the references go,
    // and its empty modifier list leaves the bone's as it is.
    OBJ_SetBoneMode(m_Owner, 0, 1, false);
    v = VisualOf(bone);
    EXPECT_EQ(v->pst_GO, m_A);
    EXPECT_EQ(v->pst_Material, nullptr);
    EXPECT_EQ(v->pul_Values, nullptr);
    EXPECT_EQ(v->apst_ObjectRefs[0], m_Members[0]);
    EXPECT_EQ(v->apst_ObjectRefs[1], nullptr);
    EXPECT_EQ(m_B->l_RefCount, 2);
    EXPECT_EQ(m_Material->l_RefCount, 2);
    EXPECT_EQ(bone->ul_IdentityFlags & kRefs, 0u);
    EXPECT_EQ(ModifierTypes(bone), std::vector<uint32_t>{17});

    // A member the group does not have, or one without a visual.
    OBJ_SetBoneMode(m_Owner, 0, 9, false);
    EXPECT_EQ(VisualOf(bone)->pst_GO, m_A) << "no member 9: the look stays";
    // Member 0 has no visual, so the bone loses its graphic and A falls back to 2, but the bone
    // keeps a visual of its own and the Visu flag.
    OBJ_SetBoneMode(m_Owner, 0, 0, false);
    EXPECT_EQ(VisualOf(bone)->pst_GO, nullptr) << "member 0 shows nothing";
    EXPECT_EQ(m_A->l_RefCount, 2);
    EXPECT_TRUE(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu);

    // A bone outside any group is only shown again.
    m_Bones[1]->ul_ControlFlags |= kHidden;
    OBJ_SetBoneMode(m_Owner, 1, 1, false);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags & kHidden, 0u);
    EXPECT_EQ(VisualOf(m_Bones[1])->pst_GO, nullptr);
}

TEST_F(BoneModes, MinusTwoStoresTheFirstMemberShowingTheSameObject)
{
    OBJ_tdst_Visual* v = VisualOf(m_Bones[0]);
    struct Case
    {
        GFX_tdst_Object* shown;
        uint8_t mode;
    };
    GFX_tdst_Object* other = GFX_Retain(NewGraphic(GFX_C_Type_Geometry));
    // Matching is by the very object, not its type: other is a geometry like A and B but belongs
    // to no member, so -2 is stored as 254. Null finds no match either, although member 0 shows
    // nothing.
    const Case cases[] = {{m_B, 2}, {m_A, 1}, {other, 254}, {nullptr, 254}};
    for (const Case& c : cases)
    {
        // Set without taking a reference, so the pointer must be null again before TearDown
        // removes the bone, or the removal would give back a reference that was never taken.
        v->pst_GO = c.shown;
        m_Bones[0]->ul_ControlFlags |= kHidden;
        OBJ_SetBoneMode(m_Owner, 0, -2, true);  // number 0 is index 1 of the tables
        EXPECT_EQ(m_Current.auc_Mode[1], c.mode);
        EXPECT_EQ(m_Default.auc_Mode[1], c.mode);
        EXPECT_EQ(m_Bones[0]->ul_ControlFlags & kHidden, 0u);
    }
    v->pst_GO = nullptr;
    GFX_Release(other);
}

TEST_F(BoneModes, ABoneMapSetsEveryBoneAndTheVisualFlag)
{
    m_Current.auc_Mode[0] = 2;    // the look of member 2
    m_Current.auc_Mode[1] = 253;  // hidden
    m_Current.auc_Mode[2] = 0xFF;
    m_Bones[2]->ul_ControlFlags |= kHidden;
    // Bone 0 takes its visual from this member. The cases below show that a draw mask of 0x40
    // keeps the flag clear, so the mask is zeroed to let the geometry decide.
    VisualOf(m_Members[2])->ul_DrawMask = 0;
    ANI_ApplyBoneMap(m_Owner);
    EXPECT_EQ(VisualOf(m_Bones[0])->pst_GO, m_B);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags & kHidden, kHidden);
    EXPECT_EQ(m_Bones[2]->ul_ControlFlags & kHidden, kHidden) << "untouched entries change nothing";
    EXPECT_EQ(m_Default.auc_Mode[0], 0xFF) << "by index: the current map only";
    EXPECT_EQ(m_Anim->uc_BoneVisualFlags & 0x01, 0x01) << "bone 0 shows a geometry";

    // The flag follows what the bones show.
    struct Case
    {
        uint32_t type;
        uint32_t drawMask;
        uint8_t flag;
    };
    // A geometry or LOD with a zero mask sets the flag; a mask of 0x40 or a light clears it. The
    // clearing cases come after the setting ones, so a refresh that could merely add the bit would
    // fail.
    const Case cases[] = {{GFX_C_Type_Geometry, 0, 1}, {GFX_C_Type_LOD, 0, 1}, {GFX_C_Type_Geometry, 0x40, 0},
                          {GFX_C_Type_Light, 0, 0}};
    OBJ_tdst_Visual* v = VisualOf(m_Bones[0]);
    GFX_tdst_Object* shown = v->pst_GO;
    for (const Case& c : cases)
    {
        GFX_tdst_Object* go = NewGraphic(c.type);
        v->pst_GO = go;
        v->ul_DrawMask = c.drawMask;
        OBJ_RefreshSkeletonFlag(m_Owner);
        EXPECT_EQ(m_Anim->uc_BoneVisualFlags & 0x01, c.flag) << "type " << c.type << " mask " << c.drawMask;
        // NewGraphic holds no reference, so one is taken and dropped to bring the count back to
        // zero. The bone still points at this object until the next pass or the restore below,
        // which also puts back the counted reference to B that TearDown relies on.
        GFX_Release(GFX_Retain(go));
    }
    v->pst_GO = shown;
}

namespace
{
// Container keys by which the files find each other: the kit lists the action, and the action's
// items name the track list and their bone maps.
constexpr uint32_t kKit = 0x2E000001u, kAction = 0x2E000010u, kMap = 0x2E000020u, kMap2 = 0x2E000021u,
                   kList = 0x2E000030u;
}

TEST_F(BoneModes, StartingAnActionAppliesItsItemsBoneMap)
{
    LOA_InitAddressTables();
    contentkit::Action a;
    contentkit::ActionItem item;
    item.lists = {kList, 0, 0, 0, 0, 0, 0, 0};
    item.boneMapKey = kMap;
    contentkit::ActionItem second = item;
    second.boneMapKey = kMap2;
    a.items = {item, second};
    contentkit::ContainerWriter w;
    w.AddFile(kKit, contentkit::ActionWriter::Kit({kAction}));
    w.AddFile(kAction, contentkit::ActionWriter::Write(a));
    // The last value of each triple is the mode. The first map gives bone 0 the look of member 2
    // and hides bone 1; the second gives bone 0 the look of member 1 and hides bone 2.
    w.AddFile(kMap, contentkit::ActionWriter::BoneMap({{0, 0, 2}, {1, 1, 253}}));
    w.AddFile(kMap2, contentkit::ActionWriter::BoneMap({{0, 0, 1}, {2, 2, 253}}));
    w.AddFile(kList, contentkit::TrackListWriter::Write(
                         OneTrack(PlainTrack({KeyEvent(30, 0x0001, contentkit::key::Floats({0, 0, 0}))}, 0x8003))));
    auto open = std::make_unique<bigtest::OpenContainer>(w.Build());
    void* kit = nullptr;
    LOA_AddPendingRef(kKit, &kit, &ACT_ReadActionKit, LOA_C_MustExist);
    LOA_Resolve();
    ASSERT_NE(kit, nullptr);
    ANI_SetActionKit(m_Owner, static_cast<ACT_tdst_ActionKit*>(kit));

    VisualOf(m_Members[2])->ul_DrawMask = 0;
    ACT_Action_Set(m_Owner, 0, false, nullptr);
    ANI_tdst_BoneMap* map = m_Anim->pst_CurrentBoneMap;
    ASSERT_NE(map, &m_Current);
    EXPECT_EQ(map->auc_Mode[0], 2);
    EXPECT_EQ(VisualOf(m_Bones[0])->pst_GO, m_B);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags & kHidden, kHidden);
    EXPECT_EQ(m_Anim->uc_BoneVisualFlags & 0x01, 0x01);

    // The second item brings its own map.
    ANI_StepObject(m_Owner, m_Anim, 0.6f, nullptr);
    ASSERT_EQ(m_Anim->uc_CurrentItem, 1);
    EXPECT_EQ(VisualOf(m_Bones[0])->pst_GO, m_A);
    EXPECT_EQ(m_Bones[2]->ul_ControlFlags & kHidden, kHidden);

    // Restarting the action applies the first map again: bone 1 is hidden anew.
    m_Bones[1]->ul_ControlFlags &= ~kHidden;
    // The top bit is set over action number 0. That action is already current, so the restart
    // shows in the first item's map being applied again, which turns bone 0 from A back to B.
    ACT_Action_Set(m_Owner, int32_t(0x80000000u), false, nullptr);
    EXPECT_EQ(m_Bones[1]->ul_ControlFlags & kHidden, kHidden);
    EXPECT_EQ(VisualOf(m_Bones[0])->pst_GO, m_B);

    // The fixture does not clean up the loaded kit or the player, so they are freed here.
    // pst_CurrentAction, which came from that kit, is cleared before TearDown removes the owner.
    ACT_FreeActionKit(&m_Anim->pst_ActionKit, false);
    ANI_ActionPlayer_Free(m_Anim->apst_Players[0], false);
    m_Anim->apst_Players[0] = nullptr;
    m_Anim->pst_CurrentAction = nullptr;
    open.reset();
    LOA_ClearAddressTables();
}
