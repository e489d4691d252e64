// The dynamics step.
//
// Each frame the world's table of dynamic objects is walked in order; an
// object is stepped once per pass (the dynamics pass stamp against the
// world's pass counter), and an attached object's father chain is stepped
// first, so that children move with fathers that have already moved. A step
// integrates the forces into the momentum (linearly, or as an exponential
// approach to the terminal momentum when a friction is set), clamps the
// speed, moves the position by the mean of the previous and new speeds, and
// may turn the object to face its motion and spin it.

#include "collision/DYNstep.h"

#include <cmath>

#include "ai/functions/AIFtime.h"
#include "collision/COLlineevent.h"
#include "collision/COLpass.h"
#include "collision/COLpasscore.h"
#include "collision/DYNrigid.h"
#include "engine/DYNamics/DYNpath.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

// Exponents per unit of time, picked by selector 1 to 3 in DYN_OrientAlongSpeed. They must be
// negative for the sight to close in on the motion; the larger the magnitude, the faster the turn.
float DYN_gaf_TurnRates[3] = {-10.0f, -3.0f, -1.0f};

namespace
{

typedef MATH_tdst_Vector V;

// Bits 0x400 and 0x800 have no name here because DYN_OrientAlongSpeed reads them together as a
// two-bit turn rate selector.
constexpr uint32_t kNoIntegration = 0x1, kStoredForce = 0x2, kForces = 0x4, kFace = 0x200, kPerAxis = 0x1000,
                   kFaceUp = 0x2000, kTarget = 0x4000, kRotating = 0x10000, kNoGravity = 0x40000,
                   kNoSecond = 0x80000, kNoThird = 0x100000, kConstrained = 0x200000, kTimeScale = 0x4000000,
                   kNoAveraging = 0x8000000, kDirect = 0x10000000, kFrozen = 0x20000000, kActive = 0x80000000u;
// With all three bits set no force term is left, and DYN_StepObject skips the integration as a
// whole, friction included, so the momentum carries on unchanged.
constexpr uint32_t kNoForceTerms = kNoGravity | kNoSecond | kNoThird;
constexpr uint8_t kZoneCopyChildren = 0x20;
/// Fathers deeper than this are a loop (the hierarchy pass reports it).
constexpr int kMaxChain = 64;

bool Direct(const DYN_tdst_Dynamics* d)
{
    // In this mode the second force is used as the displacement of one step: it replaces the
    // momentum, and DYN_MoveObject does not multiply it by dt. The flags alone are not enough, as
    // the record is dereferenced afterwards.
    return (d->ul_Flags & kDirect) && (d->ul_Flags & kForces) && d->pst_Forces;
}

// Zero inverse mass gives 0 rather than infinity, so gravity adds nothing to such a body's force.
float Mass(const DYN_tdst_Dynamics* d) { return d->f_InvMass != 0.0f ? 1.0f / d->f_InvMass : 0.0f; }

void StoreZoneMatrix(OBJ_tdst_GameObject* o)
{
    COL_tdst_ZoneSet* z = COL_pst_Zones(o);
    // Keeps the object's current matrix for later comparison; COL_Object_IsStill measures movement
    // against its translation.
    if (z && z->pst_Matrix) *z->pst_Matrix = o->pst_Matrices[0];
}

void StepOnce(OBJ_tdst_GameObject* o, uint32_t counter, float entryTime)
{
    // The stamp is set before the frozen test, so an object that does not move still counts as
    // handled in this pass.
    OBJ_SetPassStamp(o, counter, OBJ_Cuc_StampDynamics);
    // Each object starts from the same frame time; a time-scaled step divides and multiplies the
    // global, which need not round back to the exact value.
    TIM_gf_FrameTime = entryTime;
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    if (d && !(d->ul_Flags & kFrozen)) DYN_StepObject(o);
}

// Steps the object's unstamped fathers from the top down, then the object.
void StepWithFathers(OBJ_tdst_GameObject* o, uint32_t counter, float entryTime)
{
    OBJ_tdst_GameObject* chain[kMaxChain];
    int n = 0;
    for (OBJ_tdst_GameObject* f = COL_pst_Father(o); f && n < kMaxChain; f = COL_pst_Father(f))
    {
        // A stamped father ends the climb because its own fathers were handled before it. Meeting
        // the object itself means the chain is a loop. The array fills from the nearest father
        // upwards and is emptied from its end, so the topmost one steps first.
        if (OBJ_IsPassStamped(f, counter, OBJ_Cuc_StampDynamics) || f == o) break;
        chain[n++] = f;
    }
    while (n > 0) StepOnce(chain[--n], counter, entryTime);
    StepOnce(o, counter, entryTime);
}

}  // namespace

