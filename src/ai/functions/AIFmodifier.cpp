// Modifier functions: scripts drive the modifiers of game objects, one type
// per function family, through the AI services of each type's module.

#include "ai/functions/AIFmodifier.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIfunctions.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "modifier/MDFbridge.h"
#include "modifier/MDFchain.h"
#include "modifier/MDFcloth.h"
#include "modifier/MDFik.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFrope.h"
#include "modifier/MDFscatter.h"
#include "modifier/MDFspread.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "sdk/ARRays/ARRtable.h"

namespace
{
// Lets scripts find the modifiers attached to a game object and read or change them, family by
// family, according to a type number. A call looks for its modifier through the object's extended
// data, taking the first of the type, the one with a key or id, or each match on the pst_Next
// list. It then writes the modifier's data record directly or hands over to the module of that
// type. Helpers in the unnamed namespaces do most of the work and serve both the script table near
// the end and the functions other C++ code calls. Where an object lacks the modifier, setters
// mostly do nothing and getters answer null, zero or -1.
MDF_tdst_Modifier* First(OBJ_tdst_GameObject* o, uint32_t type)
{
    return o && o->pst_Extended ? MDF_FindModifier(o, type, true, 0) : nullptr;
}

template <typename T>
T* DataOf(OBJ_tdst_GameObject* o, uint32_t type)
{
    // T has to be the record that belongs to the type number, since the cast below is not checked.
    // Null means either no such modifier or one without data.
    MDF_tdst_Modifier* m = First(o, type);
    return m ? static_cast<T*>(m->p_Data) : nullptr;
}


// Any missing link on the way, from the object to its base and its hierarchy record, gives null,
// the same answer as for an object without a father.
OBJ_tdst_GameObject* CurrentFather(OBJ_tdst_GameObject* o)
{
    const OBJ_tdst_Hierarchy* h = o && o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr;
    return h ? h->pst_Father : nullptr;
}

/// Calls fn on every type-n modifier of the object, in list order.
template <typename Fn>
void ForEachOfType(OBJ_tdst_GameObject* o, uint32_t type, Fn fn)
{
    if (!o || !o->pst_Extended) return;
    // pst_Next is read after fn returns, so fn must not unlink or free the modifier it is given.
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        if (m->pst_Desc && m->pst_Desc->ul_Type == type) fn(m);
}

/// The object, then each used entry of its skeleton group.
template <typename Fn>
void ForObjectAndSkeleton(OBJ_tdst_GameObject* o, Fn fn)
{
    if (!o) return;
    fn(o);
    // The Anims flag tells that p_VisualOrAnim holds an animation. The cast below is only valid
    // after this test.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base) return;
    const auto* anim = static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
    const GRP_tdst_Group* g = anim ? anim->pst_Skeleton : nullptr;
    // A missing skeleton or object array ends the loop at once, and both null and free entries of
    // the group are passed over.
    for (int32_t i = 0; g && g->ppst_Objects && i < g->l_Count; ++i)
        if (OBJ_tdst_GameObject* m = g->ppst_Objects[i]; m && !ARR_IsFreeEntry(m)) fn(m);
}

// Changes the one bit and leaves the other flags of the modifier as they were.
void SetDisabled(MDF_tdst_Modifier* m, bool disabled)
{
    m->ul_Flags = disabled ? m->ul_Flags | MDF_Cul_Disabled : m->ul_Flags & ~MDF_Cul_Disabled;
}
}  // namespace

MDF_tdst_Rope* MDF_FindRopeData(OBJ_tdst_GameObject* object)
{
    // Type 20 is the rope; the number and MDF_tdst_Rope have to stay paired.
    return DataOf<MDF_tdst_Rope>(object, 20);
}

// ------------------------------------------------------------ type 9
namespace
{
/// Calls fn(modifier, trail) on every type-9 modifier of the object and of its
/// skeleton group whose key word is the key (every one for -1); the trail
/// may be null for a modifier without data.
template <typename Fn>
void ForEachTrail(OBJ_tdst_GameObject* object, int32_t key, Fn fn)
{
    ForObjectAndSkeleton(object, [&](OBJ_tdst_GameObject* o) {
        ForEachOfType(o, 9, [&](MDF_tdst_Modifier* m) {
            auto* trail = static_cast<MDF_tdst_Trail*>(m->p_Data);
            // With -1 a modifier without data also reaches fn, so callbacks that read the trail
            // must test it. With any other key the data is needed for the comparison and such a
            // modifier is left out.
            if (key == -1 || (trail && trail->ul_Unused == uint32_t(key))) fn(m, trail);
        });
    });
}
}  // namespace

