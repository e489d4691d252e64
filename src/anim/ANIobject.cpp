// Animated objects: content queued from the object file, the bone group made
// from the skeleton, copies for duplicated objects, and bone groups.

#include "anim/ANIplayer.h"

#include "anim/EVEplay.h"
#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

#include <cstring>

namespace
{
// Keys naming nothing, or content the container lacks, give no record (the
// loader would take a missing key for a position).
bool NoKey(uint32_t key)
{
    if (key == 0 || key == 0xFFFFFFFFu) return true;
    // The table search is skipped in speed mode, where any key other than the two empty values
    // passes without a lookup.
    return !BIG_IsSpeedModeActive() && LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) == LOA_C_NotFound;
}

OBJ_tdst_Hierarchy* Hierarchy(OBJ_tdst_GameObject* o)
{
    // The flag is tested before the pointer is read. Null comes back for a null object too, so the
    // loops below can pass empty group slots straight in.
    return (o && o->pst_Base && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) ? o->pst_Base->pst_Hierarchy : nullptr;
}
}  // namespace

void ANI_QueueObjectContent(OBJ_tdst_GameObject* o)
{
    if (!o) return;
    const OBJ_tdst_ContentKeys& k = o->st_Keys;
    // The event record is created only when the object carries the flag, has extended data, holds
    // no record yet and names a usable key.
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Events) && o->pst_Extended && !o->pst_Extended->pst_Events &&
        !NoKey(k.ul_Events))
        o->pst_Extended->pst_Events = OBJ_New<EVE_tdst_ObjectTracks>();
    // An existing list is left alone, so a second call queues no second load for it.
    if (o->pst_Extended && o->pst_Extended->pst_Events && !NoKey(k.ul_Events) && !o->pst_Extended->pst_Events->pst_List)
    {
        // The list is raw memory, so it is zeroed before use and pst_Data reads null until the
        // load fills it. The queue receives the address of that field, so the list must stay in
        // place until the reference is resolved.
        auto* list = static_cast<EVE_tdst_TrackList*>(MEM_GetDefaultAllocator()->MallocOrThrow(sizeof(EVE_tdst_TrackList)));
        std::memset(list, 0, sizeof(*list));
        o->pst_Extended->pst_Events->pst_List = list;
        LOA_AddPendingRef(k.ul_Events, reinterpret_cast<void**>(&list->pst_Data), &EVE_ul_CallbackLoadTrackList, 0);
    }
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    // From here on the fields belong to the animation record. Each usable key queues its own load
    // into one field; an unusable one leaves its field as it is, and ANI_AttachAnimation copes
    // with those that stay null.
    if (!anim) return;
    if (!NoKey(k.aul_AnimWords[0]))
        LOA_AddPendingRef(k.aul_AnimWords[0], &anim->pst_MainTrackList, &EVE_ul_CallbackLoadTrackList, 0);
    if (!NoKey(k.aul_AnimWords[1]))
        LOA_AddPendingRef(k.aul_AnimWords[1], reinterpret_cast<void**>(&anim->pst_DefaultBoneMap), &ANI_ReadBoneMap, 0);
    if (!NoKey(k.aul_AnimWords[2]))
        LOA_AddPendingRef(k.aul_AnimWords[2], reinterpret_cast<void**>(&anim->pst_TemplateSkeleton), &GRP_ReadGroup, 0);
    if (!NoKey(k.ul_ActionKit))
        LOA_AddPendingRef(k.ul_ActionKit, reinterpret_cast<void**>(&anim->pst_ActionKit), &ACT_ReadActionKit, 0);
}

