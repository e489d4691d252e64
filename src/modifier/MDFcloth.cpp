// Particle cloth (modifier type 18) and MDF_Noise2.

#include "modifier/MDFcloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "collision/COLintersect.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GEOobject.h"
#include "modifier/MDFwind.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;

// Collisions and sticks leave a pinned particle where it is; Integrate alone may carry it along
// with the owner's father.
bool Pinned(const MDF_tdst_ClothParticle& p) { return (p.ul_Flags & 0x1u) != 0; }
/// Unbound particles take no part in any step.
bool Free(const MDF_tdst_ClothParticle& p) { return p.pst_Position && !Pinned(p); }

// Returns the skeleton's matrices when they are stored in place, not as pointers. The count is
// written on success alone, so callers set it to 0 beforehand.
MATH_tdst_Matrix* ClothBoneMatrices(OBJ_tdst_GameObject* o, uint32_t* count)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) ||
        (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) || !o->pst_Base || !o->pst_Base->pst_AddMatrices)
        return nullptr;
    OBJ_tdst_AddMatrices* a = o->pst_Base->pst_AddMatrices;
    if (a->l_Count <= 0 || !a->p_Entries) return nullptr;
    *count = uint32_t(a->l_Count);
    return static_cast<MATH_tdst_Matrix*>(a->p_Entries);
}

// Call it after the particle has been moved to the surface, since speed is the difference between
// the position and st_Prev.
void Friction(const MDF_tdst_Cloth* d, MDF_tdst_ClothParticle& p, const V& N)
{
    V v = Sub(*p.pst_Position, p.st_Prev);
    V t = Sub(v, Scale(N, Dot(v, N)));
    // The threshold is a squared length: sliding more than 0.01 per step selects the slide factor.
    float f = Dot(t, t) > 0.0001f ? d->f_SlideFriction : d->f_RestFriction;
    // Pulls the previous position toward the current one, which scales the whole speed by f: 0.95
    // keeps 95 percent, 0.5 keeps half.
    p.st_Prev = Add(*p.pst_Position, Scale(Sub(p.st_Prev, *p.pst_Position), f));
}

void PlanePass(MDF_tdst_Cloth* d)
{
    for (uint32_t k = 0; k < d->ul_PlaneCount; ++k)
    {
        const MDF_tdst_ClothPlane& pl = d->pst_Planes[k];
        for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
        {
            MDF_tdst_ClothParticle& p = d->pst_Particles[i];
            if (!Free(p)) continue;
            // Signed distance to the plane, for a normal of length one. With normal (0, 0, 1), f_D
            // = 2 and z = 1.5 it is -0.5, and the particle is lifted to z = 2.
            float m = Dot(pl.st_Normal, *p.pst_Position) - pl.f_D;
            if (!(m < 0.0f)) continue;
            *p.pst_Position = Add(*p.pst_Position, Scale(pl.st_Normal, -m));
            Friction(d, p, pl.st_Normal);
        }
    }
}

// Moves the particles in place, so later sticks see the corrections of earlier ones. The caller
// repeats the pass to bring the lengths closer to rest.
void StickPass(MDF_tdst_Cloth* d)
{
    for (uint32_t k = 0; k < d->ul_StickCount; ++k)
    {
        const MDF_tdst_ClothStick& s = d->pst_Sticks[k];
        MDF_tdst_ClothParticle& a = d->pst_Particles[s.ul_A];
        MDF_tdst_ClothParticle& b = d->pst_Particles[s.ul_B];
        if (!a.pst_Position || !b.pst_Position) continue;
        V D = Sub(*b.pst_Position, *a.pst_Position);
        float L = MATH_f_NormVector(&D);
        // Coinciding particles give no direction to push in, and the divisions below need a length
        // other than zero.
        if (L == 0.0f) continue;
        if (Pinned(a) && Pinned(b)) continue;
        if (Pinned(a) || Pinned(b))
        {
            // D still has length L, so dividing by L makes the free end take the whole error: L =
            // 12 with rest 10 moves it by 2.
            float c = (L - s.f_Rest) / L;
            if (Pinned(a))
                *b.pst_Position = Sub(*b.pst_Position, Scale(D, c));
            else
                *a.pst_Position = Add(*a.pst_Position, Scale(D, c));
        }
        else
        {
            // Both ends are free and take half the error each, 1 and 1 in the same case.
            float c = (L - s.f_Rest) / (2.0f * L);
            *a.pst_Position = Add(*a.pst_Position, Scale(D, c));
            *b.pst_Position = Sub(*b.pst_Position, Scale(D, c));
        }
    }
}

