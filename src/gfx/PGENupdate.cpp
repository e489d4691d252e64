// Particle simulation and drawing: the type-11 render slot, fixed 1/60 s
// steps through the life phases with their sub-generators, sprite frames,
// free motion with floor and ceiling, the motion modes, attached particles,
// phase colours and sizes, sprite quads and instances.

#include <cmath>
#include <cstring>

#include "engine/ENGine/ENGmain.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/PGENgenerator.h"
#include "gfx/PGENlocal.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHquaternion.h"

// Advances the particles of an emitter list and works out their colour and size. PGEN_Update saves
// up frame time per emitter and spends it in whole sub-steps; each particle first ends the phases
// that are due, then loses the step from its time left and is moved by the one rule that applies
// to it. A dead particle is replaced by the last one of its emitter, so loops must look at the
// same slot again. What st_Speed means depends on the particle: a velocity, attachment data, or
// the spiral values of Vortex.
uint32_t PGEN_gul_FloorHits = 0;

namespace
{

constexpr float kStep = 0.016667f;
constexpr float kHalfStep = 0.008333f;

uint32_t Phase(const PGEN_tdst_Particle& p)
{
    return p.ul_Flags & PGEN_Cul_PhaseMask;
}

// A time of 0 gives an inverse of 0, so Fraction returns 0 and nothing divides by zero. Flag bits
// outside the phase are kept.
void SetPhase(PGEN_tdst_Particle& p, uint32_t phase, float time)
{
    p.ul_Flags = (p.ul_Flags & ~PGEN_Cul_PhaseMask) | phase;
    p.f_TimeLeft = time;
    p.f_InvDuration = time > 0.0f ? 1.0f / time : 0.0f;
}

void EnterPhaseC(const PGEN_tdst_Generator* g, PGEN_tdst_Particle& p)
{
    // Vortex and Attraction call this on every update while a particle is close enough. Without
    // the test the phase time would be drawn anew each time and the particle might not die.
    if (Phase(p) == PGEN_Cul_PhaseC) return;
    SetPhase(p, PGEN_Cul_PhaseC, MATH_f_RandBetween(g->f_LifeCMin, g->f_LifeCMax));
}

// 1 at the start of a phase, 0 at its end: with 0.125 s left of a 0.5 s phase the result is 0.25.
float Fraction(const PGEN_tdst_Particle& p)
{
    float t = p.f_TimeLeft * p.f_InvDuration;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

uint32_t ScaleColour(uint32_t c, float t, bool whole)
{
    const uint32_t scaled = MATH_ScaleColorDirect(c, t);
    return whole ? scaled : (c & 0x00FFFFFFu) | (scaled & 0xFF000000u);
}

/// Emits count particles of the sub-generator object at a position.
void FireSubGenerator(OBJ_tdst_GameObject* sub, uint16_t count, const MATH_tdst_Vector& at)
{
    if (!sub || count == 0) return;
    PGEN_tdst_Generator* sg = PGEN_GetObjectGenerator(sub);
    PGEN_tdst_EmitterList* sl = PGEN_GetObjectEmitters(sub);
    if (!sg || !sl || sl->l_Count < 1) return;
    // Emission goes through the sub-generator's first emitter, which is moved to the given point
    // and left there. The translation flag matters because zero type flags would mean the object's
    // own matrix.
    PGEN_tdst_Emitter& first = sl->pst_Emitters[0];
    MATH_SetIdentityMatrix(&first.st_Frame);
    first.st_Frame.T = at;
    first.st_Frame.lType |= MATH_Cul_TypeTranslation;
    first.st_LocalFrame = first.st_Frame;
    PGEN_Emit(sub, sg, sl, 0.0f, count, false);
}

void NextFrame(const PGEN_tdst_Generator* g, PGEN_tdst_Particle& p, float dt)
{
    const uint32_t frames = uint32_t(g->uc_Columns) * g->uc_Rows;
    if (frames < 2) return;
    // The flags word holds the tick count in bits 16 to 23 and the frame in bits 8 to 14. Ticks
    // run at 120 a second: with dt = 0.02 each call adds 2, so a period of 8 is reached after four
    // calls and the fifth changes the frame.
    uint32_t ticks = (p.ul_Flags >> 16) & 0xFF;
    uint32_t frame = (p.ul_Flags >> 8) & 0x7F;
    if (ticks < g->uc_FramePeriod)
    {
        ticks = uint32_t(int32_t(float(ticks) + dt * 120.0f)) & 0xFF;
    }
    else
    {
        ticks = 0;
        const uint32_t mode = g->ul_Flags2 & 7;
        // Value 4 plays back and forth, 2 picks at random, 1 starts over, and with none of them
        // the last frame stays. Back and forth over 4 frames gives 0, 1, 2, 3, 2, 1, 0, 1, which
        // needs the minimum of two frames tested above.
        if (mode & 4)
        {
            if (!(p.ul_Flags & PGEN_Cul_FrameBackwards))
            {
                if (frame + 1 < frames)
                    ++frame;
                else
                {
                    frame = frames - 2;
                    p.ul_Flags |= PGEN_Cul_FrameBackwards;
                }
            }
            else if (frame > 0)
            {
                --frame;
            }
            else
            {
                frame = 1;
                p.ul_Flags &= ~PGEN_Cul_FrameBackwards;
            }
        }
        else if (mode & 2)
        {
            frame = uint32_t(MATH_f_RandBetween(0.0f, 1.0f) * float(frames - 1));
        }
        else if (frame + 1 < frames)
        {
            ++frame;
        }
        else if (mode & 1)
        {
            frame = 0;
        }
    }
    p.ul_Flags = (p.ul_Flags & ~0x00FF7F00u) | ((frame & 0x7F) << 8) | (ticks << 16);
}

// Bits 0 to 14 are the turn per call, bit 15 its direction and the upper half the angle, which
// wraps by itself at 65536. 0x00108020 turns back by 0x20 from 0x10 and gives 0xFFF08020.
uint32_t Spin(uint32_t rotation)
{
    const uint32_t spin = rotation & 0x7FFF;
    const uint32_t angle = rotation >> 16;
    const uint32_t turned = (rotation & 0x8000) ? angle - spin : angle + spin;
    return (rotation & 0xFFFF) | (turned << 16);
}

// Moves the particle along a spiral: st_Speed holds radius per radian, angle and height in the
// motion frame, so the radius shrinks with the angle. The angle falls faster near the centre: at
// distance 2 with af_Motion[0] = 1, a step of 0.016667 takes off about 0.026 radians. A target
// object only changes that distance; the position is still built from st_MotionFrame.
void Vortex(OBJ_tdst_GameObject*, const PGEN_tdst_Generator* g, PGEN_tdst_Particle& p, float step)
{
    MATH_tdst_Vector centre = g->st_MotionFrame.T;
    if (g->pst_TargetObject && g->pst_TargetObject->pst_Matrices)
        centre = OBJ_pst_GetAbsoluteMatrix(g->pst_TargetObject)->T;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &p.st_Pos, &centre);
    const float d2 = MATH_f_SqrNormVector(&d);
    float& perRadian = p.st_Speed.x;
    float& angle = p.st_Speed.y;
    float& height = p.st_Speed.z;
    if (d2 > 0.0f) angle -= step * g->af_Motion[0] * 12.566371f * 0.5f / d2;
    if (angle < 0.0f) angle = 0.0f;
    const float h = step * g->af_Motion[1];
    height = height > 0.0f ? (height > h ? height - h : 0.0f) : (height < -h ? height + h : 0.0f);
    const float r = angle * perRadian;
    const MATH_tdst_Vector local{MATH_f_FastCos(angle) * r, MATH_f_FastSin(angle) * r, height};
    MATH_TransformPoint(&p.st_Pos, &g->st_MotionFrame, &local);
    if (angle < 0.3926991f) EnterPhaseC(g, p);
}

// The particle covers fixed shares of its distance to the target, once per call whatever the time
// step: af_Motion[1] = 0.1 closes a tenth of the gap, and af_Motion[0] adds a share along the
// target's K axis. Without a usable target the particle stays where it is.
void Attraction(const PGEN_tdst_Generator* g, PGEN_tdst_Particle& p)
{
    if (!g->pst_TargetObject || !g->pst_TargetObject->pst_Matrices) return;
    const MATH_tdst_Matrix* t = OBJ_pst_GetAbsoluteMatrix(g->pst_TargetObject);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &t->T, &p.st_Pos);
    if (MATH_f_SqrNormVector(&d) < 0.1f) EnterPhaseC(g, p);
    MATH_AddScaleVector(&p.st_Pos, &p.st_Pos, &t->K, MATH_f_DotProduct(&d, &t->K) * g->af_Motion[0]);
    MATH_AddScaleVector(&p.st_Pos, &p.st_Pos, &d, g->af_Motion[1]);
}

