// World membership of game objects.
//
// Adding an object to a world puts it in the world's object table and, unless
// it is a bone (bones are shown and run by their owner), activates it (the
// active tables its identity flags name) and links it (the display tables).
// Activation honours the AI's switches (control 0x400000 and 0x4000000);
// linking honours "kept out of display" (0x200000). Removal from the super
// world also detaches the children of a father, and an object still held by
// another loaded world keeps its active and linked bits.

#include "engine/WORld/WORobjects.h"

#include <cmath>

#include "ai/AIpass.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GFXobject.h"

namespace
{

// Keeps each object's flags and the per-world tables in step. Activation and linking enter an
// object in the tables its identity flags name and set a control bit; deactivation, unlinking and
// removal use the same flags to find those tables again. Identity flags must therefore not change
// while an object is in the tables, unless the matching entries are removed too, as DetachChildren
// does. OBJ_SetControlFlags turns changes of the switch bits into these calls for the current
// world. The remaining functions walk a world's objects or compute angles and matrices for them.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

struct KindTable
{
    uint32_t ul_Bit;
    ARR_tdst_PtrValueTable WOR_tdst_EngineTables::*pst_Table;
};

// Activation and leaving both walk this array, so a kind added here is handled in both directions.
const KindTable kKindTables[] = {
    {OBJ_C_IdentityFlag_Anims, &WOR_tdst_EngineTables::st_Anims},
    {OBJ_C_IdentityFlag_Dyna, &WOR_tdst_EngineTables::st_Dyna},
    {OBJ_C_IdentityFlag_AI, &WOR_tdst_EngineTables::st_AI},
    {OBJ_C_IdentityFlag_ColMap, &WOR_tdst_EngineTables::st_ColMap},
    {OBJ_C_IdentityFlag_ZDM, &WOR_tdst_EngineTables::st_ZDM},
    {OBJ_C_IdentityFlag_ZDE, &WOR_tdst_EngineTables::st_ZDE},
    {OBJ_C_IdentityFlag_Events, &WOR_tdst_EngineTables::st_Events},
    {OBJ_C_IdentityFlag_Hierarchy, &WOR_tdst_EngineTables::st_Hierarchy},
};

bool IsBone(const OBJ_tdst_GameObject* o) { return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) != 0; }

bool HasModifiers(const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Modifiers; }

bool HasDisplayModifier(const OBJ_tdst_GameObject* o)
{
    if (!o->pst_Extended) return false;
    for (const MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        if (m->ul_Flags & MDF_Cul_DisplayPass) return true;
    return false;
}

// A world read alone has only its object table at first, so a table without storage is passed
// over.
void Remove(ARR_tdst_PtrValueTable* t, OBJ_tdst_GameObject* o)
{
    if (t->p_Base) ARR_PtrValueTable_RemoveKey(t, o);
}

void AddOnce(ARR_tdst_PtrValueTable* t, OBJ_tdst_GameObject* o)
{
    if (t->p_Base && !ARR_PtrValueTable_Find(t, o)) ARR_PtrValueTable_Add(t, o, o->ul_IdentityFlags);
}

/// True when a father up the current chain of o is a bone.
bool BelowBone(OBJ_tdst_GameObject* o)
{
    // The chain is checked first because the walk below has no limit of its own.
    OBJ_CheckFatherChain(o, false);
    for (OBJ_tdst_GameObject* f = OBJ_GetFather(o); f; f = OBJ_GetFather(f))
        if (IsBone(f)) return true;
    return false;
}

/// Out of every active table the identity names (not the active-object table).
void LeaveKindTables(OBJ_tdst_GameObject* o, WOR_tdst_World* w)
{
    // Goes by the identity flags as they are now: a flag cleared earlier leaves its entry in the
    // table.
    WOR_tdst_EngineTables* t = &w->st_EngineTables;
    for (const KindTable& k : kKindTables)
        if (o->ul_IdentityFlags & k.ul_Bit) Remove(&(t->*k.pst_Table), o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) Remove(&t->st_BoneChildren, o);
    if (HasModifiers(o))
    {
        Remove(&t->st_ClassModifiers, o);
        Remove(&t->st_ClassModifiersB, o);
    }
}

void LeaveDisplayTables(OBJ_tdst_GameObject* o, WOR_tdst_World* w)
{
    ARR_List_Remove(&w->st_DisplayList, o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) Remove(&w->st_LightTable, o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ThirdTable) Remove(&w->st_ThirdTable, o);
}

/// Detaches every object of the world whose current father is father.
void DetachChildren(WOR_tdst_World* w, OBJ_tdst_GameObject* father)
{
    WOR_ForEachObject(&w->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (OBJ_GetFather(o) != father || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) return;
        // Rebasing needs the link to the father, so it runs before the hierarchy record is freed.
        OBJ_RebaseOnDetach(o);
        o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Hierarchy;
        if (OBJ_b_IsActive(o))
        {
            // The identity flag is already cleared, so LeaveKindTables would no longer find these
            // two entries.
            Remove(&w->st_EngineTables.st_Hierarchy, o);
            Remove(&w->st_EngineTables.st_BoneChildren, o);
        }
        OBJ_Free(o->pst_Base->pst_Hierarchy);
        o->pst_Base->pst_Hierarchy = nullptr;
    });
}