void AI_EvalFunc_MDF9Enable_C(OBJ_tdst_GameObject* object, int32_t key, int32_t on)
{
    // Only 0 disables; any other value of on enables. The trail is not touched, so this also works
    // on a modifier without data.
    ForEachTrail(object, key, [&](MDF_tdst_Modifier* m, MDF_tdst_Trail*) { SetDisabled(m, on == 0); });
}

void AI_EvalFunc_MDF9SetValue_C(OBJ_tdst_GameObject* object, int32_t key, int32_t entryKey, float value)
{
    ForEachTrail(object, key, [&](MDF_tdst_Modifier*, MDF_tdst_Trail* trail) {
        if (!trail || !trail->pst_Points) return;
        // Two filters apply: key picks the trails, entryKey the points inside them. With entryKey
        // 5 only points whose ul_Bone is 5 get the new width; with -1 the whole trail does.
        for (uint32_t i = 0; i < trail->ul_Count; ++i)
            if (entryKey == -1 || trail->pst_Points[i].ul_Bone == uint32_t(entryKey)) trail->pst_Points[i].f_Width = value;
    });
}

int32_t AI_EvalFunc_MDF9GetInfo_C(OBJ_tdst_GameObject* object, int32_t key)
{
    const MDF_tdst_Trail* first = nullptr;
    bool found = false;
    ForEachTrail(object, key, [&](MDF_tdst_Modifier*, MDF_tdst_Trail* trail) {
        // The walk cannot be stopped from inside, so later matches are ignored by this flag. A
        // separate flag is needed because the first match may have a null trail.
        if (found) return;
        found = true;
        first = trail;
    });
    // -1 stands both for no match and for a first match without data.
    if (!found) return -1;
    return first ? int32_t(first->ul_Stored) : -1;
}

// ------------------------------------------------------------ type 10
namespace
{
/// Every chain of the link's current father that holds the link.
template <typename Fn>
void ForChainsOf(OBJ_tdst_GameObject* link, Fn fn)
{
    // The chain modifier sits on the father, not on the link itself, so a link without a father
    // reaches no chain.
    ForEachOfType(CurrentFather(link), 10, [&](MDF_tdst_Modifier* m) {
        if (m->p_Data) fn(static_cast<MDF_tdst_VerletChain*>(m->p_Data));
    });
}

// The second script argument is accepted and ignored. The third is a bit mask, not a truth value:
// 0 enables, MDF_Cul_Disabled disables. Other bits in it are added to the flags, and a later call
// does not take them away.
void MDF10SetDisableBit(OBJ_tdst_GameObject* o, int32_t, int32_t bits)
{
    auto set = [&](MDF_tdst_Modifier* m) { m->ul_Flags = (m->ul_Flags & ~MDF_Cul_Disabled) | uint32_t(bits); };
    // Both the object's own chains and those of its father are set, so the call works on the
    // chain's owner as well as on one of its links.
    ForEachOfType(o, 10, set);
    ForEachOfType(CurrentFather(o), 10, set);
}
void MDF10AddImpulse(OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v, float weight)
{
    // The link has two roles: its father leads to the chains, and the link itself tells the chain
    // module which element to act on.
    ForChainsOf(link, [&](MDF_tdst_VerletChain* c) { MDF_Chain_AddImpulseAndWeight(c, link, v, weight); });
}
void MDF10AddPush(OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v)
{
    ForChainsOf(link, [&](MDF_tdst_VerletChain* c) { MDF_Chain_AddImpulse(c, link, v); });
}
void MDF10AddWeight(OBJ_tdst_GameObject* link, float weight)
{
    ForChainsOf(link, [&](MDF_tdst_VerletChain* c) { MDF_Chain_AddWeight(c, link, weight); });
}
void MDF10ClearForces(OBJ_tdst_GameObject* link)
{
    // The link serves only to find the chains here; the call receives the chain alone, not the
    // link.
    ForChainsOf(link, [&](MDF_tdst_VerletChain* c) { MDF_Chain_ClearWeights(c); });
}

// ------------------------------------------------------------ type 18
OBJ_tdst_GameObject* MDF18GetObject(OBJ_tdst_GameObject* o)
{
    // The extended data is checked here, before the cloth module is asked for the object it last
    // hit.
    return o && o->pst_Extended ? MDF_Cloth_GetLastHit(o) : nullptr;
}
float MDF18GetMeanMotion(OBJ_tdst_GameObject* o)
{
    // An answer of 0 can mean no extended data as well as no motion.
    return o && o->pst_Extended ? MDF_Type18_GetMeanMotion(o) : 0.0f;
}
void MDF18SetForceRange(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* low, const MATH_tdst_Vector* high)
{
    if (o && o->pst_Extended) MDF_Cloth_SetWindRange(o, low, high);
}
void MDF18Reinit(OBJ_tdst_GameObject* o)
{
    // ForEachOfType has already checked pst_Desc, so the callback can read it directly. The reinit
    // function is optional and a type without one is left alone.
    ForEachOfType(o, 18, [](MDF_tdst_Modifier* m) {
        if (m->pst_Desc->pfn_Reinit) m->pst_Desc->pfn_Reinit(m);
    });
}
}  // namespace

