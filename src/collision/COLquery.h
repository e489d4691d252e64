#pragma once
// Geometric questions the AI asks about the running world: which objects
// stand in a zone, touch a bounding volume or a zone, lie near a point, or
// were crossed by a zone swept between two frames. They read the world's
// tables and the volume and zone tests and change nothing. Every query
// skips free entries, objects without status 0x40000, the asker itself and
// objects failing the AI object filter (selector, required, forbidden).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// Links of a holder's singly linked object list.
struct COL_tdst_ObjectLink
{
    COL_tdst_ObjectLink* pst_Next;
    OBJ_tdst_GameObject* pst_Object;  ///< not owned
};

/// Fills out (at most capacity) with the objects passing the filter and the
/// test of the code's low 8 bits, in table order; answers their number.
/// Codes 0 to 15: the asker's zone n meets the object's zone of that number
/// (detection-zone table; the asker needs identity 0x400); 238/250: the
/// asker's centre / position in the object's zone n (detection-zone table);
/// 239/251: the object's centre / position in the asker's zone n (active
/// table); 252/253: the asker's position in the object's volume / the
/// object's position in the asker's (active table); 254: the object's zone n
/// against the asker's volume (detection-zone table); 255: the asker's zone
/// n against the object's volume (active table). Codes and zone numbers that
/// name no zone (16 to 237, 240 to 249, n above 15) answer nothing.
uint32_t COL_CollectObjects(OBJ_tdst_GameObject* asker, uint32_t selector, uint32_t required, uint32_t forbidden,
                            uint32_t n, WOR_tdst_World* world, OBJ_tdst_GameObject** out, uint32_t capacity,
                            uint32_t code);
/// The first active object passing the filter whose translation lies
/// strictly closer than distance to the point; null when none or no world.
OBJ_tdst_GameObject* COL_FindObjectNear(WOR_tdst_World* world, const MATH_tdst_Vector* point, float distance,
                                        uint32_t selector, uint32_t required, uint32_t forbidden);
/// The objects of the holder's list that belong to a world and pass the
/// filter, at most capacity; answers their number.
uint32_t COL_CollectLinked(const COL_tdst_ObjectLink* holder, uint32_t selector, uint32_t required,
                           uint32_t forbidden, OBJ_tdst_GameObject** out, uint32_t capacity);
/// 1 when segment P-Q, carried by the asker from its previous matrix (its
/// zone set's) to its current one, sweeps through the other's zone n (active,
/// zone flag 0x04); both objects need status 0x1 and zone sets.
int COL_ZoneSwept(OBJ_tdst_GameObject* asker, const MATH_tdst_Vector* p, const MATH_tdst_Vector* q,
                  OBJ_tdst_GameObject* other, uint32_t n);
/// The detection-zone objects (other than the asker, passing the filter)
/// whose zone n the asker's swept segment crosses, at most capacity; 0 when
/// the capacity is 0 or the asker lacks identity 0x400.
uint32_t COL_CollectSwept(WOR_tdst_World* world, OBJ_tdst_GameObject* asker, const MATH_tdst_Vector* p,
                          const MATH_tdst_Vector* q, uint32_t n, uint32_t selector, uint32_t required,
                          uint32_t forbidden, OBJ_tdst_GameObject** out, uint32_t capacity);
