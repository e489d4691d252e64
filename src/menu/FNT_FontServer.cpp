/*
 * Keeps one server object with a list of loaded fonts and a reference count for each. GetFont
 * first tries FindFont, which adds a reference, then LoadFont, which makes a font through the
 * factory and enters it with one reference. ReleaseFont gives either kind of reference back.
 * Create has to run before GetInstance, and Destroy asserts that no reference is left.
 */
#include "menu/FNT_FontServer.h"

#include "menu/MNU_Assert.h"

#include <cstring>

#define MNU_MODULE "Common/FNT_FontServer"

namespace
{
// The name must fit whole: SetName would cut a longer one, and a later search by the full name
// would then miss the entry.
bool NameFits(const char* name)
{
    MNU_ASSERT(name);
    MNU_ASSERT(!name || std::strlen(name) <= FNT_CFont::MAX_NAME_STRLEN);
    return name && std::strlen(name) <= FNT_CFont::MAX_NAME_STRLEN;
}
}  // namespace

void FNT_CFontServer::Create(FNT_CFontFactory* factory)
{
    MNU_ASSERT(!m_pSingleton);
    if (!m_pSingleton) m_pSingleton = new FNT_CFontServer(factory);
}

FNT_CFontServer* FNT_CFontServer::GetInstance()
{
    MNU_ASSERT(m_pSingleton);
    return m_pSingleton;
}

// Every package must have given its fonts back before the server goes.
void FNT_CFontServer::Destroy()
{
    MNU_ASSERT(m_pSingleton);
    if (!m_pSingleton) return;
    for (const Entry& entry : m_pSingleton->m_Entries) MNU_ASSERT(entry.m_iRefCount == 0);
    delete m_pSingleton;
    m_pSingleton = nullptr;
}

FNT_CFontServer::~FNT_CFontServer()
{
    for (Entry& entry : m_Entries) delete entry.pFont;
    delete m_pFactory;
    m_strFontPath.clear();
    m_Entries.clear();
}

void FNT_CFontServer::SetFontPath(const std::string& folder)
{
    MNU_ASSERT(folder.size());
    MNU_ASSERT(!folder.empty() && folder[folder.size() - 1] == '\\');
    if (folder.empty() || folder.back() != '\\') return;
    m_strFontPath = folder;
}

FNT_CFont* FNT_CFontServer::GetFont(const char* name, int32_t kind)
{
    if (!NameFits(name)) return nullptr;
    if (FNT_CFont* font = FindFont(name)) return font;
    return LoadFont(name, kind);
}

FNT_CFont* FNT_CFontServer::FindFont(const char* name)
{
    if (!NameFits(name)) return nullptr;
    for (Entry& entry : m_Entries)
        if (std::strcmp(entry.pFont->GetName(), name) == 0)
        {
            MNU_ASSERT(entry.m_iRefCount >= 0);
            ++entry.m_iRefCount;
            return entry.pFont;
        }
    return nullptr;
}

// Does not look for an entry of the same name. GetFont searches first, which keeps a name from
// being loaded twice.
FNT_CFont* FNT_CFontServer::LoadFont(const char* name, int32_t kind)
{
    if (!NameFits(name)) return nullptr;
    FNT_CFont* font = CreateFont(kind);
    if (!font) return nullptr;
    font->SetName(name);
    // The entry is added only after a successful load, so FindFont cannot return a font that
    // failed.
    if (!font->Load(m_strFontPath, name))
    {
        delete font;
        return nullptr;
    }
    m_Entries.push_back({font, 1});
    return font;
}

void FNT_CFontServer::ReleaseFont(FNT_CFont* font)
{
    MNU_ASSERT(font);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->pFont != font) continue;
        if (it->m_iRefCount < 0) return;
        // A count of 2 drops to 1 and the font stays; a count of 1 drops to 0 and goes on to the
        // delete.
        if (it->m_iRefCount >= 1 && --it->m_iRefCount > 0) return;
        delete it->pFont;
        m_Entries.erase(it);
        return;
    }
}

FNT_CFont* FNT_CFontServer::CreateFont(int32_t kind)
{
    return m_pFactory ? m_pFactory->CreateFont(kind) : nullptr;
}

#undef MNU_MODULE