OBJ_tdst_GameObject* COL_pst_Father(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) return nullptr;
    return OBJ_GetFather(o);
}

void DYN_ComputeWorldDynamics(WOR_tdst_World* world)
{
    if (!world) return;
    // Saved once because the steps write to the global frame time.
    const float entryTime = TIM_gf_FrameTime;
    const uint32_t counter = world->aul_FrameCounters[1];
    WOR_ForEachObject(&world->st_EngineTables.st_Dyna, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live)) return;
        OBJ_tdst_GameObject* father = COL_pst_Father(o);
        // The copy comes before the stamp test, so an object already stepped as another's father
        // still gets one.
        if ((COL_gb_FullSort && (o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))) ||
            (father && father->pst_Extended && (father->pst_Extended->uc_Byte45 & kZoneCopyChildren)))
            StoreZoneMatrix(o);
        if (OBJ_IsPassStamped(o, counter, OBJ_Cuc_StampDynamics)) return;
        StepWithFathers(o, counter, entryTime);
    });
    // Moving the counter on makes this pass's stamps stale, so the objects can be stepped again in
    // the next one. It must wait until the walk is over, since the stamps are compared with the
    // old value.
    world->aul_FrameCounters[1] = counter + 1;
}

void COL_World_PrepareObjects(WOR_tdst_World* world) { DYN_ComputeWorldDynamics(world); }

void DYN_StepObject(OBJ_tdst_GameObject* o)
{
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    if (!d || !(d->ul_Flags & kActive)) return;
    // A snapshot for the whole step: if DYN_Rotate clears the active flag on the record, that
    // counts from the next step on.
    const uint32_t flags = d->ul_Flags;
    // A time scale of 0 or below would stop time with a division by zero.
    const bool scaled = (flags & kTimeScale) && AI_gf_TimeScale > 0.0f;
    // A scale of 0.5 turns a frame time of 0.01 into 0.02. The global itself is changed, not just
    // dt, because DYN_SnapUpright reads it; the matching multiplication at the end undoes this, so
    // a return added in between must undo it too.
    if (scaled) TIM_gf_FrameTime /= AI_gf_TimeScale;
    const float dt = TIM_gf_FrameTime;
    const bool attached = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) != 0;
    // The step works in world space, and the father may have moved since this matrix was computed.
    // The local matrix is rebuilt from the result at the end.
    if (attached) OBJ_ComputeGlobalMatrix(o);
    // Has to be read before the integration, which overwrites the momentum the speed comes from.
    const V previous = COL_Speed(d);
    const bool direct = Direct(d);
    if (!(flags & kNoIntegration))
    {
        if (direct)
            d->st_Momentum = d->pst_Forces->st_Force2;
        else if ((flags & kNoForceTerms) != kNoForceTerms)
            DYN_IntegrateForces(d, dt, flags);
    }
    // Runs before the move, so the averaged speed uses the limited value. A direct displacement is
    // not limited.
    if (!direct) DYN_ClampSpeed(d);
    const bool average = !(flags & kNoAveraging) && !direct;
    DYN_MoveObject(o, d, dt, flags, average ? &previous : nullptr);
    if (flags & kFace) DYN_OrientAlongSpeed(o, d, flags, dt);
    if ((flags & kRotating) && d->pst_Rotation)
    {
        DYN_SpinStep(d, dt);
        DYN_ClampSpin(d);
        DYN_Rotate(o, d, dt);
    }
    if (attached) OBJ_ComputeLocalMatrix(o);
    if (scaled) TIM_gf_FrameTime *= AI_gf_TimeScale;
}

