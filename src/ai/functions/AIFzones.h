#pragma once
// AI zones: objects scripts declare as zones, the moving AI objects each AI
// pass files under the first zone holding their position, and the view mark
// (control flag 0x20000, which the display pass skips) set on groups and
// zones at once. An object's zone and slot are its extended record's
// w_AIList and w_AIListIndex (-1 for none).

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_ObjectArray;

constexpr int32_t AI_Cl_MaxZones = 50;
constexpr int32_t AI_Cl_MaxZoneMembers = 100;

extern OBJ_tdst_GameObject* AI_gapst_Zones[AI_Cl_MaxZones];
extern int32_t AI_gi_NbZones;
extern int32_t AI_gai_ZoneMemberCount[AI_Cl_MaxZones];
extern OBJ_tdst_GameObject* AI_gaapst_ZoneMembers[AI_Cl_MaxZones][AI_Cl_MaxZoneMembers];

/// Files the object under the first zone whose volume holds its position
/// (none for an object with control flag 0x10000000); a change of zone
/// (into none included) clears its view mark. A full zone refuses the object (logged): it is then
/// in no zone.
void AI_UpdateObjectZone(OBJ_tdst_GameObject* object);
/// Takes a removed object out of its zone (its slot is filled by the zone's
/// last member, the freed last slot cleared).
void AI_RemoveObjectFromZone(OBJ_tdst_GameObject* object);
/// Empties the zone table.
void AI_ResetZones();

/// With on set, the object becomes the next zone (no members) and its index
/// is answered; -1 otherwise, or when 50 zones exist (logged).
int32_t AI_EvalFunc_OBJZoneRegister_C(OBJ_tdst_GameObject* object, int32_t on);
/// The last zone takes the object's place; the object's members leave every
/// zone and lose their view mark. Nothing when the object is no zone.
void AI_EvalFunc_OBJZoneUnregister_C(OBJ_tdst_GameObject* object);
/// View mark on or off for the object's group and for zone z (none when z is
/// -1, 0xffff or not below the zone count).
void AI_EvalFunc_OBJSetViewMark_C(OBJ_tdst_GameObject* object, int32_t zone, int32_t on);
/// Control flag 0x10000 (left out of the zone update) on every member of the
/// object's group.
void AI_EvalFunc_OBJGroupSkipZones_C(OBJ_tdst_GameObject* object);
/// The members of the object's group and of zone z get the view mark unless
/// one of the candidates (a null-ended array) in view v hides them: each
/// candidate in view narrows the view's side planes to its box, and what is
/// inside the narrowed view loses the mark. A candidate box reaching outside
/// the camera's forward cone ends the test with no mark changed.
void AI_EvalFunc_OBJGroupViewMark_C(OBJ_tdst_GameObject* object, const AI_tdst_ObjectArray* candidates,
                                    int32_t view, int32_t zone);
