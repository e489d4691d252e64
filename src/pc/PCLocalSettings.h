#pragma once
// The local settings text "koo4pclocal.dat": the edition's language and
// region, key names, message and menu texts, read once at start-up into
// section -> key -> value maps. Lines end at LF or CR; ';' first starts a
// comment; "[name]" opens a section (blanks trimmed; text outside the
// brackets ignored); "key = value" stores a value (blanks trimmed, an empty
// value stored as " "); other lines are ignored. Sections and keys are
// case-sensitive. Every lookup of something missing answers " ".
// Main thread only: the getters return static buffers valid until their next call.

#include <cstdint>
#include <map>
#include <string>

class PCLocalSettings
{
public:
    PCLocalSettings() = default;
    ~PCLocalSettings() = default;

    /// Reads "koo4pclocal.dat" from the front-end pack when one exists, else
    /// from the current folder. False when it cannot be found.
    bool Load();
    /// Parses a whole text (what Load does with the file's bytes).
    void LoadText(const char* text, size_t length);
    /// Applies one line of text.
    void ProcessLine(const char* line);

    /// The value, or " " when the section or the key is missing.
    const char* GetValue(const char* section, const char* key) const;
    /// The value in UTF-16 (at most 511 characters), in a static buffer.
    const char16_t* GetValueW(const char* section, const char* key) const;
    void SetValue(const char* section, const char* key, const char* value);

    /// 0 English, 1 French, 2 German, 3 Spanish, 4 Italian (others 0).
    uint32_t GetLanguage() const;
    /// 0 EMEA, 1 NA (others 0).
    uint32_t GetRegion() const;
    /// Name of a key or button of a device (255: " "); long names longer than
    /// 15 characters are cut to 13 and "..".
    const char* GetKeyName(uint32_t device, uint32_t code, bool shortName) const;
    const char16_t* GetKeyNameW(uint32_t device, uint32_t code, bool shortName) const;

private:
    using KeyMap = std::map<std::string, std::string>;
    std::map<std::string, KeyMap> m_Sections;
    KeyMap* m_pCurrentSection = nullptr;  // only while loading
};

/// The local settings text's file name.
#define PC_LOCAL_SETTINGS_FILE "koo4pclocal.dat"
