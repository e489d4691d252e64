// Dynamic bones and the modifier types that run them (22, 33 and 34).

#include "modifier/MDFdynbone.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "gfx/TEXproc.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "modifier/MDFwind.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;
/// v loses its component along X.
void Lose(MATH_tdst_Vector* v, const MATH_tdst_Vector& X)
{
    // Dividing by the squared length lets X have any length, and a zero X leaves v alone instead
    // of dividing by zero.
    float xx = Dot(X, X);
    if (xx > 0.0f) *v = Sub(*v, Scale(X, Dot(*v, X) / xx));
}
/// The component of v along X is replaced by ratio times it.
void ScaleAlong(MATH_tdst_Vector* v, const MATH_tdst_Vector& X, float ratio)
{
    // For v = (4,3,0), X = (2,0,0) and ratio 0.5, the term added is (-2,0,0) and v becomes
    // (2,3,0).
    float xx = Dot(X, X);
    if (xx > 0.0f) *v = Add(*v, Scale(X, (ratio - 1.0f) * Dot(*v, X) / xx));
}
// Reads the axis bits that MDF_DynamicBone_ChooseAxis sets: 0x2 for I, 0x4 for J, and K for
// anything else, 0x8 included.
const MATH_tdst_Vector& Row(const MATH_tdst_Matrix* M, uint32_t flags)
{
    if (flags & 0x2u) return M->I;
    if (flags & 0x4u) return M->J;
    return M->K;
}
}  // namespace

// Overwrites the whole struct, limit pointer included, without freeing it. Call it only on a bone
// that owns no limits yet.
void MDF_DynamicBone_Init(MDF_tdst_DynamicBone* b)
{
    *b = MDF_tdst_DynamicBone{};
    b->ul_Flags = 0x8;
    b->f_Inertia = 1.0f;
    b->f_VelocityFactor = 1.0f;
    b->f_WindFactor = 2.0f;
    b->st_Gravity = MATH_tdst_Vector{0.0f, 0.0f, -10.0f};
}

// Reads one bone block and returns the bytes consumed. The smallest block, with no limits and no
// wind factor, is 32 bytes, which is the figure the loaders of types 33 and 34 count with. The
// bone must be initialised beforehand, since its old limits are freed here and some fields may
// keep their earlier values.
uint32_t MDF_DynamicBone_Load(MDF_tdst_DynamicBone* b, OBJ_tdst_LoadCursor* c)
{
    const uint8_t* start = c->pc;
    uint32_t version = OBJ_Cursor_U32(c);
    b->ul_Flags = OBJ_Cursor_U32(c);
    b->f_Inertia = OBJ_Cursor_Float(c);
    b->f_VelocityFactor = OBJ_Cursor_Float(c);
    OBJ_Cursor_Vector(c, &b->st_Gravity);
    uint32_t n = OBJ_Cursor_U32(c);
    MDF_DynamicBone_FreeLimits(b);
    // A limit takes 48 bytes at least (the editor's 16 are absent in speed mode).
    if (!OBJ_Cursor_Fits(c, n, 48)) return uint32_t(c->pc - start);
    if (n)
    {
        b->pst_Limits = static_cast<MDF_tdst_BoneLimit*>(OBJ_p_Alloc(uint32_t(n * sizeof(MDF_tdst_BoneLimit))));
        b->ul_LimitCount = n;
        for (uint32_t i = 0; i < n; ++i)
        {
            MDF_tdst_BoneLimit& l = b->pst_Limits[i];
            OBJ_Cursor_Vector(c, &l.A);
            OBJ_Cursor_Vector(c, &l.B);
            // In the file D comes before C, unlike the order of the letters.
            OBJ_Cursor_Vector(c, &l.D);
            OBJ_Cursor_Vector(c, &l.C);
            OBJ_Cursor_Skip(c, 16, LOA_C_StreamAbsent);
        }
    }
    // Only version 1 stores a wind factor. Other versions keep what the bone had, 2.0 after
    // MDF_DynamicBone_Init.
    if (version == 1) b->f_WindFactor = OBJ_Cursor_Float(c);
    return uint32_t(c->pc - start);
}

// Gives dst its own limit array, since each bone frees its own. The limits dst held before are
// overwritten, not freed, so dst must be fresh or a plain struct copy of src, as in Create33 and
// Create34.
void MDF_DynamicBone_Copy(MDF_tdst_DynamicBone* dst, const MDF_tdst_DynamicBone* src)
{
    *dst = *src;
    dst->pst_Limits = nullptr;
    if (src->ul_LimitCount && src->pst_Limits)
    {
        uint32_t size = uint32_t(src->ul_LimitCount * sizeof(MDF_tdst_BoneLimit));
        dst->pst_Limits = static_cast<MDF_tdst_BoneLimit*>(OBJ_p_Alloc(size));
        std::memcpy(dst->pst_Limits, src->pst_Limits, size);
    }
    else
        dst->ul_LimitCount = 0;
}

