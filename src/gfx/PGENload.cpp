// Particle generators: the type-11 row, the versioned loader, copies and
// restarts, the static particle pool and the emitter lists of game objects.

#include "gfx/PGENgenerator.h"

#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

// Builds particle generators from a versioned record and manages the emitters and particle memory
// with which game objects run them. PGEN_InstallType hooks the load, copy, release and restart
// functions into the object type table and empties the pool, so it has to run before any particles
// are handed out. A visual showing a generator holds one emitter list. The list remembers the
// generator's restart count, and PGEN_ResetEmitters rebuilds it with a single default emitter when
// the two counts differ.
OBJ_tdst_GameObject* PGEN_gpst_CurrentOwner = nullptr;

namespace
{

// The pool: 320 chunks of 32 particles and one bit a chunk.
alignas(16) PGEN_tdst_Particle g_Pool[PGEN_Cl_ChunkCount][PGEN_Cl_ChunkSize];
// A set bit means the chunk is in use; chunk 37 is bit 5 of word 1.
uint32_t g_PoolBits[PGEN_Cl_ChunkCount / 32];

// Id 1 belongs to the emitter that PGEN_ResetEmitters makes, so counted ids start at 2 and go back
// to 2 at the wrap.
constexpr int32_t kFirstEmitterId = 2;
constexpr int32_t kEmitterIdWrap = 0x8000000;
int32_t g_EmitterCounter = kFirstEmitterId;

bool ChunkUsed(int32_t c)
{
    return (g_PoolBits[c >> 5] >> (c & 31)) & 1u;
}
void MarkChunk(int32_t c, bool used)
{
    if (used)
        g_PoolBits[c >> 5] |= 1u << (c & 31);
    else
        g_PoolBits[c >> 5] &= ~(1u << (c & 31));
}

PGEN_tdst_Generator* AsGenerator(GFX_tdst_Object* o)
{
    return o && GFX_ul_Type(o) == GFX_C_Type_ParticleGenerator ? reinterpret_cast<PGEN_tdst_Generator*>(o) : nullptr;
}

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

// Empties an emitter but leaves its slot in the array. The pointers are cleared so that a second
// call does not release the same things twice.
void FreeEmitterContent(PGEN_tdst_EmitterList* list, PGEN_tdst_Emitter* e)
{
    if (e->pst_Particles) PGEN_FreeParticles(e->pst_Particles, list->l_ParticleCapacity);
    e->pst_Particles = nullptr;
    OBJ_Free(e->pul_Angles);
    e->pul_Angles = nullptr;
    if (e->pst_Followed) LOA_Handle_Release(e->pst_Followed);
    e->pst_Followed = nullptr;
    e->uw_Count = 0;
}

// Loading.

GFX_tdst_Object* Bad(const OBJ_tdst_LoadCursor* c, const char* what, PGEN_tdst_Generator* g)
{
    OBJ_Cursor_ContentError(c, what);
    OBJ_Free(g);
    return nullptr;
}

void ReadFloats(OBJ_tdst_LoadCursor* c, float* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = OBJ_Cursor_Float(c);
}

/// The 14 values from speed min to life A max, in record order.
void ReadRanges(OBJ_tdst_LoadCursor* c, PGEN_tdst_Generator* g)
{
    float v[14];
    ReadFloats(c, v, 14);
    g->f_SpeedMin = v[0], g->f_SpeedMax = v[1], g->f_Angle1 = v[2], g->f_Angle2 = v[3];
    g->f_WidthMin = v[4], g->f_WidthMax = v[5], g->f_HeightMin = v[6], g->f_HeightMax = v[7];
    g->f_LifeBMin = v[8], g->f_LifeBMax = v[9], g->f_LifeCMin = v[10], g->f_LifeCMax = v[11];
    g->f_LifeAMin = v[12], g->f_LifeAMax = v[13];
}

/// The 8 values from floor height to spin max.
void ReadPlanesAndSpin(OBJ_tdst_LoadCursor* c, PGEN_tdst_Generator* g)
{
    float v[8];
    ReadFloats(c, v, 8);
    g->f_FloorHeight = v[0], g->f_FloorBounce = v[1], g->f_CeilingHeight = v[2], g->f_CeilingBounce = v[3];
    g->f_AngleMin = v[4], g->f_AngleMax = v[5], g->f_SpinMin = v[6], g->f_SpinMax = v[7];
}

void ReadShapeBlock(OBJ_tdst_LoadCursor* c, PGEN_tdst_Generator* g)
{
    g->uc_Shape = OBJ_Cursor_U8(c);
    g->uc_VelocityMode = OBJ_Cursor_U8(c);
    g->f_AxisOffset = OBJ_Cursor_Float(c);
    ReadFloats(c, g->af_ShapeSize, 3);
}

void ReadColours(OBJ_tdst_LoadCursor* c, PGEN_tdst_Generator* g)
{
    g->ul_ColourAStart = OBJ_Cursor_U32(c);
    g->ul_ColourBStart = OBJ_Cursor_U32(c);
    g->ul_ColourBEnd = OBJ_Cursor_U32(c);
    g->ul_ColourCEnd = OBJ_Cursor_U32(c);
}

// Keys 0 and 0xFFFFFFFF stand for no reference, and the slot then keeps the value it has.
void QueueObject(uint32_t key, void** slot)
{
    if (key != 0 && key != 0xFFFFFFFF) LOA_AddPendingRef(key, slot, &OBJ_ul_CallbackLoadGameObject, 1);
}

void QueueGraphic(uint32_t key, void** slot)
{
    if (key != 0 && key != 0xFFFFFFFF) LOA_AddPendingRef(key, slot, &GFX_ul_CallbackLoadObject, 0);
}

// Returns the remaining count while other holders exist. The last release, or one on an object
// whose count is still 0 as after PGEN_Duplicate, frees the memory, so o must not be used after a
// result of 0 or less.
int32_t GeneratorRelease(GFX_tdst_Object* o)
{
    const int32_t before = o->l_RefCount--;
    if (before > 1) return o->l_RefCount;
    LOA_UnregisterAddress(o);
    OBJ_Free(o);
    return before - 1;
}

int32_t AlwaysVisible(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    return 1;
}

}  // namespace

