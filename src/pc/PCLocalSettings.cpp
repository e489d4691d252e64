// The local settings text (see PCLocalSettings.h).

#include "pc/PCLocalSettings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/PCDataPack.h"
#include "pc/PCmain.h"
#include "platform/crt/CRTstring.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

constexpr size_t kLineSize = 2048;  // a line holds at most 2047 characters
constexpr size_t kWideSize = 512;
constexpr size_t kKeyNameSize = 264;
const char* const kBlank = " ";

char s_szKeyName[kKeyNameSize];
// The two wide getters fill separate buffers, so a text from GetValueW and a name from GetKeyNameW
// can be held together; a second call of the same getter overwrites its earlier result.
char16_t s_wzValue[kWideSize];
char16_t s_wzKeyName[kWideSize];

// Only spaces are cut, not tabs. A range of nothing but spaces closes up to an empty string, which
// ProcessLine tests for.
std::string TrimBlanks(const char* begin, const char* end)
{
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    return std::string(begin, end);
}

// Bytes of the 8-bit code page map one to one onto the first 256 code points.
void Widen(const char* text, char16_t* out)
{
    std::memset(out, 0, kWideSize * sizeof(char16_t));
    // The step through uint8_t keeps bytes above 127 positive: 0xE9 becomes U+00E9, where a signed
    // char would widen to U+FFE9. Stopping one short of the end leaves a zero from the memset as
    // terminator.
    for (size_t i = 0; text[i] && i < kWideSize - 1; ++i) out[i] = char16_t(uint8_t(text[i]));
}

bool ReadLooseFile(std::vector<char>* text)
{
    FILE* f = std::fopen(PC_LOCAL_SETTINGS_FILE, "rb");
    if (!f) return false;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->insert(text->end(), chunk, chunk + got);
    std::fclose(f);
    return true;
}

bool ReadPackMember(PCDataPack* pack, std::vector<char>* text)
{
    std::unique_ptr<PCMemFile> member(pack->OpenMember(PC_LOCAL_SETTINGS_FILE));
    if (!member) return false;
    // The bytes are copied because the member is freed on return.
    text->assign(member->GetBuffer(), member->GetBuffer() + member->GetLength());
    return true;
}

}  // namespace

bool PCLocalSettings::Load()
{
    std::vector<char> text;
    PCDataPack* pack = PC_GetFrontEndPack();
    // A front-end pack, once present, is the sole source: if it lacks the member the load fails
    // without trying the loose file.
    if (pack ? !ReadPackMember(pack, &text) : !ReadLooseFile(&text)) return false;
    LoadText(text.data(), text.size());
    ERR_LogPrintf("Version: %s\n", GetValue("P_MainMenu", "Version"));
    return true;
}

void PCLocalSettings::LoadText(const char* text, size_t length)
{
    m_pCurrentSection = nullptr;
    length = text ? strnlen(text, length) : 0;  // the text ends at its first NUL; no text is empty
    size_t pos = 0;
    char line[kLineSize];
    while (pos < length)
    {
        size_t n = 0;
        while (pos < length && text[pos] != '\n' && text[pos] != '\r')
        {
            if (n < kLineSize - 1) line[n++] = text[pos];  // longer lines are cut
            ++pos;
        }
        line[n] = '\0';
        // For CR LF this passes the CR alone; the LF then yields an empty line, which ProcessLine
        // ignores.
        ++pos;  // the end character
        ProcessLine(line);
    }
    m_pCurrentSection = nullptr;
}

void PCLocalSettings::ProcessLine(const char* line)
{
    if (line[0] == ';') return;
    const char* open = std::strchr(line, '[');
    const char* close = std::strrchr(line, ']');
    if (open && close && close > open + 1)
    {
        // The pointer survives later insertions, as std::map does not move its elements. A section
        // opened twice goes on filling the same map.
        m_pCurrentSection = &m_Sections[TrimBlanks(open + 1, close)];
        return;
    }
    const char* equals = std::strchr(line, '=');
    if (!m_pCurrentSection || !equals) return;
    std::string key = TrimBlanks(line, equals);
    if (key.empty()) return;
    // The first '=' splits the line, so "a = b = c" stores "b = c" under "a".
    std::string value = TrimBlanks(equals + 1, equals + std::strlen(equals));
    if (value.empty()) value = kBlank;
    if (m_pCurrentSection->count(key))
        ERR_LogPrintf("[Warning] PCLocalSettings::ProcessLine() - Key '%s' is already defined\n", key.c_str());
    (*m_pCurrentSection)[key] = value;
}

// A found value points into the map, so SetValue on the same key can invalidate it. Neither
// argument may be null, as both are turned into std::string for the search.
const char* PCLocalSettings::GetValue(const char* section, const char* key) const
{
    auto s = m_Sections.find(section);
    if (s == m_Sections.end()) return kBlank;
    auto k = s->second.find(key);
    return k == s->second.end() ? kBlank : k->second.c_str();
}

const char16_t* PCLocalSettings::GetValueW(const char* section, const char* key) const
{
    Widen(GetValue(section, key), s_wzValue);
    return s_wzValue;
}

void PCLocalSettings::SetValue(const char* section, const char* key, const char* value)
{
    m_Sections[section][key] = value;
}

uint32_t PCLocalSettings::GetLanguage() const
{
    static const char* const kLanguages[] = {"English", "French", "German", "Spanish", "Italian"};
    const char* value = GetValue("General", "Language");
    for (uint32_t i = 0; i < 5; ++i)
        if (CRT_stricmp(value, kLanguages[i]) == 0) return i;
    return 0;
}

uint32_t PCLocalSettings::GetRegion() const
{
    return CRT_stricmp(GetValue("General", "Region"), "NA") == 0 ? 1 : 0;
}

const char* PCLocalSettings::GetKeyName(uint32_t device, uint32_t code, bool shortName) const
{
    if (device == 255) return kBlank;
    char key[32];
    // Devices above 2 share the entries of device 2: device 4, code 7 looks up "IOD_2_7".
    std::snprintf(key, sizeof key, "IOD_%u_%u", device > 2 ? 2u : device, code);
    std::snprintf(s_szKeyName, sizeof s_szKeyName, "%s", GetValue(shortName ? "Keys" : "KeysLong", key));
    // Thirteen characters and the two dots make 15; the third byte copied is the terminator. The
    // cut is made in the static copy, so the stored value stays whole.
    if (!shortName && std::strlen(s_szKeyName) > 15) std::memcpy(s_szKeyName + 13, "..", 3);
    return s_szKeyName;
}

const char16_t* PCLocalSettings::GetKeyNameW(uint32_t device, uint32_t code, bool shortName) const
{
    // This call also overwrites the narrow buffer that GetKeyName returns.
    Widen(GetKeyName(device, code, shortName), s_wzKeyName);
    return s_wzKeyName;
}
