// Game objects.
//
// An object is a small fixed record; everything else it may carry hangs off
// it in optional sub-records, and one word, the identity flags, says which
// exist: a set bit means the sub-record is there and the object takes part
// in the matching engine pass. Create builds the sub-records its flags ask
// for; OBJ_ChangeIdentityFlags alone creates and frees sub-records of a live
// object afterwards, and removal frees whatever the object owns. Visuals of
// run-time copies may outlive their object by a few displayed frames in the
// deferred ring, because the display may still hold them.

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJextraflags.h"

#include <cstring>
#include <new>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFzones.h"
#include "collision/COLcob.h"
#include "collision/COLlineevent.h"
#include "collision/COLobject.h"
#include "collision/COLzone.h"

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDvoice.h"
#include "modifier/MDFmodifier.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "anim/EVEtrack.h"
#include "anim/TIMErecorder.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

// While this is zero, removal frees visuals at once. When it is set, OBJ_GameObject_Remove hands
// the visuals of generated objects to the ring below instead, and OBJ_FlushDeferredVisuals frees
// them later.
uint32_t OBJ_gb_DeferDestruction;
// Set to 1 by the outermost removal that defers and cleared by that same call. Removals started
// from inside it, for example by the event it triggers, then defer too, whether or not their
// object carries the Generated flag.
uint8_t OBJ_gb_Deferring;
// Ring of visuals waiting to be freed. The head is the next slot to write and the tail is the
// oldest entry. Equal indices mean empty, so one slot always stays unused and the ring holds one
// entry fewer than its size.
OBJ_tdst_DeferredVisual OBJ_gast_DeferredVisuals[OBJ_Cul_DeferredRingSize];
uint32_t OBJ_gul_DeferredHead;
uint32_t OBJ_gul_DeferredTail;
uint32_t OBJ_gul_DisplayFrame;
OBJ_tdst_GameObject* OBJ_gpst_Resetting;
OBJ_tdst_GameObject* OBJ_gpst_LastLoaded;

namespace
{

constexpr uint32_t kVisualDrawMask = 0xFFFFFFFFu & 0x0d2255ffu;
const uint32_t kMatrixSize = sizeof(MATH_tdst_Matrix);

bool Has(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }
// The arguments are the new word, then the old one. With a mask of several bits this would mean
// "some set now, none set before", and Dropped the reverse, so a group of bits should be tested
// one flag at a time.
bool Added(uint32_t n, uint32_t o, uint32_t bit) { return (n & bit) && !(o & bit); }
bool Dropped(uint32_t n, uint32_t o, uint32_t bit) { return !(n & bit) && (o & bit); }

float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Completes a requested word so that a sub-record's flag never comes without the container it
// hangs on. It only sets bits: a caller that clears BaseObject but keeps one of the flags in the
// mask gets BaseObject back.
uint32_t ImpliedFlags(uint32_t flags)
{
    if (flags & OBJ_C_IdentityFlag_AddMatArePointer) flags |= OBJ_C_IdentityFlag_AddMatrix;
    if (flags & (0x1604000u | 0x6u)) flags |= OBJ_C_IdentityFlag_BaseObject;
    if (flags & (0x70u | 0x2a048700u)) flags |= OBJ_C_IdentityFlag_ExtendedObject;
    return flags;
}

// ------------------------------------------------------------ sub-records

OBJ_tdst_Visual* NewVisual()
{
    OBJ_tdst_Visual* v = OBJ_New<OBJ_tdst_Visual>();
    v->ul_DrawMask = kVisualDrawMask;
    v->uc_AmbientFlags |= GFX_Cuc_AmbientUninitialised;
    return v;
}

ANI_tdst_Anim* NewAnim(bool withExtra)
{
    // The raw block is value-initialised through placement new, so the pointer to the extra block
    // starts null when none is asked for. The record is given back through ANI_Free, not through
    // delete.
    ANI_tdst_Anim* a = new (OBJ_p_Alloc(sizeof(ANI_tdst_Anim))) ANI_tdst_Anim{};
    if (withExtra) a->pst_Extra = OBJ_p_Alloc(ANI_Cul_ExtraSize);
    return a;
}

/// Active, no forces, unit mass, no speed limits, at rest, following the
/// global matrix's translation.
DYN_tdst_Dynamics* NewDynamics(MATH_tdst_Matrix* global)
{
    DYN_tdst_Dynamics* d = DYN_New();
    // The pattern is a finite float just under the largest one, about 3.4e38. Speeds compare below
    // it as they would below infinity, but it stays an ordinary number in arithmetic.
    const float noLimit = FloatFromBits(0x7f7ffff8u);
    const MATH_tdst_Vector rest = {0.0f, 0.0f, 0.0f};
    // The record is given the address of the translation inside the object's matrix block, not a
    // copy of it. The matrices must therefore exist before the dynamics, and ResizeMatrices has to
    // renew the pointer whenever the block moves.
    DYN_Init(d, 0x80000041u, 1.0f, noLimit, noLimit, &rest, &global->T);
    return d;
}

OBJ_tdst_Hierarchy* NewHierarchy()
{
    OBJ_tdst_Hierarchy* h = OBJ_New<OBJ_tdst_Hierarchy>();
    MATH_SetIdentityMatrix(&h->st_LocalMatrix);
    return h;
}

// Additional matrices are stored either as matrices or as references, and the identity word alone
// tells which. Pass the flags the entries were or will be allocated under: CopyBaseParts uses the
// source's, OBJ_SetAddMatrixCount the object's after the change.
uint32_t AddEntrySize(uint32_t identity)
{
    return (identity & OBJ_C_IdentityFlag_AddMatArePointer) ? sizeof(OBJ_tdst_MatrixRef) : kMatrixSize;
}

void FreeAddMatrices(OBJ_tdst_AddMatrices* am)
{
    if (!am) return;
    OBJ_Free(am->p_Entries);
    OBJ_Free(am);
}

OBJ_tdst_Extended* NewExtended()
{
    OBJ_tdst_Extended* e = OBJ_New<OBJ_tdst_Extended>();
    e->uc_Byte44 = 127;
    e->f_TimeFactor = 1.0f;
    e->w_AIList = e->w_AIListIndex = -1;  // in no AI zone
    return e;
}

void FreeCollision(COL_tdst_ObjectCollision* col)
{
    if (!col) return;
    COL_FreeReportBuffer(col);
    COL_FreeZoneSet(col);
    COL_FreeCobSet(col);
    OBJ_Free(col);
}

/// The collision record, created when missing.
COL_tdst_ObjectCollision* Collision(OBJ_tdst_Extended* e)
{
    if (!e->pst_Collision) e->pst_Collision = OBJ_New<COL_tdst_ObjectCollision>();
    return e->pst_Collision;
}

/// Frees the collision record once nothing hangs on it any more.
void DropEmptyCollision(OBJ_tdst_Extended* e)
{
    // ChangeExtendedParts calls this last, because the report buffer, the zone set and the
    // collision set may each have gone in an earlier step and the record may go only when all
    // three pointers are null.
    COL_tdst_ObjectCollision* c = e->pst_Collision;
    if (c && !c->pst_Report && !c->pst_ZoneSet && !c->pst_CollisionSet)
    {
        OBJ_Free(c);
        e->pst_Collision = nullptr;
    }
}

void FreeModifiers(OBJ_tdst_Extended* e)
{
    MDF_tdst_Modifier* m = e->pst_Modifiers;
    // The list is detached before it is destroyed, so code that looks at the object while its
    // modifiers are going finds none instead of a half-freed list.
    e->pst_Modifiers = nullptr;
    MDF_DestroyList(m);
}

/// Groups that count their holders (loaded or attached) lose this one.
void ReleaseGroup(OBJ_tdst_Extended* e)
{
    GRP_tdst_Group* g = e->pst_Group;
    e->pst_Group = nullptr;
    // A count of zero or less marks a group whose holders are not counted, and such a group is
    // left alone. CopyExtendedParts applies the same test before adding a holder, which keeps the
    // two in balance.
    if (g && g->l_NbRefs > 0) GRP_Release(g);
}

// Frees the record and what it owns but cannot clear the object's pointer to it. The caller must
// drop that pointer or, as removal does, free the object as well.
void FreeExtended(OBJ_tdst_Extended* e)
{
    if (!e) return;
    ReleaseGroup(e);
    AI_FreeInstance(e->pst_AI);
    EVE_FreeObjectTracks(e->pst_Events);
    if (e->pst_Links) OBJ_FreeLinkLists(e->pst_Links);
    // The light is reference counted because a duplicate shares its source's light. It goes away
    // only with the last holder.
    GFX_Release(static_cast<GFX_tdst_Object*>(e->pst_Light));
    OBJ_Free(e->pst_ScriptData);
    OBJ_Free(e->p_MessageBox);
    // This part is released with delete while its neighbours go through OBJ_Free, so it has to
    // come from new. Deleting a null pointer does nothing.
    delete e->pst_SubStructure;
    FreeCollision(e->pst_Collision);
    FreeModifiers(e);
    OBJ_Free(e->pst_Params);
    OBJ_Free(e);
}

// The base record has a single untyped slot for the visual or the animation. The identity flag,
// not the pointer, says which type is in it, so go through this function or Anim instead of
// casting the slot directly.
OBJ_tdst_Visual* Visual(OBJ_tdst_GameObject* o)
{
    if (!Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

ANI_tdst_Anim* Anim(OBJ_tdst_GameObject* o)
{
    if (!Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Anims) || !o->pst_Base) return nullptr;
    return static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
}

// Needs the identity flags still intact, since they choose the type under which the shared slot is
// freed. A visual already queued in the deferred ring has had its flag and slot cleared by
// QueueVisual and is not freed a second time here.
void FreeBase(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_BaseData* b = o->pst_Base;
    if (!b) return;
    if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Visu))
        OBJ_FreeVisual(static_cast<OBJ_tdst_Visual*>(b->p_VisualOrAnim));
    else if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Anims))
        ANI_Free(static_cast<ANI_tdst_Anim*>(b->p_VisualOrAnim), false);
    DYN_Free(b->pst_Dynamics);
    OBJ_Free(b->pst_Hierarchy);
    FreeAddMatrices(b->pst_AddMatrices);
    OBJ_Free(b);
    o->pst_Base = nullptr;
}

