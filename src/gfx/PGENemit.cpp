// Particle emission: the per-frame emission of every emitter of a list by
// shape and velocity mode, single placed particles and radial velocities.

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/PGENgenerator.h"
#include "gfx/PGENlocal.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHquaternion.h"

namespace
{

// Starts as the identity, so bone-frame offsets decode unchanged until PGEN_SetBoneFrame replaces
// it. Emission encodes positions through g_BoneInverse and PGEN_AttachedPosition decodes them
// through g_BoneFrame, so the two must change together.
MATH_tdst_Matrix g_BoneFrame = {{1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 1, 0};
MATH_tdst_Matrix g_BoneInverse = g_BoneFrame;
int32_t g_Bone = 0;

// Each call is a fresh draw. A value needed twice, such as an angle for both cosine and sine, has
// to be stored first.
float R()
{
    return MATH_f_RandBetween(0.0f, 1.0f);
}

/// Points of shape (7 parts): origin, axes.
struct Frame
{
    MATH_tdst_Vector I, J, K, O;
};

Frame FrameOf(const MATH_tdst_Matrix* m)
{
    return Frame{m->I, m->J, m->K, m->T};
}

void Add(MATH_tdst_Vector* p, const MATH_tdst_Vector& axis, float s)
{
    MATH_AddScaleVector(p, p, &axis, s);
}

/// Picks a random vertex or triangle of the shape geometry into the
/// particle; answers the vertex normal for velocity mode 4.
MATH_tdst_Vector ShapePoint(const PGEN_tdst_Shape& shape, const PGEN_tdst_Generator* g, PGEN_tdst_Particle* p,
                            MATH_tdst_Vector* pos, bool* attached)
{
    // Stays zero on every path except a vertex pick from geometry that has normals. Velocity mode
    // 4 is then left with its random part alone.
    MATH_tdst_Vector normal{0, 0, 0};
    const GEO_tdst_Geometry* geo = shape.pst_Geometry;
    // An early return leaves pos as the caller set it, so the particle starts at the emission
    // origin.
    if (!geo || !shape.pst_Points || geo->l_NbPoints <= 0) return normal;
    // The element index is stored in one byte, so geometry with more than 256 elements falls
    // through to the vertex pick below.
    if ((g->ul_Flags & PGEN_Cul_TriangleAttached) && geo->l_NbElements > 0 && geo->l_NbElements <= 256)
    {
        // Rounds to the nearest index, from 0 to count - 1. With 4 elements, a draw of 0.9 gives
        // 2.7 + 0.5 = 3.2, so element 3. The first and last index get half the share of the
        // others.
        const int32_t el = int32_t(R() * float(geo->l_NbElements - 1) + 0.5f);
        const GEO_tdst_Element& e = geo->dst_Element[el];
        if (e.l_NbTriangles <= 0 || !e.dst_Triangle) return normal;
        int32_t tri = int32_t(R() * float(e.l_NbTriangles - 1) + 0.5f);
        // The triangle index has 16 bits in the attachment; a larger pick falls back to triangle
        // 0.
        if (tri > 0xFFFF) tri = 0;
        float w[3] = {R(), R(), R()};
        const float sum = w[0] + w[1] + w[2];
        // The attachment lies over the velocity slots, so an attached particle has no velocity.
        // EmitOne skips its velocity step when attached is set, or it would overwrite these bytes.
        auto& a = reinterpret_cast<PGEN_tdst_Attach&>(p->st_Speed);
        a.st_Triangle.uc_Element = uint8_t(el);
        a.st_Triangle.uw_Triangle = uint16_t(tri);
        uint32_t total = 0;
        for (int i = 0; i < 3; ++i)
        {
            // Scales the three draws to bytes that sum to about 255. If all the draws are zero
            // there is nothing to divide by, and the first corner takes the full weight.
            const uint32_t b = sum > 0.0f ? uint32_t(w[i] / sum * 255.0f) : (i == 0 ? 255 : 0);
            a.st_Triangle.auc_Weights[i] = uint8_t(b > 255 ? 255 : b);
            total += a.st_Triangle.auc_Weights[i];
        }
        // Gives the truncation loss to the first corner so that the weights sum to exactly 255 and
        // decode to 1. Draws of 0.25, 0.25 and 0.5 give 63, 63 and 127, which is 253, so the first
        // becomes 65.
        a.st_Triangle.auc_Weights[0] = uint8_t(a.st_Triangle.auc_Weights[0] + (255 - (total > 255 ? 255 : total)));
        a.st_Triangle.f_Speed = MATH_f_RandBetween(g->f_SpeedMin, g->f_SpeedMax);
        p->ul_Flags |= PGEN_Cul_OnTriangle;
        *attached = true;
        // Must come after the attachment is written, since it reads it back. The start position
        // thus has the same byte rounding as later decodes.
        PGEN_AttachedPosition(g, shape, p, pos);
        return normal;
    }
    int32_t v = int32_t(R() * float(geo->l_NbPoints - 1) + 0.5f);
    // For very large counts, float rounding could push the index one past the end.
    if (v >= geo->l_NbPoints) v = geo->l_NbPoints - 1;
    MATH_TransformPoint(pos, &shape.st_Matrix, &shape.pst_Points[v]);
    if (geo->dst_PointNormal) MATH_RotateVectorNoScale(&normal, &shape.st_Matrix, &geo->dst_PointNormal[v]);
    return normal;
}

// Packs a random start angle and spin, both in radians, into one word. The angle keeps 1024 steps
// a turn in the top 10 bits, and negative angles wrap through the mask. An angle of 1.0 gives 162
// and a spin of -0.5 gives 5215 with the sign bit, so the word is 0x2880945F.
uint32_t RotationWord(float angleMin, float angleMax, float spinMin, float spinMax)
{
    const float angle = MATH_f_RandBetween(angleMin, angleMax) * 162.97466f;
    const float spin = MATH_f_RandBetween(spinMin, spinMax) * 10430.378f;
    const uint32_t a = (uint32_t(int32_t(angle)) & 0x3FFu) << 22;
    const float mag = std::fabs(spin);
    // The magnitude has 15 bits. It saturates rather than spilling into the sign bit, which limits
    // spin to about half a turn per time unit.
    const uint32_t s = mag >= 32767.0f ? 0x7FFFu : uint32_t(mag);
    return a | s | (spin < 0.0f ? 0x8000u : 0u);
}

// Picks the starting phase: A if it has a maximum life, otherwise B, and C only if B's draw is
// exactly zero and C has a maximum life. With no life at all the particle stays in phase B with
// zero time left.
void PhaseTime(const PGEN_tdst_Generator* g, PGEN_tdst_Particle* p)
{
    float t = 0.0f;
    if (g->f_LifeAMax != 0.0f)
    {
        t = MATH_f_RandBetween(g->f_LifeAMin, g->f_LifeAMax);
        p->ul_Flags = (p->ul_Flags & ~PGEN_Cul_PhaseMask) | PGEN_Cul_PhaseA;
    }
    else
    {
        t = MATH_f_RandBetween(g->f_LifeBMin, g->f_LifeBMax);
        p->ul_Flags = (p->ul_Flags & ~PGEN_Cul_PhaseMask) | PGEN_Cul_PhaseB;
        if (t == 0.0f && g->f_LifeCMax != 0.0f)
        {
            t = MATH_f_RandBetween(g->f_LifeCMin, g->f_LifeCMax);
            p->ul_Flags = (p->ul_Flags & ~PGEN_Cul_PhaseMask) | PGEN_Cul_PhaseC;
        }
    }
    p->f_TimeLeft = t;
    // A zero duration stores a zero inverse instead of dividing by zero.
    p->f_InvDuration = t > 0.0f ? 1.0f / t : 0.0f;
}

void Size(const PGEN_tdst_Generator* g, PGEN_tdst_Particle* p)
{
    p->f_Width = MATH_f_RandBetween(g->f_WidthMin, g->f_WidthMax);
    p->f_Height = (g->ul_Flags & PGEN_Cul_Square) ? p->f_Width : MATH_f_RandBetween(g->f_HeightMin, g->f_HeightMax);
}

// Allocates an emitter's storage on first use. False means there is no particle run and nothing
// may be emitted; a missing angle array is not a failure, so writers test pul_Angles themselves.
bool EnsureParticles(const PGEN_tdst_Generator* g, const PGEN_tdst_EmitterList* list, PGEN_tdst_Emitter* e)
{
    if (!e->pst_Particles)
    {
        e->pst_Particles = PGEN_AllocParticles(list->l_ParticleCapacity);
        if (!e->pst_Particles) return false;
    }
    if ((g->ul_Flags & PGEN_Cul_Instances) && !e->pul_Angles && list->l_ParticleCapacity > 0)
        e->pul_Angles = static_cast<uint32_t*>(OBJ_p_Alloc(uint32_t(list->l_ParticleCapacity) * 8));
    return true;
}

// Takes the next slot without checking for room; the caller must have run EnsureParticles and kept
// uw_Count below the list capacity. The origin may differ from f.O when emission is spread along
// the motion.
void EmitOne(const PGEN_tdst_Generator* g, const PGEN_tdst_Shape& shape, PGEN_tdst_Emitter* e, const Frame& f,
             const MATH_tdst_Vector& origin)
{
    PGEN_tdst_Particle* p = &e->pst_Particles[e->uw_Count];
    const int32_t index = e->uw_Count++;
    // Clears a reused slot first, because the phase and attachment steps below merge bits into the
    // existing flags.
    std::memset(p, 0, sizeof *p);
    PhaseTime(g, p);
    Size(g, p);

    const float* s = g->af_ShapeSize;
    MATH_tdst_Vector pos = origin, normal{0, 0, 0};
    bool attached = false;
    switch (g->uc_Shape)
    {
    // A rectangle centred on the origin, with the sizes as half extents: a draw of 0.75 and a size
    // of 2 give (1.5 - 1) * 2 = 1 along I.
    case 1:
        Add(&pos, f.I, (2 * R() - 1) * s[0]);
        Add(&pos, f.J, (2 * R() - 1) * s[1]);
        break;
    // Shapes 2 and 3 fill a disc, while 8 and 9 keep to its rim. Shapes 3 and 9 also extend it
    // along -K into a cylinder. The radius is drawn linearly, so filled discs are denser towards
    // the centre.
    case 2:
    case 3:
    case 8:
    case 9:
    {
        const float a = R() * 12.566371f;
        const float rho = (g->uc_Shape >= 8) ? s[0] : R() * s[0];
        Add(&pos, f.I, MATH_f_FastCos(a) * rho);
        Add(&pos, f.J, MATH_f_FastSin(a) * rho);
        if (g->uc_Shape == 3 || g->uc_Shape == 9) Add(&pos, f.K, -R() * s[1]);
        break;
    }
    // A filled ball for shape 4; shape 10 limits the elevation to 0 to 90 degrees, leaving the
    // half on the +J side.
    case 4:
    case 10:
    {
        const float a = R() * 6.2831855f;
        const float b = g->uc_Shape == 4 ? R() * 3.1415927f - 1.5707964f : R() * 1.5707964f;
        const float rho = R() * s[0];
        Add(&pos, f.I, MATH_f_FastCos(a) * MATH_f_FastCos(b) * rho);
        Add(&pos, f.K, MATH_f_FastSin(a) * MATH_f_FastCos(b) * rho);
        Add(&pos, f.J, MATH_f_FastSin(b) * rho);
        break;
    }
    case 5:
        Add(&pos, f.I, (2 * R() - 1) * s[0]);
        Add(&pos, f.J, (2 * R() - 1) * s[1]);
        Add(&pos, f.K, -R() * s[2]);
        break;
    case 6:
        normal = ShapePoint(shape, g, p, &pos, &attached);
        break;
    default:
        break;
    }
    Add(&pos, f.K, -g->f_AxisOffset);
    p->st_Pos = pos;

    // Runs after the shape step and writes the same slots, so a bone attachment replaces a
    // triangle one. PGEN_AttachedPosition tests the bone flag first to match.
    if (g->ul_Flags & PGEN_Cul_BoneAttached)
    {
        MATH_tdst_Vector local;
        MATH_TransformPoint(&local, &g_BoneInverse, &pos);
        auto& a = reinterpret_cast<PGEN_tdst_Attach&>(p->st_Speed);
        const float c[3] = {local.x, local.y, local.z};
        for (int i = 0; i < 3; ++i)
        {
            // Stores the bone-local offset as 16-bit fixed point: 0.5 becomes 16383. Components
            // beyond 1 unit either way are clamped.
            const float v = c[i] * 32767.0f;
            a.st_Bone.aw_Offset[i] = int16_t(v > 32767.0f ? 32767 : (v < -32767.0f ? -32767 : int32_t(v)));
        }
        a.st_Bone.uc_Bone = uint8_t(g_Bone);
        p->ul_Flags |= PGEN_Cul_OnBone;
        attached = true;
    }

    if (!attached)
    {
        const float v = MATH_f_RandBetween(g->f_SpeedMin, g->f_SpeedMax);
        MATH_tdst_Vector& speed = p->st_Speed;
        MATH_InitVector(&speed, 0, 0, 0);
        switch (g->uc_VelocityMode)
        {
        case 0:
            Add(&speed, f.K, -v);
            break;
        // A flat fan around -K in the K-I plane, up to f_Angle1 to either side.
        case 1:
        {
            const float a = MATH_f_RandBetween(-g->f_Angle1, g->f_Angle1);
            Add(&speed, f.K, -MATH_f_FastCos(a) * v);
            Add(&speed, f.I, MATH_f_FastSin(a) * v);
            break;
        }
        // Adds a tilt towards J of up to f_Angle2. The three factors form a unit vector, so with
        // orthonormal axes the speed stays v.
        case 2:
        {
            const float a = MATH_f_RandBetween(-g->f_Angle1, g->f_Angle1);
            const float b = MATH_f_RandBetween(-g->f_Angle2, g->f_Angle2);
            Add(&speed, f.K, -MATH_f_FastCos(a) * MATH_f_FastCos(b) * v);
            Add(&speed, f.I, MATH_f_FastSin(a) * MATH_f_FastCos(b) * v);
            Add(&speed, f.J, MATH_f_FastSin(b) * v);
            break;
        }
        // Radially away from the frame centre, not from the spread start point. A particle exactly
        // at the centre has no direction and keeps zero speed.
        case 3:
        {
            MATH_tdst_Vector d;
            MATH_SubVector(&d, &pos, &f.O);
            const float n = MATH_f_NormVector(&d);
            if (n > 0.0f) MATH_ScaleVector(&speed, &d, v / n);
            break;
        }
        // Here the two angle fields serve as the range of a random velocity added on each axis,
        // not as angles.
        case 4:
            MATH_ScaleVector(&speed, &normal, v);
            speed.x += MATH_f_RandBetween(g->f_Angle1, g->f_Angle2);
            speed.y += MATH_f_RandBetween(g->f_Angle1, g->f_Angle2);
            speed.z += MATH_f_RandBetween(g->f_Angle1, g->f_Angle2);
            break;
        default:
            break;
        }
    }

    if (g->ul_Flags & PGEN_Cul_Rotation)
    {
        p->ul_Rotation = RotationWord(g->f_AngleMin, g->f_AngleMax, g->f_SpinMin, g->f_SpinMax);
        if (e->pul_Angles)
            for (int k = 0; k < 2; ++k)
            {
                const float* r = g->af_MoreAngles + 4 * k;
                e->pul_Angles[2 * index + k] = RotationWord(r[0], r[1], r[2], r[3]);
            }
    }
    else if (e->pul_Angles)
    {
        // Without rotation the words are zeroed, so a reused slot does not keep the angles of an
        // earlier particle.
        e->pul_Angles[2 * index] = e->pul_Angles[2 * index + 1] = 0;
    }
}

}  // namespace

// The shape object's geometry and placement.
PGEN_tdst_Shape PGEN_GetShape(const PGEN_tdst_Generator* g, bool displayVertices)
{
    // Without a usable geometry the result has null points and ShapePoint picks nothing. The
    // matrix stays identity for a graphic object, which has no placement of its own here.
    PGEN_tdst_Shape s{};
    MATH_SetIdentityMatrix(&s.st_Matrix);
    GFX_tdst_Object* graphic = nullptr;
    if (g->uc_ShapeIsGraphic)
        graphic = static_cast<GFX_tdst_Object*>(g->p_ShapeObject);
    else if (auto* o = static_cast<OBJ_tdst_GameObject*>(g->p_ShapeObject))
    {
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base && o->pst_Base->p_VisualOrAnim)
            graphic = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO;
        if (o->pst_Matrices) MATH_CopyMatrix(&s.st_Matrix, OBJ_pst_GetAbsoluteMatrix(o));
    }
    if (graphic && GFX_ul_Type(graphic) == GFX_C_Type_Geometry)
    {
        s.pst_Geometry = reinterpret_cast<GEO_tdst_Geometry*>(graphic);
        s.pst_Points = s.pst_Geometry->dst_Point;
        GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
        // Replaces the geometry's own points with the current display's. They are indexed with
        // this geometry's point count, so the display must be current for the same geometry.
        if (displayVertices && d && d->pst_CurrentPoints) s.pst_Points = d->pst_CurrentPoints;
    }
    return s;
}