// Expects unit vectors. The angle comes from the dot product, 0 giving pi/2, and its sign from the
// z of the cross product.
float SignedAngleAboutZ(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    float d = MATH_f_DotProduct(a, b);
    // Rounding can push the product just past 1, where acos gives no number.
    if (d > 1.0f) d = 1.0f;
    if (d < -1.0f) d = -1.0f;
    float angle = std::acos(d);
    MATH_tdst_Vector c;
    MATH_CrossProduct(&c, a, b);
    return c.z < 0.0f ? -angle : angle;
}

float WrapPi(float r)
{
    if (r > kPi) r -= kTwoPi;
    if (r < -kPi) r += kTwoPi;
    return r;
}

// Angle between the vector and its flat projection, with the sign of z. For (3, 0, 4) the product
// is 0.6 and the angle about 0.927. A zero vector gives 0, and a vertical one keeps the preset
// pi/2 because its projection has no length.
float Elevation(const MATH_tdst_Vector* v)
{
    MATH_tdst_Vector h, n, nh;
    MATH_InitVector(&h, v->x, v->y, 0.0f);
    float len = MATH_f_NormVector(v);
    float hlen = MATH_f_NormVector(&h);
    if (len == 0.0f) return 0.0f;
    float angle = kPi * 0.5f;
    if (hlen > 0.0f)
    {
        MATH_ScaleVector(&n, v, 1.0f / len);
        MATH_ScaleVector(&nh, &h, 1.0f / hlen);
        float d = MATH_f_DotProduct(&n, &nh);
        // The product is the flat length over the full length, so it cannot be negative and only
        // the upper end needs a limit.
        angle = std::acos(d > 1.0f ? 1.0f : d);
    }
    return v->z < 0.0f ? -angle : angle;
}

}  // namespace

void WOR_World_ActivateObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world)
{
    const uint32_t blocked = OBJ_C_ControlFlag_AIDisabled | OBJ_C_ControlFlag_AIInactive;
    // The table adds below do not look for an existing entry; the active bit tested here is what
    // prevents duplicates.
    if (IsBone(object) || OBJ_b_IsActive(object) || (object->ul_ControlFlags & blocked)) return;
    if (!world->st_ActiveObjects.p_Base) return;
    ARR_PtrValueTable_Add(&world->st_ActiveObjects, object, object->ul_IdentityFlags);
    object->ul_ControlFlags |= OBJ_C_ControlFlag_Active;
    WOR_tdst_EngineTables* t = &world->st_EngineTables;
    for (const KindTable& k : kKindTables)
        if ((object->ul_IdentityFlags & k.ul_Bit) && (t->*k.pst_Table).p_Base)
            ARR_PtrValueTable_Add(&(t->*k.pst_Table), object, object->ul_IdentityFlags);
    if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) world->b_ObjectTablesChanged = 1;
    // An object hanging below a bone goes into the current world's table, not that of the world
    // passed in, so the current world must be set before the call.
    if (OBJ_HasFather(object) && BelowBone(object) && WOR_gpst_CurrentWorld)
        AddOnce(&WOR_gpst_CurrentWorld->st_EngineTables.st_BoneChildren, object);
    if (HasModifiers(object)) WOR_Object_RegisterClassModifiers(object, t);
}

// The world has to be the one the object was activated in, since only that world's tables are
// searched.
void WOR_World_DeactivateObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world)
{
    if (!OBJ_b_IsActive(object)) return;
    object->ul_ControlFlags &= ~OBJ_C_ControlFlag_Active;
    LeaveKindTables(object, world);
    Remove(&world->st_ActiveObjects, object);
}

void WOR_World_LinkObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world)
{
    if (IsBone(object) || OBJ_b_IsLinked(object)) return;
    if (object->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay)
    {
        object->uc_LOD = 0;
        return;
    }
    // The linked bit is set only when the object enters a table. One with nothing to show stays
    // unlinked, and a later call looks at it again.
    if (HasDisplayModifier(object) || (object->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims)))
    {
        ARR_List_Insert(&world->st_DisplayList, object);
        object->ul_ControlFlags |= OBJ_C_ControlFlag_Linked;
    }
    if ((object->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) && world->st_LightTable.p_Base)
    {
        ARR_PtrValueTable_Add(&world->st_LightTable, object, object->ul_IdentityFlags);
        object->ul_ControlFlags |= OBJ_C_ControlFlag_Linked;
    }
    if ((object->ul_IdentityFlags & OBJ_C_IdentityFlag_ThirdTable) && world->st_ThirdTable.p_Base)
    {
        ARR_PtrValueTable_Add(&world->st_ThirdTable, object, object->ul_IdentityFlags);
        object->ul_ControlFlags |= OBJ_C_ControlFlag_Linked;
    }
}