/// Pushes the particles out of one object's collision objects; true when any moved.
bool CollideObject(MDF_tdst_Cloth* d, OBJ_tdst_GameObject* o)
{
    OBJ_tdst_GameObject* owner = d->pst_Owner;
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !o->pst_Extended || !o->pst_Extended->pst_Collision ||
        !o->pst_Extended->pst_Collision->pst_CollisionSet || !o->pst_Matrices || !owner->pst_BV || !o->pst_BV)
        return false;
    // The collision switch byte: negative while the object's collision objects are live.
    if (!(int8_t(o->pst_Extended->uc_Byte44) < 0)) return false;
    const COL_tdst_CobSet* set = o->pst_Extended->pst_Collision->pst_CollisionSet;
    // Coarse test: the owner's bounding sphere against the object's volume.
    V centre;
    // For a sphere volume st_GMin holds the centre and st_GMax.x the radius.
    MATH_TransformPoint(&centre, owner->pst_Matrices, &owner->pst_BV->st_GMin);
    float radius = owner->pst_BV->st_GMax.x * MATH_f_GetMaxScale(owner->pst_Matrices);
    if (OBJ_BV_GetType(o->pst_BV) == OBJ_C_BV_AABBox)
    {
        // The box is moved with the object but not rotated, so it stays aligned to the world axes.
        V min = Add(o->pst_BV->st_GMin, o->pst_Matrices->T), max = Add(o->pst_BV->st_GMax, o->pst_Matrices->T);
        if (!COL_PointNearBox(&centre, radius, &min, &max)) return false;
    }
    else
    {
        V c;
        MATH_TransformPoint(&c, o->pst_Matrices, &o->pst_BV->st_GMin);
        if (!COL_SpheresOverlap(&centre, radius, &c, o->pst_BV->st_GMax.x * MATH_f_GetMaxScale(o->pst_Matrices)))
            return false;
    }
    MATH_tdst_Matrix toOwner, toObject;
    // Goes from the object through the world into the owner's frame, where the particles are
    // handled. st_OwnerInverse must already be that of this frame; ClothApply computes it before
    // any collision pass.
    MATH_MulMatrixMatrix(&toOwner, o->pst_Matrices, &d->st_OwnerInverse);
    MATH_InvertMatrix(&toObject, &toOwner);
    bool hit = false;
    // The active mask is tested with one bit per collision object, for the first eight.
    for (uint32_t c = 0; c < set->uc_Count && c < 8; ++c)
    {
        const COL_tdst_Cob* cob = set->ppst_Cobs ? set->ppst_Cobs[c] : nullptr;
        if (!cob || !(set->uc_ActiveMask & (1u << c)) || !cob->p_KindData) continue;
        // This view holds for boxes, spheres and cylinders. The triangle branch reads the same
        // pointer as COL_tdst_Triangles and must not use vol.
        const auto* vol = static_cast<const COL_tdst_Volume*>(cob->p_KindData);
        for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
        {
            MDF_tdst_ClothParticle& p = d->pst_Particles[i];
            if (!Free(p)) continue;
            V local;  // the particle in the object's frame
            MATH_TransformPoint(&local, &toObject, p.pst_Position);
            if (cob->uc_Kind == COL_C_Kind_Box && vol->p_Shape)
            {
                const auto* b = static_cast<const COL_tdst_Box*>(vol->p_Shape);
                // Strict comparisons: a particle lying exactly on a face counts as outside, so one
                // just placed there is not pushed again.
                if (!(local.x > b->st_Min.x && local.x < b->st_Max.x && local.y > b->st_Min.y &&
                      local.y < b->st_Max.y && local.z > b->st_Min.z && local.z < b->st_Max.z))
                    continue;
                // Distances to the six faces, in pairs per axis with the minimum face at the even
                // index. The smallest gives the shortest way out, and a tie goes to the lower
                // index.
                const float dist[6] = {local.x - b->st_Min.x, b->st_Max.x - local.x, local.y - b->st_Min.y,
                                       b->st_Max.y - local.y, local.z - b->st_Min.z, b->st_Max.z - local.z};
                int best = 0;
                for (int f = 1; f < 6; ++f)
                    if (dist[f] < dist[best]) best = f;
                V n{};
                float* axis = best < 2 ? &local.x : (best < 4 ? &local.y : &local.z);
                float* naxis = best < 2 ? &n.x : (best < 4 ? &n.y : &n.z);
                // An odd index means the maximum face: best = 3 sets y to st_Max.y with the normal
                // (0, 1, 0).
                const V& lim = (best & 1) ? b->st_Max : b->st_Min;
                *axis = best < 2 ? lim.x : (best < 4 ? lim.y : lim.z);
                *naxis = (best & 1) ? 1.0f : -1.0f;
                MATH_TransformPoint(p.pst_Position, &toOwner, &local);
                Friction(d, p, n);
                hit = true;
            }
            else if (cob->uc_Kind == COL_C_Kind_Sphere && vol->p_Shape)
            {
                const auto* s = static_cast<const COL_tdst_Sphere*>(vol->p_Shape);
                float r = s->f_Radius * MATH_f_GetMaxScale(o->pst_Matrices);
                V c2;
                MATH_TransformPointNoScale(&c2, &toOwner, &s->st_Center);
                V off = Sub(*p.pst_Position, c2);
                float dd = MATH_f_NormVector(&off);
                // A particle exactly at the centre has no direction to leave by and is left alone.
                // Otherwise the offset is stretched to the radius: at distance 1 in a sphere of
                // radius 2 it doubles.
                if (!(dd < r) || dd == 0.0f) continue;
                *p.pst_Position = Add(c2, Scale(off, r / dd));
                // A sphere takes away all speed, where the other shapes apply friction.
                p.st_Prev = *p.pst_Position;
                hit = true;
            }
            else if (cob->uc_Kind == COL_C_Kind_Cylinder && vol->p_Shape)
            {
                const auto* cy = static_cast<const COL_tdst_Cylinder*>(vol->p_Shape);
                V centreL = cy->st_Center;
                float r = cy->f_Radius;
                // Without dynamics the cylinder is tested as it stands.
                const DYN_tdst_Dynamics* dyn = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base
                                                   ? o->pst_Base->pst_Dynamics
                                                   : nullptr;
                if (dyn)
                {
                    // The object's speed over the frame, taken back, widens the cylinder.
                    V back = Scale(dyn->st_Momentum, -dyn->f_InvMass * TIM_gf_FrameTime);
                    V backL;
                    // The shift is brought into the object's frame because the centre is kept
                    // there. With speed 5 and a frame of 0.02 s the centre goes back by 0.1 and
                    // the radius grows by 0.1, covering the path just travelled.
                    MATH_InverseTransformVector(&backL, o->pst_Matrices, &back);
                    centreL = Add(centreL, backL);
                    r += MATH_f_NormVector(&back);
                }
                // The centre lies at half height and the axis runs along the object's z.
                float bottom = centreL.z - cy->f_Height * 0.5f, top = centreL.z + cy->f_Height * 0.5f;
                V h{local.x - centreL.x, local.y - centreL.y, 0.0f};
                float hr = MATH_f_NormVector(&h);
                if (!(local.z > bottom && local.z < top && hr < r)) continue;
                float up = top - local.z, down = local.z - bottom, side = r - hr;
                V n;
                // The shortest way out wins; on a tie the top comes before the bottom, and both
                // before the side.
                if (up <= down && up <= side)
                {
                    local.z = top;
                    n = V{0, 0, 1};
                }
                else if (down <= side)
                {
                    local.z = bottom;
                    n = V{0, 0, -1};
                }
                else
                {
                    // On the axis there is no sideways direction, so x is used.
                    n = hr > 0.0f ? Scale(h, 1.0f / hr) : V{1, 0, 0};
                    local.x = centreL.x + n.x * r;
                    local.y = centreL.y + n.y * r;
                }
                MATH_TransformPoint(p.pst_Position, &toOwner, &local);
                Friction(d, p, n);
                hit = true;
            }
            else if (cob->uc_Kind == COL_C_Kind_Triangles)
            {
                const auto* tri = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
                if (!tri->pst_Points || !tri->pst_Elements) continue;
                // Reach of the search along a triangle's unit normal: a particle less than 0.2
                // behind a face is brought back onto it, a deeper one is left.
                float bestT = 0.2f;
                V bestPoint{}, bestNormal{};
                bool found = false;
                for (uint32_t e = 0; e < tri->ul_ElementCount; ++e)
                {
                    const COL_tdst_Element& el = tri->pst_Elements[e];
                    for (uint32_t t = 0; t < el.uw_TriangleCount && el.pst_Triangles; ++t)
                    {
                        const uint16_t* idx = el.pst_Triangles[t].auw_Points;
                        // Indices come from content and are checked before they reach the point
                        // array.
                        if (idx[0] >= tri->ul_PointCount || idx[1] >= tri->ul_PointCount ||
                            idx[2] >= tri->ul_PointCount)
                            continue;
                        const V& a = tri->pst_Points[idx[0]];
                        const V& b = tri->pst_Points[idx[1]];
                        const V& cc = tri->pst_Points[idx[2]];
                        V n;
                        V e1 = Sub(b, a), e2 = Sub(cc, a);
                        MATH_CrossProduct(&n, &e1, &e2);
                        // The ray direction is the face's own normal. Unit length is what lets tt
                        // be compared as a distance between triangles of different size.
                        MATH_NormalizeVectorOrZero(&n, &n);
                        float tt = 0;
                        V point;
                        // Keeps the nearest hit ahead, so the result does not depend on the order
                        // of the triangles except for equal distances.
                        if (COL_RayHitsTriangle(&local, &n, &a, &b, &cc, &tt, &point, 0) && tt > 0.0f && tt < bestT)
                        {
                            bestT = tt;
                            bestPoint = point;
                            bestNormal = n;
                            found = true;
                        }
                    }
                }
                if (!found) continue;
                MATH_TransformPoint(p.pst_Position, &toOwner, &bestPoint);
                Friction(d, p, bestNormal);
                hit = true;
            }
        }
    }
    return hit;
}