// Decodes an attachment into a position. When the attachment cannot be resolved, out is left
// untouched, so the caller should set it beforehand.
void PGEN_AttachedPosition(const PGEN_tdst_Generator* g, const PGEN_tdst_Shape& shape, const PGEN_tdst_Particle* p,
                           MATH_tdst_Vector* out)
{
    const auto& a = reinterpret_cast<const PGEN_tdst_Attach&>(p->st_Speed);
    if (p->ul_Flags & PGEN_Cul_OnBone)
    {
        const MATH_tdst_Vector local{a.st_Bone.aw_Offset[0] / 32767.0f, a.st_Bone.aw_Offset[1] / 32767.0f,
                                     a.st_Bone.aw_Offset[2] / 32767.0f};
        // Uses whichever bone frame was set last and does not look at uc_Bone; the caller must set
        // the right frame first.
        MATH_TransformPoint(out, &g_BoneFrame, &local);
        return;
    }
    const GEO_tdst_Geometry* geo = shape.pst_Geometry;
    if (!geo || !shape.pst_Points || a.st_Triangle.uc_Element >= geo->l_NbElements) return;
    const GEO_tdst_Element& e = geo->dst_Element[a.st_Triangle.uc_Element];
    if (e.l_NbTriangles <= 0 || !e.dst_Triangle) return;
    // Indices are checked again at each decode, because the geometry passed in need not match the
    // one used at emission.
    const int32_t tri = a.st_Triangle.uw_Triangle < e.l_NbTriangles ? a.st_Triangle.uw_Triangle : 0;
    MATH_tdst_Vector local{0, 0, 0}, n{0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        const uint16_t v = e.dst_Triangle[tri].auw_Index[i];
        if (v >= geo->l_NbPoints) return;
        const float w = a.st_Triangle.auc_Weights[i] / 255.0f;
        Add(&local, shape.pst_Points[v], w);
        if (geo->dst_PointNormal) Add(&n, geo->dst_PointNormal[v], w);
    }
    // The push along the blended normal happens in shape space, so the shape matrix also applies
    // to its length.
    if ((g->ul_Flags & PGEN_Cul_AlongNormals) && geo->dst_PointNormal) Add(&local, n, a.st_Triangle.f_Speed);
    MATH_TransformPoint(out, &shape.st_Matrix, &local);
}

