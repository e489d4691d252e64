#pragma once
// The objects the sound's microphone does not hear: a sorted table of object
// identifiers that the effects sounds' heard callback searches. An object's
// identifier is its 32-bit object handle (AI_ObjectToValue), so the table
// holds no address and a removed object's entry never matches another.
// Main thread.

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject;

struct ENG_tdst_UnheardObjects
{
    std::vector<uint32_t> aul_Ids;  ///< sorted, without repeats
};
extern ENG_tdst_UnheardObjects ENG_gst_UnheardObjects;

/// Rebuilds the table from count objects (null entries skipped).
void ENG_SetUnheardObjects(OBJ_tdst_GameObject* const* objects, uint32_t count);
/// True when the table holds the object.
bool ENG_IsObjectUnheard(const OBJ_tdst_GameObject* object);
