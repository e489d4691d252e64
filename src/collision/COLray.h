#pragma once
// Ray casts and sphere queries outside the per-frame pass. A cast follows
// the segment origin + t x vector, t from 0 to the range (the vector's length
// is the unit), and answers the nearest object hit; the hit itself (object,
// point, normal, element, triangle, global face number, game material) is
// kept in the world as its last ray hit, which the AI reads afterwards and
// the report queries' mask 0xFFFF uses. Objects take part when their status
// holds 0x40000 and 0x1 and the AI object filter takes them; their bounding
// volume is tested before any geometry.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// The AI object filter a cast passes through.
struct COL_tdst_RayFilter
{
    uint32_t ul_Selector;
    uint32_t ul_Required;
    uint32_t ul_Forbidden;
};

// Options of the casts through collision objects.
constexpr uint32_t COL_Cul_RayRecordPassed = 0x1;   ///< objects with status 0x1000000 go to the passed-through list
constexpr uint32_t COL_Cul_RaySkipFiltered = 0x2;   ///< materials meeting the caster's zone filter mask
constexpr uint32_t COL_Cul_RaySkip1000 = 0x4;       ///< materials flagged 0x1000
constexpr uint32_t COL_Cul_RaySkip200000 = 0x8;     ///< materials flagged 0x200000

/// Bounding-volume pre-tests; distance receives the entry distance (-1.0 for
/// an origin inside).
int COL_RayHitSphereVolume(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, OBJ_tdst_GameObject* object,
                           float* distance, float range);
int COL_RayHitBoxVolume(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, OBJ_tdst_GameObject* object,
                        float* distance, float range);
/// box: minimum then maximum, in world coordinates.
int COL_RayHitAABox(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, const MATH_tdst_Vector box[2],
                    float* distance, float range);
int COL_RayHitCylinderVolume(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector,
                             OBJ_tdst_GameObject* object, float range);

/// The nearest object whose collision objects the segment meets (never the
/// caster); clears the passed-through list first. With anyHit given, *anyHit
/// starts at 1 and becomes 0 at the first hit, and the cast answers null at
/// once (the caller only asks whether anything is hit).
OBJ_tdst_GameObject* COL_RayCastObjects(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                        const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, float range,
                                        const COL_tdst_RayFilter* filter, int* anyHit, uint32_t options);
/// The same through the caster's overlap list only (objects with a collision
/// set, the excluded object left out). A caster without collision-mover
/// zones filters materials with defaultFilterMask.
OBJ_tdst_GameObject* COL_RayCastNeighbours(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                           const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, float range,
                                           const COL_tdst_RayFilter* filter, OBJ_tdst_GameObject* exclude,
                                           int* anyHit, uint32_t options, uint16_t defaultFilterMask = 0);
/// The nearest hit against visible geometry (visuals flagged 0x08 whose
/// graphic object is a geometry) and volume collision objects; with
/// skipFlagged, objects with status 0x1000000 are left out. The hit keeps a
/// null material.
OBJ_tdst_GameObject* COL_RayCastVisuals(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                        const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, float range,
                                        const COL_tdst_RayFilter* filter, int* anyHit, bool skipFlagged);
// Bits of the free-direction search's flags.
constexpr uint32_t COL_Cul_FreeDirectionFound = 0x10;  ///< a free direction was found
constexpr uint32_t COL_Cul_FreeDirectionSide = 0x20;   ///< the one found is not reachable from the caster

/// A move of move's length along the first free one of 17 directions around
/// move (move itself, six turns about Z and the opposite, the same for its
/// horizontal part, and a side direction), cast with the visual caster from
/// the origin snapped to a 0.1 grid. A free direction whose end the caster's
/// position also sees is taken at once (flag 0x10); else the first free one
/// (0x10 and 0x20); none leaves both flags clear and answers the last
/// candidate. The other bits of *flags are kept.
MATH_tdst_Vector COL_FindFreeDirection(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                       const MATH_tdst_Vector* origin, const MATH_tdst_Vector* move,
                                       const COL_tdst_RayFilter* filter, bool skipPassed, uint32_t* flags);
/// The nearest object whose sphere or box volume the segment meets; an origin
/// inside does not count. No geometry test, nothing stored.
OBJ_tdst_GameObject* COL_RayCastBounds(WOR_tdst_World* world, const MATH_tdst_Vector* origin,
                                       const MATH_tdst_Vector* vector, float range, const COL_tdst_RayFilter* filter,
                                       bool skipPassed);

// Flags of the sphere query.
constexpr uint32_t COL_Cul_SphereSkipPassed = 0x1;
constexpr uint32_t COL_Cul_SphereSkipFiltered = 0x2;
constexpr uint32_t COL_Cul_SphereSkip1000 = 0x4;
constexpr uint32_t COL_Cul_SphereSkip200000 = 0x8;

/// Counts every collision object or triangle of the active objects (other
/// than the query object) that meets the sphere, storing the object each
/// time while fewer than capacity are stored; the count may exceed it.
uint32_t COL_GetObjectsInSphere(WOR_tdst_World* world, OBJ_tdst_GameObject* queryObject,
                                const MATH_tdst_Vector* centre, float radius, const COL_tdst_RayFilter* filter,
                                uint32_t flags, OBJ_tdst_GameObject** out, uint32_t capacity);
/// The sphere meets the object's bounding volume.
int COL_SphereHitsVolume(const MATH_tdst_Vector* centre, float radius, OBJ_tdst_GameObject* object);

/// The point on the top (downward: bottom) edge of the wall that the last ray
/// hit (fromRayHit) or the object's first wall or ceiling report touches,
/// kept margin away from the edge's ends; walks up to 15 triangles across
/// shared edges and leaves the last triangle's normal as the world's last
/// hit normal. Zero without a source.
void COL_FindWallEdgePoint(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out, float margin, bool downward,
                           bool fromRayHit);