// ------------------------------------------------------------ create steps

void CreateMatrices(OBJ_tdst_GameObject* o)
{
    // Layout of the block: the global matrix is at index 0, the initial matrix at index 1 when
    // HasInitialPos is set, and the extra matrix comes last. The extra matrix is thus at index 2
    // with an initial matrix and at index 1 without one.
    uint32_t n = OBJ_ul_MatrixCount(o->ul_IdentityFlags);
    o->pst_Matrices = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(n * kMatrixSize));
    for (uint32_t i = 0; i < n; ++i) MATH_SetIdentityMatrix(o->pst_Matrices + i);
}

void CreateBase(OBJ_tdst_GameObject* o)
{
    uint32_t f = o->ul_IdentityFlags;
    OBJ_tdst_BaseData* b = o->pst_Base = OBJ_New<OBJ_tdst_BaseData>();
    if (Has(f, OBJ_C_IdentityFlag_Visu)) b->p_VisualOrAnim = NewVisual();
    if (Has(f, OBJ_C_IdentityFlag_Anims)) b->p_VisualOrAnim = NewAnim(Has(f, OBJ_C_IdentityFlag_AdditionalAnim));
    if (Has(f, OBJ_C_IdentityFlag_Dyna))
    {
        b->pst_Dynamics = NewDynamics(o->pst_Matrices);
    }
    if (Has(f, OBJ_C_IdentityFlag_Hierarchy)) b->pst_Hierarchy = NewHierarchy();
    // Create does not run ImpliedFlags, so this implication is applied here, on the object itself.
    // The next line must read the object's word again, because the local copy f lacks the added
    // bit.
    if (Has(f, OBJ_C_IdentityFlag_AddMatArePointer)) o->ul_IdentityFlags |= OBJ_C_IdentityFlag_AddMatrix;
    if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_AddMatrix)) b->pst_AddMatrices = OBJ_New<OBJ_tdst_AddMatrices>();
}

// Builds only the parts listed here. Flags such as Events, Params, Lights or DesignStruct create
// nothing at this point; for a copy, CopyExtendedParts fills those in. For the collision flags the
// record is made but its sets are not.
void CreateExtendedParts(OBJ_tdst_GameObject* o)
{
    uint32_t f = o->ul_IdentityFlags;
    o->pst_Extended = NewExtended();
    if (Has(f, OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))
        Collision(o->pst_Extended);
    if (Has(f, OBJ_C_IdentityFlag_AI)) OBJ_CreateReportBuffer(o);
    if (Has(f, OBJ_C_IdentityFlag_Msg)) o->pst_Extended->p_MessageBox = OBJ_New<AI_tdst_MessageBox>();
}

}  // namespace

// ------------------------------------------------------------ create

