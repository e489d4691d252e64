#pragma once

// The framework-wide owner of loaded fonts: each font file is loaded once,
// shared by name between packages, and counted so that it is deleted when
// the last package using it gives it back. Substitute fonts bypass it: their
// package creates and owns them.

#include "menu/FNT_Font.h"

#include <memory>
#include <string>
#include <vector>

/// Makes the engine binding's fonts.
class FNT_CFontFactory
{
public:
    virtual ~FNT_CFontFactory() = default;
    /// A new font of kind, or null.
    virtual FNT_CFont* CreateFont(int32_t kind) = 0;
};

class FNT_CFontServer
{
public:
    struct Entry
    {
        FNT_CFont* pFont;
        int32_t m_iRefCount;
    };

    static void Create(FNT_CFontFactory* factory);
    static FNT_CFontServer* GetInstance();
    /// Every font must have been given back.
    static void Destroy();
    static bool Exists() { return m_pSingleton != nullptr; }

    /// folder ends with a backslash.
    void SetFontPath(const std::string& folder);
    const std::string& GetFontPath() const { return m_strFontPath; }
    /// A loaded font of that name (whatever its kind), else a new load; one
    /// reference more either way. Null when the font cannot be made.
    FNT_CFont* GetFont(const char* name, int32_t kind);
    FNT_CFont* FindFont(const char* name);
    FNT_CFont* LoadFont(const char* name, int32_t kind);
    /// Gives one reference back; the last deletes the font.
    void ReleaseFont(FNT_CFont* font);
    /// A font that the caller owns (substitutes).
    FNT_CFont* CreateFont(int32_t kind);
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    explicit FNT_CFontServer(FNT_CFontFactory* factory) : m_pFactory(factory) {}
    ~FNT_CFontServer();

    static inline FNT_CFontServer* m_pSingleton = nullptr;
    std::vector<Entry> m_Entries;
    FNT_CFontFactory* m_pFactory;
    std::string m_strFontPath;
};