// Clears pointer and count as well, so a second call or a later load finds an empty bone.
void MDF_DynamicBone_FreeLimits(MDF_tdst_DynamicBone* b)
{
    OBJ_Free(b->pst_Limits);
    b->pst_Limits = nullptr;
    b->ul_LimitCount = 0;
}

void MDF_DynamicBone_ChooseAxis(MDF_tdst_DynamicBone* b, const MATH_tdst_Matrix* M)
{
    MATH_tdst_Vector d = Sub(b->st_PrevPivot, M->T);
    float di = Dot(M->I, d), dj = Dot(M->J, d), dk = Dot(M->K, d);
    uint32_t axis = 0x4;
    float best = dj;
    if (std::fabs(di) > std::fabs(dj))
    {
        axis = 0x2;
        best = di;
    }
    // Written as a negated "less than" so that K wins ties. A bone sitting exactly on its pivot,
    // with all products zero, therefore gets K.
    if (!(std::fabs(dk) < std::fabs(best)))
    {
        axis = 0x8;
        best = dk;
    }
    b->ul_Flags |= axis;
    if (best < 0.0f) b->ul_Flags |= 0x1;
}

// Puts the bone at rest. M is the bone in the world, L the bone relative to its reference frame
// and R that frame in the world. The length of L's translation becomes the rod length that
// MDF_DynamicBone_Update holds from then on.
void MDF_DynamicBone_Reinit(MDF_tdst_DynamicBone* b, const MATH_tdst_Matrix* M, const MATH_tdst_Matrix* L,
                            const MATH_tdst_Matrix* R)
{
    // Clears only the direction and axis bits; higher flag bits survive.
    b->ul_Flags &= ~0xFu;
    b->st_PrevPivot = R->T;
    b->f_RestLength = MATH_f_NormVector(&L->T);
    b->st_TipOffset = L->T;
    b->st_Velocity = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    // Must come after st_PrevPivot is set and the low flag bits are cleared, because it reads the
    // one and adds to the other.
    MDF_DynamicBone_ChooseAxis(b, M);
}

// Tells which limit plane the rod direction n has crossed: 0 for none, 1 for A, 2 for B, 5 for
// both, 3 for D and 4 for C. A and B are tested first, so C and D count only while A and B are
// respected. ratio is written for 3 and 4 alone, and may be null.
int32_t MDF_BoneLimit_Classify(const MDF_tdst_BoneLimit* l, const MATH_tdst_Vector* n, float* ratio)
{
    float bn = Dot(l->B, *n), an = Dot(l->A, *n);
    if (bn < 0.0f && an < 0.0f) return 5;
    if (bn < 0.0f) return 2;
    if (an < 0.0f) return 1;
    float cn = Dot(l->C, *n);
    if (cn < 0.0f)
    {
        float bc = std::fabs(Dot(l->B, l->C));
        // With n 0.1 behind C and |B·C| = 0.5 the ratio is 0.2, so the velocity along B is cut to
        // a fifth. A zero product gives 0 instead of a division by zero.
        if (ratio) *ratio = bc > 0.0f ? -cn / bc : 0.0f;
        return 4;
    }
    float dn = Dot(l->D, *n);
    if (dn < 0.0f)
    {
        float ad = std::fabs(Dot(l->A, l->D));
        if (ratio) *ratio = ad > 0.0f ? -dn / ad : 0.0f;
        return 3;
    }
    return 0;
}

// Changes the velocity only when it leads further past the crossed plane, so a rod outside its
// limits can always swing back in. A and B remove the offending component entirely, C and D scale
// it.
void MDF_BoneLimit_Apply(const MDF_tdst_BoneLimit* l, const MATH_tdst_Vector* n, MATH_tdst_Vector* v)
{
    float ratio = 0.0f;
    switch (MDF_BoneLimit_Classify(l, n, &ratio))
    {
    case 5:
        if (Dot(*v, l->B) < 0.0f) Lose(v, l->B);
        // Tests the velocity as left by the line above, not the one passed in.
        if (Dot(*v, l->A) < 0.0f) Lose(v, l->A);
        break;
    case 2:
        if (Dot(*v, l->B) < 0.0f) Lose(v, l->B);
        break;
    case 1:
        if (Dot(*v, l->A) < 0.0f) Lose(v, l->A);
        break;
    case 4:
        // C decides whether to act, but the scaling is along B, its partner in the ratio. D and A
        // pair up the same way below.
        if (Dot(*v, l->C) < 0.0f) ScaleAlong(v, l->B, ratio);
        break;
    case 3:
        if (Dot(*v, l->D) < 0.0f) ScaleAlong(v, l->A, ratio);
        break;
    default:
        break;
    }
}

