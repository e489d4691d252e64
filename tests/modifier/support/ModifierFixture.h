#pragma once
// Objects with modifiers for the modifier tests: the type table filled, the
// services replaced by recording fakes, a display whose camera the
// camera-facing types read, and list reading from content-kit bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "modifier/MDFmodifier.h"

namespace mdftest
{

/// The two byte orders the tests write modifier content in.
inline constexpr contentkit::ModifierForm kLE{};
inline constexpr contentkit::ModifierForm kBE{false, true};

/// What the fakes were asked, in order ("event 0", "shadow create", ...).
extern std::vector<std::string> g_Calls;
extern bool g_Rewinding;

class ModifierTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// An object with extended data (and the extra identity bits), at (x, y, z).
    OBJ_tdst_GameObject* NewObject(uint32_t identity = 0, float x = 0, float y = 0, float z = 0);
    /// Reads a whole list (records then terminator) into the object; answers
    /// what MDF_LoadList answered.
    int32_t LoadList(OBJ_tdst_GameObject* object, const std::string& bytes);
    /// One record of the type with the block, read into the object.
    MDF_tdst_Modifier* LoadOne(OBJ_tdst_GameObject* object, uint32_t type, const std::string& block,
                               uint32_t fileFlags = 0);

    GDI_tdst_DisplayData m_Display{};
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    std::vector<LOA_tdst_PendingRef> m_Refs;
};

MDF_tdst_Modifier* First(OBJ_tdst_GameObject* object);
uint32_t TypeOf(const MDF_tdst_Modifier* m);

}  // namespace mdftest