// ------------------------------------------------------------ type 20
float AI_EvalFunc_MDF20GetLength_C(OBJ_tdst_GameObject* object)
{
    // The rope of the skeleton link takes precedence; the object's own is used only when the link
    // has none.
    const MDF_tdst_Rope* r = MDF_FindRopeData(OBJ_GetSkeletonLink(object));
    if (!r) r = MDF_FindRopeData(object);
    // The node count is the multiplier: segments of 0.25 with 8 nodes give 2.0. This is computed
    // from the rope's settings, not measured from the current positions of its nodes.
    return r ? r->f_SegmentLength * float(r->ul_NodeCount) : 0.0f;
}

namespace
{
// ------------------------------------------------------------ type 25
void MDF25MoveAndSolve(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position)
{
    // Without matrices there is nothing to move, and the chain is not solved either.
    if (!o || !o->pst_Matrices) return;
    // The order matters: the global matrices are refreshed before the position is set, and the
    // local matrix is computed afterwards so that it takes the new position into account.
    OBJ_ComputeGlobalMatrixRecursive(o);
    OBJ_SetPosition(o, position);
    OBJ_ComputeLocalMatrix(o);
    auto* chain = DataOf<MDF_tdst_IKChain>(o, 25);
    // The object has already been moved at this point; a missing chain only skips the solving.
    if (!chain) return;
    // The chain is set up on first use, recognised by its null end, and this has to happen before
    // the solve.
    if (!chain->pst_End) MDF_IK_InitChain(o, chain);
    MDF_IK_SolveChain(chain);
}
void MDFSetBonePos(OBJ_tdst_GameObject* bone, const MATH_tdst_Vector* position)
{
    // Goes through the general position function and, unlike MDF25MoveAndSolve, starts no solve of
    // its own.
    if (bone) AI_EvalFunc_OBJSetPos_C(bone, position);
}
/// Without a chain: the zero vector.
MATH_tdst_Vector MDF25GetSavedEndPos(OBJ_tdst_GameObject* o)
{
    const auto* chain = DataOf<MDF_tdst_IKChain>(o, 25);
    // The position is returned by value, so the caller keeps it unchanged when the chain is solved
    // again.
    return chain ? chain->st_EndPose.T : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

// ------------------------------------------------------------ type 11
// The scatter's settings: A is the base size (factor of each layer's size
// scale), B the second-size scale (factor of each layer's second size), C
// the normal offset, D the subdivision threshold, E the alpha scale. Wave n
// is layer n: its mode the material index, its floats the size scale, the
// size jitter and the second size.
template <float MDF_tdst_SpriteScatter::*Setting>
void MDF11SetScale(OBJ_tdst_GameObject* o, float value)
{
    // The member is chosen at compile time by the template argument, so each row of the table gets
    // a function of its own. Only the first type-11 modifier of the object is written.
    if (auto* d = DataOf<MDF_tdst_SpriteScatter>(o, 11)) d->*Setting = value;
}
MDF_tdst_ScatterLayer* Layer(OBJ_tdst_GameObject* o, int32_t n)
{
    auto* d = DataOf<MDF_tdst_SpriteScatter>(o, 11);
    // Layers run from 0 to 3; -1 or 4 gives null and the setters built on this then do nothing.
    return d && n >= 0 && n < 4 ? &d->ast_Layers[n] : nullptr;
}
void MDF11SetWaveMode(OBJ_tdst_GameObject* o, int32_t n, int32_t value)
{
    if (MDF_tdst_ScatterLayer* l = Layer(o, n)) l->ul_Material = uint32_t(value);
}
template <float MDF_tdst_ScatterLayer::*Field>
void MDF11SetWave(OBJ_tdst_GameObject* o, int32_t n, float value)
{
    // Works like MDF11SetScale, with the member pointer naming a field of one layer instead of the
    // whole scatter.
    if (MDF_tdst_ScatterLayer* l = Layer(o, n)) l->*Field = value;
}

// ------------------------------------------------------------ type 23
MDF_tdst_Strands* Strands(OBJ_tdst_GameObject* o, int32_t id)
{
    // The id is handed to the lookup here, where First passes true and 0, so that a script can
    // address one of several type-23 modifiers.
    MDF_tdst_Modifier* m = o && o->pst_Extended ? MDF_FindModifier(o, 23, false, id) : nullptr;
    return m ? static_cast<MDF_tdst_Strands*>(m->p_Data) : nullptr;
}
void MDF23SetFlag(OBJ_tdst_GameObject* o, int32_t id, int32_t n, int32_t value)
{
    MDF_tdst_Strands* s = Strands(o, id);
    // Flags 0 to 11 are open to scripts. The check also keeps the shift below within the width of
    // the word.
    if (!s || n < 0 || n > 11) return;
    const uint32_t bit = 1u << n;
    // Only the lowest bit of value counts. With n 3, a value of 1 sets bit 8, while 0 and 2 both
    // clear it.
    s->ul_Flags = (value & 1) ? s->ul_Flags | bit : s->ul_Flags & ~bit;
}
void MDF23SetParam(OBJ_tdst_GameObject* o, int32_t id, int32_t n, float value)
{
    MDF_tdst_Strands* s = Strands(o, id);
    // MDF_StrandParamCount bounds the write into af_Params; a number outside is ignored.
    if (s && n >= 0 && n < MDF_StrandParamCount) s->af_Params[n] = value;
}
/// The field's integer settings are its three colours (root, tip, foot);
/// n 3 to 5 name none in this record.
void MDF23SetInt(OBJ_tdst_GameObject* o, int32_t id, int32_t n, int32_t value)
{
    // The lookup is repeated instead of using Strands because the colour function wants the
    // modifier, not its data.
    MDF_tdst_Modifier* m = o && o->pst_Extended ? MDF_FindModifier(o, 23, false, id) : nullptr;
    if (m && m->p_Data && n >= 0 && n < 3) MDF_Strands_SetColour(m, uint32_t(n), uint32_t(value));
}
}  // namespace

void AI_EvalFunc_MDF25MoveAndSolve_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position)
{
    // Forwards to the helper of the script row, so C++ callers and scripts get the same behaviour.
    // The other thin functions of this kind below do likewise.
    MDF25MoveAndSolve(object, position);
}
MATH_tdst_Vector AI_EvalFunc_MDF25GetSavedEndPos_C(OBJ_tdst_GameObject* object)
{
    return MDF25GetSavedEndPos(object);
}
void AI_EvalFunc_MDF23SetParam_C(OBJ_tdst_GameObject* object, int32_t id, int32_t n, float value)
{
    MDF23SetParam(object, id, n, value);
}
void AI_EvalFunc_MDF23SetColor_C(OBJ_tdst_GameObject* object, int32_t id, int32_t n, int32_t value)
{
    MDF23SetInt(object, id, n, value);
}