void ANI_AttachAnimation(OBJ_tdst_GameObject* object, WOR_tdst_World* world)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    // Flag 0x04 marks the record as attached and is set at once, so a repeated call cannot count
    // the references again. ANI_Copy copies the flag, which is why it takes the references itself
    // for an attached source.
    if (!anim || (anim->uc_Flags & 0x04)) return;
    anim->uc_Flags |= 0x04;
    anim->pst_CurrentBoneMap = anim->pst_DefaultBoneMap;
    // One reference covers the map. The current map pointer set above takes none of its own.
    if (anim->pst_DefaultBoneMap) anim->pst_DefaultBoneMap->uw_NbRefs++;
    if (GRP_tdst_Group* skeleton = anim->pst_TemplateSkeleton)
    {
        skeleton->l_NbRefs++;
        // The template is never posed itself: the object gets its own copies of the bones, hung on
        // it by GRP_AttachBones. A skeleton that is already there is kept.
        if (!anim->pst_Skeleton)
        {
            anim->pst_Skeleton = GRP_DuplicateSkeleton(world, skeleton);
            GRP_AttachBones(anim->pst_Skeleton, object);
        }
    }
    // With a kit, the kit reference is the only one taken here. Without one, the main track list
    // becomes the content of the main player, which then holds the reference to the list itself.
    if (anim->pst_ActionKit)
        ACT_AddRefActionKit(anim->pst_ActionKit);
    else if (auto* data = static_cast<EVE_tdst_TrackListData*>(anim->pst_MainTrackList))
    {
        ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
        if (!main) main = anim->apst_Players[0] = ANI_ActionPlayer_Create(object);
        data->l_NbRefs++;
        EVE_ResolveTrackList(data);
        // Only the first entry is given; the other seven are null, so channel 0 alone receives a
        // list.
        EVE_tdst_TrackListData* lists[8] = {data};
        ANI_Player_SetLists(&main->st_Player, lists, true, false, false);
        anim->uc_Players |= 0x01;
    }
    int32_t bones = anim->pst_Skeleton ? anim->pst_Skeleton->l_Count : 0;
    OBJ_tdst_AddMatrices* am = object->pst_Base ? object->pst_Base->pst_AddMatrices : nullptr;
    // The additional matrices are only ever raised to the bone count: 20 bones with 12 entries ask
    // for 20, while 24 entries stay as they are.
    if (bones && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) && (!am || am->l_Count < bones))
        OBJ_SetAddMatrixCount(object, bones, false);
    // Runs after the bones exist and the entry count is settled, since it walks exactly the
    // entries present at that moment.
    ANI_ResolveBoneLinks(object);
    OBJ_RefreshSkeletonFlag(object);
    MATH_tdst_Matrix m = *object->pst_Matrices;
    EVE_StoreReferenceMatrix(object, &m);
}

GRP_tdst_Group* GRP_DuplicateSkeleton(WOR_tdst_World* world, GRP_tdst_Group* skeleton)
{
    GRP_tdst_Group* group = GRP_Create();
    // The new group starts with one reference, which belongs to the caller; GRP_ReleaseBoneGroup
    // gives it back. A null skeleton yields an empty group, not null.
    group->l_NbRefs = 1;
    if (!skeleton) return group;
    for (int32_t i = 0; i < skeleton->l_Count; i++)
    {
        OBJ_tdst_GameObject* bone = skeleton->ppst_Objects[i];
        // An empty slot is passed on as null, because copy i has to stand at index i: the father
        // lookup below and the bone links both pair entries by index.
        OBJ_tdst_GameObject* copy = bone ? OBJ_GameObject_Duplicate(world, bone, false, false, nullptr) : nullptr;
        if (copy) copy->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Generated;
        GRP_AddObject(group, copy);
    }
    // Each copy's father is the copy of its father.
    for (int32_t i = 0; i < group->l_Count; i++)
    {
        OBJ_tdst_Hierarchy* h = Hierarchy(group->ppst_Objects[i]);
        if (!h) continue;
        for (int32_t j = 0; j < skeleton->l_Count; j++)
        {
            // If bone 2 hangs on bone 0, copy 2 ends up on copy 0. A father outside the skeleton
            // matches nothing and stays, so the caller has to re-point it, as ANI_Copy does for
            // the source object.
            if (h->pst_Father == skeleton->ppst_Objects[j]) h->pst_Father = group->ppst_Objects[j];
            if (h->pst_InitialFather == skeleton->ppst_Objects[j]) h->pst_InitialFather = group->ppst_Objects[j];
        }
    }
    return group;
}

