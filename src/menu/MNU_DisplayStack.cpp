/*
 * Keeps a fixed array of offsets and a count: both Push forms fill the next slot, Drop lowers the
 * count, and Apply reads the slot just below it.
 */
#include "menu/MNU_DisplayStack.h"

#include "menu/MNU_Assert.h"

#define MNU_MODULE "Common/MNU_DisplayStack"

int32_t MNU_CDisplayStack::Push(const MNU_CState& state)
{
    MNU_ASSERT(m_nStates < MAX_STACK);
    if (m_nStates >= MAX_STACK) return m_nStates;
    MNU_CPositionState& top = m_Entries[m_nStates++];
    MNU_tdst_Point p = state.GetPosition();
    top.f_Rotation = state.GetRotation();
    top.x = p.x;
    top.y = p.y;
    return m_nStates;
}

int32_t MNU_CDisplayStack::Push(int16_t x, int16_t y)
{
    MNU_CPositionState at;
    at.x = x;
    at.y = y;
    return Push(at);
}

void MNU_CDisplayStack::Drop()
{
    MNU_ASSERT(m_nStates > 0);
    if (m_nStates > 0) --m_nStates;
}

void MNU_CDisplayStack::Apply(MNU_CState& destination, const MNU_CState& source)
{
    destination.CopyFrom(source);
    // Entries are not added up: with two pushed, only m_Entries[1] moves the copy.
    if (m_nStates > 0) destination.Offset(m_Entries[m_nStates - 1]);
}

#undef MNU_MODULE