// Call this before emitting bone-attached particles or decoding their positions. A null matrix
// keeps the previous frame and bone.
void PGEN_SetBoneFrame(const MATH_tdst_Matrix* matrix, int32_t bone)
{
    if (!matrix) return;
    MATH_CopyMatrix(&g_BoneFrame, matrix);
    MATH_InvertMatrix(&g_BoneInverse, &g_BoneFrame);
    g_Bone = bone;
}

void PGEN_Emit(OBJ_tdst_GameObject* object, PGEN_tdst_Generator* g, PGEN_tdst_EmitterList* list, float dt,
               int32_t forced, bool displayVertices)
{
    if (!g || !list || !list->pst_Emitters) return;
    const PGEN_tdst_Shape shape = PGEN_GetShape(g, displayVertices);
    for (int32_t i = 0; i < list->l_Count; ++i)
    {
        PGEN_tdst_Emitter* e = &list->pst_Emitters[i];
        if (g->f_Rate == 0.0f && forced <= 0) continue;
        if (e->pst_Followed)
        {
            void* followed = nullptr;
            // If the followed object does not resolve or has no matrices, the emitter keeps its
            // last frame.
            LOA_Handle_GetObject(e->pst_Followed, &followed);
            if (auto* fo = static_cast<OBJ_tdst_GameObject*>(followed); fo && fo->pst_Matrices)
                MATH_MulMatrixMatrix(&e->st_Frame, &e->st_LocalFrame, OBJ_pst_GetAbsoluteMatrix(fo));
        }
        int32_t n = 0;
        if (g->f_Rate != 0.0f)
        {
            // Carries unspent time to the next frame so that low rates still average out. At rate
            // 10 and dt 0.16, the first frame emits 1 and keeps 0.06; the next has 0.22, emits 2
            // and keeps 0.02.
            e->f_Remainder += dt;
            n = int32_t(e->f_Remainder * g->f_Rate);
            e->f_Remainder -= float(n) / g->f_Rate;
        }
        // A forced count replaces the rate's count, but the time above is already spent. Particles
        // cut here or by lack of room are not made up later.
        if (forced > 0) n = forced;
        const int32_t room = list->l_ParticleCapacity - e->uw_Count;
        if (n > room) n = room;
        // Forced emission neither obeys nor uses up the budget. With 5 left and 8 due, 5 are
        // emitted and the budget ends at 0.
        if ((g->ul_Flags & PGEN_Cul_Budget) && forced <= 0)
        {
            if (n > e->l_Budget) n = e->l_Budget;
            e->l_Budget -= n;
            if (e->l_Budget < 0) e->l_Budget = 0;
        }
        if (n <= 0) continue;
        if (object) object->uc_StateFlags &= uint8_t(~OBJ_C_StateFlag_KeptHidden);
        const MATH_tdst_Matrix* F0 = e->st_Frame.lType == 0 && object && object->pst_Matrices
                                         ? OBJ_pst_GetAbsoluteMatrix(object)
                                         : &e->st_Frame;
        if (!EnsureParticles(g, list, e)) continue;
        const Frame f = FrameOf(F0);

        MATH_tdst_Vector step{0, 0, 0}, start = f.O;
        const bool spread = (g->ul_Flags & PGEN_Cul_SpreadMotion) != 0;
        if (spread)
        {
            // Without a valid previous position, as on the first emission, the step is zero and
            // all particles start at the current origin.
            if (e->uc_Flags & 1)
            {
                MATH_SubVector(&step, &f.O, &e->st_PrevPos);
                MATH_ScaleVector(&step, &step, 1.0f / float(n));
                start = e->st_PrevPos;
            }
            // Updated only on frames that emit, so the next spread covers all the motion since the
            // last emission.
            e->st_PrevPos = f.O;
            e->uc_Flags |= 1;
        }
        // Counting from 1 puts the last particle at the current origin and none at the previous
        // one, which the last emission already covered. A move of 6 units with 3 particles gives
        // 2, 4 and 6.
        for (int32_t k = 1; k <= n; ++k)
        {
            MATH_tdst_Vector origin = start;
            if (spread) Add(&origin, step, float(k));
            EmitOne(g, shape, e, f, origin);
        }
    }
}