void Attractor(OBJ_tdst_GameObject* o, const PGEN_tdst_Generator* g, PGEN_tdst_Particle& p, float dt)
{
    const MATH_tdst_Vector origin = o && o->pst_Matrices ? OBJ_pst_GetAbsoluteMatrix(o)->T : MATH_tdst_Vector{0, 0, 0};
    const MATH_tdst_Vector& c = g->st_AttractorCentre;
    // Every particle in phase C, captured or not, is drawn to the centre and keeps 95% of its
    // offset per call; after 20 calls about 36% is left.
    if (Phase(p) == PGEN_Cul_PhaseC)
    {
        MATH_tdst_Vector rel;
        MATH_SubVector(&rel, &p.st_Pos, &origin);
        MATH_SubVector(&rel, &rel, &c);
        MATH_ScaleVector(&rel, &rel, 0.95f);
        MATH_AddVector(&p.st_Pos, &origin, &c);
        MATH_AddVector(&p.st_Pos, &p.st_Pos, &rel);
        return;
    }
    const float scale = g->f_AttractorScale;
    if (scale == 0.0f) return;
    MATH_tdst_Vector q;
    MATH_SubVector(&q, &p.st_Pos, &origin);
    MATH_ScaleVector(&q, &q, 1.0f / scale);
    const float h = dt * g->af_Motion[0];
    const float sigma = g->af_Motion[1], rho = g->af_Motion[2], beta = g->af_Motion[3];
    // One Euler step of the Lorenz equations, with sigma, rho and beta from the generator. It
    // works in unscaled space relative to the object, hence the division by scale before and the
    // multiplication after.
    const MATH_tdst_Vector n{(q.y - q.x) * sigma * h + q.x, ((rho - q.z) * q.x - q.y) * h + q.y,
                             (q.x * q.y - q.z * beta) * h + q.z};
    MATH_tdst_Vector dc;
    MATH_SubVector(&dc, &n, &c);
    if (MATH_f_SqrNormVector(&dc) < g->af_Motion[4])
    {
        SetPhase(p, PGEN_Cul_PhaseC, g->f_LifeCMin);
        p.ul_Flags |= PGEN_Cul_Captured;
    }
    MATH_AddScaleVector(&p.st_Pos, &origin, &n, scale);
}