void ObjectPass(MDF_tdst_Cloth* d)
{
    OBJ_tdst_GameObject* owner = d->pst_Owner;
    // Flag 0x4 turns collision with objects off. The candidates are those in the owner's overlap
    // report, so an owner without collision data meets no object.
    if ((d->ul_Flags & 0x4u) || !owner->pst_Extended || !owner->pst_Extended->pst_Collision) return;
    const COL_tdst_OverlapList* list = owner->pst_Extended->pst_Collision->pst_Report;
    if (!list || !list->ppst_Objects) return;
    // The count is held to the list's capacity, so that the loop cannot run past it.
    uint32_t n = std::min(list->ul_Count, COL_Cul_OverlapCapacity);
    for (uint32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = list->ppst_Objects[i];
        // With several hits the last one in list order is remembered, and a later pass may replace
        // it.
        if (o && o != owner && CollideObject(d, o)) d->pst_LastHit = o;
    }
}

// Leaves the counts as they were. A caller that keeps the cloth must set them to 0, as ClothLoad
// does, because the loops trust them.
void ClothFreeArrays(MDF_tdst_Cloth* d)
{
    OBJ_Free(d->pst_Particles);
    OBJ_Free(d->pst_Sticks);
    OBJ_Free(d->pst_Planes);
    d->pst_Particles = nullptr;
    d->pst_Sticks = nullptr;
    d->pst_Planes = nullptr;
}