// Pool.

PGEN_tdst_Particle* PGEN_AllocParticles(int32_t n)
{
    if (n <= 0) return nullptr;
    // Rounds up to whole chunks: 32 particles take 1 chunk, 33 take 2, and the loader's limit of
    // 500 takes 16.
    const int32_t k = (n + PGEN_Cl_ChunkSize - 1) / PGEN_Cl_ChunkSize;
    for (int32_t first = 0; first + k <= PGEN_Cl_ChunkCount; ++first)
    {
        // First fit over consecutive chunks. For k = 3 with chunks 0 and 1 free and 2 used, run
        // stops at 2 and the search goes on at chunk 3, because a start at 1 or 2 would hit the
        // used chunk too.
        int32_t run = 0;
        while (run < k && !ChunkUsed(first + run)) ++run;
        if (run < k)
        {
            first += run;  // the loop's increment steps past the used chunk
            continue;
        }
        for (int32_t i = 0; i < k; ++i) MarkChunk(first + i, true);
        return g_Pool[first];
    }
    return nullptr;
}

// The pool does not record block sizes, so n has to be the count given to PGEN_AllocParticles. A
// smaller n would leave chunks marked as used, a larger one could free a neighbour's.
void PGEN_FreeParticles(PGEN_tdst_Particle* particles, int32_t n)
{
    if (!particles || n <= 0) return;
    const int32_t first = int32_t((particles - g_Pool[0]) / PGEN_Cl_ChunkSize);
    if (first < 0 || first >= PGEN_Cl_ChunkCount) return;
    const int32_t k = (n + PGEN_Cl_ChunkSize - 1) / PGEN_Cl_ChunkSize;
    for (int32_t i = 0; i < k && first + i < PGEN_Cl_ChunkCount; ++i) MarkChunk(first + i, false);
}