/// Free motion over n sub-steps; a plane that kills ends the particle's phase C.
void FreeMotion(OBJ_tdst_GameObject* o, const PGEN_tdst_Generator* g, PGEN_tdst_Particle& p, int32_t n)
{
    const uint32_t f = g->ul_Flags;
    const float offset = (f & PGEN_Cul_OffsetByHeight) ? p.f_Height : 0.0f;
    for (int32_t k = 0; k < n; ++k)
    {
        // The position takes the half gravity term and the old speed first, the speed takes
        // gravity last. PlainUpdate repeats this order, so both must be changed together.
        MATH_AddScaleVector(&p.st_Pos, &p.st_Pos, &g->st_Gravity, kStep * kHalfStep);
        MATH_AddScaleVector(&p.st_Pos, &p.st_Pos, &p.st_Speed, kStep);
        bool hit = false;
        if ((f & PGEN_Cul_Floor) && p.st_Pos.z - offset < g->f_FloorHeight)
        {
            hit = true;
            p.st_Pos.z = g->f_FloorHeight + offset;
            if (f & PGEN_Cul_FloorKills)
            {
                // With no time left, EndPhases removes the particle at the next update that has a
                // sub-step, and fires the death sub-generators there. Assigning the flags outright
                // also drops the sprite frame and ticks.
                SetPhase(p, PGEN_Cul_PhaseC, 0.0f);
                p.ul_Flags = PGEN_Cul_PhaseC;
                // The counter is shared by all generators and counts killing hits only, so at most
                // one in ten of them makes a sound.
                if (g->ul_SoundKey != 0xFFFFFFFF && !SND_gb_SoundOff && SND_gi_EngineRunning &&
                    PGEN_gul_FloorHits % 10 == 0)
                    SND_PlayLocatedSound(g->ul_SoundKey, o, &p.st_Pos);
                ++PGEN_gul_FloorHits;
                return;
            }
            // A speed of -10 with a bounce of 0.5 becomes 5. After a hit, gravity is left out of
            // the speed for this sub-step.
            p.st_Speed.z = -g->f_FloorBounce * p.st_Speed.z;
        }
        if ((f & PGEN_Cul_Ceiling) && p.st_Pos.z + offset > g->f_CeilingHeight)
        {
            hit = true;
            p.st_Pos.z = g->f_CeilingHeight - offset;
            if (f & PGEN_Cul_CeilingKills)
            {
                SetPhase(p, PGEN_Cul_PhaseC, 0.0f);
                p.ul_Flags = PGEN_Cul_PhaseC;
                return;
            }
            p.st_Speed.z = -g->f_CeilingBounce * p.st_Speed.z;
        }
        if (!hit) MATH_AddScaleVector(&p.st_Speed, &p.st_Speed, &g->st_Gravity, kStep);
        // Friction is a factor per sub-step, not per second: 0.98 leaves about 30% of the speed
        // after 60 of them.
        if (f & PGEN_Cul_Friction) MATH_ScaleVector(&p.st_Speed, &p.st_Speed, g->f_Friction);
    }
}