void GRP_AttachBones(GRP_tdst_Group* group, OBJ_tdst_GameObject* owner)
{
    if (!group) return;
    for (int32_t i = 0; i < group->l_Count; i++)
    {
        OBJ_tdst_GameObject* bone = group->ppst_Objects[i];
        if (!bone) continue;
        // The hierarchy flag must come first: without it the Hierarchy helper returns null and the
        // bone would get no father.
        if (!(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy))
            OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
        bone->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
        OBJ_tdst_Hierarchy* h = Hierarchy(bone);
        // Only bones without a father are hung on the owner; inner bones keep their parent bone.
        // The local matrix is recomputed because it is relative to the father just set.
        if (h && !h->pst_Father)
        {
            h->pst_Father = h->pst_InitialFather = owner;
            OBJ_ComputeLocalMatrix(bone);
        }
        // In the owner's world: freeing the bone group takes them out again.
        if (owner && owner->pst_World)
        {
            WOR_World_AddObject(owner->pst_World, bone, 0);
            if (!bone->pst_World) bone->pst_World = owner->pst_World;
        }
    }
    // The owner's bone links point at the bones' matrices.
    if (!owner || !(owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) ||
        !(owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) || !owner->pst_Base)
        return;
    OBJ_tdst_AddMatrices* am = owner->pst_Base->pst_AddMatrices;
    if (!am || !am->p_Entries) return;
    auto* links = static_cast<OBJ_tdst_MatrixRef*>(am->p_Entries);
    // Index -1 means the matrix of the object itself, as ANI_ResolveBoneLinks reads it. The
    // shorter of the two counts limits the loop: 12 links and 10 bones fill links 0 to 9. A null
    // bone leaves its link unchanged.
    for (int32_t i = 0; i < am->l_Count && i < group->l_Count; i++)
        if (OBJ_tdst_GameObject* bone = group->ppst_Objects[i]) links[i] = {bone->pst_Matrices, bone, -1};
}

void GRP_AddSkeletonToWorld(GRP_tdst_Group* skeleton, WOR_tdst_World* world)
{
    if (!skeleton || !world) return;
    for (int32_t i = 0; i < skeleton->l_Count; i++)
    {
        OBJ_tdst_GameObject* o = skeleton->ppst_Objects[i];
        if (!o) continue;
        WOR_World_AddObject(world, o, 0);  // nothing when it is there already
        // The members of the object's own group come along.
        GRP_tdst_Group* own = ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) && o->pst_Extended) ? o->pst_Extended->pst_Group
                                                                                                     : nullptr;
        // Goes one level deep only. An object whose own group is this very skeleton is passed
        // over, as the outer loop already covers its members.
        for (int32_t j = 0; own && own != skeleton && j < own->l_Count; j++)
            if (own->ppst_Objects[j]) WOR_World_AddObject(world, own->ppst_Objects[j], 0);
    }
}

void ANI_ResolveBoneLinks(OBJ_tdst_GameObject* object)
{
    const uint32_t flags = OBJ_C_IdentityFlag_AddMatrix | OBJ_C_IdentityFlag_AddMatArePointer;
    // Both flags are required, because only then do the entries have the link layout; otherwise
    // the same pointer leads to plain matrices.
    if (!object || (object->ul_IdentityFlags & flags) != flags || !object->pst_Base) return;
    OBJ_tdst_AddMatrices* am = object->pst_Base->pst_AddMatrices;
    if (!am || !am->p_Entries) return;
    auto* links = static_cast<OBJ_tdst_MatrixRef*>(am->p_Entries);
    for (int32_t i = 0; i < am->l_Count; i++)
    {
        OBJ_tdst_MatrixRef& link = links[i];
        OBJ_tdst_GameObject* o = link.pst_Object;
        // Cleared first, so each early continue below leaves the link null instead of keeping an
        // old pointer.
        link.pst_Matrix = nullptr;
        if (!o) continue;
        if (link.l_Index == -1)
        {
            link.pst_Matrix = o->pst_Matrices;
            continue;
        }
        // A bone matrix of the linked object: only its own matrices, not links of its own.
        OBJ_tdst_AddMatrices* theirs = o->pst_Base ? o->pst_Base->pst_AddMatrices : nullptr;
        // The linked object must store real matrices: with the pointer flag its entries are links
        // and would be misread as matrices. The index must also lie within its count.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) || (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) ||
            !theirs || !theirs->p_Entries || link.l_Index < 0 || link.l_Index >= theirs->l_Count)
            continue;
        // Points into the other object's array, so the link has to be resolved again if that array
        // is moved or resized.
        link.pst_Matrix = static_cast<MATH_tdst_Matrix*>(theirs->p_Entries) + link.l_Index;
    }
}

namespace
{
// Bones of the group whose hierarchy father is from are given to to.
void Refather(GRP_tdst_Group* group, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to)
{
    for (int32_t i = 0; group && i < group->l_Count; i++)
    {
        OBJ_tdst_Hierarchy* h = Hierarchy(group->ppst_Objects[i]);
        // Only the current father changes; pst_InitialFather keeps its value. Bones with another
        // bone as father are not touched and follow through their chain.
        if (!h || h->pst_Father != from) continue;
        h->pst_Father = to;
        OBJ_ComputeLocalMatrix(group->ppst_Objects[i]);
    }
}
}  // namespace