void WOR_World_UnlinkObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world)
{
    if (!OBJ_b_IsLinked(object)) return;
    object->ul_ControlFlags &= ~OBJ_C_ControlFlag_Linked;
    LeaveDisplayTables(object, world);
}

bool OBJ_NeedsDisplay(const OBJ_tdst_GameObject* object)
{
    if (IsBone(object)) return false;
    return (object->ul_IdentityFlags & 0x40004012u) || HasDisplayModifier(object);
}

// The value is stored only with a new entry. Activation and linking test their own bits, so adding
// an object twice makes no second entry.
void WOR_World_AddObject(WOR_tdst_World* world, OBJ_tdst_GameObject* object, uint32_t value)
{
    if (!ARR_PtrValueTable_Find(&world->st_AllWorldObjects, object))
        ARR_PtrValueTable_Add(&world->st_AllWorldObjects, object, value);
    if (IsBone(object)) return;
    WOR_World_ActivateObject(object, world);
    WOR_World_LinkObject(object, world);
}

void WOR_World_RemoveObject(WOR_tdst_World* world, OBJ_tdst_GameObject* object)
{
    // A world other than the super world loses only its table entry; flags and active tables stay
    // as they are. Null means the super world.
    if (world && world != WOR_gpst_SuperWorld)
    {
        Remove(&world->st_AllWorldObjects, object);
        return;
    }
    WOR_tdst_World* w = WOR_gpst_SuperWorld;
    if (!w) return;
    // Children are detached while the object is still in the world, before its own entries go.
    if (OBJ_b_IsFather(object)) DetachChildren(w, object);
    Remove(&w->st_AllWorldObjects, object);
    // With a count of 1 or more another world still holds the object, so its entries here go but
    // the active and linked bits stay.
    bool lastWorld = object->l_WorldCount < 1;
    if (OBJ_b_IsActive(object))
    {
        LeaveKindTables(object, w);
        Remove(&w->st_ActiveObjects, object);
        if (lastWorld) object->ul_ControlFlags &= ~OBJ_C_ControlFlag_Active;
    }
    if (OBJ_b_IsLinked(object) || OBJ_NeedsDisplay(object))
    {
        LeaveDisplayTables(object, w);
        if (lastWorld) object->ul_ControlFlags &= ~OBJ_C_ControlFlag_Linked;
    }
    // Both switches are set, so the object is not activated or linked again until they are
    // cleared.
    object->ul_ControlFlags |= OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_AIDisabled;
    if (object->pst_Extended && object->pst_Extended->pst_AI) object->pst_Extended->pst_AI->pst_FactoryData = nullptr;
}

void WOR_World_DetachChildren(WOR_tdst_World* world, OBJ_tdst_GameObject* father)
{
    if (world && father && OBJ_b_IsFather(father)) DetachChildren(world, father);
}

// Writes at most capacity fathers' children and answers how many; a full array does not tell
// whether more exist. Children that are inactive or have their AI disabled are left out.
int32_t WOR_World_FindChildren(WOR_tdst_World* world, OBJ_tdst_GameObject* father, OBJ_tdst_GameObject** out,
                               int32_t capacity)
{
    if (!father) return 0;
    int32_t n = 0;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (n >= capacity) return;
        if (!OBJ_b_IsActive(o) || (o->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled))
            return;
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && OBJ_GetFather(o) == father) out[n++] = o;
    });
    return n;
}

// Replaces the upper 16 bits and keeps the lower: 0x00201234 set with 0x00005678 gives 0x00001234.
// Bit 0x200000 fell in that example, so the object is linked for display again.
void OBJ_SetControlFlags(OBJ_tdst_GameObject* object, uint32_t flags)
{
    uint32_t before = object->ul_ControlFlags;
    object->ul_ControlFlags = (before & 0xFFFFu) | (flags & 0xFFFF0000u);
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // Without a current world the bits are stored but no table changes.
    if (!w) return;
    uint32_t now = object->ul_ControlFlags;
    auto rose = [&](uint32_t bit) { return (now & bit) && !(before & bit); };
    auto fell = [&](uint32_t bit) { return !(now & bit) && (before & bit); };
    // Only a change of a switch acts; setting a bit that is already set does nothing. The new
    // flags are stored first because activation and linking test them.
    if (rose(OBJ_C_ControlFlag_AIDisabled)) WOR_World_DeactivateObject(object, w);
    if (rose(OBJ_C_ControlFlag_NoDisplay)) WOR_World_UnlinkObject(object, w);
    if (fell(OBJ_C_ControlFlag_AIDisabled)) WOR_World_ActivateObject(object, w);
    if (fell(OBJ_C_ControlFlag_NoDisplay)) WOR_World_LinkObject(object, w);
}