void Defaults(MDF_tdst_Cloth* d)
{
    d->ul_Iterations = 2;
    d->ul_StickIterations = 2;
    d->st_Gravity = V{0.0f, 0.0f, -5.0f};
    // A factor of 1 means the step time follows the clamped frame time without smoothing.
    d->f_DtSmoothing = 1.0f;
    d->f_NoiseScaleU = d->f_NoiseScaleV = 0.8f;
    d->f_NoiseSpeedU = d->f_NoiseSpeedV = 1.2f;
    d->f_RestFriction = 0.5f;
    d->f_SlideFriction = 0.95f;
    d->f_SmoothedStep = 0.033333335f;
}

void ClothCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Cloth*>(OBJ_p_Alloc(sizeof(MDF_tdst_Cloth)));
    m->p_Data = d;
    m->ul_Flags = MDF_Cul_DisplayPass;
    if (source)
    {
        // A copy takes the source's parameters with arrays of its own, bound to its own owner.
        const auto* s = static_cast<const MDF_tdst_Cloth*>(source);
        *d = *s;
        // The assignment above also copied the source's array pointers. They must be replaced, or
        // both cloths would free the same memory.
        d->pst_Particles = MDF_CopyArray(s->pst_Particles, s->ul_ParticleCount);
        d->pst_Sticks = MDF_CopyArray(s->pst_Sticks, s->ul_StickCount);
        d->pst_Planes = MDF_CopyArray(s->pst_Planes, s->ul_PlaneCount);
        // A missing array gets a count of 0, since the loops test the count and not the pointer.
        if (!d->pst_Particles) d->ul_ParticleCount = 0;
        if (!d->pst_Sticks) d->ul_StickCount = 0;
        if (!d->pst_Planes) d->ul_PlaneCount = 0;
        // These pointers still lead into the source's bones or objects.
        for (uint32_t i = 0; i < d->ul_ParticleCount; ++i) d->pst_Particles[i].pst_Position = nullptr;
        d->pst_Owner = owner;
        MDF_Cloth_BindParticles(m);
    }
    else
    {
        Defaults(d);
        d->pst_Owner = owner;
        MDF_Cloth_BindParticles(m);
    }
    // The assignment brought over the source's last hit as well, which says nothing about this
    // cloth.
    d->pst_LastHit = nullptr;
    d->pst_Owner = owner;
}

void ClothDestroy(MDF_tdst_Modifier* m)
{
    // The arrays are reached through the data block, so they go first.
    if (auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data)) ClothFreeArrays(d);
    MDF_FreeData(m);
}

void ClothReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    if (!d) return;
    MDF_Cloth_BindParticles(m);
    d->f_NoiseOffsetU = d->f_NoiseOffsetV = 0.0f;
    d->f_SmoothedStep = 0.033333335f;
    // From here on the step time is the mean of the last one and the current frame's.
    d->f_DtSmoothing = 0.5f;
    // This moves bones after binding has recorded st_Prev. Flag 0x1, set by the binding, makes the
    // next Integrate record it again.
    MDF_Cloth_PlaceSkinBones(m->pst_Owner);
}

void AddWind(MDF_tdst_Cloth* d, float h)
{
    V w;
    bool wind = MDF_Wind_GetObjectWind(d->pst_Owner, &w);
    auto noise = [d](const MDF_tdst_ClothParticle& p) {
        float pt[2] = {d->f_NoiseOffsetU + d->f_NoiseScaleU * p.f_U, d->f_NoiseOffsetV + d->f_NoiseScaleV * p.f_V};
        // Noise around -1 to 1 is mapped to about 0 to 1, so a noise of 0 gives half strength.
        return (MDF_Noise2(&MATH_gst_Noise, pt) + 1.0f) * 0.5f;
    };
    if (wind)
    {
        // The wind is turned into the owner's frame, like gravity in ClothApply.
        MATH_RotateVector(&w, &d->st_OwnerInverse, &w);
        // When the object stands in wind, st_WindMin serves as a factor per axis; without it, it
        // is the lower bound of the cloth's own wind. A zero component shuts out the wind on that
        // axis.
        w = V{w.x * d->st_WindMin.x, w.y * d->st_WindMin.y, w.z * d->st_WindMin.z};
        for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
        {
            MDF_tdst_ClothParticle& p = d->pst_Particles[i];
            if (Free(p)) p.st_Wind = Add(p.st_Wind, Scale(w, noise(p)));
        }
    }
    else
    {
        // Equal bounds mean no wind of its own, even when they are not zero, and the noise offsets
        // then stand still.
        if (d->st_WindMax.x == d->st_WindMin.x && d->st_WindMax.y == d->st_WindMin.y &&
            d->st_WindMax.z == d->st_WindMin.z)
            return;
        V range = Sub(d->st_WindMax, d->st_WindMin);
        for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
        {
            MDF_tdst_ClothParticle& p = d->pst_Particles[i];
            // Each particle gets a value between the bounds: from 0 to 4 with a noise factor of
            // 0.25 it is 1. The U and V coordinates make neighbours differ smoothly.
            if (Free(p)) p.st_Wind = Add(p.st_Wind, Add(d->st_WindMin, Scale(range, noise(p))));
        }
    }
    d->f_NoiseOffsetU += h * d->f_NoiseSpeedU;
    d->f_NoiseOffsetV += h * d->f_NoiseSpeedV;
    // The noise repeats every 256 units, so taking off 512 causes no jump and keeps the offset
    // small enough for float precision.
    if (d->f_NoiseOffsetU > 512.0f) d->f_NoiseOffsetU -= 512.0f;
    if (d->f_NoiseOffsetV > 512.0f) d->f_NoiseOffsetV -= 512.0f;
}