/// Removes particle i of e by moving the last one into its place.
void Kill(PGEN_tdst_Emitter* e, int32_t i)
{
    const int32_t last = e->uw_Count - 1;
    e->pst_Particles[i] = e->pst_Particles[last];
    // Two angles belong to each particle and must move with it: removing particle 2 of 5 copies
    // angles 8 and 9 to 4 and 5.
    if (e->pul_Angles)
    {
        e->pul_Angles[2 * i] = e->pul_Angles[2 * last];
        e->pul_Angles[2 * i + 1] = e->pul_Angles[2 * last + 1];
    }
    --e->uw_Count;
}

/// Ends phases while the time left is below the step; false when the particle died.
bool EndPhases(OBJ_tdst_GameObject* o, PGEN_tdst_Generator* g, PGEN_tdst_Emitter* e, int32_t i, float step)
{
    PGEN_tdst_Particle& p = e->pst_Particles[i];
    // A loop, because the next phase may be shorter than the step as well: with a B life of 0 a
    // particle goes from A to C in one call. Time left over from an ended phase is not carried on.
    while (p.f_TimeLeft < step)
    {
        // Copied before Kill puts another particle into this slot, as the sub-generators still
        // need the old position.
        const MATH_tdst_Vector at = p.st_Pos;
        switch (Phase(p))
        {
        case PGEN_Cul_PhaseA:
            SetPhase(p, PGEN_Cul_PhaseB, MATH_f_RandBetween(g->f_LifeBMin, g->f_LifeBMax));
            break;
        case PGEN_Cul_PhaseB:
            SetPhase(p, PGEN_Cul_PhaseC, MATH_f_RandBetween(g->f_LifeCMin, g->f_LifeCMax));
            FireSubGenerator(g->apst_SubGenerators[0], g->auw_SubCounts[0], at);
            break;
        default:
        {
            OBJ_tdst_GameObject* first = g->apst_SubGenerators[1];
            // A generator may name its own object here and so feed itself; with emission off this
            // is skipped, so that it can run out.
            const bool skipFirst = first == o && (g->ul_Flags & PGEN_Cul_NoEmission);
            Kill(e, i);
            if (!skipFirst) FireSubGenerator(first, g->auw_SubCounts[1], at);
            FireSubGenerator(g->apst_SubGenerators[2], g->auw_SubCounts[2], at);
            return false;
        }
        }
    }
    return true;
}


