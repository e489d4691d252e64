// Wind sources (modifier type 27), the source table, the gust and noise
// primitives and the two receivers.

#include "modifier/MDFwind.h"

#include <cmath>
#include <new>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "pc/TIMframe.h"

namespace
{
// Computes the wind that blows on objects. Each source turns the current time into a strength and
// a swaying direction and stores one world-space wind vector; receivers on objects then read that
// vector, either from one linked object or by testing the sources in this table for position and
// line of sight. The table only lists sources and holds no reference to them: lifetime rests on a
// count shared by the owning modifier and the receivers. MDF_Wind_Init must run before a source
// gets its owner, otherwise the source is not listed and sampled receivers cannot find it.
ARR_tdst_PtrTable* s_Table = nullptr;

bool IsUsed(void* p) { return !ARR_IsFreeEntry(p); }

void Retain(MDF_tdst_WindSource* s)
{
    if (s) ++s->l_RefCount;
}
// Takes the pointer by reference so that the holder's slot becomes null along with the dropped
// reference, and a second call does nothing.
void Release(MDF_tdst_WindSource*& s)
{
    if (s) OBJ_ReleaseSharedData(s);
    s = nullptr;
}

MDF_tdst_WindSource* NewSource()
{
    auto* s = OBJ_New<MDF_tdst_WindSource>();
    MDF_WindSource_Init(s);
    return s;
}
}  // namespace

// ---------------------------------------------------------------- table

void MDF_Wind_Init()
{
    if (s_Table) return;
    s_Table = OBJ_New<ARR_tdst_PtrTable>();
    ARR_PtrTable_Init(s_Table, 4, 0.1f);
}

// Frees the table but not the sources in it, which belong to their modifiers and receivers. The
// null left behind is accepted by the add, remove and receiver functions.
void MDF_Wind_FreeSourceTable()
{
    if (!s_Table) return;
    ARR_Table_Free(s_Table);
    OBJ_Free(s_Table);
    s_Table = nullptr;
}

ARR_tdst_PtrTable* MDF_Wind_GetSourceTable() { return s_Table; }

void MDF_Wind_AppendSource(ARR_tdst_PtrTable* table, MDF_tdst_WindSource* source)
{
    // p_LastSlot is itself usable, so the table is full only once p_End has passed it. The extra 1
    // makes small tables grow too: with 4 entries, 4.4 rounds to 4 and the new size is 5.
    if (!table->p_Base || table->p_End > table->p_LastSlot)
    {
        float n = 1.1f * float(table->ul_NbUsed + table->ul_NbFree);
        ARR_PtrTable_Resize(table, uint32_t(std::lround(n)) + 1);
    }
    *table->p_End++ = source;
    ++table->ul_NbUsed;
}

// Ignores a source already listed, so setting the owner again does not create a second entry.
void MDF_Wind_AddSource(ARR_tdst_PtrTable* table, MDF_tdst_WindSource* source)
{
    if (!table || !source || ARR_PtrTable_Find(table, source)) return;
    MDF_Wind_AppendSource(table, source);
}

void MDF_Wind_RemoveSource(ARR_tdst_PtrTable* table, MDF_tdst_WindSource* source)
{
    if (table && source) ARR_PtrTable_RemoveKey(table, source);
}

// The block must begin with its int32_t count, because the count is read through the block's own
// address. The test uses the value before the decrement, so the holder that finds 1 frees the
// block.
void OBJ_ReleaseSharedData(void* block)
{
    if (!block) return;
    int32_t* count = static_cast<int32_t*>(block);
    if ((*count)-- == 1) OBJ_Free(block);
}

// ---------------------------------------------------------------- noise

int32_t MDF_Wind_Hash(int32_t k)
{
    // Wrapping 32-bit arithmetic, as the engine computes it.
    uint32_t u = uint32_t(k);
    // Unsigned arithmetic is needed here because the products overflow, which is undefined for
    // signed integers. The final mask keeps 31 bits, so the result is never negative; for k = 0 it
    // is 1376312589, which MDF_Wind_Random01 turns into about 0.64.
    u ^= u << 13;
    uint32_t h = u * (u * u * 15731u + 789221u) - 771171059u;
    return int32_t(h & 0x7FFFFFFFu);
}

