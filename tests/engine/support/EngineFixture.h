#pragma once
// A fully tabled world for object tests, and the live-block count of the
// engine's default allocator.

#include <cstdint>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "support/TestSupport.h"

inline uint32_t LiveBlocks()
{
    return MEM_GetDefaultAllocator()->GetLiveCount();
}


/// A zeroed world with its object, active, display and engine tables.
WOR_tdst_World* NewTestWorld();
void FreeTestWorld(WOR_tdst_World* world);

/// True when the table holds the object in a live entry.
bool InTable(ARR_tdst_PtrValueTable* table, const OBJ_tdst_GameObject* object);
bool InList(const ARR_tdst_List* list, const OBJ_tdst_GameObject* object);

/// Translation matrix helper.
MATH_tdst_Matrix Translation(float x, float y, float z);