/// A generator whose particles only fall freely: no sprite frames, spin,
/// motion modes, planes or friction.
bool Plain(const PGEN_tdst_Generator* g)
{
    constexpr uint32_t kBusy =
        PGEN_Cul_Rotation | PGEN_Cul_MotionModes | PGEN_Cul_Floor | PGEN_Cul_Ceiling | PGEN_Cul_Friction;
    // PlainUpdate handles none of the things tested here. A new flag or mode that the general loop
    // obeys has to be added, or plain generators would ignore it.
    return !(g->ul_Flags & kBusy) && uint32_t(g->uc_Columns) * g->uc_Rows < 2;
}

/// The update of a plain generator's emitter: the same steps as the general
/// loop, with the flags tested once.
void PlainUpdate(OBJ_tdst_GameObject* o, PGEN_tdst_Generator* g, PGEN_tdst_Emitter* e, const PGEN_tdst_Shape& shape,
                 float step, int32_t n)
{
    const float gx = g->st_Gravity.x, gy = g->st_Gravity.y, gz = g->st_Gravity.z;
    constexpr float kGravityStep = kStep * kHalfStep;
    for (int32_t i = 0; i < e->uw_Count;)
    {
        PGEN_tdst_Particle* p = &e->pst_Particles[i];
        if (p->f_TimeLeft < step && !EndPhases(o, g, e, i, step)) continue;
        p->f_TimeLeft -= step;
        const uint32_t f = p->ul_Flags;
        // For attached particles st_Speed holds the attachment, so they must not reach the
        // integration below.
        if (f & (PGEN_Cul_OnBone | PGEN_Cul_OnTriangle))
        {
            if (!(f & PGEN_Cul_Placed)) PGEN_AttachedPosition(g, shape, p, &p->st_Pos);
        }
        else if (!(f & PGEN_Cul_Placed))
        {
            float x = p->st_Pos.x, y = p->st_Pos.y, z = p->st_Pos.z;
            float u = p->st_Speed.x, v = p->st_Speed.y, w = p->st_Speed.z;
            for (int32_t k = 0; k < n; ++k)
            {
                x = x + gx * kGravityStep, y = y + gy * kGravityStep, z = z + gz * kGravityStep;
                x = x + u * kStep, y = y + v * kStep, z = z + w * kStep;
                u = u + gx * kStep, v = v + gy * kStep, w = w + gz * kStep;
            }
            p->st_Pos = {x, y, z};
            p->st_Speed = {u, v, w};
        }
        ++i;
    }
}

}  // namespace

