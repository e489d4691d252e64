// Triangle burst (modifier type 2).

#include "modifier/MDFburst.h"

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFcamera.h"
#include "pc/TIMframe.h"

namespace
{
// Replaces a geometry by a copy in which each triangle has three points of its own, then moves
// those points outward and down over time. BurstCreate builds the copy through Assemble, which
// keeps each triangle's flight direction in the copy's normals. BurstApply puts the copy into the
// visual and advances its points, and BurstUnapply puts the own geometry back. Since the points
// are moved in place, BurstReinit has to copy them afresh to start over. When BurstCreate gives
// up, the data stays null and the other operations do nothing.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

// The stride counts 16-bit units, not bytes, because it is added to a uint16_t pointer.
const uint16_t* Triangle(const MDF_tdst_GeometryView& g, int32_t element, int32_t i)
{
    return g.ppuw_Triangles[element] + size_t(i) * g.ul_TriangleStride;
}

/// Copies the corners of the own geometry's triangles into the burst points
/// (and, with directions, stores each triangle's direction three times and
/// renumbers the corners); false when a corner names no point.
bool Assemble(const MDF_tdst_GeometryView& own, MDF_tdst_GeometryView& burst, bool directions)
{
    int32_t v = 0;
    for (int32_t e = 0; e < own.l_ElementCount; ++e)
        for (int32_t i = 0; i < own.pl_TriangleCounts[e]; ++i)
        {
            const uint16_t* t = Triangle(own, e, i);
            // The sum of the corners points the same way as the triangle's centre seen from the
            // origin, so dividing by three is unnecessary before normalizing.
            MATH_tdst_Vector sum{0, 0, 0};
            for (int k = 0; k < 3; ++k)
            {
                // Checks both sides: the corner must name a point of the own geometry, and the
                // copy must have room for it.
                if (t[k] >= own.l_PointCount || v + k >= burst.l_PointCount) return false;
                burst.pst_Points[v + k] = own.pst_Points[t[k]];
                MATH_AddVector(&sum, &sum, &own.pst_Points[t[k]]);
            }
            if (directions)
            {
                // A triangle centred on the origin gets a zero direction and only falls.
                MATH_tdst_Vector n;
                MATH_NormalizeVectorOrZero(&n, &sum);
                // Writes to the copy's index list, which is needed once; BurstReinit passes false
                // because indices and directions are still valid.
                uint16_t* out = const_cast<uint16_t*>(Triangle(burst, e, i));
                for (int k = 0; k < 3; ++k)
                {
                    if (burst.pst_Normals) burst.pst_Normals[v + k] = n;
                    out[k] = uint16_t(v + k);
                }
            }
            // Runs on across elements, so the third triangle overall owns points 6, 7 and 8.
            v += 3;
        }
    return true;
}

void BurstCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void*)
{
    // A copy is built from its own owner's geometry, never from the source block.
    m->ul_Flags |= MDF_Cul_DisplayPass;
    // Set first, so that each early return below leaves a modifier without data.
    m->p_Data = nullptr;
    auto* go = static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(owner));
    MDF_tdst_GeometryView own{};
    if (!go || !MDF_gpfn_GetGeometry(go, &own) || !own.pl_TriangleCounts || !own.ppuw_Triangles) return;
    int64_t triangles = 0;
    // Summed in 64 bits so that the limit check cannot overflow. The largest geometry accepted has
    // 21845 triangles, which makes exactly 65535 points.
    for (int32_t e = 0; e < own.l_ElementCount; ++e) triangles += own.pl_TriangleCounts[e];
    // Renumbered corners are 16-bit point indices.
    if (triangles * 3 > 0xFFFF) return;
    GFX_tdst_Object* copy = MDF_gpfn_CreateGeometry(go, int32_t(triangles * 3));
    MDF_tdst_GeometryView burst{};
    if (!copy) return;
    if (!MDF_gpfn_GetGeometry(copy, &burst) || burst.l_ElementCount != own.l_ElementCount ||
        !Assemble(own, burst, true))
    {
        // No data block exists yet to own the copy, so it has to be released here.
        GFX_Release(copy);
        return;
    }
    auto* d = static_cast<MDF_tdst_Burst*>(MDF_AllocData(m, sizeof(MDF_tdst_Burst), nullptr));
    d->pst_Burst = copy;
    d->pst_Own = go;
    d->l_TriangleCount = int32_t(triangles);
    d->l_VertexCount = int32_t(triangles * 3);
    d->l_ElementCount = own.l_ElementCount;
    d->f_Speed = 1.0f;
    d->f_Fall = -0.5f;
}

void BurstDestroy(MDF_tdst_Modifier* m)
{
    // The burst geometry goes with the data.
    if (auto* d = static_cast<MDF_tdst_Burst*>(m->p_Data)) GFX_Release(d->pst_Burst);
    MDF_FreeData(m);
}

void BurstApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Burst*>(m->p_Data);
    OBJ_tdst_Visual* v = VisualOf(MDF_CurrentObject() ? MDF_CurrentObject() : m->pst_Owner);
    MDF_tdst_GeometryView burst{};
    if (!d || !v || !MDF_gpfn_GetGeometry(d->pst_Burst, &burst)) return;
    // Takes over a geometry that was changed since the last call. The test keeps the burst from
    // being recorded as the own geometry when two applies follow each other.
    if (v->pst_GO != d->pst_Burst) d->pst_Own = v->pst_GO;
    v->pst_GO = d->pst_Burst;
    float t = d->f_Time, g = t + TIM_gf_FrameTime, s = d->f_Speed;
    // Both are increments between the old and new time, so they add up to speed * t and speed *
    // fall * t squared at any frame rate. From t = 1 with a frame of 0.5, speed 1 and fall -0.5,
    // the points move 0.5 outward and -0.625 in z.
    float along = s * (g - t), fall = s * d->f_Fall * (g * g - t * t);
    for (int32_t i = 0; i < burst.l_PointCount; ++i)
    {
        if (burst.pst_Normals) MATH_AddScaleVector(&burst.pst_Points[i], &burst.pst_Points[i], &burst.pst_Normals[i], along);
        burst.pst_Points[i].z += fall;
    }
    d->f_Time = g;
}

void BurstUnapply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Burst*>(m->p_Data);
    OBJ_tdst_Visual* v = VisualOf(MDF_CurrentObject() ? MDF_CurrentObject() : m->pst_Owner);
    // If the visual no longer shows the burst, something else was set meanwhile and is left in
    // place.
    if (!d || !v || v->pst_GO != d->pst_Burst) return;
    v->pst_GO = d->pst_Own;
}

void BurstReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Burst*>(m->p_Data);
    MDF_tdst_GeometryView own{}, burst{};
    if (!d) return;
    // The time and the points have to go back together, since BurstApply only adds the difference
    // from the stored time.
    d->f_Time = 0.0f;
    if (MDF_gpfn_GetGeometry(d->pst_Own, &own) && MDF_gpfn_GetGeometry(d->pst_Burst, &burst) && own.pl_TriangleCounts)
        Assemble(own, burst, false);
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_Burst = {2, BurstCreate, BurstDestroy, BurstApply, BurstUnapply,
                                          MDF_LoadSkipWord, BurstReinit, nullptr};