// ------------------------------------------------------------ type 28
namespace
{
/// The type-28 modifier of the key, else the last type-28 one of the list.
MDF_tdst_Modifier* Spread(OBJ_tdst_GameObject* o, int32_t key)
{
    MDF_tdst_Modifier* found = nullptr;
    if (!o || !o->pst_Extended) return nullptr;
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
    {
        // Modifiers without data are passed over, so callers may read p_Data of any result that is
        // not null.
        if (!m->pst_Desc || m->pst_Desc->ul_Type != 28 || !m->p_Data) continue;
        // Kept on every pass so that an unknown key still gives a modifier. With keys 4 and 7 in
        // the list, asking for 4 stops at the first, while asking for 9 ends with the one keyed 7.
        found = m;
        if (static_cast<const MDF_tdst_Spread*>(m->p_Data)->ul_InstanceKey == uint32_t(key)) break;
    }
    return found;
}
void MDF28SetParam(OBJ_tdst_GameObject* o, int32_t key, int32_t index, float value)
{
    // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
    if (index >= 0) MDF_Type28_SetParam(Spread(o, key), uint32_t(index), value);
}
float MDF28GetParam(OBJ_tdst_GameObject* o, int32_t key, int32_t index)
{
    // 0 is also the answer for a negative index, so it does not prove that the parameter is 0.
    return index >= 0 ? MDF_Type28_GetParam(Spread(o, key), uint32_t(index)) : 0.0f;
}
void MDF28SetInt(OBJ_tdst_GameObject* o, int32_t key, int32_t guard, int32_t value)
{
    // A guard other than 0 makes the call do nothing, as in MDF28SetObject and MDF28SetMatrix.
    if (guard == 0 && value >= 0) MDF_Type28_SetMaskIndex(Spread(o, key), uint32_t(value));
}
void MDF28SetFlag(OBJ_tdst_GameObject* o, int32_t key, int32_t index, int32_t value)
{
    // Three flags exist, 0 to 2, and only the lowest bit of value is used, so 2 switches a flag
    // off.
    if (index >= 0 && index <= 2) MDF_Type28_SetFlag(Spread(o, key), uint32_t(index), (value & 1) != 0);
}
void MDF28Request(OBJ_tdst_GameObject* o, int32_t key, int32_t request)
{
    if (request >= 0) MDF_Type28_Request(Spread(o, key), uint32_t(request));
}
void MDF28SetObject(OBJ_tdst_GameObject* o, int32_t key, int32_t guard, OBJ_tdst_GameObject* reference)
{
    if (guard == 0) MDF_Type28_SetReference(Spread(o, key), reference);
}
// Scripts give no scale for the emission matrix, so this one is passed in its place.
const MATH_tdst_Vector kUnitScale{1.0f, 1.0f, 1.0f};
void MDF28SetMatrix(OBJ_tdst_GameObject* o, int32_t key, int32_t guard, const MATH_tdst_Vector* t,
                    const MATH_tdst_Vector* i, const MATH_tdst_Vector* j, const MATH_tdst_Vector* k)
{
    MDF_tdst_Modifier* m = guard == 0 ? Spread(o, key) : nullptr;
    // The script gives the translation first and then the axes, while MATH_MakeMatrix wants the
    // axes first, hence the changed order. The matrix is written straight into the record, whose
    // data Spread has already checked.
    if (m) MATH_MakeMatrix(&static_cast<MDF_tdst_Spread*>(m->p_Data)->st_Emission, i, j, k, t, &kUnitScale, 6);
}

}  // namespace