// Steps the bone as a rod of fixed length hanging from R's origin, then turns it to follow the
// rod. Tip offset and velocity are kept in R's frame, while gravity, wind and F are given in the
// world and rotated into it. S is the rest pose relative to R, O receives the world matrix, W is
// the object whose wind applies, and F may be null. MDF_DynamicBone_Reinit must have run first.
void MDF_DynamicBone_Update(MDF_tdst_DynamicBone* b, MATH_tdst_Matrix* O, const MATH_tdst_Matrix* S,
                            const MATH_tdst_Matrix* R, OBJ_tdst_GameObject* W, const MATH_tdst_Vector* F,
                            bool noWind)
{
    float dt = TIM_gf_FrameTime;
    // dt is divided by twice below, so it has a floor. The negated test also catches a NaN.
    if (!(dt >= 0.001f)) dt = 0.001f;
    bool rewinding = MDF_gst_Services.pfn_IsRewinding();
    MATH_tdst_Matrix Rinv;
    MATH_InvertMatrix(&Rinv, R);

    // Inertia: the pivot's motion, across the rod.
    MATH_tdst_Vector d = rewinding ? Sub(R->T, b->st_PrevPivot) : Sub(b->st_PrevPivot, R->T);
    // Taken into R's frame, where the tip offset and velocity live.
    MATH_RotateVector(&d, &Rinv, &d);
    MATH_tdst_Vector n = Unit(b->st_TipOffset);
    // Motion along the rod cannot swing it, so only the part across it is kept.
    d = Sub(d, Scale(n, Dot(d, n)));
    // Turns the displacement into a velocity: a pivot that moved 0.1 in 0.02 seconds throws the
    // tip back at 5 units per second, times the inertia.
    d = Scale(d, b->f_Inertia / dt);

    MATH_tdst_Vector force = b->st_Gravity;
    MATH_tdst_Vector wind;
    if (!noWind && MDF_Wind_GetObjectWind(W, &wind))
        force = Add(Scale(wind, b->f_WindFactor * (rewinding ? -1.0f : 1.0f)), b->st_Gravity);
    if (F) force = Add(force, *F);
    MATH_RotateVector(&force, &Rinv, &force);
    // The force acts directly as an acceleration, with no mass involved, whereas the inertia term
    // is already a velocity and is not multiplied by dt.
    b->st_Velocity = Add(b->st_Velocity, Add(Scale(force, dt), d));

    // Limits act on the velocity before it moves the tip, using the rod direction from before the
    // step. They run in array order, each seeing what the previous one left.
    for (uint32_t i = 0; i < b->ul_LimitCount && b->pst_Limits; ++i)
        MDF_BoneLimit_Apply(&b->pst_Limits[i], &n, &b->st_Velocity);

    b->st_TipOffset = Add(b->st_TipOffset, Scale(b->st_Velocity, dt * b->f_VelocityFactor));
    // Pulls the tip back to the rod length and takes the same correction out of the velocity. With
    // a rest length of 1, a tip at 1.02 and dt 0.02, the tip returns by 0.02 and the velocity
    // loses 1.0 along the rod. Otherwise the stretching speed would build up frame after frame.
    MATH_tdst_Vector u = Unit(b->st_TipOffset);
    MATH_tdst_Vector e = Scale(u, MATH_f_NormVector(&b->st_TipOffset) - b->f_RestLength);
    b->st_TipOffset = Sub(b->st_TipOffset, e);
    b->st_Velocity = Sub(b->st_Velocity, Scale(e, 1.0f / dt));

    MATH_tdst_Vector tip;
    MATH_TransformPoint(&tip, R, &b->st_TipOffset);
    MATH_tdst_Matrix K;
    // The rest orientation in the world. The turn below starts from it and not from last frame's
    // O, so rounding errors do not pile up in the rotation.
    MATH_MulMatrixMatrix(&K, S, R);
    O->T = tip;
    O->lType |= MATH_Cul_TypeTranslation;

    // Points from the tip to the pivot, reversed when the chosen axis points away from it, so that
    // it can be compared directly with that axis. O->T must already hold the new tip.
    MATH_tdst_Vector a = Sub(R->T, O->T);
    if (b->ul_Flags & 0x1u) a = Scale(a, -1.0f);
    a = Unit(a);
    MATH_tdst_Vector m;
    // The cross product gives both the axis to turn about and, for unit vectors, the sine of the
    // angle: a length of 0.5 means 30 degrees.
    MATH_CrossProduct(&m, &Row(&K, b->ul_Flags), &a);
    float m2 = Dot(m, m);
    float s = m2 > 0.0f ? std::sqrt(m2) : 0.0f;
    // Rounding can push the length just past 1, where asin would return NaN.
    if (s > 1.0f) s = 1.0f;
    float angle = std::asin(s);
    m = Unit(m);
    MATH_tdst_Matrix turn;
    MATH_MakeRotationAxisAngle(&turn, &m, angle, nullptr, true);
    // The turn must be a pure rotation, because O already has its position.
    turn.T = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    turn.lType &= ~MATH_Cul_TypeTranslation;
    MATH_tdst_Matrix K3 = K;
    MATH_Mul3x3(O, &K3, &turn, true);
    // Stored last, since the inertia term above needs the pivot of the previous step.
    b->st_PrevPivot = R->T;
}

