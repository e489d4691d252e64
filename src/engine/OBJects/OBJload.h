#pragma once
// Reading game objects (".gao" files) and the steps that run on loaded
// objects: the world's object list, the resolution pass, the post-load
// fix-up, the re-initialisation of a loaded object and the preparation of its
// collision records.

#include <cstdint>
#include <vector>

#include "engine/OBJects/OBJloadcursor.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct WOR_tdst_World;

constexpr uint32_t OBJ_Cul_GaoMaxVersion = 10;

/// The ".gao" reader handed to LOA_AddPendingRef for every game-object key:
/// reads the file at pos (or the next stream record in speed mode) and
/// answers the new object, or null for a wrong tag or bad content. Also
/// stored in OBJ_gpst_LastLoaded. A version above 10 ends in the fatal report.
void* OBJ_ul_CallbackLoadGameObject(uint32_t pos);
/// Reads one object from bytes already in memory (key named in errors).
OBJ_tdst_GameObject* OBJ_ReadGameObject(const uint8_t* data, uint32_t length, uint32_t key);
/// True for a live object built by the object reader. A content key names a
/// file of any kind, so a reference read as a game object may have resolved
/// to something else already loaded from that key; such references are
/// dropped before the object is used.
bool OBJ_IsLoadedObject(const void* address);
/// Called when an object is destroyed.
void OBJ_ForgetLoadedObject(const void* address);
/// Removes every object the reader built that is still live: what a load
/// that ended in the fatal report leaves behind.
void OBJ_RemoveLoadedObjects();
/// Every live object the reader built (a copy: removing one is safe).
std::vector<OBJ_tdst_GameObject*> OBJ_LiveLoadedObjects();
/// Clears the object's references to game objects that resolved to anything
/// but a loaded object, and frees such entries of the world's object table.
void OBJ_World_DropMistypedReferences(WOR_tdst_World* world);

/// Reads one visual block of a file of this version; false on bad content.
bool OBJ_ReadVisual(OBJ_tdst_LoadCursor* cursor, OBJ_tdst_Visual* visual, OBJ_tdst_GameObject* object,
                    uint32_t version);
/// Reads u32 n and steps over n bytes.
void OBJ_SkipNameBlock(OBJ_tdst_LoadCursor* cursor);

/// Readers that belong to the object modifiers: the modifier list at the end
/// of the extended block (answers the bytes read, not counting the 4-byte
/// terminator, or -1 on bad content) and the wind sub-structure of kind 1
/// (answers its size, -1 on bad content). Null while no modifier reader is installed: a file with
/// a modifier list is then refused with a content error, and a wind block of
/// kind 1 (8 bytes) is stepped over. The list reader reads at most left bytes
/// at the cursor, names the file's key in its errors and adds the references
/// it meets to refs, which the object reader queues once the whole file has
/// read cleanly.
struct OBJ_tdst_ModifierReaders
{
    int32_t (*pfn_LoadList)(OBJ_tdst_GameObject* object, const uint8_t* cursor, uint32_t left, uint32_t key,
                            std::vector<LOA_tdst_PendingRef>* refs);
    int32_t (*pfn_LoadWind)(OBJ_tdst_GameObject* object, const uint8_t* cursor, uint32_t left, uint32_t key,
                            std::vector<LOA_tdst_PendingRef>* refs);
    /// The receiver of flag 0x20, which has no file data.
    void (*pfn_CreateSampledWind)(OBJ_tdst_GameObject* object);
};
extern OBJ_tdst_ModifierReaders OBJ_gst_ModifierReaders;
constexpr uint32_t OBJ_Cul_WindBlockSize = 8;

/// Loader callback of a world's object list: fills WOR_gpst_LoadingWorld's
/// object table and queues every object key. Answers null.
void* WOR_ul_CallbackLoadObjectList(uint32_t pos);

/// Resolution pass over every live object of the world.
void OBJ_World_ResolveLoadedObjects(WOR_tdst_World* world);
/// Post-load fix-up of one object; with addToWorld the object joins the world.
void OBJ_PostLoadFixUp(WOR_tdst_World* world, OBJ_tdst_GameObject* object, bool addToWorld);
void OBJ_ReinitLoadedObject(WOR_tdst_World* world, OBJ_tdst_GameObject* object, bool prepare, bool fixUp);
void OBJ_PrepareLoadedObject(OBJ_tdst_GameObject* object);
/// Completes the collision set and zone set of a loaded object.
void OBJ_PrepareCollision(OBJ_tdst_GameObject* object);