void AI_EvalFunc_MDF28SetParam_C(OBJ_tdst_GameObject* object, int32_t key, int32_t n, float value)
{
    MDF28SetParam(object, key, n, value);
}
float AI_EvalFunc_MDF28GetParam_C(OBJ_tdst_GameObject* object, int32_t key, int32_t n)
{
    return MDF28GetParam(object, key, n);
}
void AI_EvalFunc_MDF28SetInt_C(OBJ_tdst_GameObject* object, int32_t key, int32_t guard, int32_t value)
{
    MDF28SetInt(object, key, guard, value);
}
void AI_EvalFunc_MDF28SetFlag_C(OBJ_tdst_GameObject* object, int32_t key, int32_t n, int32_t value)
{
    MDF28SetFlag(object, key, n, value);
}
void AI_EvalFunc_MDF28Request_C(OBJ_tdst_GameObject* object, int32_t key, int32_t request)
{
    MDF28Request(object, key, request);
}
void AI_EvalFunc_MDF11SetObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    // Applies to all type-11 modifiers of the object, whereas the scale and wave setters reach
    // only the first. The pointer is stored as given, so null removes the reference.
    ForEachOfType(object, 11, [&](MDF_tdst_Modifier* m) {
        if (m->p_Data) static_cast<MDF_tdst_SpriteScatter*>(m->p_Data)->pst_Object = other;
    });
}
void AI_EvalFunc_MDF28SetObject_C(OBJ_tdst_GameObject* object, int32_t key, int32_t guard,
                                  OBJ_tdst_GameObject* reference)
{
    MDF28SetObject(object, key, guard, reference);
}
void AI_EvalFunc_MDF28SetMatrix_C(OBJ_tdst_GameObject* object, int32_t key, int32_t guard, const MATH_tdst_Vector* t,
                                  const MATH_tdst_Vector* i, const MATH_tdst_Vector* j, const MATH_tdst_Vector* k)
{
    MDF28SetMatrix(object, key, guard, t, i, j, k);
}

