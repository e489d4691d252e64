#pragma once

#include "menu/MNU_PageStack.h"

// The menu framework's root: a stand-in holding the page stack until the
// engine binding builds the real root.

class MNU_CManager
{
public:
    MNU_CPageStack m_PageStack{1, 1};
};

/// The menu framework's root, or null.
extern MNU_CManager* MNU_gpst_Manager;