// ---------------------------------------------------------------- type 22

namespace
{
void Create22(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* b = static_cast<MDF_tdst_DynamicBone*>(OBJ_p_Alloc(sizeof(MDF_tdst_DynamicBone)));
    m->p_Data = b;
    if (source)
        MDF_DynamicBone_Copy(b, static_cast<const MDF_tdst_DynamicBone*>(source));
    else
        MDF_DynamicBone_Init(b);
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void Destroy22(MDF_tdst_Modifier* m)
{
    if (m->p_Data) MDF_DynamicBone_FreeLimits(static_cast<MDF_tdst_DynamicBone*>(m->p_Data));
    MDF_FreeData(m);
}

// Without a father, a local matrix or the father's matrix there is nothing to hang from, so the
// modifier is marked disabled, which Apply22 checks.
void Reinit22(MDF_tdst_Modifier* m)
{
    auto* b = static_cast<MDF_tdst_DynamicBone*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    OBJ_tdst_GameObject* father = o ? OBJ_GetFather(o) : nullptr;
    MATH_tdst_Matrix* local = o ? OBJ_GetLocalMatrix(o) : nullptr;
    if (!b || !father || !local || !father->pst_Matrices)
    {
        m->ul_Flags |= MDF_Cul_Disabled;
        return;
    }
    MDF_DynamicBone_Reinit(b, o->pst_Matrices, local, father->pst_Matrices);
}

void Apply22(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* b = static_cast<MDF_tdst_DynamicBone*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    if (!b || !o || (m->ul_Flags & (MDF_Cul_Frozen | MDF_Cul_Disabled))) return;
    // An object that lost its father has no reference frame: not stepped.
    OBJ_tdst_GameObject* father = OBJ_GetFather(o);
    if (!father || !father->pst_Matrices || !OBJ_GetLocalMatrix(o)) return;
    const MATH_tdst_Matrix* S = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialPos) ? OBJ_GetInitialMatrix(o)
                                                                                        : o->pst_Matrices;
    // A copy, because S may be the very matrix that the update writes as O.
    MATH_tdst_Matrix rest = *S;
    MDF_DynamicBone_Update(b, o->pst_Matrices, &rest, father->pst_Matrices, OBJ_GetRootFather(o), nullptr, false);
    // The update changes the world matrix only, so the local one is derived again to match it.
    OBJ_ComputeLocalMatrix(o);
}

uint32_t Load22(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    return MDF_DynamicBone_Load(static_cast<MDF_tdst_DynamicBone*>(m->p_Data), &ctx->c);
}
}  // namespace

// Loading fills in neither rod length nor tip offset. Reinit does, so it has to run before the
// first apply; the same goes for types 33 and 34.
const MDF_tdst_Desc MDF_gst_Desc_DynamicBone = {22, Create22, Destroy22, Apply22, MDF_EmptyOperation,
                                                Load22, Reinit22, nullptr};

// ---------------------------------------------------------------- type 33

namespace
{
/// The owner's bone matrices (count and array), or null.
MATH_tdst_Matrix* BoneMatrices(OBJ_tdst_GameObject* o, uint32_t* count)
{
    // Sets that hold pointers are refused, because the entries are used as an array of matrices in
    // place. count is written only on success, so callers start it at 0.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) ||
        (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) || !o->pst_Base || !o->pst_Base->pst_AddMatrices)
        return nullptr;
    OBJ_tdst_AddMatrices* a = o->pst_Base->pst_AddMatrices;
    if (a->l_Count <= 0 || !a->p_Entries) return nullptr;
    *count = uint32_t(a->l_Count);
    return static_cast<MATH_tdst_Matrix*>(a->p_Entries);
}