OBJ_tdst_GameObject* OBJ_GameObject_Create(uint32_t identityFlags)
{
    OBJ_tdst_GameObject* o = OBJ_New<OBJ_tdst_GameObject>();
    // The address may be a destroyed object's, freed in this engine call.
    AI_ForgetDestroyedAddress(o);
    o->ul_IdentityFlags = identityFlags;
    o->w_SweepSlot = -1;
    o->uc_DisplayLevel = 16;
    // The matrices come first because CreateBase may hand the address of the global one to a
    // dynamics record.
    CreateMatrices(o);
    // The flags are taken as passed. A caller that sets Visu or Dyna must also set BaseObject, and
    // one that sets AI or Msg must also set ExtendedObject, or the sub-record is not built
    // although its flag stays set.
    if (Has(identityFlags, OBJ_C_IdentityFlag_BaseObject)) CreateBase(o);
    o->pst_BV = static_cast<OBJ_tdst_BV*>(OBJ_p_Alloc(OBJ_ul_BVSize(identityFlags)));
    if (Has(identityFlags, OBJ_C_IdentityFlag_ExtendedObject)) CreateExtendedParts(o);
    return o;
}

void OBJ_CreateReportBuffer(OBJ_tdst_GameObject* object)
{
    COL_CreateReportBuffer(object);
    // The control flag mirrors the buffer's existence. ChangeAI clears it again when it frees the
    // buffer.
    object->ul_ControlFlags |= OBJ_C_ControlFlag_ReportBuffer;
}

// Can be called repeatedly: an object that already has extended data keeps it unchanged.
void OBJ_CreateExtendedData(OBJ_tdst_GameObject* object)
{
    if (object->pst_Extended) return;
    OBJ_AllocExtendedData(object);
}

// Overwrites the pointer without looking at it, so call it only for an object without extended
// data; otherwise the old record and all it owns are lost. OBJ_CreateExtendedData makes that
// check.
void OBJ_AllocExtendedData(OBJ_tdst_GameObject* object)
{
    object->pst_Extended = NewExtended();
    object->ul_IdentityFlags |= OBJ_C_IdentityFlag_ExtendedObject;
}

// Returns null for a null object, for one without the Visu flag or base record, and for an empty
// visual. No reference is taken, so a caller that keeps the result beyond the visual's life must
// retain it itself.
void* OBJ_GetGraphicObject(OBJ_tdst_GameObject* object)
{
    if (!object) return nullptr;
    OBJ_tdst_Visual* v = Visual(object);
    return v ? v->pst_GO : nullptr;
}

// The object itself must not be null. The flag alone is not enough: an object can carry a
// hierarchy record with no father in it, which gives false.
bool OBJ_HasFather(OBJ_tdst_GameObject* object)
{
    return Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_Hierarchy) && object->pst_Base &&
           object->pst_Base->pst_Hierarchy && object->pst_Base->pst_Hierarchy->pst_Father;
}

uint32_t OBJ_MaskExtraFlags(const OBJ_tdst_GameObject* object, uint32_t mask)
{
    // A null object gives 0 as well, so a script can test a flag without first testing the object.
    return object && object->pst_Extended ? object->pst_Extended->uw_RecordFlags & mask : 0u;
}

void OBJ_FreeVisual(OBJ_tdst_Visual* visual)
{
    if (!visual) return;
    // The graphic object and the material may be shared with duplicates of this object, so the
    // visual only gives back its references. The extras and the record belong to it alone and are
    // freed.
    GFX_Release(visual->pst_GO);
    GFX_Release(visual->pst_Material);
    GFX_Visual_FreeExtras(visual);
    OBJ_Free(visual);
}

// ------------------------------------------------------------ change flags

namespace
{

void ResizeMatrices(OBJ_tdst_GameObject* o, uint32_t from, uint32_t to)
{
    // Both sizes are worked out from flag words, so "from" must describe the block exactly as it
    // is now. The block may move, which makes pointers into the old one stale.
    o->pst_Matrices = static_cast<MATH_tdst_Matrix*>(
        OBJ_p_Resize(o->pst_Matrices, OBJ_ul_MatrixCount(from) * kMatrixSize, OBJ_ul_MatrixCount(to) * kMatrixSize));
    // The dynamics record follows the global matrix wherever it moved.
    if (o->pst_Base && o->pst_Base->pst_Dynamics) o->pst_Base->pst_Dynamics->pst_Position = &o->pst_Matrices->T;
}

// Brings the matrix block from layout cur to layout n in single steps, updating cur after each so
// that the next resize starts from the true size. The object's own identity word is left alone
// until the end of OBJ_ChangeIdentityFlags.
void ChangeMatrices(OBJ_tdst_GameObject* o, uint32_t n, uint32_t& cur)
{
    if (!o->pst_Matrices)
    {
        CreateMatrices(o);  // identity flags still hold the old word here
        for (uint32_t i = 0; i < OBJ_ul_MatrixCount(cur); ++i) o->pst_Matrices[i].lType |= MATH_Cul_TypeTranslation;
    }
    bool extra = Has(cur, OBJ_C_IdentityFlag_ExtraMatrix);
    if (Dropped(n, cur, OBJ_C_IdentityFlag_HasInitialPos))
    {
        // The extra matrix moves down from index 2 to index 1 before the block shrinks, because
        // shrinking cuts off the last matrix.
        if (extra) MATH_CopyMatrix(o->pst_Matrices + 1, o->pst_Matrices + 2);
        ResizeMatrices(o, cur, cur & ~OBJ_C_IdentityFlag_HasInitialPos);
        cur &= ~OBJ_C_IdentityFlag_HasInitialPos;
    }
    else if (Added(n, cur, OBJ_C_IdentityFlag_HasInitialPos))
    {
        ResizeMatrices(o, cur, cur | OBJ_C_IdentityFlag_HasInitialPos);
        // Here the block has to grow first, since index 2 did not exist before. The extra matrix
        // then moves up, and only after that may index 1 be overwritten with the initial matrix.
        if (extra) MATH_CopyMatrix(o->pst_Matrices + 2, o->pst_Matrices + 1);
        cur |= OBJ_C_IdentityFlag_HasInitialPos;
        MATH_CopyMatrix(o->pst_Matrices + 1, o->pst_Matrices);
        OBJ_tdst_Hierarchy* h = o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr;
        if (h && h->pst_InitialFather)
        {
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, h->pst_InitialFather->pst_Matrices);
            // The initial matrix is stored relative to the initial father. Without rotation or
            // scale, an object at x = 12 whose father stands at x = 10 gets an initial x of 2.
            // MakeInitialAbsolute undoes this when the hierarchy is dropped.
            MATH_MulMatrixMatrix(o->pst_Matrices + 1, o->pst_Matrices + 1, &inv);
        }
    }
    if (Dropped(n, cur, OBJ_C_IdentityFlag_ExtraMatrix))
    {
        // The extra matrix is always the last one, so dropping it needs only the shorter block and
        // no move.
        ResizeMatrices(o, cur, cur & ~OBJ_C_IdentityFlag_ExtraMatrix);
        cur &= ~OBJ_C_IdentityFlag_ExtraMatrix;
    }
    else if (Added(n, cur, OBJ_C_IdentityFlag_ExtraMatrix))
    {
        ResizeMatrices(o, cur, cur | OBJ_C_IdentityFlag_ExtraMatrix);
        cur |= OBJ_C_IdentityFlag_ExtraMatrix;
        MATH_SetIdentityMatrix(o->pst_Matrices + OBJ_ul_MatrixCount(cur) - 1);
    }
}