void ANI_BorrowBones(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    ANI_tdst_Anim* theirs = ANI_GetAnim(other);
    // A saved skeleton means a loan is already running, so a second one is refused; otherwise the
    // object's own group would be overwritten and lost.
    if (!anim || !theirs || anim == theirs || anim->pst_SavedSkeleton || !theirs->pst_Skeleton) return;
    anim->pst_SavedSkeleton = anim->pst_Skeleton;
    // The group is shared without raising its reference count, so the loan does not keep the other
    // object's bones alive.
    anim->pst_Skeleton = theirs->pst_Skeleton;
    Refather(anim->pst_Skeleton, other, object);
    OBJ_RefreshSkeletonFlag(object);
}

void ANI_ReturnBones(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    ANI_tdst_Anim* theirs = ANI_GetAnim(other);
    // The return goes ahead only while both records still point at the same group, which is the
    // state ANI_BorrowBones leaves behind.
    if (!anim || !theirs || !anim->pst_SavedSkeleton || anim->pst_Skeleton != theirs->pst_Skeleton) return;
    // Must come before the pointer is put back, while pst_Skeleton still names the borrowed group.
    Refather(anim->pst_Skeleton, object, other);
    anim->pst_Skeleton = anim->pst_SavedSkeleton;
    anim->pst_SavedSkeleton = nullptr;
    OBJ_RefreshSkeletonFlag(object);
}

void GRP_ReleaseBoneGroup(GRP_tdst_Group* group, bool log)
{
    (void)log;
    if (!group) return;
    // A count of 3 drops to 2 and the bones stay. At 1 or below this is the last holder, and the
    // bones are removed.
    if (group->l_NbRefs > 1)
    {
        group->l_NbRefs--;
        return;
    }
    for (int32_t i = 0; i < group->l_Count; i++)
    {
        OBJ_tdst_GameObject* bone = group->ppst_Objects[i];
        // Members without the bone flag are not removed; only their place in the group goes.
        if (!bone || !(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) continue;
        // The bone leaves its world before it is removed, so the world does not keep a pointer to
        // it.
        if (bone->pst_World) WOR_World_RemoveObject(bone->pst_World, bone);
        OBJ_GameObject_Remove(bone, false);
    }
    // Set to 1 so that the release below gives up the last reference, also when the count came in
    // as 0.
    group->l_NbRefs = 1;
    GRP_Release(group);
}

void GRP_ObjAttachGroup(OBJ_tdst_GameObject* object, GRP_tdst_Group* group)
{
    if (!object || !object->pst_Extended) return;
    // The old group goes first: detaching clears the pointer and the group flag, so both have to
    // be set afterwards.
    GRP_ObjDetachGroup(object, false);
    object->pst_Extended->pst_Group = group;
    object->ul_IdentityFlags |= OBJ_C_IdentityFlag_Group;
    if (group) group->l_NbRefs++;
}

void GRP_ObjDetachGroup(OBJ_tdst_GameObject* object, bool log)
{
    if (!object || !object->pst_Extended || !object->pst_Extended->pst_Group) return;
    GRP_tdst_Group* group = object->pst_Extended->pst_Group;
    // The object forgets the group before the reference is dropped, so it never points at a group
    // that the release has freed.
    object->pst_Extended->pst_Group = nullptr;
    object->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Group;
    (void)log;
    GRP_Release(group);
}

OBJ_tdst_GameObject* ANI_GetBoneOwner(OBJ_tdst_GameObject* object)
{
    // A bounded climb: a father chain longer than any skeleton means a loop.
    for (int i = 0; object && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) && i < 256; i++)
        object = OBJ_GetFather(object);
    // An object that is not a bone is its own owner. Null comes back when the chain ends without
    // an owner or when 256 steps still stand on a bone.
    return (object && !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) ? object : nullptr;
}

void ANI_ApplyBoneMap(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    const ANI_tdst_BoneMap* map = anim->pst_CurrentBoneMap;
    GRP_tdst_Group* skeleton = anim->pst_Skeleton;
    // The table has a fixed size, so bones beyond ANI_C_MaxBones keep their mode. The bytes are
    // read as signed: 0xFF arrives as -1.
    for (int32_t i = 0; map && skeleton && i < skeleton->l_Count && i < int32_t(ANI_C_MaxBones); i++)
        OBJ_SetBoneMode(object, i, int8_t(map->auc_Mode[i]), false);
    OBJ_RefreshSkeletonFlag(object);
}

