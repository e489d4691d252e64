#pragma once
// What the variable layouts of the flying and ranged models share: the
// check that a layout's rows follow each other without gaps from byte 0 to
// the block's size, and the typed access to a block of that size.

#include <cstddef>
#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::birds
{
template <size_t N>
constexpr bool Contiguous(const VarRow (&rows)[N], uint32_t bytes)
{
    for (size_t i = 1; i < N; ++i)
        if (RowEnd(rows[i - 1]) != rows[i].offset) return false;
    return rows[0].offset == 0 && RowEnd(rows[N - 1]) == bytes;
}

/// An instance's variables read by a layout of the size.
template <uint32_t Bytes>
class LayoutVars : public VarBlock
{
public:
    explicit LayoutVars(AI_tdst_Instance* instance) : VarBlock(instance, Bytes) {}
};
}  // namespace enemy::birds
