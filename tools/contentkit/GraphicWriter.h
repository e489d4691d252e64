#pragma once
// Writers of graphic-object content: the 8-byte load header (type id,
// version) followed by a type's payload, and the colour-buffer block of a
// game object's visual. Either byte order.

#include <cstdint>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "contentkit/WorldWriter.h"

namespace contentkit
{

/// Type id and version, then payload as it is.
std::string WriteGraphicObject(uint32_t type, uint32_t version, const std::string& payload = {},
                               bool bigEndian = false);

/// The colour block {u32 count, u32 stride, count x stride bytes}: the bytes
/// a visual's inline colour block and a colour-buffer file carry after their
/// present and size words.
std::string WriteColourVertices(uint32_t count, uint32_t stride, const std::string& data, bool bigEndian = false);

/// A colour-buffer file: u32 present 1, u32 size, then block; present 0 and
/// nothing more when block is empty.
std::string WriteColourBufferFile(const std::string& block, bool bigEndian = false);

// Geometry (type 1), every version. stream: the speed-mode form (words the
// recorded stream leaves out are not written).
struct GeoTriangle
{
    uint16_t points[3] = {0, 0, 0};
    uint16_t uvs[3] = {0, 0, 0};
    uint32_t flags = 0;
};
struct GeoStrip
{
    bool countOnly = true;  ///< bit 31 set: no skipped words before the pairs
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
};
struct GeoElement
{
    uint32_t materialId = 0;
    std::vector<GeoTriangle> triangles;
    std::vector<GeoStrip> strips;  ///< written when the geometry flags have 0x1
};
struct GeoSprite
{
    uint32_t ratio = 0, size = 0, materialId = 0;
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
};
struct GeoBone
{
    uint16_t index = 0;
    Matrix reference;
    std::vector<std::pair<uint16_t, float>> weights;  ///< point, weight
};
struct GeoPrebuilt
{
    uint32_t format = 0, vertexCount = 0, stride = 0;
    std::string vertices;  ///< vertexCount x stride bytes
    bool indexes = false;  ///< one index list per element (triangle count x 6 bytes)
};
struct Geometry
{
    uint32_t renderFlags = 0, options = 0;
    std::vector<std::array<float, 3>> points;
    bool hasNormals = false;
    std::vector<std::array<float, 3>> normals;  ///< point count entries when hasNormals
    bool hasColours = false;
    uint32_t colourCount = 0;  ///< written as the colour count word
    std::vector<uint32_t> colours;
    std::vector<std::array<float, 2>> uvs;
    std::vector<GeoElement> elements;
    std::vector<GeoBone> bones;  ///< a skin block when non-empty
    uint32_t flags = 0;
    std::vector<GeoSprite> sprites;
    uint32_t spriteCountWord = 0xFFFFFFFF;  ///< written instead of the count when not -1
    uint32_t prebuiltKey = 0xFFFFFFFF;
    GeoPrebuilt prebuilt;  ///< inline in the stream form when options has 0x4
};
std::string WriteGeometry(const Geometry& g, uint32_t version, bool stream = false, bool bigEndian = false);
/// The prebuilt buffer file of a geometry.
std::string WritePrebuiltBuffers(const Geometry& g, bool bigEndian = false);

struct MatLayer
{
    uint16_t alpha = 0;
    uint32_t flags = 0, uParams = 0, vParams = 0, animWord = 0;
    uint32_t textureKey = 0xFFFFFFFF;
};
struct LayeredMaterial
{
    uint32_t colour = 0xFFFFFFFF, options = 0;
    bool hasLayers = true;
    std::vector<MatLayer> layers;
    uint32_t padTo = 0;  ///< version 1: pad the payload so the content is this long
};
std::string WriteLayeredMaterial(const LayeredMaterial& m, uint32_t version, bool stream = false,
                                 bool bigEndian = false);
std::string WriteMultiMaterial(const std::vector<uint32_t>& keys, bool bigEndian = false);

struct Light
{
    uint32_t flags = 0x200, colour = 0xFFFFFF;
    float nearValue = 2, farValue = 5, third = 0.1f, fourth = 0.2f, fifth = 1;
    std::vector<std::pair<uint32_t, std::array<float, 3>>> occluders;  ///< key, point
    std::vector<Matrix> matrices;
};
std::string WriteLight(const Light& l, uint32_t version, bool stream = false, bool bigEndian = false);

std::string WriteLevelOfDetail(uint8_t count, const std::array<uint8_t, 6>& thresholds,
                               const std::vector<uint32_t>& keys, bool stream = false, bool bigEndian = false);
std::string WriteElementSet(uint32_t firstWord, uint32_t geometryKey, const std::vector<GeoElement>& elements,
                            uint32_t version, bool stream = false, bool bigEndian = false);
std::string WriteTwoTexture(uint32_t version, uint32_t key1, uint32_t key2, bool bigEndian = false);
/// A text object (type 10): its u32 character capacity.
std::string WriteTextObject(uint32_t capacity, bool bigEndian = false);
std::string WriteType6(const std::array<uint32_t, 4>& values, bool bigEndian = false);

}  // namespace contentkit
