#pragma once

// The framework-wide stack of display offsets through which nested areas are
// drawn at their hosts' positions. A host (area instance, button, cursor,
// page pointer) pushes its own state, draws, and drops the entry; widgets
// that draw directly apply their state onto the top entry. Only the
// innermost host's offset applies. Empty between frames; no allocation.

#include "menu/MNU_State.h"

class MNU_CDisplayStack
{
public:
    static constexpr int32_t MAX_STACK = 10;

    /// Stores state's rotation and position as the new top; answers the count.
    static int32_t Push(const MNU_CState& state);
    /// A new top at (x, y) without rotation; answers the count.
    static int32_t Push(int16_t x, int16_t y);
    static void Drop();
    /// destination := source, moved by the top entry's position when there is one.
    static void Apply(MNU_CState& destination, const MNU_CState& source);
    static int32_t GetCount() { return m_nStates; }

private:
    static inline int32_t m_nStates = 0;
    static inline MNU_CPositionState m_Entries[MAX_STACK];
};
