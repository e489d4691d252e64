#pragma once
// A container written by the content kit into a temporary file (removed at
// exit) and opened as the game's data, for benchmarks that read their
// objects through the loader.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/BenchSupport.h"

namespace bench
{

/// Writes the kit's container and opens it with fresh loader tables;
/// answers the file's path (close with CloseContainer).
inline std::string OpenContainer(contentkit::ContainerWriter& kit, const char* stem)
{
    const std::string path = MakeTempFile("/dev/shm", stem, ".BF");
    const std::string bytes = kit.Build();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    {
        std::fprintf(stderr, "%s: cannot write %s\n", stem, path.c_str());
        std::exit(1);
    }
    std::fclose(f);
    BIG_Open(path.c_str());
    LOA_InitAddressTables();
    return path;
}

inline void CloseContainer(const std::string& path)
{
    LOA_ClearAddressTables();
    BIG_Close();
    RemoveTempFile(path);
}

/// Reads the objects of the keys through the object reader (all at once),
/// runs prepare on each, then places it in the world and fixes it up as the
/// world loader does; answers them in key order. A key not read ends the
/// program.
inline std::vector<OBJ_tdst_GameObject*> LoadObjects(WOR_tdst_World* world, const std::vector<uint32_t>& keys,
                                                    const char* who,
                                                    const std::function<void(OBJ_tdst_GameObject*)>& prepare)
{
    std::vector<void*> loaded(keys.size(), nullptr);
    for (size_t i = 0; i < keys.size(); ++i)
        LOA_AddPendingRef(keys[i], &loaded[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    std::vector<OBJ_tdst_GameObject*> objects;
    for (void* p : loaded)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        if (!o)
        {
            std::fprintf(stderr, "%s: an object was not read\n", who);
            std::exit(1);
        }
        prepare(o);
        o->pst_World = world;
        OBJ_PostLoadFixUp(world, o, true);
        objects.push_back(o);
    }
    return objects;
}

}  // namespace bench