void Integrate(MDF_tdst_Cloth* d, float h)
{
    OBJ_tdst_GameObject* owner = d->pst_Owner;
    bool first = (d->ul_Flags & 0x1u) != 0;
    bool follow = false;
    MATH_tdst_Matrix T;
    OBJ_tdst_Hierarchy* hier = (owner->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && owner->pst_Base
                                   ? owner->pst_Base->pst_Hierarchy
                                   : nullptr;
    // Unless flag 0x2 is set, the pinned particles follow the owner's initial father.
    if (!(d->ul_Flags & 0x2u) && hier && hier->pst_InitialFather && hier->pst_InitialFather->pst_Matrices)
    {
        MATH_tdst_Matrix g;
        // Where the owner would be if still attached to its father. Seen from the owner's present
        // frame, this is the motion the pinned particles have to make.
        MATH_MulMatrixMatrix(&g, &hier->st_LocalMatrix, hier->pst_InitialFather->pst_Matrices);
        MATH_MulMatrixMatrix(&T, &g, &d->st_OwnerInverse);
        // Removes scale and shear, so that the pinned particles are moved rigidly.
        MATH_OrthonormalizeMatrix(&T);
        // Detached, the owner no longer takes the father's motion through the hierarchy; the
        // pinned particles receive it through T.
        hier->pst_Father = nullptr;
        follow = true;
    }
    for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
    {
        MDF_tdst_ClothParticle& p = d->pst_Particles[i];
        if (!p.pst_Position) continue;
        V& pos = *p.pst_Position;
        if (Pinned(p))
        {
            if (!follow) continue;
            // For a pinned particle st_Prev keeps the rest position, not the last one. Each frame
            // transforms it anew, so errors do not add up.
            if (first) p.st_Prev = pos;
            MATH_TransformPoint(&pos, &T, &p.st_Prev);
            continue;
        }
        if (first) p.st_Prev = pos;
        // Verlet step: the position goes on by its last displacement plus acceleration times h
        // squared. Gravity -5 and h = 0.02 add -0.002.
        V next = Add(Sub(Scale(pos, 2.0f), p.st_Prev), Scale(p.st_Accel, h * h));
        p.st_Prev = pos;
        pos = next;
    }
    // Cleared after the loop, because every particle has to see the first step.
    d->ul_Flags &= ~0x1u;
}

void ClothApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    if (!d || (m->ul_Flags & MDF_Cul_Frozen) || !d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    // The hit reported is that of the latest step, null if nothing was touched.
    d->pst_LastHit = nullptr;
    float h = MDF_Cloth_StepTime(d, TIM_gf_FrameTime);
    // Has to come before wind, gravity, the father's motion and collisions, which all use this
    // inverse.
    MATH_InvertMatrix(&d->st_OwnerInverse, d->pst_Owner->pst_Matrices);
    AddWind(d, h);
    V g;
    MATH_RotateVector(&g, &d->st_OwnerInverse, &d->st_Gravity);
    for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
    {
        MDF_tdst_ClothParticle& p = d->pst_Particles[i];
        if (!Free(p)) continue;
        p.st_Accel = Add(Add(g, p.st_Wind), p.st_Impulse);
        // Wind and impulse act for one step; whatever is added afterwards counts for the next.
        p.st_Wind = p.st_Impulse = V{};
    }
    Integrate(d, h);
    // Sticks can pull particles back into obstacles, so each round starts with collisions again.
    // With the default counts of 2 and 2 there are four stick passes.
    for (uint32_t it = 0; it < d->ul_Iterations; ++it)
    {
        PlanePass(d);
        ObjectPass(d);
        for (uint32_t s = 0; s < d->ul_StickIterations; ++s) StickPass(d);
    }
    // The sticks had the last word in the loop, so obstacles are applied once more. Planes come
    // last and win over objects.
    ObjectPass(d);
    PlanePass(d);
}

uint32_t ClothLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    uint32_t format = OBJ_Cursor_U32(c);
    d->pst_Owner = m->pst_Owner;
    // Format 0 ends here and keeps the parameters from creation.
    if (format == 0) return uint32_t(c->pc - start);
    // The flags word exists in format 3 alone; reading it for another format would shift all that
    // follows.
    if (format == 3) d->ul_Flags = OBJ_Cursor_U32(c);
    d->ul_Iterations = OBJ_Cursor_U32(c);
    d->ul_StickIterations = OBJ_Cursor_U32(c);
    // Every frame runs iterations x stick iterations passes: a count beyond
    // any use would hang the frame.
    if (d->ul_Iterations > MDF_Cul_ClothMaxIterations || d->ul_StickIterations > MDF_Cul_ClothMaxIterations)
    {
        // With zero rounds ClothApply skips its loop, so the rejected counts cannot be run.
        d->ul_Iterations = d->ul_StickIterations = 0;
        c->b_Bad = true;
    }
    // Read in the order particles, sticks, planes; the initializers of one declaration run from
    // left to right.
    uint32_t np = OBJ_Cursor_U32(c), ns = OBJ_Cursor_U32(c), nq = OBJ_Cursor_U32(c);
    OBJ_Cursor_Vector(c, &d->st_Gravity);
    d->f_DtSmoothing = OBJ_Cursor_Float(c);
    OBJ_Cursor_Vector(c, &d->st_WindMin);
    OBJ_Cursor_Vector(c, &d->st_WindMax);
    d->f_NoiseScaleU = OBJ_Cursor_Float(c);
    d->f_NoiseScaleV = OBJ_Cursor_Float(c);
    d->f_NoiseSpeedU = OBJ_Cursor_Float(c);
    d->f_NoiseSpeedV = OBJ_Cursor_Float(c);
    // Format 1 has no friction values and keeps those already set.
    if (format > 1)
    {
        d->f_RestFriction = OBJ_Cursor_Float(c);
        d->f_SlideFriction = OBJ_Cursor_Float(c);
    }
    ClothFreeArrays(d);
    // The early return below must leave an empty cloth, with no count pointing at freed arrays.
    d->ul_ParticleCount = d->ul_StickCount = d->ul_PlaneCount = 0;
    // The three arrays must fit into what is left, together.
    if (c->b_Bad || uint64_t(np) * 16 + uint64_t(ns) * 12 + uint64_t(nq) * 16 > OBJ_Cursor_Left(c))
    {
        c->b_Bad = true;
        return uint32_t(c->pc - start);
    }
    if (np) d->pst_Particles = static_cast<MDF_tdst_ClothParticle*>(OBJ_p_Alloc(np * sizeof(MDF_tdst_ClothParticle)));
    if (ns) d->pst_Sticks = static_cast<MDF_tdst_ClothStick*>(OBJ_p_Alloc(ns * sizeof(MDF_tdst_ClothStick)));
    if (nq) d->pst_Planes = static_cast<MDF_tdst_ClothPlane*>(OBJ_p_Alloc(nq * sizeof(MDF_tdst_ClothPlane)));
    d->ul_ParticleCount = np;
    d->ul_StickCount = ns;
    d->ul_PlaneCount = nq;
    for (uint32_t i = 0; i < np; ++i)
    {
        MDF_tdst_ClothParticle& p = d->pst_Particles[i];
        p.ul_Flags = OBJ_Cursor_U32(c);
        // A group object number or a bone index; MDF_Cloth_BindParticles decides which and finds
        // the position.
        p.ul_Binding = OBJ_Cursor_U32(c);
        p.f_U = OBJ_Cursor_Float(c);
        p.f_V = OBJ_Cursor_Float(c);
    }
    for (uint32_t i = 0; i < ns; ++i)
    {
        MDF_tdst_ClothStick& s = d->pst_Sticks[i];
        s.ul_A = OBJ_Cursor_U32(c);
        s.ul_B = OBJ_Cursor_U32(c);
        s.f_Rest = OBJ_Cursor_Float(c);
        // A stick between particles the cloth does not have is bad content.
        if (s.ul_A >= np || s.ul_B >= np) c->b_Bad = true;
    }
    for (uint32_t i = 0; i < nq; ++i)
    {
        OBJ_Cursor_Vector(c, &d->pst_Planes[i].st_Normal);
        d->pst_Planes[i].f_D = OBJ_Cursor_Float(c);
    }
    return uint32_t(c->pc - start);
}