int32_t PGEN_l_FreeChunks()
{
    int32_t n = 0;
    for (int32_t c = 0; c < PGEN_Cl_ChunkCount; ++c) n += !ChunkUsed(c);
    return n;
}

// Type row.

void PGEN_InstallType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_ParticleGenerator];
    row.pfn_Load = &PGEN_Load;
    row.pfn_Duplicate = &PGEN_Duplicate;
    row.pfn_Release = &GeneratorRelease;
    row.pfn_MarkTextures = &GFX_MarkMaterialTextures;
    row.pfn_SelectForDisplay = &AlwaysVisible;
    row.pfn_Render = &PGEN_Render;
    row.pfn_Reinit = &PGEN_Reinit;
    std::memset(g_PoolBits, 0, sizeof g_PoolBits);
}

void PAG_InitParticleType()
{
    PGEN_InstallType();
}

GFX_tdst_Object* PGEN_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    auto* g = OBJ_New<PGEN_tdst_Generator>();
    GFX_Object_Init(&g->st_Header, GFX_C_Type_ParticleGenerator);
    g->ul_SoundKey = 0xFFFFFFFF;
    MATH_SetIdentityMatrix(&g->st_MotionFrame);
    g->ul_ParticleCapacity = OBJ_Cursor_U32(c);
    uint32_t V = version;
    // From version 21 on the caller's version counts; below that the real one is read from the
    // record, right after the capacity.
    if (V < 21) V = OBJ_Cursor_U32(c);
    if (c->b_Bad) return Bad(c, "particle generator shorter than its header", g);
    if (V < 9 || V > 23) return Bad(c, "particle generator of an unknown version", g);

    uint32_t shapeKey = 0xFFFFFFFF;
    uint32_t keys[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  // sub-generators, instance object
    if (V <= 11)
    {
        // Version 9 stores the flags in 16 bits and widens them with their sign: 0x8001 becomes
        // 0xFFFF8001.
        if (V == 9)
            g->ul_Flags = uint32_t(int32_t(int16_t(OBJ_Cursor_U16(c))));
        else
            g->ul_Flags = OBJ_Cursor_U32(c);
        ReadShapeBlock(c, g);
        g->f_Rate = OBJ_Cursor_Float(c);
        ReadRanges(c, g);
        OBJ_Cursor_Vector(c, &g->st_Gravity);
        g->f_Friction = OBJ_Cursor_Float(c);
        g->f_Growth = OBJ_Cursor_Float(c);
        if (V == 11)
            ReadColours(c, g);
        else
            g->ul_ColourAStart = g->ul_ColourBStart = g->ul_ColourBEnd = g->ul_ColourCEnd = OBJ_Cursor_U32(c);
        ReadPlanesAndSpin(c, g);
        shapeKey = OBJ_Cursor_U32(c);
    }
    else
    {
        g->ul_Flags = OBJ_Cursor_U32(c);
        if (V < 16) g->ul_Flags |= PGEN_Cul_OffsetByHeight;
        if (V > 19) g->ul_Flags2 = OBJ_Cursor_U32(c);
        ReadShapeBlock(c, g);
        g->f_Rate = OBJ_Cursor_Float(c);
        ReadRanges(c, g);
        OBJ_Cursor_Vector(c, &g->st_Gravity);
        g->f_Friction = OBJ_Cursor_Float(c);
        g->f_Growth = OBJ_Cursor_Float(c);
        ReadColours(c, g);
        ReadPlanesAndSpin(c, g);
        g->uc_Columns = OBJ_Cursor_U8(c);
        g->uc_Rows = OBJ_Cursor_U8(c);
        g->uc_FramePeriod = OBJ_Cursor_U8(c);
        // Up to version 20 the stored period counts in units four times as large. It saturates
        // instead of wrapping in 8 bits: 63 becomes 252, 64 and above become 255.
        if (V <= 20) g->uc_FramePeriod = g->uc_FramePeriod < 64 ? uint8_t(g->uc_FramePeriod * 4) : 255;
        shapeKey = OBJ_Cursor_U32(c);
        keys[0] = OBJ_Cursor_U32(c);
        g->auw_SubCounts[0] = OBJ_Cursor_U16(c);
        keys[1] = OBJ_Cursor_U32(c);
        g->auw_SubCounts[1] = OBJ_Cursor_U16(c);
        if (V > 15)
        {
            keys[2] = OBJ_Cursor_U32(c);
            g->auw_SubCounts[2] = OBJ_Cursor_U16(c);
        }
        if (V > 13) keys[3] = OBJ_Cursor_U32(c);
        if (V > 14) ReadFloats(c, g->af_MoreAngles, 8);
        if (V >= 17)
        {
            g->uc_CameraAxis1 = OBJ_Cursor_U8(c);
            g->uc_CameraAxis2 = OBJ_Cursor_U8(c);
        }
    }
    if (V <= 12)
        for (uint32_t* colour : {&g->ul_ColourAStart, &g->ul_ColourBStart, &g->ul_ColourBEnd, &g->ul_ColourCEnd})
            *colour = MATH_ul_HalveOldColor(*colour);
    if (V > 17) g->ul_SoundKey = OBJ_Cursor_U32(c);
    if (V > 18) OBJ_Cursor_U32(c);
    if (V > 21)
    {
        g->uc_MotionMode = OBJ_Cursor_U8(c);
        ReadFloats(c, g->af_Motion, 5);
        if (V > 22) g->f_AttractorScale = OBJ_Cursor_Float(c);
        OBJ_Cursor_Vector(c, &g->st_AttractorCentre);
    }
    // One test covers all reads since the header check. It comes before any reference is queued:
    // Bad frees g, and a queued slot inside it would then point to freed memory.
    if (c->b_Bad) return Bad(c, "particle generator shorter than its version's fields", g);
    if (g->uc_Shape > 10) return Bad(c, "particle generator with an unknown emission shape", g);
    // Sprite frames are 8-bit with four texture coordinates each: 64 cells at most.
    if (uint32_t(g->uc_Columns) * g->uc_Rows > 64)
        return Bad(c, "particle generator with more than 64 sprite cells", g);

    g->l_EmitterCapacity = 1;
    if (g->ul_ParticleCapacity > 500) g->ul_ParticleCapacity = 32;
    if (g->ul_Flags2 & 0x10) g->ul_Flags &= ~PGEN_Cul_Active;
    if (g->ul_Flags2 & 0x20) g->ul_Flags |= PGEN_Cul_MotionModes;
    if (V <= 11)
    {
        // Up to version 11 the shape key names a graphic object, later a game object. The flag
        // records which kind p_ShapeObject will hold, since the pointer itself has no type.
        g->uc_ShapeIsGraphic = 1;
        QueueGraphic(shapeKey, &g->p_ShapeObject);
    }
    else
    {
        QueueObject(shapeKey, &g->p_ShapeObject);
    }
    for (int i = 0; i < 3; ++i) QueueObject(keys[i], reinterpret_cast<void**>(&g->apst_SubGenerators[i]));
    QueueObject(keys[3], reinterpret_cast<void**>(&g->pst_InstanceObject));
    return &g->st_Header;
}