bool PGEN_Update(OBJ_tdst_GameObject* o, PGEN_tdst_Generator* g, PGEN_tdst_EmitterList* list, float dt,
                 bool displayVertices)
{
    if (!g || !list || !list->pst_Emitters) return true;
    const PGEN_tdst_Shape shape = PGEN_GetShape(g, displayVertices);
    for (int32_t ei = 0; ei < list->l_Count; ++ei)
    {
        PGEN_tdst_Emitter* e = &list->pst_Emitters[ei];
        if (e->pst_Particles && e->uw_Count > 0)
        {
            e->f_UpdateRemainder += dt;
            // Whole sub-steps only; the rest waits for the next frame. dt = 0.04 gives 2.4, so n =
            // 2, step = 0.033334 and 0.006666 stays. With n = 0 no phase ends and free particles
            // stand still.
            const int32_t n = int32_t(e->f_UpdateRemainder * 60.0f);
            const float step = float(n) * kStep;
            e->f_UpdateRemainder -= step;
            if (Plain(g)) PlainUpdate(o, g, e, shape, step, n);
            for (int32_t i = 0; !Plain(g) && i < e->uw_Count;)
            {
                NextFrame(g, e->pst_Particles[i], dt);
                if (!EndPhases(o, g, e, i, step)) continue;  // the slot holds another particle now
                PGEN_tdst_Particle& p = e->pst_Particles[i];
                p.f_TimeLeft -= step;
                if ((g->ul_Flags & PGEN_Cul_Rotation) && !(p.ul_Flags & PGEN_Cul_Placed))
                {
                    p.ul_Rotation = Spin(p.ul_Rotation);
                    if (e->pul_Angles)
                        for (int k = 0; k < 2; ++k) e->pul_Angles[2 * i + k] = Spin(e->pul_Angles[2 * i + k]);
                }
                if (!(p.ul_Flags & PGEN_Cul_Placed))
                {
                    if (p.ul_Flags & (PGEN_Cul_OnBone | PGEN_Cul_OnTriangle))
                        PGEN_AttachedPosition(g, shape, &p, &p.st_Pos);
                    else if ((g->ul_Flags & PGEN_Cul_MotionModes) && g->uc_MotionMode == 1)
                        Vortex(o, g, p, step);
                    else if ((g->ul_Flags & PGEN_Cul_MotionModes) && g->uc_MotionMode == 2)
                        Attraction(g, p);
                    else if ((g->ul_Flags & PGEN_Cul_MotionModes) && g->uc_MotionMode == 3)
                        Attractor(o, g, p, dt);
                    else
                        FreeMotion(o, g, p, n);
                }
                ++i;
            }
        }
        // A finished emitter gives back its chunks and its handle but stays in the list;
        // PGEN_RemoveDeadEmitters can take it out later, except for the first.
        if (e->uw_Count == 0 && e->l_Budget == 0)
        {
            if (e->pst_Particles) PGEN_FreeParticles(e->pst_Particles, list->l_ParticleCapacity);
            e->pst_Particles = nullptr;
            if (e->pst_Followed) LOA_Handle_Release(e->pst_Followed);
            e->pst_Followed = nullptr;
            // After the run of a sole emitter the generator is switched off and the budget
            // refilled, ready for the next start. Bit 0x40 is cleared here and so works once; bit
            // 0x08 does this after every run.
            if ((g->ul_Flags2 & 0x48) && list->l_Count == 1)
            {
                g->ul_Flags &= ~PGEN_Cul_Active;
                g->ul_Flags2 &= ~0x40u;
                e->l_Budget = list->l_ParticleCapacity;
            }
        }
    }
    // An inactive generator is not reported as finished, even with no particles left.
    if (!(g->ul_Flags & PGEN_Cul_Active)) return false;
    bool alive = false;
    for (int32_t ei = 0; ei < list->l_Count && !alive; ++ei)
    {
        const PGEN_tdst_Emitter& e = list->pst_Emitters[ei];
        alive = e.uw_Count > 0 || ((g->ul_Flags & PGEN_Cul_Budget) && e.l_Budget > 0);
    }
    if (!alive && (g->ul_Flags & (PGEN_Cul_Budget | PGEN_Cul_NoEmission)) && o)
        o->uc_StateFlags |= OBJ_C_StateFlag_KeptHidden;
    return !alive;
}

// t falls from 1 to 0 in each phase, so phase A passes 1 - t, while B and C pass t with the later
// colour first. A and B share ul_ColourBStart, B and C share ul_ColourBEnd.
uint32_t PGEN_ul_ParticleColour(const PGEN_tdst_Generator* g, const PGEN_tdst_Particle* p)
{
    const float t = Fraction(*p);
    const bool whole = (g->ul_Flags & PGEN_Cul_FadeWholeColour) != 0;
    switch (Phase(*p))
    {
    case PGEN_Cul_PhaseA:
    {
        uint32_t c = MATH_BlendColor(g->ul_ColourAStart, g->ul_ColourBStart, 1.0f - t);
        if (g->ul_Flags & PGEN_Cul_FadeInA) c = ScaleColour(c, 1.0f - t, whole);
        return c;
    }
    case PGEN_Cul_PhaseB:
        return MATH_BlendColor(g->ul_ColourBEnd, g->ul_ColourBStart, t);
    default:
    {
        uint32_t c = MATH_BlendColor(g->ul_ColourCEnd, g->ul_ColourBEnd, t);
        if (g->ul_Flags & PGEN_Cul_FadeOutC) c = ScaleColour(c, t, whole);
        return c;
    }
    }
}