MDF_tdst_Cloth* FirstCloth(OBJ_tdst_GameObject* o)
{
    MDF_tdst_Modifier* m = MDF_FindModifier(o, 18, true, 0);
    return m ? static_cast<MDF_tdst_Cloth*>(m->p_Data) : nullptr;
}
}  // namespace

// Two-dimensional gradient noise: the gradients at the four corners of the point's cell are
// blended smoothly, giving a value that repeats every 256 units.
float MDF_Noise2(const MATH_tdst_NoiseTables* tables, const float point[2])
{
    // The shift makes coordinates down to -4096 positive, so that the integer cast rounds down.
    // Being a multiple of 256, it leaves the pattern in place.
    float tx = point[0] + 4096.0f, ty = point[1] + 4096.0f;
    // From 2^24 on every float is whole; NaN too: no noise.
    if (!(std::fabs(tx) < 16777216.0f) || !(std::fabs(ty) < 16777216.0f)) return 0.0f;
    int32_t ix = int32_t(tx), iy = int32_t(ty);
    // Corner indices wrap at 256, so cell 255 joins cell 0.
    int32_t bx0 = ix & 255, bx1 = (bx0 + 1) & 255, by0 = iy & 255, by1 = (by0 + 1) & 255;
    // Offsets to the near and far corner: 0.25 gives 0.25 and -0.75.
    float rx0 = tx - float(ix), rx1 = rx0 - 1.0f, ry0 = ty - float(iy), ry1 = ry0 - 1.0f;
    int32_t i = tables->p[bx0], j = tables->p[bx1];
    auto corner = [tables](int32_t b, float rx, float ry) { return rx * tables->g2[b][0] + ry * tables->g2[b][1]; };
    // The curve 3t^2 - 2t^3 is flat at both ends, which hides the cell borders; 0.25 becomes
    // 0.15625.
    float sx = rx0 * rx0 * (3.0f - 2.0f * rx0), sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
    // The index is a table entry plus up to 255, so the table must reach beyond 256 entries.
    float u = corner(tables->p[i + by0], rx0, ry0), v = corner(tables->p[j + by0], rx1, ry0);
    float a = u + sx * (v - u);
    u = corner(tables->p[i + by1], rx0, ry1);
    v = corner(tables->p[j + by1], rx1, ry1);
    float b = u + sx * (v - u);
    return a + sy * (b - a);
}

// Updates the stored average, so it should be called once per step; a second call would smooth
// twice.
float MDF_Cloth_StepTime(MDF_tdst_Cloth* d, float frameTime)
{
    // Very short and very long frames are held between 5 ms and about 1/30 s, since the Verlet
    // step becomes unstable with large steps.
    float delta = std::clamp(frameTime, 0.005f, 0.0333333f);
    float k = d->f_DtSmoothing;
    // With a factor of 0.5, a stored step of 0.03 and a frame of 0.02, the new step is 0.025.
    d->f_SmoothedStep = (1.0f - k) * d->f_SmoothedStep + k * delta;
    return d->f_SmoothedStep > 0.033333335f ? 0.033333335f : d->f_SmoothedStep;
}