void ChangeVisualAndAnim(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_BaseData* b = o->pst_Base;
    // Both drops come before both adds because visual and animation share one slot. Going from
    // Visu to Anims frees the visual, clears the slot and then stores the animation; the other
    // order would overwrite the visual and then free the wrong record.
    if (Dropped(n, old, OBJ_C_IdentityFlag_Visu))
    {
        OBJ_FreeVisual(static_cast<OBJ_tdst_Visual*>(b->p_VisualOrAnim));
        b->p_VisualOrAnim = nullptr;
    }
    if (Dropped(n, old, OBJ_C_IdentityFlag_Anims))
    {
        ANI_Free(static_cast<ANI_tdst_Anim*>(b->p_VisualOrAnim), false);
        b->p_VisualOrAnim = nullptr;
    }
    if (Added(n, old, OBJ_C_IdentityFlag_Visu)) b->p_VisualOrAnim = NewVisual();
    if (Added(n, old, OBJ_C_IdentityFlag_Anims))
        b->p_VisualOrAnim = NewAnim(Has(n, OBJ_C_IdentityFlag_AdditionalAnim));
    else if (Has(n & old, OBJ_C_IdentityFlag_Anims) && b->p_VisualOrAnim)
    {
        // The animation itself is kept here, and only its extra block follows the AdditionalAnim
        // flag.
        ANI_tdst_Anim* a = static_cast<ANI_tdst_Anim*>(b->p_VisualOrAnim);
        if (Added(n, old, OBJ_C_IdentityFlag_AdditionalAnim) && !a->pst_Extra) a->pst_Extra = OBJ_p_Alloc(ANI_Cul_ExtraSize);
        if (Dropped(n, old, OBJ_C_IdentityFlag_AdditionalAnim))
        {
            OBJ_Free(a->pst_Extra);
            a->pst_Extra = nullptr;
        }
    }
}

void ChangeDynamics(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_BaseData* b = o->pst_Base;
    if (Added(n, old, OBJ_C_IdentityFlag_Dyna))
    {
        b->pst_Dynamics = NewDynamics(o->pst_Matrices);
        // The stamp bit is set to the parity of the world's frame counter: counter 7 sets it,
        // counter 8 clears it. Without a current world the counter is taken as 0 and the bit is
        // cleared.
        uint32_t counter = WOR_gpst_CurrentWorld ? WOR_gpst_CurrentWorld->aul_FrameCounters[1] : 0;
        if (counter & 1)
            o->uc_PassStamps |= OBJ_Cuc_StampDynamics;
        else
            o->uc_PassStamps &= static_cast<uint8_t>(~OBJ_Cuc_StampDynamics);
    }
    if (Dropped(n, old, OBJ_C_IdentityFlag_Dyna))
    {
        DYN_Free(b->pst_Dynamics);
        b->pst_Dynamics = nullptr;
    }
}

/// Makes the initial matrix absolute through the chain of initial fathers.
void MakeInitialAbsolute(OBJ_tdst_GameObject* o, const OBJ_tdst_Hierarchy* h)
{
    OBJ_tdst_GameObject* f = h->pst_InitialFather;
    if (!f || !Has(f->ul_IdentityFlags, OBJ_C_IdentityFlag_HasInitialPos)) return;
    // The loop below has no limit of its own and ends only when the chain does, so the chain is
    // checked before it is walked.
    OBJ_CheckFatherChain(f, true);
    MATH_tdst_Matrix* initial = o->pst_Matrices + 1;
    for (;;)
    {
        // Each father's initial matrix is relative to its own father, so they are applied one
        // after another, nearest first. With translations only, an initial x of 2 under fathers at
        // 10 and 100 becomes 12, then 112. The walk stops at the first father without an initial
        // matrix.
        MATH_MulMatrixMatrix(initial, initial, f->pst_Matrices + 1);
        OBJ_tdst_Hierarchy* fh = Has(f->ul_IdentityFlags, OBJ_C_IdentityFlag_Hierarchy) && f->pst_Base
                                     ? f->pst_Base->pst_Hierarchy
                                     : nullptr;
        f = fh ? fh->pst_InitialFather : nullptr;
        if (!f || !Has(f->ul_IdentityFlags, OBJ_C_IdentityFlag_HasInitialPos)) return;
    }
}

void ChangeHierarchy(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_BaseData* b = o->pst_Base;
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (Added(n, old, OBJ_C_IdentityFlag_Hierarchy))
    {
        b->pst_Hierarchy = NewHierarchy();
        // Only an active object is entered in the world's hierarchy table. The removal below does
        // not ask whether the object is active, and it also clears the bone-children table.
        if (w && w->st_EngineTables.st_Hierarchy.p_Base && OBJ_b_IsActive(o))
            ARR_PtrValueTable_Add(&w->st_EngineTables.st_Hierarchy, o, n);
    }
    if (!Dropped(n, old, OBJ_C_IdentityFlag_Hierarchy) || !b->pst_Hierarchy) return;
    if (w && w->st_EngineTables.st_Hierarchy.p_Base)
    {
        ARR_PtrValueTable_RemoveKey(&w->st_EngineTables.st_Hierarchy, o);
        ARR_PtrValueTable_RemoveKey(&w->st_EngineTables.st_BoneChildren, o);
    }
    // This must run before the record is freed, since the initial father is known only from there.
    // The matrix at index 1 exists because ChangeMatrices has already run for the new flags.
    if (Has(n, OBJ_C_IdentityFlag_HasInitialPos)) MakeInitialAbsolute(o, b->pst_Hierarchy);
    OBJ_Free(b->pst_Hierarchy);
    b->pst_Hierarchy = nullptr;
}

// Changes the kind of the entries without converting them. The count stays, the old contents are
// lost, and matrices restart as identity while references have to be filled in again. A count of
// zero or less leaves no entry block.
void ReallocAddEntries(OBJ_tdst_AddMatrices* am, bool asReferences)
{
    OBJ_Free(am->p_Entries);
    am->p_Entries = nullptr;
    if (am->l_Count <= 0) return;
    uint32_t count = static_cast<uint32_t>(am->l_Count);
    if (asReferences)
    {
        am->p_Entries = OBJ_p_Alloc(count * sizeof(OBJ_tdst_MatrixRef));
        return;
    }
    MATH_tdst_Matrix* m = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(count * kMatrixSize));
    for (uint32_t i = 0; i < count; ++i) MATH_SetIdentityMatrix(m + i);
    am->p_Entries = m;
}