void PGEN_ParticleSize(const PGEN_tdst_Generator* g, const PGEN_tdst_Particle* p, float* w, float* h)
{
    const float t = Fraction(*p);
    float k = 1.0f;
    if (Phase(*p) == PGEN_Cul_PhaseA)
    {
        if (g->ul_Flags & PGEN_Cul_GrowA) k = 1.0f - t;
    }
    else if (Phase(*p) == PGEN_Cul_PhaseC)
    {
        if (g->ul_Flags & PGEN_Cul_ShrinkC) k *= t;
        // Shrinking and growing multiply: at t = 0.5 with a growth of 2 the factors are 0.5 and 2,
        // so the size is unchanged.
        if (g->ul_Flags & PGEN_Cul_GrowC) k *= (1.0f - t) * g->f_Growth + 1.0f;
    }
    *w = p->f_Width * k;
    *h = p->f_Height * k;
}

void PGEN_ReleaseAttached(PGEN_tdst_Generator* g, PGEN_tdst_EmitterList* list, bool displayVertices)
{
    if (!g || !list || !list->pst_Emitters) return;
    const PGEN_tdst_Shape shape = PGEN_GetShape(g, displayVertices);
    for (int32_t ei = 0; ei < list->l_Count; ++ei)
    {
        PGEN_tdst_Emitter& e = list->pst_Emitters[ei];
        for (int32_t i = 0; e.pst_Particles && i < e.uw_Count; ++i)
        {
            PGEN_tdst_Particle& p = e.pst_Particles[i];
            if (!(p.ul_Flags & (PGEN_Cul_OnBone | PGEN_Cul_OnTriangle))) continue;
            // Has to run while st_Speed and the flags still describe the attachment; both are
            // overwritten below.
            PGEN_AttachedPosition(g, shape, &p, &p.st_Pos);
            MATH_tdst_Vector speed{0, 0, 0};
            // The weights blend the normals of the triangle's three points, 255 counting as 1, and
            // the particle leaves along the negated result times f_Speed. One released from a bone
            // starts at rest.
            if (p.ul_Flags & PGEN_Cul_OnTriangle)
            {
                const auto a = reinterpret_cast<const PGEN_tdst_Attach&>(p.st_Speed);
                const GEO_tdst_Geometry* geo = shape.pst_Geometry;
                if (geo && geo->dst_PointNormal && a.st_Triangle.uc_Element < geo->l_NbElements)
                {
                    const GEO_tdst_Element& el = geo->dst_Element[a.st_Triangle.uc_Element];
                    if (el.l_NbTriangles > 0 && el.dst_Triangle)
                    {
                        const int32_t tri = a.st_Triangle.uw_Triangle < el.l_NbTriangles ? a.st_Triangle.uw_Triangle : 0;
                        MATH_tdst_Vector n{0, 0, 0};
                        for (int k = 0; k < 3; ++k)
                        {
                            const uint16_t v = el.dst_Triangle[tri].auw_Index[k];
                            if (v < geo->l_NbPoints)
                                MATH_AddScaleVector(&n, &n, &geo->dst_PointNormal[v], a.st_Triangle.auc_Weights[k] / 255.0f);
                        }
                        MATH_ScaleVector(&speed, &n, -a.st_Triangle.f_Speed);
                    }
                }
            }
            p.ul_Flags &= ~(PGEN_Cul_OnBone | PGEN_Cul_OnTriangle);
            p.st_Speed = speed;
            if (g->uc_MotionMode == 1)
            {
                MATH_tdst_Matrix inv;
                MATH_InvertMatrix(&inv, &g->st_MotionFrame);
                MATH_tdst_Vector local;
                MATH_TransformPoint(&local, &inv, &p.st_Pos);
                // Two full turns are added, so the angle lies between 3 pi and 5 pi and the
                // division below cannot meet 0. For the local point (3, 4, 2) the radius is 5, the
                // angle about 13.49 and the radius per radian about 0.371, so Vortex starts from
                // the same place.
                const float angle = std::atan2(local.y, local.x) + 12.566371f;
                const float radius = std::sqrt(local.x * local.x + local.y * local.y);
                MATH_InitVector(&p.st_Speed, radius / angle, angle, local.z);
            }
        }
    }
}
