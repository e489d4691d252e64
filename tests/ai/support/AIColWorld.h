#pragma once
// Small collision worlds for the AI collision and dynamics tests: game
// objects, zone sets and collision objects written with the content kit,
// read back through the object reader, prepared for collision and added to a
// world of their own (the current world while the fixture lives).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contentkit/CollisionWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/WORld/WORworld.h"

struct OBJ_tdst_GameObject;

namespace bigtest
{
class OpenContainer;
}

namespace aicol
{
constexpr uint32_t kIdentityBase = 0x1000, kIdentityExtended = 0x2000, kIdentityColMap = 0x100,
                   kIdentityZoneMover = 0x200, kIdentityDynamics = 0x4;

/// A plain object at a position with a box volume of half size 1.
contentkit::Gao PlacedObject(float x, float y, float z);

class KitWorld
{
public:
    KitWorld();
    ~KitWorld();

    contentkit::ContainerWriter kit;
    WOR_tdst_World world{};

    /// Writes the object file; answers its key.
    uint32_t AddObject(const contentkit::Gao& gao);
    /// Writes a zone descriptor and a zone set naming it; answers the set key.
    uint32_t AddZones(const contentkit::ZoneDescriptorFile& descriptor, const contentkit::ZoneSetFile& set);
    /// Writes a collision object file and a set of it; answers the set key.
    uint32_t AddCobSet(const std::vector<contentkit::CobFile>& cobs, uint8_t activeMask = 0xFF);
    /// Writes a file under a new key; answers the key.
    uint32_t AddFile(const std::string& bytes);
    /// A game-material file of one material (id 1) with the flags.
    uint32_t AddMaterial(uint32_t flags);
    /// A one-box collision set (box: min then max) of material 1 in the list.
    uint32_t AddBoxSet(const std::vector<float>& box, uint32_t materialKey = 0xFFFFFFFFu);
    /// Reads every object written, in order; prepares and adds them.
    void Load();
    OBJ_tdst_GameObject* operator[](size_t i) const { return m_Objects[i]; }
    size_t Size() const { return m_Objects.size(); }

private:
    uint32_t NextKey() { return m_NextKey++; }
    uint32_t m_NextKey = 0x3D00A000u;
    std::vector<uint32_t> m_ObjectKeys;
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};
}  // namespace aicol