void DYN_IntegrateForces(DYN_tdst_Dynamics* d, float dt, uint32_t flags)
{
    if ((flags & kForces) && d->pst_Forces)
    {
        DYN_tdst_Forces* f = d->pst_Forces;
        V F = {0.0f, 0.0f, 0.0f};
        if (!(flags & kNoThird)) F = f->st_Force3;
        if (!(flags & kNoSecond)) MATH_AddVector(&F, &F, &f->st_Force2);
        // Gravity is an acceleration, so it is multiplied by the mass to join the forces: with
        // inverse mass 0.5, a gravity of -10 adds -20.
        if (!(flags & kNoGravity)) MATH_AddScaleVector(&F, &F, &f->st_Gravity, Mass(d));
        // Must be stored before the per-axis branch, because DYN_IntegratePerAxisFriction takes
        // the force from the record.
        d->st_Force = F;
        if ((flags & kPerAxis) && (std::fabs(f->af_Friction[0]) > 0.0001f || std::fabs(f->af_Friction[1]) > 0.0001f ||
                                   std::fabs(f->af_Friction[2]) > 0.0001f))
        {
            DYN_IntegratePerAxisFriction(d, dt);
            return;
        }
        const float k = f->af_Friction[0];
        const float w = k * d->f_InvMass;
        // Scalar friction is for records without the per-axis flag. With that flag and three
        // negligible frictions, control falls through to the linear step. The test on w prevents a
        // division by zero for a body with zero inverse mass.
        if (!(flags & kPerAxis) && std::fabs(k) >= 0.0001f && w != 0.0f)
        {
            // Exact solution for a constant force, so with positive friction a long step nears the
            // target without passing it. Force 20, friction 4 and inverse mass 0.5 give w = 2 and
            // target 10; from rest, dt 0.5 reaches 10 - 10 * exp(-1), about 6.3.
            const float e = std::exp(-w * dt);
            // Walks x, y and z as an array, which relies on the three floats lying next to each
            // other in that order.
            float* m = &d->st_Momentum.x;
            const float* force = &F.x;
            for (int i = 0; i < 3; ++i)
            {
                const float target = force[i] / w;
                m[i] = target - e * (target - m[i]);
            }
            return;
        }
        MATH_AddScaleVector(&d->st_Momentum, &d->st_Momentum, &F, dt);
        return;
    }
    // Reached only when the forces flag or record is absent. The stored force is not cleared, so
    // it acts again on the next step.
    if (flags & kStoredForce) MATH_AddScaleVector(&d->st_Momentum, &d->st_Momentum, &d->st_Force, dt);
}

void DYN_MoveObject(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* d, float dt, uint32_t flags, const V* previousSpeed)
{
    V u = COL_Speed(d);
    if (previousSpeed)
    {
        MATH_AddVector(&u, &u, previousSpeed);
        // The mean of the speeds before and after is exact under a constant force: going from 4 to
        // 6 with dt 0.1 moves the object by 0.5.
        MATH_ScaleEqualVector(&u, 0.5f);
    }
    V step = u;
    if (!Direct(d)) MATH_ScaleEqualVector(&step, dt);
    V* pos = d->pst_Position ? d->pst_Position : &o->pst_Matrices[0].T;
    if ((flags & kConstrained) && d->pst_Constraint)
    {
        const V axis = d->pst_Constraint->st_Axis;
        // Keeps only the part of the step along the axis, which must be unit length for this to be
        // a projection: axis (1, 0, 0) turns (0.3, 0.2, 0) into (0.3, 0, 0). An axis near zero
        // leaves the step whole.
        if (std::fabs(axis.x) > 0.0001f || std::fabs(axis.y) > 0.0001f || std::fabs(axis.z) > 0.0001f)
            MATH_ScaleVector(&step, &axis, MATH_f_DotProduct(&step, &axis));
        MATH_AddVector(pos, pos, &step);
        DYN_ApplyPathConstraint(d, 0);
    }
    else
    {
        const V old = *pos;
        MATH_AddVector(pos, pos, &step);
        if (flags & kTarget)
        {
            V left;
            MATH_SubVector(&left, &d->st_Target, pos);
            // A negative product means the target now lies behind the motion. From 9.5 with a step
            // of 1 and a target at 10, the position becomes 10.5 and the remainder -0.5, so the
            // object is put at 10.
            if (MATH_f_DotProduct(&left, &step) < 0.0f)
            {
                // The step is cut to the distance really covered, 0.5 in that case, because it is
                // also passed to the animation roots below.
                MATH_SubVector(&step, &d->st_Target, &old);
                *pos = d->st_Target;
            }
        }
    }
    o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
    if (OBJ_tdst_GameObject* father = COL_pst_Father(o))
    {
        MATH_tdst_Matrix inv;
        // Turns the step into the father's axes. It is a displacement, so it is only rotated; the
        // father's translation must not enter.
        MATH_InvertMatrix(&inv, &father->pst_Matrices[0]);
        V local;
        MATH_RotateVector(&local, &inv, &step);
        step = local;
    }
    ANI_OffsetRoots(o, &step, 3);
}