void ChangeAddMatrices(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_BaseData* b = o->pst_Base;
    if (Added(n, old, OBJ_C_IdentityFlag_AddMatrix)) b->pst_AddMatrices = OBJ_New<OBJ_tdst_AddMatrices>();
    if (Dropped(n, old, OBJ_C_IdentityFlag_AddMatrix))
    {
        FreeAddMatrices(b->pst_AddMatrices);
        b->pst_AddMatrices = nullptr;
        // Nothing below may run after a drop, because the record is gone. ImpliedFlags ensures
        // that AddMatArePointer cannot stay set while AddMatrix is cleared.
        return;
    }
    if (!b->pst_AddMatrices) return;
    if (Added(n, old, OBJ_C_IdentityFlag_AddMatArePointer)) ReallocAddEntries(b->pst_AddMatrices, true);
    if (Dropped(n, old, OBJ_C_IdentityFlag_AddMatArePointer)) ReallocAddEntries(b->pst_AddMatrices, false);
}

void ChangeBaseParts(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    if (!o->pst_Base) return;
    ChangeVisualAndAnim(o, n, old);
    ChangeDynamics(o, n, old);
}

void ChangeBone(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!w) return;
    // A bone is not linked in the world's lists, so gaining the flag takes the object out of them
    // and losing it puts the object back.
    if (Added(n, old, OBJ_C_IdentityFlag_Bone)) WOR_World_UnlinkObject(o, w);
    if (Dropped(n, old, OBJ_C_IdentityFlag_Bone))
    {
        o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Bone;  // linking refuses bones
        WOR_World_LinkObject(o, w);
    }
}

// Suits records that OBJ_Free can release whole. A record that owns further memory must have that
// released, and its slot cleared, before this is called, as is done for the event tracks.
template <class T>
void ToggleRecord(T*& slot, uint32_t n, uint32_t old, uint32_t bit, T* (*create)())
{
    if (Added(n, old, bit) && !slot) slot = create();
    if (Dropped(n, old, bit))
    {
        OBJ_Free(slot);
        slot = nullptr;
    }
}

OBJ_tdst_ScriptData* NewScriptData() { return OBJ_New<OBJ_tdst_ScriptData>(); }
EVE_tdst_ObjectTracks* NewTracks()
{
    return OBJ_New<EVE_tdst_ObjectTracks>();
}

/// Collision set and zones; returns the new flags with refused bits dropped.
uint32_t ChangeCollision(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_Extended* e = o->pst_Extended;
    if (Added(n, old, OBJ_C_IdentityFlag_ColMap))
    {
        // A collision set is made only for an object that also has a visual under the new flags.
        // Otherwise the request is refused and the bit is taken out of the returned word, so the
        // flags do not promise a set that is absent.
        if (Has(n, OBJ_C_IdentityFlag_Visu))
        {
            COL_CreateCobSet(o);
            o->ul_ControlFlags |= OBJ_C_ControlFlag_HasCobs;
        }
        else
        {
            n &= ~OBJ_C_IdentityFlag_ColMap;
            o->ul_ControlFlags &= ~OBJ_C_ControlFlag_HasCobs;
        }
    }
    if (Dropped(n, old, OBJ_C_IdentityFlag_ColMap) && e->pst_Collision)
    {
        COL_FreeCobSet(e->pst_Collision);
    }
    const uint32_t zones = OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE;
    // With only ZDM held and both kinds requested, the mask removes ZDE and leaves ZDM as it was.
    n &= ~(zones & ~old);  // adding a zone kind is refused
    // Both zone kinds live in one set, so losing either frees the whole set and clears both bits.
    // An object that held ZDM and ZDE and is asked to keep only ZDE ends up with neither.
    if ((old & zones) && (n & zones) != (old & zones))
    {
        COL_FreeZoneSet(e->pst_Collision);
        n &= ~zones;
    }
    return n;
}

/// AI bit: adding only gives the report buffer and stays clear.
uint32_t ChangeAI(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_Extended* e = o->pst_Extended;
    if (Added(n, old, OBJ_C_IdentityFlag_AI))
    {
        OBJ_CreateReportBuffer(o);
        return n & ~OBJ_C_IdentityFlag_AI;
    }
    if (!Dropped(n, old, OBJ_C_IdentityFlag_AI)) return n;
    // The report buffer can be wanted for its own sake, apart from the AI. With WantsReport set,
    // the buffer and its control flag outlive the AI instance.
    if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_WantsReport))
    {
        COL_FreeReportBuffer(e->pst_Collision);
        o->ul_ControlFlags &= ~OBJ_C_ControlFlag_ReportBuffer;
    }
    AI_FreeInstance(e->pst_AI);
    e->pst_AI = nullptr;
    // Tells the world that its object tables no longer match, since this object has lost its AI.
    if (WOR_gpst_CurrentWorld) WOR_gpst_CurrentWorld->b_ObjectTablesChanged = 1;
    return n;
}

void ChangeLight(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_Extended* e = o->pst_Extended;
    // The new light is the object's own reference: a copy sharing it adds one.
    if (Added(n, old, OBJ_C_IdentityFlag_Lights) && !e->pst_Light)
        e->pst_Light = GFX_Retain(GFX_Object_Create(GFX_C_Type_Light));
    if (!Dropped(n, old, OBJ_C_IdentityFlag_Lights)) return;
    GFX_Release(static_cast<GFX_tdst_Object*>(e->pst_Light));
    e->pst_Light = nullptr;
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // The world's light table is keyed by object, so the entry must go with the light or it would
    // name an object that has none.
    if (w && w->st_LightTable.p_Base) ARR_PtrValueTable_RemoveKey(&w->st_LightTable, o);
}