void PGEN_EmitParticle(PGEN_tdst_Generator* g, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                       const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K,
                       uint32_t extraFlags)
{
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(object);
    if (!g || !list || list->l_Count < 1 || !position) return;
    PGEN_tdst_Emitter* e = &list->pst_Emitters[0];
    if (!EnsureParticles(g, list, e)) return;
    if (e->uw_Count + 1 >= list->l_ParticleCapacity) return;
    PGEN_tdst_Particle* p = &e->pst_Particles[e->uw_Count++];
    std::memset(p, 0, sizeof *p);
    PhaseTime(g, p);
    Size(g, p);
    // Merged after PhaseTime has set the phase, so extra flags in the two phase bits would change
    // it.
    p->ul_Flags |= PGEN_Cul_Placed | extraFlags;
    p->st_Pos = *position;
    MATH_tdst_Matrix m;
    const MATH_tdst_Vector zero{0, 0, 0}, unit{1, 1, 1};
    const MATH_tdst_Vector X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // Axes passed as null fall back to the world axes.
    MATH_MakeMatrix(&m, I ? I : &X, J ? J : &Y, K ? K : &Z, &zero, &unit, 6);
    MATH_tdst_Quaternion q;
    MATH_MatrixToQuaternion(&q, &m);
    // A placed particle stores its orientation quaternion here: x, y and z in the velocity slots
    // and the raw bits of w in the rotation word. Neither may be read as motion or as a packed
    // angle.
    MATH_InitVector(&p->st_Speed, q.x, q.y, q.z);
    std::memcpy(&p->ul_Rotation, &q.w, 4);
    if (e->pul_Angles) e->pul_Angles[2 * (e->uw_Count - 1)] = e->pul_Angles[2 * (e->uw_Count - 1) + 1] = 0;
    object->uc_StateFlags &= uint8_t(~OBJ_C_StateFlag_KeptHidden);
}

