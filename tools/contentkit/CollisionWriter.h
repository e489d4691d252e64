#pragma once
// Writes the collision files a game object names: collision sets, collision
// objects (boxes, spheres, cylinders and triangle meshes with their neighbour
// block and octree), game-material lists, zone descriptors and zone sets. Each
// file comes in its container form or its speed-mode stream form (which
// leaves out the fields only an editor needs), little- or big-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct CollisionForm
{
    bool stream = false;     // speed-mode form
    bool bigEndian = false;
};

using Vec3 = std::array<float, 3>;
using Short3 = std::array<uint16_t, 3>;

struct CobElement
{
    uint16_t word = 0;
    uint32_t value = 0;              // game material id
    std::vector<Short3> triangles;   // point indices
    std::vector<Short3> neighbours;  // written when the block is; zeros when short
};

struct CobOctreeEntry
{
    uint16_t element = 0;
    std::vector<uint16_t> triangles;
};

struct CobOctreeNode
{
    Vec3 min{}, max{};
    std::vector<CobOctreeEntry> entries;
};

/// One line event: class kind 1 (fixed) or 2 (movable); flags bit 31 is
/// set by the writer when hasValue.
struct LineEventElement
{
    uint32_t classKind = 1;
    uint32_t flags = 0;
    Vec3 p0{}, p1{}, direction{0, 0, 1};
    float size = 0;
    bool hasValue = false;
    uint32_t value = 0;
};

struct CobFile
{
    uint32_t materialKey = 0xFFFFFFFFu;
    uint8_t kind = 5;
    uint8_t flags = 0;                // 0x8: write the octree (with a neighbour block)
    uint32_t volumeValue = 0;         // kinds 1 to 3
    std::vector<float> shape;         // box 6, sphere 4, cylinder 5 floats
    std::vector<Vec3> points, normals;
    std::vector<CobElement> elements;
    bool neighbourBlock = true;       // container form: marker and block; the stream always has the block
    std::vector<CobOctreeNode> octree;
    std::vector<LineEventElement> lineEvents;  // written after the kind data when not empty
    std::string tail;                 // raw bytes after those
};

struct GameMaterialEntry
{
    uint32_t id = 0;
    uint32_t flags = 0, value1 = 0, value2 = 0;
    uint8_t value = 0, type = 0;
    uint16_t word = 0;
};

struct ZoneEntry
{
    uint8_t flags = 0, kind = 1, byte2 = 0, tag = 0;
    std::string name;                 // container form only
    std::vector<float> shape;         // box 6, sphere 4, cylinder 5 floats (zones store radius and height as words)
};

struct ZoneDescriptorFile
{
    uint8_t byte1 = 0;
    std::array<uint8_t, 16> indexTable{};
    std::vector<ZoneEntry> zones;
};

struct ZoneSetFile
{
    uint32_t descriptorKey = 0xFFFFFFFFu;
    bool keyOnly = false;             // a 4-byte file
    uint8_t zoneCount = 0, sharedCount = 0, ownCount = 0;  // written as given
    uint8_t byte7 = 0;
    std::vector<uint8_t> indices;     // zoneCount
    std::vector<ZoneEntry> ownZones;  // ownCount
    int16_t activeZone = -1;
    uint16_t ownMask = 0, word20 = 0, word22 = 0;
    uint8_t byte24 = 0, byte25 = 0;
};

/// A collision set: the 4-byte form when shortForm (one key), else the
/// header {count, mask, byte, byte} and the keys.
std::string WriteCobSetFile(const std::vector<uint32_t>& keys, uint8_t activeMask, const CollisionForm& form,
                            bool shortForm = false, uint8_t byte2 = 0, uint8_t byte3 = 0);
std::string WriteCobFile(const CobFile& cob, const CollisionForm& form);
/// A line-event set as a collision object carries it: count, then per
/// element its class kind and body.
std::string WriteLineEventSet(const std::vector<LineEventElement>& elements, const CollisionForm& form);
std::string WriteGameMaterialFile(const std::vector<GameMaterialEntry>& materials, const CollisionForm& form);
std::string WriteZoneDescriptorFile(const ZoneDescriptorFile& d, const CollisionForm& form);
std::string WriteZoneSetFile(const ZoneSetFile& z, const CollisionForm& form);

}  // namespace contentkit