void ANI_NotifyGroupChanged(OBJ_tdst_GameObject*, GRP_tdst_Group*)
{
    // The modifier framework offers no group-changed operation to call.
}

void ANI_Copy(WOR_tdst_World* world, OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source)
{
    ANI_tdst_Anim* a = ANI_GetAnim(object);
    ANI_tdst_Anim* s = ANI_GetAnim(source);
    if (!a || !s) return;
    ACT_ActionRestoreInit(s->pst_ActionKit, false);
    // The attached flag comes along, so ANI_AttachAnimation will pass over a copy of an attached
    // object; everything it would have set up must be done here.
    a->uc_Flags = s->uc_Flags;
    // Only the main player's bit is kept, matching the single player copied below; a blend-out or
    // secondary action of the source is not carried over.
    a->uc_Players = s->uc_Players & 0x01;
    a->pst_TemplateSkeleton = s->pst_TemplateSkeleton;
    if (a->pst_TemplateSkeleton) a->pst_TemplateSkeleton->l_NbRefs++;
    // The kit and the bone map are held from the attach on: a copy of an
    // object not attached yet takes them at its own attach.
    const bool attached = (s->uc_Flags & 0x04) != 0;
    // The copy starts on the source's default map, even when the source currently uses another
    // one.
    a->pst_DefaultBoneMap = a->pst_CurrentBoneMap = s->pst_DefaultBoneMap;
    if (a->pst_DefaultBoneMap && attached) a->pst_DefaultBoneMap->uw_NbRefs++;
    a->pst_ActionKit = s->pst_ActionKit;
    if (a->pst_ActionKit && attached) ACT_AddRefActionKit(a->pst_ActionKit);
    a->pst_CurrentAction = s->pst_CurrentAction;
    a->uw_CurrentAction = s->uw_CurrentAction;
    a->uc_CurrentItem = s->uc_CurrentItem;
    a->uc_RepetitionsLeft = s->uc_RepetitionsLeft;
    a->pst_MainTrackList = s->pst_MainTrackList;
    if (ANI_tdst_ActionPlayer* main = s->apst_Players[0])
    {
        a->apst_Players[0] = ANI_ActionPlayer_Create(object);
        ANI_Player_Copy(&a->apst_Players[0]->st_Player, &main->st_Player);
        a->apst_Players[0]->uw_Flags = main->uw_Flags;
        // Without a kit the player itself holds the references to its track lists, so the copied
        // player needs its own. With a kit, the kit reference taken above is enough.
        if (!a->pst_ActionKit) ANI_Player_AddRefs(&a->apst_Players[0]->st_Player);
        a->apst_Players[0]->st_Player.f_Frequency = main->st_Player.f_Frequency;
    }
    // Bones this module made are copied for the duplicate; other skeletons are shared.
    if (s->pst_Skeleton && s->pst_Skeleton->l_NbRefs <= 0)
        a->pst_Skeleton = s->pst_Skeleton;
    else if (s->pst_Skeleton)
    {
        a->pst_Skeleton = GRP_DuplicateSkeleton(world, s->pst_Skeleton);
        for (int32_t i = 0; i < a->pst_Skeleton->l_Count; i++)
        {
            OBJ_tdst_Hierarchy* h = Hierarchy(a->pst_Skeleton->ppst_Objects[i]);
            if (!h) continue;
            // GRP_DuplicateSkeleton re-points only fathers inside the skeleton, so the bones
            // hanging directly on the source still do so here and are moved to the copy.
            if (h->pst_Father == source) h->pst_Father = object;
            if (h->pst_InitialFather == source) h->pst_InitialFather = object;
        }
    }
    OBJ_RefreshSkeletonFlag(object);
}

