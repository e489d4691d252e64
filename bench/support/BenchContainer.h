#pragma once
// A container written by the content kit into a temporary file (removed at
// exit) and opened as the game's data, for benchmarks that read their
// objects through the loader.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "contentkit/ContainerWriter.h"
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

}  // namespace bench