namespace
{
// ------------------------------------------------------------ types 29, 31
void MDF29AddObject(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* standing)
{
    // Only the first type-29 modifier of the object receives the standing object.
    if (auto* bridge = DataOf<MDF_tdst_Bridge>(o, 29)) MDF_Bridge_AddStanding(bridge, standing);
}

MDF_tdst_Modifier* Instances(OBJ_tdst_GameObject* o)
{
    return o && o->pst_Extended ? MDF_FindType31(o) : nullptr;
}
/// Record n of the object's instance copies, null past the count or below 0.
bool HasRecord(MDF_tdst_Modifier* m, int32_t n)
{
    // Valid records run from 0 to l_Count - 1: with a count of 3, record 2 passes and 3 does not.
    // The modifier itself may be null, which lets callers pass the lookup result straight in.
    return m && m->p_Data && n >= 0 && n < static_cast<const MDF_tdst_Instances*>(m->p_Data)->l_Count;
}
void MDF31SetCount(OBJ_tdst_GameObject* o, int32_t count)
{
    // HasRecord is not asked, since this call sets the count itself. The record setters refuse any
    // n at or above the current count, so a script has to set the count before it fills the
    // records.
    if (MDF_tdst_Modifier* m = Instances(o)) MDF_Type31_SetRecordCount(m, count);
}
void MDF31SetMatrix(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* t, const MATH_tdst_Vector* i,
                    const MATH_tdst_Vector* j, const MATH_tdst_Vector* k)
{
    if (MDF_tdst_Modifier* m = Instances(o); HasRecord(m, n)) MDF_Type31_SetRecordMatrix(m, n, t, i, j, k);
}
void MDF31SetObjectIndex(OBJ_tdst_GameObject* o, int32_t n, int32_t index)
{
    // The record number is checked against the count, but the object index only for being
    // negative.
    if (MDF_tdst_Modifier* m = Instances(o); HasRecord(m, n) && index >= 0) MDF_Type31_SetRecordObject(m, n, index);
}
int32_t MDF31GetObjectIndex(OBJ_tdst_GameObject* o, int32_t n)
{
    MDF_tdst_Modifier* m = Instances(o);
    // 0 is a valid object index too, so it does not show whether the record exists.
    return HasRecord(m, n) ? MDF_Type31_GetRecordObject(m, n) : 0;
}
void MDF31SetEnabled(OBJ_tdst_GameObject* o, int32_t n, int32_t value)
{
    if (MDF_tdst_Modifier* m = Instances(o); HasRecord(m, n)) MDF_Type31_SetRecordEnabled(m, n, value);
}
int32_t MDF31GetEnabled(OBJ_tdst_GameObject* o, int32_t n)
{
    MDF_tdst_Modifier* m = Instances(o);
    // Turns whatever the module answers into exactly 0 or 1, with 0 also for a missing record.
    return HasRecord(m, n) && MDF_Type31_GetRecordEnabled(m, n) ? 1 : 0;
}
OBJ_tdst_GameObject* MDF31GetObject(OBJ_tdst_GameObject* o, int32_t n)
{
    MDF_tdst_Modifier* m = Instances(o);
    // Here n is one of five object slots, 0 to 4, and not a record number, which is why HasRecord
    // is not used.
    return m && n >= 0 && n < 5 ? MDF_Type31_GetObject(m, n) : nullptr;
}
}  // namespace

