#pragma once
// The attack words of a hurt message (id 1): value 3 the attack word, value 4
// its extra word. Each field is an unsigned bit field read masked to its
// width, so no field can leave its range: a value that no table names simply
// starts nothing.

#include <cstdint>

namespace enemy::soldier
{
struct HurtFields
{
    // attack word
    int32_t kind;        ///< bits 0-3: 1 killing, 2 and 6 freezing, 4 weapon hit
    int32_t source;      ///< bits 4-7: 1 weapon
    int32_t attackType;  ///< bits 8-10: 3 strong, 6 and 7 special reactions
    int32_t direction;   ///< bits 12-14: 1..7, 0 none
    int32_t breakLevel;  ///< bits 20-21: 0 none, 1 breaks with the ability, 2 never blocked
    // extra word
    int32_t guardKind;   ///< bits 0-3: 1 or 2 feed guard event 32
    int32_t breakKind;   ///< bits 4-7: the ability that keeps a level-1 break
    int32_t extraFlags;  ///< bits 8-9: bit 0 a hit on a frozen soldier becomes type 7
    int32_t rank;        ///< bits 10-11: the attacker's rank
};

constexpr int32_t HurtField(int32_t word, unsigned start, unsigned width)
{
    return int32_t((uint32_t(word) >> start) & ((1u << width) - 1u));
}

constexpr HurtFields UnpackHurt(int32_t attack, int32_t extra)
{
    return HurtFields{HurtField(attack, 0, 4),  HurtField(attack, 4, 4),  HurtField(attack, 8, 3),
                      HurtField(attack, 12, 3), HurtField(attack, 20, 2), HurtField(extra, 0, 4),
                      HurtField(extra, 4, 4),   HurtField(extra, 8, 2),   HurtField(extra, 10, 2)};
}
}  // namespace enemy::soldier