float MDF_Wind_Random01(int32_t k) { return float(MDF_Wind_Hash(k)) / 2147483648.0f; }

float MDF_Wind_SmoothNoise(int32_t i)
{
    // Maps the hash to -1..1. The weights 1/2, 1/4 and 1/4 add up to 1, so the smoothed value
    // stays in that range.
    auto n = [](int32_t k) { return 1.0f - float(MDF_Wind_Hash(k)) / 1073741824.0f; };
    return n(i) / 2.0f + n(int32_t(uint32_t(i) - 1u)) / 4.0f + n(int32_t(uint32_t(i) + 1u)) / 4.0f;
}

namespace
{
/// Float to integer toward zero without leaving the int range (NaN gives 0).
int32_t Truncate(float x)
{
    // The limit is the largest float below 2^31. The negated comparison also catches NaN, which a
    // plain >= would let through to the undefined conversion.
    if (!(std::fabs(x) < 2147483520.0f)) return x > 0.0f ? 2147483520 : (x < 0.0f ? -2147483520 : 0);
    return int32_t(x);
}
}  // namespace

float MDF_Wind_Noise(float x)
{
    int32_t i = Truncate(x);
    // Truncation rounds negative values up, so one is subtracted to get the cell below: -1.25
    // gives i = -2 and t = 0.75. An exact -2 gives i = -3 and t = 1, which still yields the noise
    // at -2.
    if (x < 0.0f) i = int32_t(uint32_t(i) - 1u);
    float t = x - float(i);
    return (1.0f - t) * MDF_Wind_SmoothNoise(i) + t * MDF_Wind_SmoothNoise(int32_t(uint32_t(i) + 1u));
}

// Returns a gust level for phase a. Even cells rise and odd cells fall, so one full gust spans two
// units of a. b bends the ramp, c shifts the cell borders and d varies the low and high levels.
// The same arguments give the same result, as no state is kept.
float MDF_Wind_Gust(float a, float b, float c, float d)
{
    float fl = std::floor(a);
    int32_t f = Truncate(fl);
    int32_t h = f;
    float l;
    if (c == 0.0f)
        l = a - fl;
    else
    {
        int32_t m = int32_t(uint32_t(f) * 17u);
        float u = a - fl;
        // r is this cell's start, moved by up to half of c either way. Borders are keyed by cell
        // number times 17, so neighbouring cells compute the same shared border and the curve has
        // no jump there.
        float r = c * (MDF_Wind_Random01(m) - 0.5f);
        float t;
        if (u < r)
        {
            // The phase lies before the moved border and so belongs to the previous cell. With r =
            // 0.16 and u = 0.1, the end becomes 1.16 and u becomes 1.1, both measured from that
            // cell's origin. t must be taken before r is overwritten.
            h = f - 1;
            t = r + 1.0f;
            r = c * (MDF_Wind_Random01(int32_t(uint32_t(m) - 17u)) - 0.5f);
            u += 1.0f;
        }
        else
        {
            t = c * (MDF_Wind_Random01(int32_t(uint32_t(m) + 17u)) - 0.5f) + 1.0f;
            if (u > t)
            {
                // The mirror case: the phase is past the moved end, so the next cell applies and
                // everything shifts down by one. Here r must be taken from t before t is replaced.
                h = f + 1;
                r = t - 1.0f;
                t = c * (MDF_Wind_Random01(int32_t(uint32_t(m) + 34u)) - 0.5f) + 1.0f;
                u -= 1.0f;
            }
        }
        l = (t - r) != 0.0f ? (u - r) / (t - r) : 0.0f;
    }
    // Reversing odd cells makes the end of each cell meet the start of the next at the same level.
    float o = (h & 1) ? 1.0f - l : l;
    // Both curves keep 0 at 0 and 1 at 1 and bend what lies between: o = 0.5 becomes about 0.33
    // for b = -0.5 and about 0.67 for b = 0.5. b must stay strictly between -1 and 1 to keep the
    // denominators above zero.
    if (b < 0.0f)
        o = (b + 1.0f) * o / (b * o + 1.0f);
    else if (b > 0.0f)
        o = o / (1.0f - b + b * o);
    float s = o * o * (3.0f - 2.0f * o);
    if (d == 0.0f) return s;
    // A lifts the trough and B lowers the peak. The even key names the trough and the odd key the
    // peak, so the two cells meeting at either one agree on its level. With A = 0.1 and B = 0.05
    // the gust runs from 0.1 to 0.95.
    float A = d * MDF_Wind_Random01(int32_t(97u * uint32_t(h + (h & 1)))) * 0.5f;
    float B = d * MDF_Wind_Random01(int32_t(97u * uint32_t(h + (~h & 1)))) * 0.5f;
    return A + s * (1.0f - A - B);
}

