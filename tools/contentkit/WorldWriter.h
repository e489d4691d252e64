#pragma once
// Writers of game objects (".gao"), worlds (".wow"), key lists, object
// lists, world lists (".wol") and the expanded world-list table, each in the
// container layout or, with stream set, in the speed-mode layout that leaves
// out the editor-only fields. Little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

/// A 68-byte matrix: 12 axis floats (I, Sx, J, Sy, K, Sz), translation, w, type.
struct Matrix
{
    float axes[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float t[3] = {0, 0, 0};
    float w = 1.0f;
    uint32_t type = 0;
};

struct GaoVisual
{
    uint32_t goKey = 0xFFFFFFFFu, materialKey = 0xFFFFFFFFu, drawMask = 0;
    uint8_t displayByte2 = 0, displayByte0 = 0;
    uint32_t layerWord = 0;  ///< bits 8-15 (versions below 4): presence bits
    std::vector<uint32_t> values;
    uint32_t blockAWord = 0;  ///< 1: two more words follow
    uint32_t lightMapKey = 0xFFFFFFFFu;
    std::vector<uint32_t> lightMapGroups;  ///< per group its count c (6c words follow)
    uint32_t keyC = 0, keyD = 0;
    uint32_t colourKey = 0;
    /// Stream only: the colour block's bytes ({u32 count, u32 stride, data});
    /// written after a present word and its size, or as a present word of 0.
    std::string inlineColour;
};

struct GaoExtended
{
    uint32_t groupKey = 0, value48 = 0, value52 = 0;
    uint16_t initialMask = 0;
    uint8_t byte44 = 0, byte45 = 0;
    uint16_t recordFlags = 0;
    uint32_t aiKey = 0, eventsKey = 0, linksKey = 0, lightKey = 0;
    uint32_t paramSize = 20;  ///< 12 or 20
    uint32_t params[5] = {0, 0, 0, 0, 0};
    uint32_t script[22] = {};  ///< the 88 bytes of script data as words
    std::string modifierList;  ///< raw bytes of a modifier list (empty: none)
    std::string windBlock;     ///< raw bytes of the wind block (state bit 0x10)
};

/// Every field of a ".gao" file; the blocks present follow from the identity
/// flags and the version, as the reader takes them.
struct Gao
{
    uint32_t version = 10, identity = 0, controlFlags = 0;
    std::string name = "object";
    uint8_t stateByte = 0, displayLevel = 0, displayByte = 0, byte29 = 0, typeFlags = 0, stampBits = 0;
    Matrix matrix;
    float bv[12] = {};  ///< two vectors, then two more with identity 0x80000
    GaoVisual visual;
    uint32_t fatherKey = 0xFFFFFFFFu;
    Matrix localMatrix;
    uint32_t animWords[3] = {0, 0, 0};
    std::vector<GaoVisual> boneVisuals;  ///< an entry with goKey 0 is written as an absent one
    uint32_t actionKitKey = 0xFFFFFFFFu;
    std::vector<Matrix> addMatrices;
    std::vector<std::pair<uint32_t, uint32_t>> addRefs;  ///< {key, value} with identity 0x1000000
    GaoExtended ext;
    uint32_t zoneSetKey = 0xFFFFFFFFu, collisionSetKey = 0xFFFFFFFFu;
};

std::string WriteGao(const Gao& gao, bool stream);

struct Wow
{
    uint32_t version = 3, capacity = 64;
    std::string name = "world";
    uint32_t keyListKey = 0xFFFFFFFFu;
    Matrix matrix;
    uint32_t viewValueBits = 0x3f800000u, value = 0, byteValue = 0;
    uint32_t gridKeyA = 0xFFFFFFFFu, gridKeyB = 0xFFFFFFFFu;
    uint32_t objectListKey = 0xFFFFFFFFu, networkKey = 0xFFFFFFFFu, textBankKey = 0xFFFFFFFFu;
};

std::string WriteWow(const Wow& wow, bool stream);
/// {key, ".gao"} entries ({key} in the stream).
std::string WriteObjectList(const std::vector<uint32_t>& keys, bool stream);
std::string WriteKeyList(const std::vector<uint32_t>& keys, bool stream);

struct WolEntry
{
    uint32_t key;
    bool nested;  ///< ".wol" instead of ".wow"
};
std::string WriteWol(const std::vector<WolEntry>& entries);

/// {list key, world keys in expansion order}.
struct ExpandedList
{
    uint32_t key;
    std::vector<uint32_t> worlds;
};
std::string WriteWorldListTable(const std::vector<ExpandedList>& lists);

}  // namespace contentkit
