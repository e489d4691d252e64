#pragma once
// Texture tests: a container opened from bytes, ImageMagick run in a
// temporary folder, and a texture list fresh for each test.

#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;

namespace textest
{

/// Writes bytes as the container and opens it; with stream, dynamic loading
/// is on so that speed-mode streams can start. Closed by the destructor.
class OpenContainer
{
public:
    OpenContainer(const std::string& bytes, bool stream);
    ~OpenContainer();

private:
    kootest::TempDir m_Dir;
};

/// Runs "convert <args>" in dir (once per run of the executable for the
/// same arguments and files); false when it fails.
bool Magick(const std::string& dir, const std::string& args);
/// ImageMagick's texels of a file: top row first, r, g, b, a bytes.
std::vector<uint8_t> MagickTexels(const std::string& dir, const std::string& file);

/// A world of one visual object whose graphic object's type row marks the
/// chosen texture indices as used, as the materials of a world do.
class MarkingWorld
{
public:
    MarkingWorld();
    ~MarkingWorld();
    MarkingWorld(const MarkingWorld&) = delete;
    MarkingWorld& operator=(const MarkingWorld&) = delete;
    WOR_tdst_World* World() { return m_World; }
    /// Texture indices the world uses.
    static std::vector<int32_t> s_Chosen;

private:
    WOR_tdst_World* m_World;
    OBJ_tdst_GameObject* m_Object;
};

/// The texture list initialised for the test and closed after it.
struct ListScope
{
    ListScope();
    ~ListScope();
};

}  // namespace textest