void OBJ_MoveToOwnerWorldOf(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    WOR_tdst_World* to = other->pst_World;
    if (!to || to == object->pst_World) return;
    // Only generated objects move between the object tables; for others just the owner pointer
    // changes.
    if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)
    {
        if (object->pst_World) Remove(&object->pst_World->st_AllWorldObjects, object);
        if (!ARR_PtrValueTable_Find(&to->st_AllWorldObjects, object))
            ARR_PtrValueTable_Add(&to->st_AllWorldObjects, object, 0);
    }
    if (object == AI_gpst_MainActors[0]) WOR_gpst_CurrentPortal = nullptr;
    object->pst_World = to;
}

void OBJ_World_MarkLive(WOR_tdst_World* world)
{
    WOR_ForEachObject(&world->st_AllWorldObjects,
                      [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { o->ul_ControlFlags |= OBJ_C_ControlFlag_Live; });
}

void OBJ_World_Leave(WOR_tdst_World* world)
{
    WOR_ForEachObject(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // An object held by more than one world stays live. Clearing the mark at the end makes a
        // second call skip the object.
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live) || o->l_WorldCount > 1) return;
        // Event 8 tells a script that took its start events that its object goes.
        if (o->uc_StateFlags & OBJ_C_StateFlag_InitEventsDone) AI_TriggerEvent(o, 8);
        // Sounds stop after the event, so those its script starts in answer are stopped as well.
        SND_StopObjectSounds(o, 1);
        SND_StopObjectSounds(o, 2);
        o->ul_ControlFlags &= ~OBJ_C_ControlFlag_Live;
    });
}

// Compares the directions in the horizontal plane only. A vector with no horizontal part has no
// heading, so the result is then 0; otherwise it lies between -pi and pi.
float OBJ_GetHeadingDifference(OBJ_tdst_GameObject*, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_tdst_Vector ha, hb;
    MATH_InitVector(&ha, a->x, a->y, 0.0f);
    MATH_InitVector(&hb, b->x, b->y, 0.0f);
    if (MATH_f_NormVector(&ha) == 0.0f || MATH_f_NormVector(&hb) == 0.0f) return 0.0f;
    MATH_NormalizeVector(&ha, &ha);
    MATH_NormalizeVector(&hb, &hb);
    return WrapPi(SignedAngleAboutZ(&ha, &hb));
}

float OBJ_GetPitchDifference(OBJ_tdst_GameObject*, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    float r = WrapPi(Elevation(a) - Elevation(b));
    // Differences beyond a quarter turn are folded back: 150 degrees gives 30, and -150 gives -30.
    if (r > kPi * 0.5f) return kPi - r;
    if (r < -kPi * 0.5f) return -kPi - r;
    return r;
}

// The first matrix is the present one and the second keeps its previous value. The copy must come
// first, and source must not be the second matrix, which is overwritten by then.
void OBJ_SetMatrixPair(MATH_tdst_Matrix* pair, const MATH_tdst_Matrix* source, bool translationOnly)
{
    MATH_CopyMatrix(pair + 1, pair);
    if (!translationOnly)
    {
        MATH_CopyMatrix(pair, source);
        return;
    }
    pair->T = source->T;
    // The type has to say that the matrix carries a translation, since it may have had none
    // before.
    pair->lType |= MATH_Cul_TypeTranslation;
}

float OBJ_gaf_QueryDistances[3];
float AI_gf_EngineParameter;

// These globals are zero until this runs, so it must come before their first use.
void OBJ_InitQueryConstants()
{
    OBJ_gaf_QueryDistances[0] = -10.0f;
    OBJ_gaf_QueryDistances[1] = -3.0f;
    OBJ_gaf_QueryDistances[2] = -1.0f;
}

void OBJ_InitAIConstant()
{
    AI_gf_EngineParameter = 0.5f;
}

void WOR_World_ReleaseObjectCaches(WOR_tdst_World* world)
{
    if (!world) return;
    WOR_ForEachObject(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base || !o->pst_Base->p_VisualOrAnim) return;
        auto* visual = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        // The pointers are only forgotten, not freed; the visual does not give up the things
        // themselves here.
        visual->pst_Zone = nullptr;
        visual->pst_FogLight = nullptr;
    });
}
