#pragma once
// Writes action kits, actions (items, transition tables), bone maps and group
// files; little- or big-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct ActionTransition
{
    uint32_t key;  // the requested action number (-2, -3: secondary fade-in, fade-out)
    int16_t action;
    uint8_t flags;
    uint8_t blend;
};

struct ActionItem
{
    std::array<uint32_t, 8> lists{};  // track-list keys; 0 or 0xFFFFFFFF: none
    float frequency = 60.0f;
    uint32_t boneMapKey = 0;
    uint8_t repetitions = 1;
    uint8_t unused = 0;
    uint8_t mode = 0;
    uint8_t flags = 0;
    uint16_t extra = 0;   // the first key field
    uint16_t extra2 = 0;  // the second key field
    std::vector<ActionTransition> transitions;  // a table is written when not empty
    uint32_t kept = 0;                          // the word kept with the table
    int64_t entryCount = -1;                    // override, for bad files
};

struct Action
{
    uint8_t loopItem = 255;
    std::vector<ActionItem> items;
    int64_t itemCount = -1;  // override, for bad files
};

class ActionWriter
{
public:
    static std::string Kit(const std::vector<uint32_t>& actionKeys, bool bigEndian = false);
    static std::string Write(const Action& action, bool bigEndian = false);
    /// Entries {bone, first byte, mode}; count overrides the stored count.
    static std::string BoneMap(const std::vector<std::array<uint8_t, 3>>& entries, int count = -1);
    static std::string Group(const std::vector<uint32_t>& objectKeys, bool bigEndian = false);
};

}  // namespace contentkit