// Replaces the velocity of every free particle with one along the line to the point, of signed
// speed a * (1 - b / distance) towards it. With a = 10 and b = 1, a particle 4 units away moves
// inwards at 7.5; at 0.5 units the sign flips and it moves outwards at 10.
void PGEN_SetRadialVelocity(PGEN_tdst_EmitterList* list, const MATH_tdst_Vector* point, float a, float b, float e)
{
    if (!list || !point) return;
    for (int32_t i = 0; i < list->l_Count; ++i)
    {
        PGEN_tdst_Emitter& em = list->pst_Emitters[i];
        for (int32_t j = 0; em.pst_Particles && j < em.uw_Count; ++j)
        {
            PGEN_tdst_Particle& p = em.pst_Particles[j];
            // These particles keep an attachment or orientation in st_Speed, which a velocity
            // would destroy.
            if (p.ul_Flags & (PGEN_Cul_OnBone | PGEN_Cul_OnTriangle | PGEN_Cul_Placed)) continue;
            MATH_tdst_Vector d;
            MATH_SubVector(&d, &p.st_Pos, point);
            const float len = MATH_f_NormVector(&d);
            // At the point itself there is no direction, so the particle keeps its old velocity.
            if (len <= 0.0f) continue;
            const float f = 1.0f / len;
            const float k = (1.0f - f * b) * -(f * a);
            MATH_ScaleVector(&p.st_Speed, &d, k);
            // Adds an independent offset of up to e either way on each axis, which also turns the
            // direction off the radial line.
            if (e != 0.0f)
            {
                p.st_Speed.x += MATH_f_RandBetween(-e, e);
                p.st_Speed.y += MATH_f_RandBetween(-e, e);
                p.st_Speed.z += MATH_f_RandBetween(-e, e);
            }
        }
    }
}