// The copy is shallow: it points to the same shape, sub-generators and instance object as the
// source and inherits its restart count. Its reference count starts at 0, so the caller has to
// take the first reference.
GFX_tdst_Object* PGEN_Duplicate(GFX_tdst_Object* o)
{
    PGEN_tdst_Generator* g = AsGenerator(o);
    if (!g) return nullptr;
    auto* copy = OBJ_New<PGEN_tdst_Generator>();
    *copy = *g;
    copy->st_Header.l_RefCount = 0;
    return &copy->st_Header;
}

// Raising the count makes the lists of all objects that show this generator stale. Only the
// current owner's list is rebuilt here, and only if that owner shows this generator; others wait
// until PGEN_ResetEmitters is called on them.
void PGEN_Reinit(GFX_tdst_Object* o)
{
    PGEN_tdst_Generator* g = AsGenerator(o);
    if (!g) return;
    ++g->l_RestartCount;
    if (PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(PGEN_gpst_CurrentOwner))
        if (PGEN_GetObjectGenerator(PGEN_gpst_CurrentOwner) == g) PGEN_ResetEmitters(g, list);
}

void PGEN_Restart(PGEN_tdst_Generator* g, OBJ_tdst_GameObject* object)
{
    if (!g) return;
    ++g->l_RestartCount;
    if (PGEN_GetObjectGenerator(object) != g) return;
    if (PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(object)) PGEN_ResetEmitters(g, list);
}