uint32_t ChangeExtendedParts(OBJ_tdst_GameObject* o, uint32_t n, uint32_t old)
{
    OBJ_tdst_Extended* e = o->pst_Extended;
    // Without an extended record there is nothing to build or free, and the requested word passes
    // through with no bits refused.
    if (!e) return n;
    ToggleRecord(e->pst_ScriptData, n, old, OBJ_C_IdentityFlag_DesignStruct, NewScriptData);
    if (Added(n, old, OBJ_C_IdentityFlag_Msg) && !e->p_MessageBox) e->p_MessageBox = OBJ_New<AI_tdst_MessageBox>();
    if (Dropped(n, old, OBJ_C_IdentityFlag_Msg))
    {
        OBJ_Free(e->p_MessageBox);
        e->p_MessageBox = nullptr;
    }
    // The collision and AI steps may clear bits they refuse, so their result replaces n. The later
    // steps, and the word finally stored in the object, go by what was really granted.
    n = ChangeCollision(o, n, old);
    n = ChangeAI(o, n, old);
    // Group and FileWord can be kept or dropped through a flag change but not gained by one; a
    // newly requested bit is cleared here.
    n &= ~((OBJ_C_IdentityFlag_Group | OBJ_C_IdentityFlag_FileWord) & ~old);
    if (Dropped(n, old, OBJ_C_IdentityFlag_Group)) ReleaseGroup(e);
    if (Dropped(n, old, OBJ_C_IdentityFlag_Events))
    {
        EVE_FreeObjectTracks(e->pst_Events);
        e->pst_Events = nullptr;
    }
    // For a dropped Events flag the tracks are already freed and the slot is null, so in practice
    // this call only creates the record for an added flag.
    ToggleRecord(e->pst_Events, n, old, OBJ_C_IdentityFlag_Events, NewTracks);
    // The parameter record holds the object's sound parameters.
    if (Added(n, old, OBJ_C_IdentityFlag_Params)) SND_AllocSoundParam(o);
    if (Dropped(n, old, OBJ_C_IdentityFlag_Params)) SND_FreeSoundParam(o);
    if (Added(n, old, OBJ_C_IdentityFlag_Links) && !e->pst_Links) e->pst_Links = OBJ_New<OBJ_tdst_LinkTable>();
    if (Dropped(n, old, OBJ_C_IdentityFlag_Links) && e->pst_Links)
    {
        OBJ_FreeLinkLists(e->pst_Links);
        e->pst_Links = nullptr;
    }
    ChangeLight(o, n, old);
    DropEmptyCollision(e);
    return n;
}

}  // namespace

// Compares the requested word with the old one and builds or frees the parts that differ. An
// oldFlags of 0xFFFFFFFF means the object's current word. The word stored at the end can differ
// from the request, through implied bits added and refused bits removed, so read it back from the
// object. The result is 0 unless the bounding volume was recomputed.
int OBJ_ChangeIdentityFlags(OBJ_tdst_GameObject* object, uint32_t newFlags, uint32_t oldFlags)
{
    if (!object) return 0;
    uint32_t old = (oldFlags == 0xFFFFFFFFu) ? object->ul_IdentityFlags : oldFlags;
    uint32_t n = ImpliedFlags(newFlags);
    // The containers are made before anything that hangs on them. Clearing BaseObject or
    // ExtendedObject later does not free the container; removal finds it by its pointer.
    if (Added(n, old, OBJ_C_IdentityFlag_BaseObject) && !object->pst_Base)
        object->pst_Base = OBJ_New<OBJ_tdst_BaseData>();
    if (Added(n, old, OBJ_C_IdentityFlag_ExtendedObject) && !object->pst_Extended)
        object->pst_Extended = NewExtended();
    uint32_t cur = old;
    // The matrices go first: ChangeDynamics takes the address of the global matrix, and
    // ChangeHierarchy may work on the initial one.
    ChangeMatrices(object, n, cur);
    ChangeBaseParts(object, n, old);
    ChangeBone(object, n, old);
    if (object->pst_Base)
    {
        ChangeHierarchy(object, n, old);
        ChangeAddMatrices(object, n, old);
    }
    n = ChangeExtendedParts(object, n, old);
    // The OBBox flag decides whether the volume has room for the second box, so a change in either
    // direction resizes it. The new word is stored before the volume is recomputed, so that flags
    // and size agree by then.
    bool bvResized = Has(n ^ old, OBJ_C_IdentityFlag_OBBox);
    if (bvResized)
        object->pst_BV = static_cast<OBJ_tdst_BV*>(OBJ_p_Resize(object->pst_BV, OBJ_ul_BVSize(old), OBJ_ul_BVSize(n)));
    object->ul_IdentityFlags = n;
    return bvResized ? OBJ_ComputeBV(object, 0, OBJ_C_BV_Keep) : 0;
}

// Throws away the current entries and allocates room for count new ones, creating the base record
// and the table through the flag change if they are missing. A negative count is treated as 0. The
// new entries are not set to identity here, so the caller has to fill them.
void OBJ_SetAddMatrixCount(OBJ_tdst_GameObject* object, int32_t count, bool asReferences)
{
    uint32_t flags = object->ul_IdentityFlags;
    if (object->pst_Base && object->pst_Base->pst_AddMatrices)
    {
        OBJ_tdst_AddMatrices* am = object->pst_Base->pst_AddMatrices;
        OBJ_Free(am->p_Entries);
        am->p_Entries = nullptr;
        // With the count at 0, a change of entry kind during the flag change below allocates
        // nothing that would be lost when the new block is stored.
        am->l_Count = 0;
    }
    flags |= OBJ_C_IdentityFlag_AddMatrix;
    if (asReferences) flags |= OBJ_C_IdentityFlag_AddMatArePointer;
    OBJ_ChangeIdentityFlags(object, flags, 0xFFFFFFFFu);
    OBJ_tdst_AddMatrices* am = object->pst_Base->pst_AddMatrices;
    am->l_Count = count > 0 ? count : 0;
    // The entry size follows the object's flags after the change, not asReferences. That argument
    // can only add the reference flag, so passing false leaves an object that already holds
    // references with references.
    if (am->l_Count > 0) am->p_Entries = OBJ_p_Alloc(static_cast<uint32_t>(am->l_Count) * AddEntrySize(object->ul_IdentityFlags));
}

// ------------------------------------------------------------ duplicate

namespace
{

// A given position replaces the translation in each matrix of the copy, while rotation and scale
// stay those of the source. A null position leaves the copy where the source is.
void CopyMatrices(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* src, const MATH_tdst_Vector* position)
{
    MATH_CopyMatrix(o->pst_Matrices, src->pst_Matrices);
    if (position) o->pst_Matrices->T = *position;
    uint32_t i = 1;
    if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_HasInitialPos))
    {
        MATH_CopyMatrix(o->pst_Matrices + i, src->pst_Matrices + 1);
        if (position) o->pst_Matrices[i].T = *position;
        ++i;
    }
    if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_ExtraMatrix))
    {
        // The copy's extra matrix starts from the source's global matrix, not from the source's
        // extra one.
        MATH_CopyMatrix(o->pst_Matrices + i, src->pst_Matrices);
        if (position) o->pst_Matrices[i].T = *position;
    }
}

/// takeRefs: the copy takes its own references to the graphic object and the
/// material; without it they are left to the post-load fix-up, which takes
/// them for every object it runs on.
void CopyVisual(OBJ_tdst_Visual* dst, const OBJ_tdst_Visual* src, bool takeRefs)
{
    // The source comes first here, the reverse of MATH_CopyMatrix. The visual copy takes
    // references of its own, which is why the lines below can give them back.
    GFX_Visual_Copy(src, dst);
    if (takeRefs) return;
    // Only the counts are given back; the pointers stay in the copy for the fix-up to use. The
    // source still holds its own references, so neither object goes away in between.
    GFX_Release(dst->pst_GO);
    GFX_Release(dst->pst_Material);
}

