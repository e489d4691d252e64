#pragma once
// Containers of worlds, world lists and game objects for the object and
// world loader tests: written with the content kit to a temporary folder and
// opened for the scope of a test, with the loader tables and the world set
// set up and torn down around it.

#include <cstdint>
#include <string>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "support/TestSupport.h"

namespace worldtest
{

/// A world of the test container: its key, file fields and object keys.
struct WorldSpec
{
    uint32_t key;
    std::vector<uint32_t> objects;
    uint32_t objectListKey;
    std::string name;
    uint32_t textBankKey = 0xFFFFFFFFu;
};

/// Adds a world (its file, object list and the speed-mode stream that holds
/// the world, the list and the objects' stream forms) to the writer.
void AddWorld(contentkit::ContainerWriter& writer, const WorldSpec& world,
              const std::vector<std::pair<uint32_t, contentkit::Gao>>& objects);

/// Opens the bytes as the container; sets the loader and world tables up.
/// dynamicLoading switches the speed mode on where a stream exists.
class OpenWorlds
{
public:
    OpenWorlds(const std::string& bytes, bool dynamicLoading);
    ~OpenWorlds();

private:
    kootest::TempDir m_Dir;
};

/// A plain object with a position (x, 0, 0).
contentkit::Gao SimpleObject(float x);

}  // namespace worldtest