int32_t MDF_Cloth_BindParticles(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Cloth*>(m->p_Data);
    // Tells the next Integrate to start every particle without speed.
    d->ul_Flags |= 0x1u;
    bool grouped = MDF_GetGroup(m) != nullptr;
    uint32_t count = 0;
    // A group takes precedence; the owner's skeleton is used when there is none.
    MATH_tdst_Matrix* bones = grouped ? nullptr : ClothBoneMatrices(m->pst_Owner, &count);
    for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
    {
        MDF_tdst_ClothParticle& p = d->pst_Particles[i];
        // An unresolved binding stays null, and the particle then sits out every step. Bound
        // pointers lead straight into matrices, so bind again if those are replaced.
        p.pst_Position = nullptr;
        if (grouped)
        {
            OBJ_tdst_GameObject* o = MDF_GetGroupObject(m, int32_t(p.ul_Binding));
            if (o && o->pst_Matrices) p.pst_Position = &o->pst_Matrices->T;
        }
        else if (bones && p.ul_Binding < count)
            p.pst_Position = &bones[p.ul_Binding].T;
        if (!p.pst_Position) continue;
        p.st_Prev = *p.pst_Position;
        p.st_Accel = p.st_Wind = p.st_Impulse = V{};
    }
    // Reports that a group or skeleton was found, not that every particle was bound.
    return grouped || bones ? 1 : 0;
}

void MDF_Cloth_PlaceSkinBones(OBJ_tdst_GameObject* owner)
{
    if (!owner || (owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)) return;
    GEO_tdst_Geometry* g = GEO_pst_FromObject(static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(owner)));
    const GEO_tdst_SkinBlock* skin = g ? g->pst_SkinBlock : nullptr;
    uint32_t count = 0;
    MATH_tdst_Matrix* bones = ClothBoneMatrices(owner, &count);
    if (!skin || !skin->dpst_Bones || !bones) return;
    for (uint32_t b = 0; b < skin->uw_BoneCount; ++b)
    {
        const GEO_tdst_Bone* bone = skin->dpst_Bones[b];
        // A record naming a bone the skeleton lacks places nothing.
        if (!bone || bone->uw_BoneIndex >= count) continue;
        // Only the translation is taken over; the bone keeps its rotation.
        bones[bone->uw_BoneIndex].T = bone->st_Reference.T;
        bones[bone->uw_BoneIndex].lType |= MATH_Cul_TypeTranslation;
    }
    for (uint32_t i = 0; i < count; ++i) bones[i].T = V{-bones[i].T.x, -bones[i].T.y, -bones[i].T.z};
}

float MDF_Type18_GetMeanMotion(OBJ_tdst_GameObject* o)
{
    MDF_tdst_Cloth* d = FirstCloth(o);
    // Also keeps the division by the squared frame time away from zero.
    if (!d || !(TIM_gf_FrameTime > 0.0f)) return 0.0f;
    float sum = 0.0f;
    uint32_t n = 0;
    for (uint32_t i = 0; i < d->ul_ParticleCount; ++i)
    {
        const MDF_tdst_ClothParticle& p = d->pst_Particles[i];
        if (!Free(p)) continue;
        V v = Sub(*p.pst_Position, p.st_Prev);
        sum += MATH_f_NormVector(&v);
        ++n;
    }
    if (!n) return 0.0f;
    // Mean displacement divided by time squared, so it has the unit of an acceleration: 0.01 at
    // 0.02 s gives 25.
    return sum / float(n) / (TIM_gf_FrameTime * TIM_gf_FrameTime);
}

void MDF_Cloth_SetWindRange(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* minimum, const MATH_tdst_Vector* maximum)
{
    // Takes effect at the next step. An object without a cloth is ignored.
    if (MDF_tdst_Cloth* d = FirstCloth(o))
    {
        d->st_WindMin = *minimum;
        d->st_WindMax = *maximum;
    }
}

OBJ_tdst_GameObject* MDF_Cloth_GetLastHit(OBJ_tdst_GameObject* o)
{
    MDF_tdst_Cloth* d = FirstCloth(o);
    return d ? d->pst_LastHit : nullptr;
}

const MDF_tdst_Desc MDF_gst_Desc_Cloth = {18, ClothCreate, ClothDestroy, ClothApply, MDF_EmptyOperation,
                                          ClothLoad, ClothReinit, nullptr};