void AI_EvalFunc_MDF31SetCount_C(OBJ_tdst_GameObject* object, int32_t count)
{
    MDF31SetCount(object, count);
}
void AI_EvalFunc_MDF31SetMatrix_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* t,
                                  const MATH_tdst_Vector* i, const MATH_tdst_Vector* j, const MATH_tdst_Vector* k)
{
    MDF31SetMatrix(object, n, t, i, j, k);
}
void AI_EvalFunc_MDF31SetObjectIndex_C(OBJ_tdst_GameObject* object, int32_t n, int32_t index)
{
    MDF31SetObjectIndex(object, n, index);
}
int32_t AI_EvalFunc_MDF31GetObjectIndex_C(OBJ_tdst_GameObject* object, int32_t n)
{
    return MDF31GetObjectIndex(object, n);
}
void AI_EvalFunc_MDF31SetEnabled_C(OBJ_tdst_GameObject* object, int32_t n, int32_t value)
{
    MDF31SetEnabled(object, n, value);
}
OBJ_tdst_GameObject* AI_EvalFunc_MDF31GetObject_C(OBJ_tdst_GameObject* object, int32_t n)
{
    return MDF31GetObject(object, n);
}

namespace
{
// Rows rise by number but have gaps, so a number cannot be worked out from a row's position. In
// the type-11 rows the template argument alone decides which setting a script name writes. These
// members are all floats, so the compiler would accept two of them exchanged. The calls that start
// from a link or bone use AI_Handler, the rest AI_ObjHandler.
const AI_tdst_FunctionRow kModifierRows[] = {
    AI_ROW(0x3d54, MDF9Enable, AI_ObjHandler<AI_EvalFunc_MDF9Enable_C>),
    AI_ROW(0x3d55, MDF9SetValue, AI_ObjHandler<AI_EvalFunc_MDF9SetValue_C>),
    AI_ROW(0x3d56, MDF10SetDisableBit, AI_ObjHandler<MDF10SetDisableBit>),
    AI_ROW(0x3d57, MDF10AddImpulse, AI_Handler<MDF10AddImpulse>),
    AI_ROW(0x3d58, MDF10AddPush, AI_Handler<MDF10AddPush>),
    AI_ROW(0x3d59, MDF10AddWeight, AI_Handler<MDF10AddWeight>),
    AI_ROW(0x3d5a, MDF10ClearForces, AI_Handler<MDF10ClearForces>),
    AI_ROW(0x3d5b, MDF18GetObject, AI_ObjHandler<MDF18GetObject>),
    AI_ROW(0x3d69, MDF11SetScaleC, AI_ObjHandler<MDF11SetScale<&MDF_tdst_SpriteScatter::f_NormalOffset>>),
    AI_ROW(0x3d6a, MDF11SetWaveMode, AI_ObjHandler<MDF11SetWaveMode>),
    AI_ROW(0x3d6b, MDF11SetWaveC, AI_ObjHandler<MDF11SetWave<&MDF_tdst_ScatterLayer::f_SecondSize>>),
    AI_ROW(0x3d6c, MDF11SetWaveB, AI_ObjHandler<MDF11SetWave<&MDF_tdst_ScatterLayer::f_SizeJitter>>),
    AI_ROW(0x3d6d, MDF11SetWaveA, AI_ObjHandler<MDF11SetWave<&MDF_tdst_ScatterLayer::f_SizeScale>>),
    AI_ROW(0x3d6e, MDF11SetScaleA, AI_ObjHandler<MDF11SetScale<&MDF_tdst_SpriteScatter::f_BaseSize>>),
    AI_ROW(0x3d6f, MDF11SetScaleB, AI_ObjHandler<MDF11SetScale<&MDF_tdst_SpriteScatter::f_Size2Scale>>),
    AI_ROW(0x3d70, MDF11SetScaleD, AI_ObjHandler<MDF11SetScale<&MDF_tdst_SpriteScatter::f_Threshold>>),
    AI_ROW(0x3d71, MDF11SetScaleE, AI_ObjHandler<MDF11SetScale<&MDF_tdst_SpriteScatter::f_AlphaScale>>),
    AI_ROW(0x3d77, MDF23SetFlag, AI_ObjHandler<MDF23SetFlag>),
    AI_ROW(0x3d78, MDF23SetParam, AI_ObjHandler<MDF23SetParam>),
    AI_ROW(0x3d79, MDF23SetInt, AI_ObjHandler<MDF23SetInt>),
    AI_ROW(0x3d7a, MDF9GetInfo, AI_ObjHandler<AI_EvalFunc_MDF9GetInfo_C>),
    AI_ROW(0x3d7b, MDF18GetMeanMotion, AI_ObjHandler<MDF18GetMeanMotion>),
    AI_ROW(0x3d7c, MDF29AddObject, AI_ObjHandler<MDF29AddObject>),
    AI_ROW(0x3d7d, MDF28SetParam, AI_ObjHandler<MDF28SetParam>),
    AI_ROW(0x3d7e, MDF28SetInt, AI_ObjHandler<MDF28SetInt>),
    AI_ROW(0x3d7f, MDF28SetFlag, AI_ObjHandler<MDF28SetFlag>),
    AI_ROW(0x3d80, MDF28Request, AI_ObjHandler<MDF28Request>),
    AI_ROW(0x3d81, MDF28SetObject, AI_ObjHandler<MDF28SetObject>),
    AI_ROW(0x3d82, MDF31SetCount, AI_ObjHandler<MDF31SetCount>),
    AI_ROW(0x3d83, MDF31SetMatrix, AI_ObjHandler<MDF31SetMatrix>),
    AI_ROW(0x3d84, MDF31SetObjectIndex, AI_ObjHandler<MDF31SetObjectIndex>),
    AI_ROW(0x3d85, MDF31SetEnabled, AI_ObjHandler<MDF31SetEnabled>),
    AI_ROW(0x3d8e, MDF31GetObjectIndex, AI_ObjHandler<MDF31GetObjectIndex>),
    AI_ROW(0x3d8f, MDF31GetEnabled, AI_ObjHandler<MDF31GetEnabled>),
    AI_ROW(0x3d90, MDF31GetObject, AI_ObjHandler<MDF31GetObject>),
    AI_ROW(0x3d91, MDF28GetParam, AI_ObjHandler<MDF28GetParam>),
    AI_ROW(0x3d92, MDF28SetMatrix, AI_ObjHandler<MDF28SetMatrix>),
    AI_ROW(0x3d93, MDF18SetForceRange, AI_ObjHandler<MDF18SetForceRange>),
    AI_ROW(0x3d94, MDF18Reinit, AI_ObjHandler<MDF18Reinit>),
    AI_ROW(0x3e1c, MDF25MoveAndSolve, AI_ObjHandler<MDF25MoveAndSolve>),
    AI_ROW(0x3e1d, MDFSetBonePos, AI_Handler<MDFSetBonePos>),
    AI_ROW(0x3e1e, MDF25GetSavedEndPos, AI_ObjHandler<MDF25GetSavedEndPos>),
};
}  // namespace

