#pragma once
// A fully tabled world for object tests, and the live-block count of the
// engine's default allocator.

#include <cstdint>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

inline uint32_t LiveBlocks()
{
    return MEM_GetDefaultAllocator()->GetLiveCount();
}

/// The live-block count once the file devices' I/O threads have deleted the
/// read requests released to them (they do so after the reader moves on): the
/// count read until it holds still over five reads 2 ms apart (at most 2 s).
uint32_t SettledLiveBlocks();

/// A zeroed world with its object, active, display and engine tables.
WOR_tdst_World* NewTestWorld();
void FreeTestWorld(WOR_tdst_World* world);

/// True when the table holds the object in a live entry.
bool InTable(ARR_tdst_PtrValueTable* table, const OBJ_tdst_GameObject* object);
bool InList(const ARR_tdst_List* list, const OBJ_tdst_GameObject* object);

/// Translation matrix helper.
MATH_tdst_Matrix Translation(float x, float y, float z);
