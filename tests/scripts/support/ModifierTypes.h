#pragma once
// The engine's modifier types and object-reader hooks installed as the
// engine's start-up installs them, and what was there before put back at
// the end (for kit worlds whose objects carry modifiers).

#include <algorithm>
#include <iterator>

#include "engine/OBJects/OBJload.h"
#include "modifier/MDFmodifier.h"

namespace herotest
{
class ModifierTypes
{
public:
    ModifierTypes() : m_Readers(OBJ_gst_ModifierReaders)
    {
        std::copy(std::begin(MDF_gast_Desc), std::end(MDF_gast_Desc), m_Desc);
        MDF_InitDescriptors();
    }
    ~ModifierTypes()
    {
        std::copy(std::begin(m_Desc), std::end(m_Desc), MDF_gast_Desc);
        OBJ_gst_ModifierReaders = m_Readers;
    }
    ModifierTypes(const ModifierTypes&) = delete;
    ModifierTypes& operator=(const ModifierTypes&) = delete;

private:
    OBJ_tdst_ModifierReaders m_Readers;
    MDF_tdst_Desc m_Desc[MDF_Cul_TypeCount];
};
}  // namespace herotest