// Each bone owns its limit array, so these are freed before the entries that point to them.
void FreeEntries33(MDF_tdst_Type33* d)
{
    for (uint32_t i = 0; i < d->ul_Count && d->pst_Entries; ++i)
        MDF_DynamicBone_FreeLimits(&d->pst_Entries[i].st_Bone);
    OBJ_Free(d->pst_Entries);
    d->pst_Entries = nullptr;
    d->ul_Count = 0;
}

void Create33(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Type33*>(OBJ_p_Alloc(sizeof(MDF_tdst_Type33)));
    m->p_Data = d;
    d->f_Stored = 2.0f;
    if (source)
    {
        const auto* s = static_cast<const MDF_tdst_Type33*>(source);
        d->f_Stored = s->f_Stored;
        d->ul_Unused = s->ul_Unused;
        if (s->ul_Count && s->pst_Entries)
        {
            d->pst_Entries =
                static_cast<MDF_tdst_Type33Entry*>(OBJ_p_Alloc(uint32_t(s->ul_Count * sizeof(MDF_tdst_Type33Entry))));
            d->ul_Count = s->ul_Count;
            for (uint32_t i = 0; i < s->ul_Count; ++i)
            {
                // The plain assignment leaves the source's limit pointer in the new entry; the
                // copy on the next line replaces it with an array of its own.
                d->pst_Entries[i] = s->pst_Entries[i];
                MDF_DynamicBone_Copy(&d->pst_Entries[i].st_Bone, &s->pst_Entries[i].st_Bone);
            }
        }
    }
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void Destroy33(MDF_tdst_Modifier* m)
{
    if (auto* d = static_cast<MDF_tdst_Type33*>(m->p_Data))
    {
        FreeEntries33(d);
        OBJ_Free(d->p_Spare);
    }
    MDF_FreeData(m);
}

// Puts the listed bones back to their rest matrices and restarts their rods from there. Entries
// naming a bone the owner does not have are skipped.
void Reinit33(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Type33*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    uint32_t count = 0;
    MATH_tdst_Matrix* bones = BoneMatrices(o, &count);
    if (!d || !bones || !o->pst_Matrices) return;
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        MDF_tdst_Type33Entry& e = d->pst_Entries[i];
        if (e.ul_Bone >= count) continue;
        MATH_InvertMatrix(&e.st_InvRest, &e.st_Rest);
        bones[e.ul_Bone] = e.st_Rest;
        MATH_tdst_Matrix M;
        MATH_MulMatrixMatrix(&M, &e.st_Rest, o->pst_Matrices);
        MDF_DynamicBone_Reinit(&e.st_Bone, &M, &e.st_Rest, o->pst_Matrices);
    }
}

// Bone matrices are relative to the owner, while the update works in the world. Each one is
// multiplied by the owner's matrix, stepped and brought back with its inverse. All bones hang
// directly from the owner's frame, not from one another, so their order does not matter.
void Apply33(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Type33*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    uint32_t count = 0;
    MATH_tdst_Matrix* bones = BoneMatrices(o, &count);
    if (!d || (m->ul_Flags & MDF_Cul_Frozen) || !bones || !o->pst_Matrices) return;
    const MATH_tdst_Matrix G = *o->pst_Matrices;
    MATH_tdst_Matrix Ginv;
    MATH_InvertMatrix(&Ginv, &G);
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        MDF_tdst_Type33Entry& e = d->pst_Entries[i];
        if (e.ul_Bone >= count) continue;
        MATH_tdst_Matrix B;
        MATH_MulMatrixMatrix(&B, &bones[e.ul_Bone], &G);
        MDF_DynamicBone_Update(&e.st_Bone, &B, &e.st_Rest, &G, o, nullptr, false);
        MATH_MulMatrixMatrix(&bones[e.ul_Bone], &B, &Ginv);
    }
}