bool DYN_AreParallel(const V* a, const V* b)
{
    V c;
    MATH_CrossProduct(&c, a, b);
    // Opposite directions count as parallel, and so does a zero vector. The inputs are not
    // normalized, so the tolerance tightens as they grow longer.
    return std::fabs(c.x) < 1e-7f && std::fabs(c.y) < 1e-7f && std::fabs(c.z) < 1e-7f;
}

void DYN_OrientAlongSpeed(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* d, uint32_t flags, float dt)
{
    const V& m = d->st_Momentum;
    // Almost at rest the direction is mostly noise, so the object keeps its present orientation.
    // The limit is on momentum, so a heavier body passes it at a lower speed.
    if (std::fabs(m.x) < 0.01f && std::fabs(m.y) < 0.01f && std::fabs(m.z) < 0.01f) return;
    V sight = m;
    const uint32_t selector = (flags >> 10) & 3;
    if (selector)
    {
        V dir, current;
        MATH_NormalizeVector(&dir, &m);
        OBJ_GetSight(o, &current);
        MATH_SubVector(&current, &current, &dir);
        // Shrinks the difference between the current sight and the motion direction. Selector 2
        // has rate -3, so with dt 0.1 about 74 percent of the difference remains; selector 0 skips
        // this and faces the motion at once.
        MATH_AddScaleVector(&sight, &dir, &current, std::exp(DYN_gaf_TurnRates[selector - 1] * dt));
    }
    if (!(flags & kFaceUp))
    {
        OBJ_SetSight(o, &sight);
        return;
    }
    // Without a forces record (or with a null gravity) the world up.
    V up = {0.0f, 0.0f, 1.0f};
    if ((flags & kForces) && d->pst_Forces)
    {
        V g = d->pst_Forces->st_Gravity;
        MATH_NormalizeEqualVectorSafe(&g);
        // Up is opposite to gravity, so an object under sideways gravity stands on the wall it
        // falls towards.
        if (g.x != 0.0f || g.y != 0.0f || g.z != 0.0f) MATH_NegVector(&up, &g);
    }
    // A sight along the up axis says nothing about heading, so it is passed on as zero.
    if (DYN_AreParallel(&sight, &up)) sight = {0.0f, 0.0f, 0.0f};
    OBJ_SetUpAndSight(o, &up, &sight);
}

namespace
{

// Index (0 x, 1 y, 2 z) of the object axis whose z is largest in magnitude;
// ties go to z over the best of x and y, and to laterOnTie's choice between
// x and y.
int MostVertical(const MATH_tdst_Matrix& m, bool yOnTie)
{
    // Magnitudes make an axis pointing down count as much as one pointing up; callers look at the
    // sign themselves.
    const float ax = std::fabs(m.I.z), ay = std::fabs(m.J.z), az = std::fabs(m.K.z);
    int best = (ay > ax || (yOnTie && ay == ax)) ? 1 : 0;
    const float b = best ? ay : ax;
    if (az >= b) best = 2;
    return best;
}

const V& Axis(const MATH_tdst_Matrix& m, int i) { return i == 0 ? m.I : (i == 1 ? m.J : m.K); }

}  // namespace

