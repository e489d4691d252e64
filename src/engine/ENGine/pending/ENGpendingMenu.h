#pragma once

#include <cstdint>
// The menu framework's root and page stack; not built yet.

class MNU_CPageStack
{
public:
    void Update(float frameTime);
    void Draw();
    int32_t l_Count = 0;  ///< pages shown
};

class MNU_CManager
{
public:
    MNU_CPageStack m_PageStack;
};

/// The menu framework's root, or null.
extern MNU_CManager* MNU_gpst_Manager;
