// Collision passes; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingCollision.h"

#include "collision/COLreport.h"

#include <cmath>
#include <utility>


bool COL_BoxInCone(const MATH_tdst_Vector* apex, float length, const MATH_tdst_Vector* axis,
                   const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, float outerAngle)
{
    // The box as its bounding sphere against the cone.
    const MATH_tdst_Vector centre = {(min->x + max->x) * 0.5f, (min->y + max->y) * 0.5f, (min->z + max->z) * 0.5f};
    const MATH_tdst_Vector half = {(max->x - min->x) * 0.5f, (max->y - min->y) * 0.5f, (max->z - min->z) * 0.5f};
    const float r = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    const MATH_tdst_Vector d = {centre.x - apex->x, centre.y - apex->y, centre.z - apex->z};
    const float t = d.x * axis->x + d.y * axis->y + d.z * axis->z;
    if (t < -r || t > length + r) return false;
    const MATH_tdst_Vector perp = {d.x - t * axis->x, d.y - t * axis->y, d.z - t * axis->z};
    const float p = std::sqrt(perp.x * perp.x + perp.y * perp.y + perp.z * perp.z);
    return p <= t * std::tan(outerAngle) + r / std::cos(outerAngle);
}

bool COL_RayBoxHit(const MATH_tdst_Vector* o, const MATH_tdst_Vector* dir, const MATH_tdst_Vector* min,
                   const MATH_tdst_Vector* max, MATH_tdst_Vector* hit, float maxDistance)
{
    const float org[3] = {o->x, o->y, o->z}, d[3] = {dir->x, dir->y, dir->z};
    const float lo[3] = {min->x, min->y, min->z}, hi[3] = {max->x, max->y, max->z};
    float t0 = 0.0f, t1 = maxDistance;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] == 0.0f)
        {
            if (org[i] < lo[i] || org[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - org[i]) / d[i], b = (hi[i] - org[i]) / d[i];
        if (a > b) std::swap(a, b);
        if (a > t0) t0 = a;
        if (b < t1) t1 = b;
        if (t0 > t1) return false;
    }
    if (hit) *hit = {org[0] + t0 * d[0], org[1] + t0 * d[1], org[2] + t0 * d[2]};
    return true;
}
OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t preferred,
                                        uint32_t fallback)
{
    return COL_Report_FindOther(o, w, preferred, fallback);
}

void GRID_DisplayStep(CAM_tdst_Camera*, WOR_tdst_World*) {}  // not built yet