PGEN_tdst_Generator* PGEN_GetObjectGenerator(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Visual* v = VisualOf(object);
    return v ? AsGenerator(v->pst_GO) : nullptr;
}

PGEN_tdst_EmitterList* PGEN_GetObjectEmitters(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Visual* v = VisualOf(object);
    return v && AsGenerator(v->pst_GO) ? v->pst_EmitterList : nullptr;
}

// Emitter lists.

PGEN_tdst_EmitterList* PGEN_CreateEmitterList(OBJ_tdst_Visual* visual)
{
    PGEN_tdst_Generator* g = visual ? AsGenerator(visual->pst_GO) : nullptr;
    if (!g) return nullptr;
    if (visual->pst_EmitterList) PGEN_DeleteEmitterList(visual->pst_EmitterList);
    auto* list = OBJ_New<PGEN_tdst_EmitterList>();
    // -1 differs from a restart count that goes up from 0, which forces PGEN_ResetEmitters to
    // build the array. With equal numbers it would return at once.
    list->l_Generation = -1;
    list->l_LastDrawnFrame = -1;
    visual->pst_EmitterList = list;
    PGEN_ResetEmitters(g, list);
    return list;
}

void PGEN_ResetEmitters(PGEN_tdst_Generator* g, PGEN_tdst_EmitterList* list)
{
    if (!g || !list || list->l_Generation == g->l_RestartCount) return;
    // Must come before the new capacity is stored, as the old one tells how many chunks each
    // particle block has.
    PGEN_FreeEmitters(list);
    list->l_EmitterCapacity = g->l_EmitterCapacity < 1 ? 1 : g->l_EmitterCapacity;
    list->l_ParticleCapacity = int32_t(g->ul_ParticleCapacity);
    list->pst_Emitters =
        static_cast<PGEN_tdst_Emitter*>(OBJ_p_Alloc(uint32_t(list->l_EmitterCapacity * sizeof(PGEN_tdst_Emitter))));
    PGEN_tdst_Emitter& e = list->pst_Emitters[0];
    list->l_Count = 1;
    e.l_Id = 1;
    MATH_SetIdentityMatrix(&e.st_Frame);
    e.st_Frame.lType = 0;
    e.st_LocalFrame = e.st_Frame;
    e.l_Budget = list->l_ParticleCapacity;
    list->l_Generation = g->l_RestartCount;
}

