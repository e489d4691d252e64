#pragma once
// The interactive-object registry (model IO_Manager, one instance on the
// object 0xb60024a9). Interactive objects register under an IO type and
// a numeric key; the hero, the companion and the level scripts find them
// through it; level controllers listen to the objects' notices (message 2,
// value 3 = 352, value 4 = the notifying object's key).
//
// IO types: 1 box, 2 rotating lever, 9 pull handle, 10 breakable, 11
// trapeze and hang triggers, 12 power reservoir, 13 companion-worked
// object, 14 rail rider. The manager gives them no meaning beyond the
// type tests of its searches.
//
// Every procedure takes the manager object first and runs with it as the
// current object. Without a manager (or with one of another layout, which
// is reported) each does nothing and answers 0. Object arguments may be
// the main actors; stored 1 and 2 references are compared as the main
// actors they name, and count as free while that actor does not exist.
//
// Registered functions: IO_Manager_Init (initial track), IO_Manager_Trk_Relay
// (slot 0 every frame: relays the notices its box receives) and
// IO_Manager_OnRemove (AI event 6: closes the registry).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

namespace objects
{
/// The manager's object and the game-state word that says the registry is open.
constexpr uint32_t kIoManagerKey = 0xb60024a9u;
constexpr uint32_t kRegistryOpenWord = 280;
/// The best-object search's tests (bits of its flags).
constexpr int32_t kTestHeight = 2, kTestDistance = 4, kTestFacing = 8;
/// At most this many objects pass a best-object search; later ones are ignored.
constexpr int32_t kMaxCandidates = 30;
}  // namespace objects

// ---------------------------------------------------------------- registered functions
int IO_Manager_Init();
int IO_Manager_Trk_Relay();
int IO_Manager_OnRemove();

// ---------------------------------------------------------------- the object list
/// Appends {object, type} unless the object is listed already (it keeps its
/// first type). A full list (100) refuses the object.
void IO_Manager_fnv_AddObject(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* object);
/// Takes the object out; the last entry moves into its place (the type
/// argument plays no part).
void IO_Manager_fnv_RemoveObject(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* object);
/// The object's IO type; 0 when it is not registered.
int32_t IO_Manager_fni_GetObjectType(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);

// ---------------------------------------------------------------- the key table
/// Stores {key, object} in the first free entry unless the object holds an
/// entry already (its key stays); key -1 and a full table store nothing.
void IO_Manager_fnv_SetObjectKey(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object, int32_t key);
/// Frees the first entry that holds the object.
void IO_Manager_fnv_ClearObjectKey(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
/// The object of the lowest entry of the key (the stored reference); null
/// for none.
OBJ_tdst_GameObject* IO_Manager_fno_GetObjectByKey(OBJ_tdst_GameObject* manager, int32_t key);

// ---------------------------------------------------------------- listeners
/// Stores the listener in the first free entry unless it holds one already;
/// a full list stores nothing; the manager itself is refused (logged).
void IO_Manager_fnv_AddListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener);
void IO_Manager_fnv_RemoveListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener);
/// A copy of the message to every listener, in entry order.
void IO_Manager_fnv_NotifyListeners(OBJ_tdst_GameObject* manager, const AI_tdst_Message* message);
/// out = 1 when the state query of a listener that is a level controller
/// answers yes (the first such answer ends the scan); else 0.
void IO_Manager_fnb_AskListeners(OBJ_tdst_GameObject* manager, int32_t* out);

// ---------------------------------------------------------------- searches
/// The registered object of the type nearest to the position among those
/// passing the tests of the flags (height band inclusive, distance,
/// facing); only the first 30 passing objects count. An object whose
/// position is not finite never passes; a position or direction argument
/// that is not finite finds nothing.
OBJ_tdst_GameObject* IO_Manager_fno_FindBestObject(OBJ_tdst_GameObject* manager, int32_t flags, int32_t type,
                                                   const MATH_tdst_Vector& position,
                                                   const MATH_tdst_Vector& direction, float maxDistance,
                                                   float minFacing, float lowest, float highest);
/// Breaks every registered breakable (type 10) the segment reaches (its
/// nearest point within the object's bounding radius x sqrt(1.2)).
void IO_Manager_fnv_BreakObjectsNearSegment(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& start,
                                            const MATH_tdst_Vector& end);

// ---------------------------------------------------------------- grab search
/// The object owning the graspable line event (an edge facing the actor,
/// or a lever grip) nearest the actor in the box in front of him; null for
/// none. Stores the grab point, normal and (for an edge) the edge length,
/// all zero when nothing is found. offset is how far from the edge the
/// actor's grab point lies.
OBJ_tdst_GameObject* IO_Manager_fno_FindGrabObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                                   float offset);
MATH_tdst_Vector IO_Manager_fnv_GetGrabPoint(OBJ_tdst_GameObject* manager);
MATH_tdst_Vector IO_Manager_fnv_GetGrabNormal(OBJ_tdst_GameObject* manager);
float IO_Manager_fnf_GetGrabLength(OBJ_tdst_GameObject* manager);

// ---------------------------------------------------------------- names the hero's scripts use
/// The hero's push-pull search: the grab search, with the grab point and
/// normal as the target place and direction it leaves.
inline OBJ_tdst_GameObject* IO_Manager_fno_GetNearestObject(OBJ_tdst_GameObject* manager,
                                                            OBJ_tdst_GameObject* from, float range)
{
    return IO_Manager_fno_FindGrabObject(manager, from, range);
}
inline MATH_tdst_Vector IO_Manager_fnv_GetTargetPos(OBJ_tdst_GameObject* manager)
{
    return IO_Manager_fnv_GetGrabPoint(manager);
}
inline MATH_tdst_Vector IO_Manager_fnv_GetTargetDir(OBJ_tdst_GameObject* manager)
{
    return IO_Manager_fnv_GetGrabNormal(manager);
}
inline void IO_Manager_fnv_StrikeObjectsOnSegment(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& a,
                                                  const MATH_tdst_Vector& b)
{
    IO_Manager_fnv_BreakObjectsNearSegment(manager, a, b);
}

// ---------------------------------------------------------------- generic reads of an object's variables
/// Words of the object's own variable block by position (0 without one,
/// or when the block is shorter): the integer at 0x11C, the sound event at
/// 0x0C8, the integer at 0x030 as a float.
int32_t IO_fni_GetParam(OBJ_tdst_GameObject* object);
int32_t IO_fni_GetSound(OBJ_tdst_GameObject* object);
float IO_fnf_GetKind(OBJ_tdst_GameObject* object);