// ---------------------------------------------------------------- sources

void MDF_WindSource_Init(MDF_tdst_WindSource* s)
{
    *s = MDF_tdst_WindSource{};
    s->l_RefCount = 1;
    s->f_HalfWidth = 10.0f;
    s->f_HalfDepth = 10.0f;
    s->f_MaxStrength = 1.0f;
    s->f_GustFrequency = 1.0f;
    s->f_NoiseFrequency = 1.0f;
}

void MDF_WindSource_SetOwner(MDF_tdst_WindSource* s, OBJ_tdst_GameObject* owner)
{
    s->pst_Owner = owner;
    if (!owner || !owner->pst_Matrices) return;
    MATH_tdst_Matrix m = *owner->pst_Matrices;
    // Scale is removed from the copy before inverting, so that the half width, half depth and
    // distances tested in MDF_Wind_IsInside are in world units.
    if (m.lType & MATH_Cul_TypeScale)
    {
        m.Sx = m.Sy = m.Sz = 0.0f;
        m.lType &= ~MATH_Cul_TypeScale;
    }
    MATH_InvertMatrix(&s->st_Frame, &m);
    // The y component is set here and left alone by MDF_WindSource_Update, which rewrites only x
    // and z. It keeps the wind pointing mainly along the owner's y axis.
    s->st_LocalDirection = MATH_tdst_Vector{0.0f, 1.0f, 0.0f};
    MDF_Wind_AddSource(MDF_Wind_GetSourceTable(), s);
}