int DYN_TipOverEdge(OBJ_tdst_GameObject* o, float push, float turn)
{
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    if (!d || !(d->ul_Flags & kRotating) || !d->pst_Rotation) return 0;
    const DYN_tdst_Rotation* r = d->pst_Rotation;
    const float ixx = r->st_Inertia.I.x, iyy = r->st_Inertia.J.y, izz = r->st_Inertia.K.z;
    // Solves the inertia formula of DYN_ComputeInertiaFromZones for the squared box edges. Entries
    // of 5.33 with inverse mass 0.5 give 1.5 * 5.33 * 0.5 = 4, an edge of 2 and a half size of 1.
    const float sq[3] = {1.5f * (izz + iyy - ixx) * d->f_InvMass, 1.5f * (izz + ixx - iyy) * d->f_InvMass,
                         1.5f * (ixx + iyy - izz) * d->f_InvMass};
    // An inertia that no box can have gives no size: nothing to tip.
    for (float s : sq)
        if (!(s >= 0.0f)) return 0;
    const float half[3] = {0.5f * std::sqrt(sq[0]), 0.5f * std::sqrt(sq[1]), 0.5f * std::sqrt(sq[2])};
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    const int v = MostVertical(m, true);
    // The slab around the face that faces down, in the object's axes, around
    // the centre of mass.
    const float side = Axis(m, v).z > 0.0f ? -1.0f : 1.0f;
    float lo[3], hi[3];
    const float* c = &r->st_CentreOfMass.x;
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = c[i] - half[i];
        hi[i] = c[i] + half[i];
    }
    // Flattens the box to a layer 0.4 thick around the lower face: with the centre at 0, half size
    // 1 and the axis pointing up, it spans -1.2 to -0.8.
    lo[v] = c[v] + side * half[v] - 0.2f;
    hi[v] = c[v] + side * half[v] + 0.2f;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world) return 0;
    // A 0x40 report is preferred and a 0x80 one taken only in its absence; with neither there is
    // no contact point to tip around.
    int32_t index = COL_Report_FindObjectReport(o, world, 0x40);
    if (index < 0) index = COL_Report_FindObjectReport(o, world, 0x80);
    if (index < 0) return 0;
    const V p = COL_Report_Table(world)[index].st_Point;
    V com, dir;
    MATH_TransformPoint(&com, &m, &r->st_CentreOfMass);
    MATH_SubVector(&dir, &com, &p);
    MATH_NormalizeEqualVectorSafe(&dir);
    // The level direction from the contact point to the centre of mass, which is the way the body
    // already leans.
    V h = {dir.x, dir.y, 0.0f};
    MATH_NormalizeEqualVectorSafe(&h);
    const V a = {lo[0], lo[1], lo[2]}, b = {hi[0], hi[1], hi[2]};
    if (!COL_LineEvent_QueryBox(0, o, &a, &b)) return 0;
    const uint32_t count = COL_LineEventList_GetCount(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (COL_LineEventList_GetObject(0, i) == o) continue;
        V q, e;
        if (!COL_LineEventList_GetClosestPoint(0, i, &p, &q)) continue;
        V pq;
        MATH_SubVector(&pq, &q, &p);
        // The limit is on the squared distance, so the edge must pass within about 0.22 of the
        // contact point.
        if (MATH_f_SqrNormVector(&pq) >= 0.05f) continue;
        // For a unit e this accepts edges whose direction is within about 11 degrees of the lean,
        // so the body is not tipped against its own weight.
        if (!COL_LineEventList_GetDirection(0, i, &e) || MATH_f_DotProduct(&e, &h) < 0.98f) continue;
        V g = {0.0f, 0.0f, -1.0f};
        if ((d->ul_Flags & kForces) && d->pst_Forces) g = d->pst_Forces->st_Gravity;
        V t;
        // The axis that rolls the top towards e: e = (1, 0, 0) with gravity down gives t = (0, 1,
        // 0), and a turn about +y carries the top towards +x.
        MATH_CrossProduct(&t, &e, &g);
        MATH_NormalizeEqualVectorSafe(&t);
        // Added to any torque already waiting; DYN_SpinStep turns it into spin on the body's next
        // rotating step.
        MATH_AddScaleVector(&d->pst_Rotation->st_Torque, &d->pst_Rotation->st_Torque, &t, turn);
        V s = COL_Speed(d);
        MATH_AddScaleVector(&s, &s, &e, push);
        COL_SetSpeed(d, &s);
        return 1;
    }
    return 0;
}

int DYN_AlignSpinToVertical(OBJ_tdst_GameObject* o)
{
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    if (!d || !(d->ul_Flags & kRotating) || !d->pst_Rotation) return 0;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world || COL_Report_FindObjectReport(o, world, 0x40) < 0) return 0;
    DYN_tdst_Rotation* r = d->pst_Rotation;
    const float spin = MATH_f_NormVector(&r->st_Spin);
    if (spin == 0.0f) return 0;
    // Set only after every refusal above, so a return of 0 leaves the rotation record as it was.
    r->uc_Flags |= 0x01;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    const V axis = Axis(m, MostVertical(m, true));
    const V up = {0.0f, 0.0f, 1.0f};
    V a;
    // The turn that carries the axis to the vertical by the shorter way. For axis (0.6, 0, 0.8) it
    // points along -y, so a spin of size 2 becomes (0, -2, 0). A downward axis gets the negated
    // turn and is brought to straight down instead.
    MATH_CrossProduct(&a, &axis, &up);
    if (axis.z < 0.0f) MATH_NegVector(&a, &a);
    MATH_NormalizeEqualVectorSafe(&a);
    MATH_ScaleVector(&r->st_Spin, &a, spin);
    return 1;
}
