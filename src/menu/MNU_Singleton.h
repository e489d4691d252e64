#pragma once

// The framework's singletons: created and destroyed explicitly by the engine
// binding; asking for one that does not exist is a broken invariant.

#include "menu/MNU_Assert.h"

#define MNU_MODULE "Common/MNU_Singleton"

template <class T>
class MNU_CSingleton
{
public:
    static T* GetInstance()
    {
        MNU_ASSERT(m_pSingleton);
        return m_pSingleton;
    }
    static void Create()
    {
        MNU_ASSERT(!m_pSingleton);
        if (!m_pSingleton) m_pSingleton = new T;
    }
    static void Destroy()
    {
        delete m_pSingleton;
        m_pSingleton = nullptr;
    }
    static bool Exists() { return m_pSingleton != nullptr; }

protected:
    static inline T* m_pSingleton = nullptr;
};

#undef MNU_MODULE