uint32_t Load33(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Type33*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    // Another version is left unread: only its 4-byte version word is consumed and the present
    // entries stay.
    if (OBJ_Cursor_U32(c) != 1) return 4;
    uint32_t n = OBJ_Cursor_U32(c);
    d->f_Stored = OBJ_Cursor_Float(c);
    FreeEntries33(d);
    // An entry: bone index, a matrix and a bone block of 32 bytes at least.
    if (!OBJ_Cursor_Fits(c, n, 4 + 68 + 32) || n == 0) return uint32_t(c->pc - start);
    // An entry takes more memory than its least bytes in the file: past a
    // 2 GB record its block would outgrow the allocator's 32-bit size.
    if (uint64_t(n) * sizeof(MDF_tdst_Type33Entry) > UINT32_MAX)
    {
        c->b_Bad = true;
        return uint32_t(c->pc - start);
    }
    uint32_t count = 0;
    // May be null here if the owner has no matrices yet. The index test below is then skipped, and
    // Reinit33 and Apply33 do their own.
    MATH_tdst_Matrix* bones = BoneMatrices(m->pst_Owner, &count);
    d->pst_Entries = static_cast<MDF_tdst_Type33Entry*>(OBJ_p_Alloc(uint32_t(n * sizeof(MDF_tdst_Type33Entry))));
    d->ul_Count = n;
    for (uint32_t i = 0; i < n && !c->b_Bad; ++i)
    {
        MDF_tdst_Type33Entry& e = d->pst_Entries[i];
        // Needed before the load, which frees the bone's limits and may leave the wind factor
        // untouched.
        MDF_DynamicBone_Init(&e.st_Bone);
        e.ul_Bone = OBJ_Cursor_U32(c);
        OBJ_Cursor_Matrix(c, &e.st_Rest);
        MDF_DynamicBone_Load(&e.st_Bone, c);
        // A bone the owner's matrix set does not have is bad content.
        if (bones && e.ul_Bone >= count) c->b_Bad = true;
    }
    return uint32_t(c->pc - start);
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_BoneSet = {33, Create33, Destroy33, Apply33, MDF_EmptyOperation,
                                            Load33, Reinit33, nullptr};

// ---------------------------------------------------------------- type 34

namespace
{
void FreeInstances34(MDF_tdst_Type34* d)
{
    for (uint32_t i = 0; i < d->ul_Count && d->pst_Instances; ++i)
        MDF_DynamicBone_FreeLimits(&d->pst_Instances[i].st_Bone);
    OBJ_Free(d->pst_Instances);
    d->pst_Instances = nullptr;
    d->ul_Count = 0;
}

void ClearImpacts(MDF_tdst_Type34* d)
{
    // An instance of -1 marks a slot as free.
    for (MDF_tdst_ImpactSlot& s : d->ast_Impacts) s = MDF_tdst_ImpactSlot{nullptr, -1};
}

void Create34(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Type34*>(OBJ_p_Alloc(sizeof(MDF_tdst_Type34)));
    m->p_Data = d;
    if (source)
    {
        const auto* s = static_cast<const MDF_tdst_Type34*>(source);
        *d = *s;
        d->pst_Instances = nullptr;
        d->ul_Count = 0;
        if (s->ul_Count && s->pst_Instances)
        {
            d->pst_Instances = static_cast<MDF_tdst_Type34Instance*>(
                OBJ_p_Alloc(uint32_t(s->ul_Count * sizeof(MDF_tdst_Type34Instance))));
            d->ul_Count = s->ul_Count;
            for (uint32_t i = 0; i < s->ul_Count; ++i)
            {
                d->pst_Instances[i] = s->pst_Instances[i];
                MDF_DynamicBone_Copy(&d->pst_Instances[i].st_Bone, &s->pst_Instances[i].st_Bone);
            }
        }
        // The slots refer to sounds started by the source, so the copy begins with none.
        ClearImpacts(d);
    }
    else
    {
        // The radius and the threshold are compared with squared lengths. A push must exceed 15 to
        // be heard, since 15 squared is 225: with these defaults a pusher moving level at 7 gives
        // 14² + 8² = 260 and sounds, while one at 6 gives 208 and does not.
        d->f_PushRadius2 = 1.0f;
        d->f_PushFactor = 2.0f;
        d->f_VerticalPush = -8.0f;
        d->ul_ImpactSound = 0xFFFFFFFFu;
        d->f_ImpactThreshold = 225.0f;
        ClearImpacts(d);
    }
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void Destroy34(MDF_tdst_Modifier* m)
{
    if (auto* d = static_cast<MDF_tdst_Type34*>(m->p_Data)) FreeInstances34(d);
    MDF_FreeData(m);
}

// Returns every instance to its rest pose, with the placement as the pivot frame.
void Reinit34(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Type34*>(m->p_Data);
    if (!d) return;
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        MDF_tdst_Type34Instance& in = d->pst_Instances[i];
        in.st_Local = in.st_RestLocal;
        MATH_tdst_Matrix M;
        MATH_MulMatrixMatrix(&M, &in.st_Local, &in.st_Placement);
        MDF_DynamicBone_Reinit(&in.st_Bone, &M, &in.st_Local, &in.st_Placement);
    }
    ClearImpacts(d);
}

/// The speed of a pushing object's dynamics record.
MATH_tdst_Vector PusherSpeed(OBJ_tdst_GameObject* o)
{
    const DYN_tdst_Dynamics* dyn = o->pst_Base ? o->pst_Base->pst_Dynamics : nullptr;
    if (!dyn) return MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    // Speed is momentum times inverse mass, so an inverse mass of 0 gives no speed, whatever the
    // momentum.
    return Scale(dyn->st_Momentum, dyn->f_InvMass);
}

// Steps and draws many copies of one object. For each instance the owner's matrix is overwritten
// with that instance's pose and the owner's visual drawn, and at the end the matrix is put back.
void Apply34(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Type34*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    if (!d || !o || !o->pst_Matrices) return;
    OBJ_tdst_Visual* visual = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base
                                  ? static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                                  : nullptr;
    if (visual) visual->ul_DrawMask |= 0x8u;
    const MATH_tdst_Matrix saved = *o->pst_Matrices;
    if (m->ul_Flags & MDF_Cul_Frozen) return;
    // Frees finished slots first, so that this frame's impacts can use them.
    if (d->ul_ImpactSound != 0xFFFFFFFFu) MDF_Type34_FreeFinishedImpacts(d);
    const COL_tdst_OverlapList* pushers = nullptr;
    if (o->pst_Extended && o->pst_Extended->pst_Collision) pushers = o->pst_Extended->pst_Collision->pst_Report;
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        MDF_tdst_Type34Instance& in = d->pst_Instances[i];
        MATH_tdst_Vector scale;
        // The placement's scale is set aside so that the products and the inverse below work
        // without it, and is restored just before drawing.
        MATH_GetMatrixScale(&scale, &in.st_Placement);
        in.st_Placement.lType &= ~MATH_Cul_TypeScale;
        MATH_tdst_Matrix C;
        MATH_MulMatrixMatrix(&C, &in.st_Local, &in.st_Placement);
        // 0 skips the simulation and draws the last pose, 1 runs it in full, 2 runs it without
        // pushers or wind.
        int32_t a = MDF_Type34_TestActivity(&in);
        if (a != 0)
        {
            MATH_tdst_Vector push{0.0f, 0.0f, 0.0f};
            uint32_t n = pushers && pushers->ppst_Objects ? pushers->ul_Count : 0;
            // Keeps the loop inside the report's fixed capacity.
            if (n > COL_Cul_OverlapCapacity) n = COL_Cul_OverlapCapacity;
            for (uint32_t k = 0; a == 1 && k < n; ++k)
            {
                OBJ_tdst_GameObject* p = pushers->ppst_Objects[k];
                if (!p || p == o || !p->pst_Matrices) continue;
                MATH_tdst_Vector dd = Sub(C.T, p->pst_Matrices->T);
                if (!(Dot(dd, dd) < d->f_PushRadius2) || !(p->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna)) continue;
                MATH_tdst_Vector D = Scale(PusherSpeed(p), d->f_PushFactor);
                // Added once per pusher and not scaled by its speed, so even an object standing
                // still presses on the instance.
                D.z += d->f_VerticalPush;
                push = Add(push, D);
                if (d->ul_ImpactSound != 0xFFFFFFFFu && Dot(D, D) > d->f_ImpactThreshold) MDF_Type34_PlayImpact(d, p);
            }
            MDF_DynamicBone_Update(&in.st_Bone, &C, &in.st_RestLocal, &in.st_Placement, o, &push, a == 2);
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, &in.st_Placement);
            // Stored relative to the placement again, which is where the next frame picks it up.
            MATH_MulMatrixMatrix(&in.st_Local, &C, &inv);
        }
        MATH_tdst_Matrix invRest;
        MATH_InvertMatrix(&invRest, &in.st_RestLocal);
        // Only the change from the rest pose is applied to the mesh: at rest invRest cancels
        // st_Local and the result is the placement itself. The translation is then replaced, so
        // the mesh turns about its pivot instead of moving with the tip.
        MATH_MulMatrixMatrix(o->pst_Matrices, &invRest, &C);
        o->pst_Matrices->T = in.st_Placement.T;
        o->pst_Matrices->lType |= MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
        MATH_SetMatrixScale(&in.st_Placement, &scale);
        MATH_SetMatrixScale(o->pst_Matrices, &scale);
        MDF_gst_Services.pfn_DrawVisual(o);
    }
    if (visual) visual->ul_DrawMask &= ~0x8u;
    *o->pst_Matrices = saved;
}