// Copies the parts present on both sides. The dynamics record is not among them: the copy keeps
// the fresh one from create, at rest and with unit mass.
void CopyBaseParts(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* src, bool takeRefs)
{
    OBJ_tdst_BaseData *b = o->pst_Base, *sb = src->pst_Base;
    if (!b || !sb) return;
    if (OBJ_tdst_Visual* v = Visual(o); v && sb->p_VisualOrAnim)
        CopyVisual(v, static_cast<OBJ_tdst_Visual*>(sb->p_VisualOrAnim), takeRefs);
    // The record is copied whole, so the copy has the same father and initial father as the
    // source.
    if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Hierarchy) && b->pst_Hierarchy && sb->pst_Hierarchy)
        *b->pst_Hierarchy = *sb->pst_Hierarchy;
    OBJ_tdst_AddMatrices* sam = sb->pst_AddMatrices;
    if (b->pst_AddMatrices && sam && sam->l_Count > 0 && sam->p_Entries)
    {
        // The source's flags give the entry size, since its block is the one being read.
        // References are copied as they stand and go on naming the same matrices.
        uint32_t bytes = static_cast<uint32_t>(sam->l_Count) * AddEntrySize(src->ul_IdentityFlags);
        b->pst_AddMatrices->l_Count = sam->l_Count;
        b->pst_AddMatrices->p_Entries = OBJ_p_Alloc(bytes);
        std::memcpy(b->pst_AddMatrices->p_Entries, sam->p_Entries, bytes);
    }
    if (ANI_tdst_Anim* a = Anim(o); a && sb->p_VisualOrAnim) ANI_Copy(o->pst_World, o, src);
}

void CopyCollision(OBJ_tdst_GameObject* o, const OBJ_tdst_GameObject* src)
{
    COL_CopyZoneSet(o, src, 0);
    COL_CopyCobSet(o, src, 0);
}

/// takeRefs as for the visual: the group's count and the light's reference.
void CopyExtendedParts(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* src, bool takeRefs)
{
    OBJ_tdst_Extended *e = o->pst_Extended, *se = src->pst_Extended;
    if (!e || !se) return;
    e->uw_InitialMask = se->uw_InitialMask;
    e->uc_Byte44 = se->uc_Byte44;
    uint32_t f = o->ul_IdentityFlags;
    if (Has(f, OBJ_C_IdentityFlag_Group))
    {
        e->pst_Group = se->pst_Group;
        if (takeRefs && e->pst_Group && e->pst_Group->l_NbRefs > 0) e->pst_Group->l_NbRefs++;
    }
    // Modifiers have no identity flag of their own in this function, so the list is copied
    // whatever the flags are.
    MDF_CopyList(o, se->pst_Modifiers);
    if (Has(f, OBJ_C_IdentityFlag_Events) && se->pst_Events)
    {
        e->pst_Events = OBJ_New<EVE_tdst_ObjectTracks>();
        *e->pst_Events = *se->pst_Events;
        // The assignment above also copied the source's list pointer. It is replaced with a
        // duplicate, or removing one object would free the track list of the other.
        e->pst_Events->pst_List = EVE_DuplicateTrackList(se->pst_Events->pst_List);
    }
    if (Has(f, OBJ_C_IdentityFlag_Params) && se->pst_Params)
    {
        e->pst_Params = OBJ_New<OBJ_tdst_ParamRecord>();
        *e->pst_Params = *se->pst_Params;
        e->pst_Params->ul_Last = 0;
    }
    if (Has(f, OBJ_C_IdentityFlag_Lights) && se->pst_Light)
    {
        // The light is shared, not cloned: a change made to it through the copy also shows on the
        // source.
        e->pst_Light = se->pst_Light;
        if (takeRefs) GFX_Retain(static_cast<GFX_tdst_Object*>(e->pst_Light));
    }
    if (Has(f, OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE | OBJ_C_IdentityFlag_ColMap)) CopyCollision(o, src);
    if (Has(f, OBJ_C_IdentityFlag_DesignStruct) && se->pst_ScriptData)
    {
        e->pst_ScriptData = OBJ_New<OBJ_tdst_ScriptData>();
        *e->pst_ScriptData = *se->pst_ScriptData;
    }
}

}  // namespace

// Builds an object with the source's flags, then copies matrices, base parts, volume, extended
// parts and AI in turn. The source needs its matrices and must not be null; world and position may
// be null. Without a world the post-load switch has no effect and the copy takes its own
// references.
OBJ_tdst_GameObject* OBJ_GameObject_Duplicate(WOR_tdst_World* world, OBJ_tdst_GameObject* source, bool postLoad,
                                              bool copyHidden, const MATH_tdst_Vector* position)
{
    // The Generated flag marks a run-time copy. OBJ_GameObject_Remove looks at it to decide
    // whether the visual may be freed at once or has to wait in the ring.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(source->ul_IdentityFlags | OBJ_C_IdentityFlag_Generated);
    o->uc_PassStamps = source->uc_PassStamps & static_cast<uint8_t>(~0x10);
    o->uc_TypeFlags = source->uc_TypeFlags;
    o->uc_DisplayLevel = source->uc_DisplayLevel;
    // The two masks are exact complements: the bits in 0x80ff00 come from the source, and the rest
    // stay as create left them, including a report-buffer flag that lies outside that mask.
    uint32_t c = (o->ul_ControlFlags & 0xff7f00ffu) | (source->ul_ControlFlags & 0x80ff00u) | OBJ_C_ControlFlag_Live;
    if (copyHidden) c |= source->ul_ControlFlags & 0x60000000u;
    c |= source->ul_ControlFlags & (0x1000000u | 0x2000000u | 0x80u);
    o->ul_ControlFlags = c;
    // Neither create nor the copy steps make a link table, so the flag inherited from the source
    // must go or it would promise one.
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Links;
    if (o->pst_Extended && source->pst_Extended)
    {
        o->pst_Extended->uw_RecordFlags = source->pst_Extended->uw_RecordFlags;
        o->pst_Extended->w_AIList = o->pst_Extended->w_AIListIndex = -1;
    }
    // With the post-load switch the fix-up takes the references to the shared
    // records (group, light, graphic object, material) as it does for a
    // loaded object, and enters the copy in the world's object and active
    // tables; without it the copy takes them itself, so that its removal,
    // which gives them back, is balanced either way.
    const bool fixUp = postLoad && world;
    CopyMatrices(o, source, position);
    CopyBaseParts(o, source, !fixUp);
    OBJ_BV_Copy(source, o);
    CopyExtendedParts(o, source, !fixUp);
    AI_CloneInstance(source, o);
    // The fix-up runs after the copy steps because it takes references to the shared records they
    // have stored.
    if (fixUp) OBJ_PostLoadFixUp(world, o, true);
    if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->AddObject(o);
    return o;
}