void MDF_WindSource_Update(MDF_tdst_WindSource* s)
{
    OBJ_tdst_GameObject* owner = s->pst_Owner;
    if (!owner || !owner->pst_Matrices) return;
    float T = TIM_gf_Time;
    float g = MDF_Wind_Gust(T * s->f_GustFrequency, s->f_Bias, s->f_Jitter, s->f_LevelRandomness);
    // With a minimum of 2, a maximum of 6 and a gust of 0.25, the strength is 3.
    float strength = s->f_MinStrength + g * (s->f_MaxStrength - s->f_MinStrength);
    float x = T * s->f_NoiseFrequency;
    s->st_LocalDirection.x = MDF_Wind_Noise(x) * s->f_NoiseAmplitude;
    // The offset reads the same noise at a distant place, so the x and z sway do not move in step.
    s->st_LocalDirection.z = MDF_Wind_Noise(x + 46.71f) * s->f_NoiseAmplitude;
    MATH_tdst_Vector w;
    MATH_RotateVector(&w, owner->pst_Matrices, &s->st_LocalDirection);
    // Dividing by the length makes the wind's size depend on the strength alone, however far the
    // noise tilts the direction.
    float n = MATH_f_NormVector(&w);
    if (n > 0.0f)
        MATH_ScaleVector(&s->st_Wind, &w, strength / n);
    else
        s->st_Wind = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

namespace
{
MDF_tdst_WindSource*& SourceOf(MDF_tdst_Modifier* m) { return *static_cast<MDF_tdst_WindSource**>(m->p_Data); }

// The modifier's data is a slot holding a pointer, not the source itself, so that a receiver can
// keep the source after the modifier is gone. The new source is not listed until Reinit27 sets its
// owner.
void Create27(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    m->p_Data = OBJ_p_Alloc(sizeof(MDF_tdst_WindSource*));
    MDF_tdst_WindSource* s = NewSource();
    if (source)
    {
        const MDF_tdst_WindSource* from = *static_cast<MDF_tdst_WindSource* const*>(source);
        if (from)
        {
            *s = *from;
            // The structure copy also brought over the original's count, but this block has just
            // one holder.
            s->l_RefCount = 1;
        }
    }
    SourceOf(m) = s;
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void Destroy27(MDF_tdst_Modifier* m)
{
    if (m->p_Data)
    {
        MDF_tdst_WindSource* s = SourceOf(m);
        // Unlisting comes before the release, so that the table never offers a block that may have
        // been freed. Receivers still holding the source keep it alive.
        MDF_Wind_RemoveSource(MDF_Wind_GetSourceTable(), s);
        OBJ_ReleaseSharedData(s);
    }
    MDF_FreeData(m);
}

void Reinit27(MDF_tdst_Modifier* m)
{
    if (m->p_Data && SourceOf(m)) MDF_WindSource_SetOwner(SourceOf(m), m->pst_Owner);
}

void Apply27(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    if (m->p_Data && SourceOf(m)) MDF_WindSource_Update(SourceOf(m));
}

uint32_t Load27(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    // The field order below is the stored layout: two words and ten floats make the 48 bytes
    // returned. A nonzero first word stops the load after 4 bytes and leaves the source's values
    // as they were.
    MDF_tdst_WindSource* s = SourceOf(m);
    if (OBJ_Cursor_U32(&ctx->c) != 0) return 4;
    OBJ_Cursor_U32(&ctx->c);
    s->f_MinStrength = OBJ_Cursor_Float(&ctx->c);
    s->f_MaxStrength = OBJ_Cursor_Float(&ctx->c);
    s->f_LevelRandomness = OBJ_Cursor_Float(&ctx->c);
    s->f_Bias = OBJ_Cursor_Float(&ctx->c);
    s->f_Jitter = OBJ_Cursor_Float(&ctx->c);
    s->f_GustFrequency = OBJ_Cursor_Float(&ctx->c);
    s->f_HalfWidth = OBJ_Cursor_Float(&ctx->c);
    s->f_HalfDepth = OBJ_Cursor_Float(&ctx->c);
    s->f_NoiseAmplitude = OBJ_Cursor_Float(&ctx->c);
    s->f_NoiseFrequency = OBJ_Cursor_Float(&ctx->c);
    return 48;
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_WindSource = {27, Create27, Destroy27, Apply27, MDF_EmptyOperation,
                                               Load27, Reinit27, nullptr};

// ---------------------------------------------------------------- receivers

MDF_tdst_LinkedWindReceiver::~MDF_tdst_LinkedWindReceiver() { Release(pst_Source); }

void MDF_tdst_LinkedWindReceiver::Refresh()
{
    // The old source goes first, so each early return leaves the receiver without wind. If the
    // same source is found again it survives this, because its modifier holds a reference of its
    // own.
    Release(pst_Source);
    OBJ_tdst_GameObject* o = pst_Linked;
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return;
    MDF_tdst_Modifier* first = o->pst_Extended->pst_Modifiers;
    // Only a wind source gives the linked object's wind.
    if (!first || !first->pst_Desc || first->pst_Desc->ul_Type != 27 || !first->p_Data) return;
    pst_Source = SourceOf(first);
    Retain(pst_Source);
}

bool MDF_tdst_LinkedWindReceiver::GetWind(MATH_tdst_Vector* out) const
{
    // Without a source, out is left untouched, unlike the sampled receiver, which clears it first.
    if (!pst_Source) return false;
    *out = pst_Source->st_Wind;
    return true;
}

MDF_tdst_SampledWindReceiver::~MDF_tdst_SampledWindReceiver()
{
    Release(apst_Slots[0]);
    Release(apst_Slots[1]);
}

void MDF_tdst_SampledWindReceiver::Refresh()
{
    Release(apst_Slots[0]);
    Release(apst_Slots[1]);
    // The update advances the index before testing, so with several sources the next test starts
    // at entry 1 rather than 0.
    ul_TestIndex = 0;
}

bool MDF_tdst_SampledWindReceiver::GetWind(MATH_tdst_Vector* out) const
{
    *out = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    int held = 0;
    for (MDF_tdst_WindSource* s : apst_Slots)
    {
        if (!s) continue;
        MATH_AddVector(out, out, &s->st_Wind);
        ++held;
    }
    // Two winds are averaged rather than summed, so standing in two overlapping sources does not
    // double the force.
    if (held == 2) MATH_ScaleVector(out, out, 0.5f);
    return held > 0;
}

// Fills slot 1, then slot 0; when both are taken, slot 0 is replaced. Attaching A, B and C in turn
// leaves C in slot 0 and A in slot 1. A source already held is not counted twice.
void MDF_WindReceiver_Attach(MDF_tdst_SampledWindReceiver* r, MDF_tdst_WindSource* s)
{
    if (!s || r->apst_Slots[0] == s || r->apst_Slots[1] == s) return;
    if (!r->apst_Slots[1])
        r->apst_Slots[1] = s;
    else if (!r->apst_Slots[0])
        r->apst_Slots[0] = s;
    else
    {
        Release(r->apst_Slots[0]);
        r->apst_Slots[0] = s;
    }
    Retain(s);
}

void MDF_WindReceiver_Detach(MDF_tdst_SampledWindReceiver* r, MDF_tdst_WindSource* s)
{
    if (!s) return;
    for (MDF_tdst_WindSource*& slot : r->apst_Slots)
        if (slot == s) Release(slot);
}

// Tests the object's centre against a box open along the source's y axis, then casts a ray back
// towards the source to see whether something shields the object. Failing the box test leaves the
// distance at its huge starting value; a blocked ray still reports the real one.
bool MDF_Wind_IsInside(MDF_tdst_WindSource* s, OBJ_tdst_GameObject* object, float* distance)
{
    if (distance) *distance = 3.402822e38f;
    OBJ_tdst_GameObject* owner = s->pst_Owner;
    if (!owner || !owner->pst_Matrices || !object || !object->pst_Matrices) return false;
    MATH_tdst_Vector c = object->pst_Matrices->T;
    if (object->pst_BV) OBJ_BV_GetGlobalCenter(object, &c);
    MATH_tdst_Vector p;
    MATH_TransformPoint(&p, &s->st_Frame, &c);
    if (p.y < 0.0f || std::fabs(p.x) > s->f_HalfWidth || std::fabs(p.z) > s->f_HalfDepth) return false;
    const MATH_tdst_Vector D = owner->pst_Matrices->J;
    float e = 0.0f;
    if (const OBJ_tdst_BV* bv = object->pst_BV)
    {
        // For a box, the extent is taken on the world axis closest to the wind's direction, which
        // avoids projecting the box exactly.
        if (OBJ_BV_GetType(bv) == OBJ_C_BV_AABBox)
        {
            float ax = std::fabs(D.x), ay = std::fabs(D.y), az = std::fabs(D.z);
            if (ax > ay && ax > az)
                e = bv->st_GMax.x - bv->st_GMin.x;
            else if (ay >= ax && ay > az)
                e = bv->st_GMax.y - bv->st_GMin.y;
            else
                e = bv->st_GMax.z - bv->st_GMin.z;
        }
        else
            e = bv->st_GMax.x;
        e *= 0.5f;
    }
    MATH_tdst_Vector back;
    MATH_NegVector(&back, &D);
    MATH_tdst_Vector start = c;
    float length = p.y;
    // Moves the start out of the object's own volume towards the source and shortens the ray to
    // match, so it still ends at the source's plane. With e = 2 and p.y = 10, the ray covers 8.
    // Closer than e, it starts at the centre.
    if (p.y >= e)
    {
        MATH_AddScaleVector(&start, &c, &back, e);
        length = p.y - e;
    }
    bool clear = !MDF_gst_Services.pfn_RayCastObjects(object, &start, &back, length);
    if (distance && p.y < *distance) *distance = p.y;
    return clear;
}

bool MDF_Wind_UpdateReceiver(ARR_tdst_PtrTable* table, OBJ_tdst_GameObject* object, MDF_tdst_WindReceiver* receiver,
                             MATH_tdst_Vector* out)
{
    if (!receiver) return false;
    uint32_t kind = receiver->GetKind();
    if (kind == 2)
    {
        auto* r = static_cast<MDF_tdst_SampledWindReceiver*>(receiver);
        // At most one source is tested per time value, which spreads the ray casts over frames.
        // Further calls at the same time only read the held winds, and a newly entered source may
        // take several frames to be noticed.
        if (!(r->f_LastTime == TIM_gf_Time))
        {
            uint32_t n = table ? table->ul_NbUsed : 0;
            if (n != 0 && table->p_Base)
            {
                uint32_t slots = uint32_t(table->p_End - table->p_Base);
                uint32_t i = (r->ul_TestIndex + 1) % n;
                if (i >= slots) i = 0;
                // Forward over free entries, wrapping once round the table.
                for (uint32_t k = 0; k < slots && !IsUsed(table->p_Base[i]); ++k) i = (i + 1) % slots;
                // The search gives up after one round, so the entry it stopped on may still be
                // free and has to be checked again.
                if (IsUsed(table->p_Base[i]))
                {
                    r->ul_TestIndex = i;
                    auto* s = static_cast<MDF_tdst_WindSource*>(table->p_Base[i]);
                    if (MDF_Wind_IsInside(s, object, nullptr))
                        MDF_WindReceiver_Attach(r, s);
                    else
                        MDF_WindReceiver_Detach(r, s);
                }
            }
            r->f_LastTime = TIM_gf_Time;
        }
    }
    else if (kind != 1)
        return false;
    return receiver->GetWind(out);
}

MDF_tdst_WindReceiver* MDF_Wind_GetReceiver(OBJ_tdst_GameObject* object)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !object->pst_Extended)
        return nullptr;
    // The substructure may be of another kind; the cast then gives null, which
    // MDF_Wind_UpdateReceiver answers with false.
    return dynamic_cast<MDF_tdst_WindReceiver*>(object->pst_Extended->pst_SubStructure);
}

bool MDF_Wind_GetObjectWind(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    return MDF_Wind_UpdateReceiver(MDF_Wind_GetSourceTable(), object, MDF_Wind_GetReceiver(object), out);
}

namespace
{
void SetReceiver(OBJ_tdst_GameObject* object, MDF_tdst_WindReceiver* r)
{
    // The object owns its substructure, so the old one is deleted before the new one is stored.
    // Callers must have checked pst_Extended.
    delete object->pst_Extended->pst_SubStructure;
    object->pst_Extended->pst_SubStructure = r;
}
}  // namespace

int32_t MDF_WindReceiver_LoadLinked(OBJ_tdst_GameObject* object, const uint8_t* cursor, uint32_t left, uint32_t key,
                                    std::vector<LOA_tdst_PendingRef>* refs)
{
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(cursor, left, key);
    OBJ_Cursor_U32(&c);
    uint32_t linked = OBJ_Cursor_U32(&c);
    if (c.b_Bad)
    {
        OBJ_Cursor_ContentError(&c, "wind receiver block cut short");
        return -1;
    }
    // The block size is returned even though nothing is created, so the caller can still step over
    // the data.
    if (!object->pst_Extended) return OBJ_Cul_WindBlockSize;
    auto* r = new MDF_tdst_LinkedWindReceiver;
    SetReceiver(object, r);
    // Both paths hand out the address of pst_Linked to be filled in later, so the receiver must
    // stay in place until then. The wind source itself is looked up only by Refresh, once the link
    // is set.
    if (refs)
    {
        MDF_tdst_LoadContext ctx{c, refs};
        MDF_QueueObjectRef(&ctx, linked, &r->pst_Linked);
    }
    else if (linked != 0 && linked != 0xFFFFFFFFu)
        LOA_AddPendingRef(linked, reinterpret_cast<void**>(&r->pst_Linked), OBJ_ul_CallbackLoadGameObject, 0);
    return OBJ_Cul_WindBlockSize;
}

void MDF_WindReceiver_CreateSampled(OBJ_tdst_GameObject* object)
{
    if (object->pst_Extended) SetReceiver(object, new MDF_tdst_SampledWindReceiver);
}

// The render calls this after the object's elements are drawn, with the
// display's current points, which are the geometry's own (shared, kept from
// frame to frame) unless the object is skinned: a bend here would either show
// nothing or add up frame after frame in the shared points. It bends nothing.
void MDF_WindDeformPoints(OBJ_tdst_GameObject*, GEO_tdst_Geometry*) {}