uint32_t Load34(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Type34*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    uint32_t version = OBJ_Cursor_U32(c);
    if (version > 2) return 4;
    // Versions 0 and 1 have no sound fields and keep the values already set.
    if (version == 2)
    {
        d->ul_ImpactSound = OBJ_Cursor_U32(c);
        d->f_ImpactThreshold = OBJ_Cursor_Float(c);
    }
    d->f_PushRadius2 = OBJ_Cursor_Float(c);
    d->f_PushFactor = OBJ_Cursor_Float(c);
    d->f_VerticalPush = OBJ_Cursor_Float(c);
    uint32_t n = OBJ_Cursor_U32(c);
    FreeInstances34(d);
    // An instance takes two matrices of 68 bytes and a bone block of at least 32.
    if (!OBJ_Cursor_Fits(c, n, 68 + 68 + 32) || n == 0) return uint32_t(c->pc - start);
    if (uint64_t(n) * sizeof(MDF_tdst_Type34Instance) > UINT32_MAX)  // as for type 33
    {
        c->b_Bad = true;
        return uint32_t(c->pc - start);
    }
    d->pst_Instances =
        static_cast<MDF_tdst_Type34Instance*>(OBJ_p_Alloc(uint32_t(n * sizeof(MDF_tdst_Type34Instance))));
    d->ul_Count = n;
    for (uint32_t i = 0; i < n && !c->b_Bad; ++i)
    {
        MDF_tdst_Type34Instance& in = d->pst_Instances[i];
        MDF_DynamicBone_Init(&in.st_Bone);
        OBJ_Cursor_Matrix(c, &in.st_RestLocal);
        in.st_Local = in.st_RestLocal;
        OBJ_Cursor_Matrix(c, &in.st_Placement);
        MDF_DynamicBone_Load(&in.st_Bone, c);
    }
    return uint32_t(c->pc - start);
}
}  // namespace

