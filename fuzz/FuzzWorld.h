#pragma once
// Shared by the fuzz targets that run in a small world read from kit-written
// files: the objects are read through the object reader into a new world
// (the current one) and prepared as a level's load prepares them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

/// Reads the objects of the count keys into world, made current, in order
/// into out; false when one did not load.
inline bool FUZZ_LoadWorldObjects(WOR_tdst_World* world, const uint32_t* keys, size_t count, OBJ_tdst_GameObject** out)
{
    LOA_InitAddressTables();
    WOR_World_Init(world, 64, true);
    WOR_gpst_CurrentWorld = world;
    ++WOR_gul_LoadGeneration;
    std::vector<void*> loaded(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        LOA_AddPendingRef(keys[i], &loaded[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<OBJ_tdst_GameObject*>(loaded[i]);
    for (size_t i = 0; i < count; ++i)
    {
        if (!out[i]) return false;
        OBJ_PrepareCollision(out[i]);
        out[i]->pst_World = world;
        OBJ_PostLoadFixUp(world, out[i], true);
    }
    OBJ_World_ResolveLoadedObjects(world);
    OBJ_World_MarkLive(world);
    return true;
}

/// Writes the kit-built container to path and opens it as the game's
/// container; a file that cannot be written ends the target.
inline void FUZZ_OpenContainer(const std::string& bytes, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    BIG_Open(path.c_str());
}