void ANI_SetPoseFromTemplate(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source, int32_t action)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    ANI_tdst_Anim* t = ANI_GetAnim(source);
    if (!anim || !t || anim == t) return;
    // The template's skeleton: own copies of its bones, fathered to the object.
    if (t->pst_TemplateSkeleton && t->pst_TemplateSkeleton != anim->pst_TemplateSkeleton)
    {
        // The new template gains its reference before the old one is released, and the old bones
        // are given up before new ones are made.
        t->pst_TemplateSkeleton->l_NbRefs++;
        if (anim->pst_TemplateSkeleton && anim->pst_TemplateSkeleton->l_NbRefs > 0) GRP_Release(anim->pst_TemplateSkeleton);
        anim->pst_TemplateSkeleton = t->pst_TemplateSkeleton;
        // Only counted groups are released; one with a count of 0 or less is shared and merely
        // dropped from the record.
        if (anim->pst_Skeleton && anim->pst_Skeleton->l_NbRefs > 0) GRP_ReleaseBoneGroup(anim->pst_Skeleton, false);
        anim->pst_Skeleton = GRP_DuplicateSkeleton(object->pst_World, t->pst_TemplateSkeleton);
        GRP_AttachBones(anim->pst_Skeleton, object);
        OBJ_RefreshSkeletonFlag(object);
    }
    // Its bone map (a reference held once the record is attached, as the default map's).
    if (t->pst_DefaultBoneMap != anim->pst_DefaultBoneMap)
    {
        if (anim->pst_DefaultBoneMap && (anim->uc_Flags & 0x04)) ANI_ReleaseBoneMap(anim->pst_DefaultBoneMap);
        anim->pst_DefaultBoneMap = t->pst_DefaultBoneMap;
        if (anim->pst_DefaultBoneMap && (anim->uc_Flags & 0x04)) anim->pst_DefaultBoneMap->uw_NbRefs++;
    }
    // Set even when the default map did not change, so any other map in use until now is replaced.
    anim->pst_CurrentBoneMap = anim->pst_DefaultBoneMap;
    // With an action: the first frame of that action of the template's kit.
    ACT_tdst_ActionKit* kit = t->pst_ActionKit;
    // The negative test comes first, since a negative number cast to unsigned would become a huge
    // index. Without a usable action only the skeleton and the map are taken over.
    if (action < 0 || !kit || uint32_t(action) >= kit->uw_NbActions) return;
    ACT_tdst_Action* a = kit->apst_Actions[action];
    if (!a || !a->uc_NbItems) return;
    // A reference to the record's own slot, so freeing and creating below update the record
    // directly.
    ANI_tdst_ActionPlayer*& main = anim->apst_Players[0];
    // Without a kit of its own the object's player holds its lists' references.
    bool holdsRefs = anim->pst_ActionKit == nullptr;
    // The old player goes together with its list references before new lists are set. With a kit
    // the player holds none, so it is kept and simply given other lists.
    if (main && holdsRefs)
    {
        ANI_ActionPlayer_Free(main, true);
        main = nullptr;
    }
    if (!main) main = ANI_ActionPlayer_Create(object);
    ANI_Player_SetLists(&main->st_Player, a->pst_Items[0].apst_TrackList, true, false, false);
    if (holdsRefs) ANI_Player_AddRefs(&main->st_Player);
    // The play uses a running frequency but a step of 0, so it applies the pose where the player
    // stands without advancing. Setting the frequency to 0 afterwards then holds the object there.
    ANI_Player_SetFrequency(&main->st_Player, 60.0f);
    ANI_tdst_PlayRequest r{object, anim, main, 0.0f, ANI_C_Play_Main};
    ANI_Player_Play(&main->st_Player, &r);
    ANI_Player_SetFrequency(&main->st_Player, 0.0f);
}

void ANI_Reinit(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    // Marks "no action": 0xFFFF in the unsigned fields, -1 in the signed one. The current action
    // pointer is cleared along with them, so number and pointer agree.
    anim->uw_CurrentAction = 0xFFFF;
    anim->w_TransitionAction = -1;
    anim->uw_PendingAction = 0xFFFF;
    anim->uw_PendingFrame = 0;
    anim->uc_CurrentItem = 0;
    anim->uc_RepetitionsLeft = 0;
    anim->pst_CurrentAction = nullptr;
    // Keeps the main player's bit and drops the others. The players themselves are reset below,
    // not freed, so they can be used again.
    anim->uc_Players &= 0x01;
    for (ANI_tdst_ActionPlayer* p : anim->apst_Players)
        if (p) ANI_Player_Reset(&p->st_Player);
    ACT_ActionRestoreInit(anim->pst_ActionKit, false);
    anim->pst_CurrentBoneMap = anim->pst_DefaultBoneMap;
    if (anim->uc_FlagByte & 0x10) anim->uc_FlagByte |= 0x08;
}