// Decides how much work an instance deserves. Distances are compared squared and measured from the
// pivot: within 8 units of the camera or 3 of the main actor it is fully active, as it is when
// there is no main actor.
int32_t MDF_Type34_TestActivity(MDF_tdst_Type34Instance* in)
{
    const MATH_tdst_Vector& p = in->st_Placement.T;
    if (GDI_gpst_CurrentDisplay)
    {
        MATH_tdst_Vector c = Sub(p, GDI_gpst_CurrentDisplay->st_Camera.st_Matrix.T);
        if (Dot(c, c) < 64.0f) return 1;
    }
    OBJ_tdst_GameObject* hero = AI_gpst_MainActors[0];
    if (!hero || !hero->pst_Matrices) return 1;
    MATH_tdst_Vector h = Sub(p, hero->pst_Matrices->T);
    if (Dot(h, h) < 9.0f) return 1;
    uint32_t axis = in->st_Bone.ul_Flags;
    // The cosine between the bone's axis now and at rest, if both are unit length.
    float dot = Dot(Row(&in->st_Local, axis), Row(&in->st_RestLocal, axis));
    // Within about 8 degrees of rest the instance goes to sleep, and its velocity is cleared so
    // that it wakes without a jump.
    if (!(dot < 0.99f))
    {
        in->st_Bone.st_Velocity = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
        return 0;
    }
    // Between about 8 and 15 degrees the velocity is cleared on each call but the step still runs.
    // At 10 degrees (0.985) the rod can only creep, which lets it settle; at 20 degrees (0.940) it
    // swings freely.
    if (dot > 0.965f) in->st_Bone.st_Velocity = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    return 2;
}

// Freeing a slot also lets its object make a sound again, because MDF_Type34_PlayImpact refuses
// objects that still hold one.
void MDF_Type34_FreeFinishedImpacts(MDF_tdst_Type34* d)
{
    for (MDF_tdst_ImpactSlot& s : d->ast_Impacts)
        if (!MDF_gst_Services.pfn_IsPlaying(s.l_Instance)) s = MDF_tdst_ImpactSlot{nullptr, -1};
}

// Starts an impact sound unless the object already has one. Slots are tried from 2 down to 0, and
// when all are busy the impact stays silent and false is returned.
bool MDF_Type34_PlayImpact(MDF_tdst_Type34* d, OBJ_tdst_GameObject* object)
{
    for (const MDF_tdst_ImpactSlot& s : d->ast_Impacts)
        if (s.pst_Object == object) return false;
    for (int i = 2; i >= 0; --i)
    {
        MDF_tdst_ImpactSlot& s = d->ast_Impacts[i];
        if (s.l_Instance != -1) continue;
        s.l_Instance = MDF_gst_Services.pfn_PlaySound(object, 2, d->ul_ImpactSound, 0);
        s.pst_Object = object;
        return true;
    }
    return false;
}

const MDF_tdst_Desc MDF_gst_Desc_BoneCopies = {34, Create34, Destroy34, Apply34, MDF_EmptyOperation,
                                               Load34, Reinit34, nullptr};