// The row count is computed from the array, so adding a row needs no second change. The extern
// gives the const table linkage beyond this file.
extern const AI_tdst_FunctionTable AI_gst_ModifierFunctions{"AIFmodifier.cpp", kModifierRows, sizeof kModifierRows / sizeof kModifierRows[0]};

OBJ_tdst_GameObject* AI_EvalFunc_MDFType18GetContact_C(OBJ_tdst_GameObject* object)
{
    // Asks for the identity flag as well as the pointer, a stricter test than that of the script
    // version MDF18GetObject.
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !object->pst_Extended)
        return nullptr;
    return MDF_Cloth_GetLastHit(object);
}

float AI_EvalFunc_MDFType18GetMeanMotion_C(OBJ_tdst_GameObject* object)
{
    return MDF18GetMeanMotion(object);
}

void AI_EvalFunc_MDF18SetForces_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* low,
                                  const MATH_tdst_Vector* high)
{
    // The pst_Extended pointer is tested inside MDF18SetForceRange; only the identity flag is
    // added here.
    if (object && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject)) MDF18SetForceRange(object, low, high);
}

void AI_EvalFunc_MDF18Reset_C(OBJ_tdst_GameObject* object)
{
    // With the flag and the pointer present, each type-18 modifier that has a reinit function is
    // run through it, not just the first.
    if (object && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && object->pst_Extended)
        MDF18Reinit(object);
}