// ------------------------------------------------------------ remove

namespace
{

/// Queues the object's visual in the deferred ring; false when it is full.
bool QueueVisual(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = Visual(o);
    if (!v) return false;
    uint32_t next = (OBJ_gul_DeferredHead + 1) % OBJ_Cul_DeferredRingSize;
    // A full ring is not an error. The visual stays with the object, and FreeBase then frees it in
    // the usual way.
    if (next == OBJ_gul_DeferredTail) return false;
    // A visual queued at display frame 100 is stamped 104 and may be freed once the display frame
    // has reached 104.
    OBJ_gast_DeferredVisuals[OBJ_gul_DeferredHead] = {v, OBJ_gul_DisplayFrame + 4};
    // The ring now owns the visual. Clearing both flag and slot keeps FreeBase from freeing it
    // together with the object.
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Visu;
    o->pst_Base->p_VisualOrAnim = nullptr;
    OBJ_gul_DeferredHead = next;
    return true;
}

}  // namespace

void OBJ_GameObject_Remove(OBJ_tdst_GameObject* object, bool fromLoader)
{
    (void)fromLoader;
    if (!object) return;
    bool setDeferring = false;
    if (OBJ_gb_DeferDestruction && (OBJ_gb_Deferring || Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_Generated)))
    {
        QueueVisual(object);
        if (!OBJ_gb_Deferring) setDeferring = true;
        OBJ_gb_Deferring = 1;
    }
    // The event runs while the matrices and sub-records are still there, so its script can read
    // them. Only a visual already queued in the ring is missing by then.
    AI_TriggerEvent(object, 6);
    // An AI run of the object in progress (its track destroyed it from a
    // called function, or an event procedure did) ends without touching it.
    AI_ForgetRuns(object);
    AI_PurgeDelayedMessages(object);
    // From here down to the first free, outside systems drop their pointers to the object. A new
    // system that keeps object pointers needs its own call in this stretch, before any memory
    // goes.
    AI_RemoveObjectFromZone(object);
    // The voice queue and the effect and voice sounds let go of the object
    // before its memory goes: a stoppable sound ends, another plays out
    // detached from it.
    if (SND_IsSoundOn()) CVoiceManager::GetInstance()->RemoveObject(object);
    if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->RemoveObject(object);
    SND_StopObjectSounds(object, 1);
    SND_StopObjectSounds(object, 2);
    MDF_ForgetCurrentObject(object);
    COL_LineEventLists_ForgetObject(object);
    COL_ForgetRemovedObject(object);
    if (AI_gpst_MainActors[0] == object)
        AI_gpst_MainActors[0] = nullptr;
    else if (AI_gpst_MainActors[1] == object)
        AI_gpst_MainActors[1] = nullptr;
    // Every object's matrices and hierarchy record are its own (create and the
    // reader make them whatever the identity word says), so identity 0x8 frees
    // them too.
    if (Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_Params)) SND_FreeSoundParam(object);
    OBJ_Free(object->pst_Matrices);
    // FreeBase reads the identity flags to tell a visual from an animation, so it must run while
    // the object record is still valid.
    FreeBase(object);
    FreeExtended(object->pst_Extended);
    OBJ_Free(object->pst_BV);
    // These tables know the object by its address, which the allocator may hand to a later object.
    // They have to forget it before the record is freed, or the newcomer would be taken for this
    // one.
    LOA_Handle_ForgetObject(object);
    AI_Handle_Forget(object);
    LOA_UnregisterAddress(object);
    OBJ_ForgetLoadedObject(object);
    if (OBJ_gpst_LastLoaded == object) OBJ_gpst_LastLoaded = nullptr;
    OBJ_Free(object);
    // Only the call that switched deferring on switches it off. A nested removal leaves it set for
    // the one around it.
    if (setDeferring) OBJ_gb_Deferring = 0;
}

void OBJ_SetDeferredDestruction(uint32_t on)
{
    // Switching this off does not empty the ring. Visuals already queued wait for
    // OBJ_FlushDeferredVisuals.
    OBJ_gb_DeferDestruction = on;
}

// Frees queued visuals whose stamp has been reached, or the whole ring when force is set, whatever
// the display still holds.
void OBJ_FlushDeferredVisuals(bool force)
{
    uint32_t i = OBJ_gul_DeferredTail;
    while (i != OBJ_gul_DeferredHead)
    {
        OBJ_tdst_DeferredVisual& entry = OBJ_gast_DeferredVisuals[i];
        // Entries lie in the order they were queued and carry the display frame plus a fixed
        // delay, so while that frame only grows, the first one not yet due means the later ones
        // are not due either.
        if (!force && entry.ul_Stamp > OBJ_gul_DisplayFrame)
        {
            OBJ_gul_DeferredTail = i;
            return;
        }
        OBJ_FreeVisual(entry.pst_Visual);
        entry = {};
        i = (i + 1) % OBJ_Cul_DeferredRingSize;
    }
    // Reached only when the ring has been emptied, so both indices can go back to the start.
    OBJ_gul_DeferredHead = OBJ_gul_DeferredTail = 0;
}

// ------------------------------------------------------------ reset

void OBJ_ResetObject(OBJ_tdst_GameObject* object)
{
    if (Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_Hierarchy) &&
        !Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_Bone))
    {
        // The recursion below climbs from father to father and would not end on a loop in the
        // chain, so the chain is checked first.
        OBJ_CheckFatherChain(object, false);
        // The father is reset first, so that his matrix is already back in place when this
        // object's is restored. Bones skip this step and do not reset their father.
        if (OBJ_tdst_GameObject* father = OBJ_GetFather(object)) OBJ_ResetObject(father);
    }
    // Set only after the recursion, because the father's reset ends by clearing this pointer.
    OBJ_gpst_Resetting = object;
    OBJ_RestoreInitialMatrix(object);
    if (object->pst_Base) object->pst_Base->pst_OverlayMaterial = nullptr;
    // Marks the ambient state as not yet set up, as in a newly created visual, so that nothing
    // from before the reset is carried over.
    if (OBJ_tdst_Visual* v = Visual(object)) v->uc_AmbientFlags |= GFX_Cuc_AmbientUninitialised;
    MDF_ReinitAll(object);
    if (object->pst_Extended && object->pst_Extended->pst_SubStructure) object->pst_Extended->pst_SubStructure->Reset();
    OBJ_gpst_Resetting = nullptr;
}