int32_t PGEN_AddEmitter(PGEN_tdst_Generator* g, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                        const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K,
                        OBJ_tdst_GameObject* followed)
{
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(object);
    if (!g || !list) return -1;
    if (list->l_Count >= list->l_EmitterCapacity)
    {
        // Finished emitters are dropped first to make room; the array grows by 2 only when that
        // does not help. Growing may move the array, so emitter pointers taken before this call
        // must not be used afterwards.
        PGEN_RemoveDeadEmitters(g, list);
        if (list->l_Count >= list->l_EmitterCapacity)
        {
            if (list->l_EmitterCapacity > PGEN_Cl_MaxEmitters) return -1;
            const uint32_t size = sizeof(PGEN_tdst_Emitter);
            list->pst_Emitters = static_cast<PGEN_tdst_Emitter*>(OBJ_p_Resize(
                list->pst_Emitters, uint32_t(list->l_EmitterCapacity) * size, uint32_t(list->l_EmitterCapacity + 2) * size));
            list->l_EmitterCapacity += 2;
        }
    }
    PGEN_tdst_Emitter& e = list->pst_Emitters[list->l_Count++];
    std::memset(&e, 0, sizeof e);
    e.l_Id = g_EmitterCounter++;
    if (g_EmitterCounter >= kEmitterIdWrap) g_EmitterCounter = kFirstEmitterId;
    e.l_Budget = list->l_ParticleCapacity;
    if (followed) e.pst_Followed = LOA_Handle_AcquireObject(followed);
    const MATH_tdst_Vector origin{0, 0, 0};
    const MATH_tdst_Vector& T = position ? *position : origin;
    // Without a usable set of axes the emitter takes the object's rotation but sits at the given
    // position, or at the origin when position is null.
    if (!I || (I->x == 0.0f && I->y == 0.0f && I->z == 0.0f) || !J || !K)
    {
        MATH_CopyMatrix(&e.st_Frame, OBJ_pst_GetAbsoluteMatrix(object));
        e.st_Frame.T = T;
        // A zero flags word would mean "the object's matrix": keep the new place.
        e.st_Frame.lType |= MATH_Cul_TypeTranslation;
    }
    else
    {
        const MATH_tdst_Vector unit{1, 1, 1};
        MATH_MakeMatrix(&e.st_Frame, I, J, K, &T, &unit, 6);
    }
    e.st_LocalFrame = e.st_Frame;
    // PGEN_Update sets this flag when the generator has run out; with a new emitter that no longer
    // holds.
    object->uc_StateFlags &= uint8_t(~OBJ_C_StateFlag_KeptHidden);
    return e.l_Id;
}

void PGEN_RemoveEmitter(PGEN_tdst_EmitterList* list, int32_t id)
{
    if (!list) return;
    for (int32_t i = 0; i < list->l_Count; ++i)
    {
        if (list->pst_Emitters[i].l_Id != id) continue;
        FreeEmitterContent(list, &list->pst_Emitters[i]);
        // The last emitter fills the gap, so the order changes. Its old slot still holds the same
        // particle and handle pointers; zeroing that slot leaves a single owner for them.
        list->pst_Emitters[i] = list->pst_Emitters[list->l_Count - 1];
        --list->l_Count;
        std::memset(&list->pst_Emitters[list->l_Count], 0, sizeof(PGEN_tdst_Emitter));
        return;
    }
}

void PGEN_RemoveDeadEmitters(PGEN_tdst_Generator* g, PGEN_tdst_EmitterList* list)
{
    if (!g || !list || !(g->ul_Flags & PGEN_Cul_Budget)) return;
    // Runs backwards because PGEN_RemoveEmitter moves the last emitter into slot i, and that one
    // has been checked already. Emitter 0 stays even when it is finished, so this never empties
    // the list.
    for (int32_t i = list->l_Count - 1; i >= 1; --i)
    {
        const PGEN_tdst_Emitter& e = list->pst_Emitters[i];
        if (e.l_Budget == 0 && e.uw_Count == 0) PGEN_RemoveEmitter(list, e.l_Id);
    }
}

void PGEN_FreeEmitters(PGEN_tdst_EmitterList* list)
{
    if (!list) return;
    for (int32_t i = 0; i < list->l_Count; ++i) FreeEmitterContent(list, &list->pst_Emitters[i]);
    OBJ_Free(list->pst_Emitters);
    list->pst_Emitters = nullptr;
    list->l_Count = 0;
}

// The visual that points to the list is not touched; the caller must clear or replace that
// pointer.
void PGEN_DeleteEmitterList(PGEN_tdst_EmitterList* list)
{
    PGEN_FreeEmitters(list);
    OBJ_Free(list);
}

int32_t PGEN_GetEmitterCounter()
{
    return g_EmitterCounter;
}

// Ids given out earlier can come up again after this, so an id kept by a caller may then name a
// different emitter.
void PGEN_ResetEmitterCounter()
{
    g_EmitterCounter = kFirstEmitterId;
}
