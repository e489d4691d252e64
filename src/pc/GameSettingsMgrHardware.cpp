// Reading Hardware.INI: the display modes, formats and capability bits that
// the installer measured. A missing file or key reads as its default, so a
// machine without the file has no display modes and the base capabilities.

#include "pc/GameSettingsMgr.h"

#include "pc/PCShellHooks.h"
#include "platform/os/OSini.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kIniBuffer = 2048;
// The index is the one used for m_ast_Formats: 0 is the 16-bit record and 1 the 32-bit one.
const char* const kDepthSection[2] = {"D3DFMT_R5G6B5", "D3DFMT_X8R8G8B8"};

struct NamedCode
{
    const char* name;
    uint32_t code;
};

// Puts the first character in the lowest byte, so "DXT1" becomes 0x31545844. The array reference
// of five accepts just a literal of four characters and its terminator.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

const NamedCode kTextureFormats[] = {
    {"D3DFMT_A8R8G8B8", PC_FMT_A8R8G8B8}, {"D3DFMT_X8R8G8B8", PC_FMT_X8R8G8B8}, {"D3DFMT_R5G6B5", PC_FMT_R5G6B5},
    {"D3DFMT_A1R5G5B5", PC_FMT_A1R5G5B5}, {"D3DFMT_X1R5G5B5", PC_FMT_X1R5G5B5}, {"D3DFMT_P8", PC_FMT_P8},
    {"D3DFMT_DXT1", FourCC("DXT1")},      {"D3DFMT_DXT3", FourCC("DXT3")},      {"D3DFMT_DXT5", FourCC("DXT5")},
};
const NamedCode kRenderTargets[] = {{"D3DFMT_A8R8G8B8", PC_FMT_A8R8G8B8}, {"D3DFMT_R5G6B5", PC_FMT_R5G6B5}};
const NamedCode kDepthBuffers[] = {
    {"D3DFMT_D16", PC_FMT_D16}, {"D3DFMT_D24X8", PC_FMT_D24X8}, {"D3DFMT_D24S8", PC_FMT_D24S8}, {"D3DFMT_D32", PC_FMT_D32}};

// Keys whose odd value sets one capability bit.
const NamedCode kCapBits[] = {
    {"NonPow2Textures", 11}, {"PureDevice", 16},   {"WFog", 17},           {"ZFog", 18},
    {"PixelFog", 15},        {"FogRange", 19},     {"VertexFog", 20},      {"ZBias", 21},
    {"SquareOnlyTextures", 22}, {"CanStretchRect", 13}, {"AlphaPalette", 12}, {"FullscreenGamma", 24},
    {"AllowDisableVSync", 25}, {"ColorDiffusion", 28}, {"ForceVSFog", 27},  {"InvertFogRange", 26},
};

std::string ReadString(const char* section, const char* key, const char* path)
{
    char buffer[kIniBuffer];
    OS_GetPrivateProfileString(section, key, "", buffer, kIniBuffer, path);
    return buffer;
}

// Looks for each table name anywhere in the value, so the separators in the INI text do not
// matter. The list comes out in table order, not in file order, and a code already in it is not
// added twice.
template <size_t N>
void AppendNamed(const std::string& value, const NamedCode (&table)[N], std::vector<uint32_t>* list)
{
    for (const NamedCode& n : table)
    {
        if (value.find(n.name) == std::string::npos) continue;
        bool listed = false;
        for (uint32_t c : *list) listed = listed || c == n.code;
        if (!listed) list->push_back(n.code);
    }
}

// Reads one unsigned number as "%u" does (blanks, then an optional sign and
// digits); false when no digit follows.
bool ReadNumber(const char** cursor, uint32_t* value)
{
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtoul returns 0 when it finds no digits, so this check is what tells a missing number from
    // a real zero. On failure the cursor stays where it was.
    if (!(*p >= '0' && *p <= '9') && !((*p == '+' || *p == '-') && p[1] >= '0' && p[1] <= '9')) return false;
    *value = static_cast<uint32_t>(std::strtoul(p, &end, 10));
    *cursor = end;
    return true;
}

bool ReadComma(const char** cursor)
{
    if (**cursor != ',') return false;
    ++*cursor;
    return true;
}

bool IsListedResolution(uint32_t w, uint32_t h)
{
    static constexpr uint32_t kModes[6][2] = {{800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}, {2048, 1536}, {7680, 4320}};
    for (const auto& m : kModes)
        if (m[0] == w && m[1] == h) return true;
    return false;
}

// The text is one flat list of width, height and depth. "800,600,16,1024,768,32" puts 800x600 in
// record 0 and 1024x768 in record 1. Reading ends at the first triple that does not parse, and the
// modes found before it are kept.
void ReadResolutions(const std::string& text, PC_tdst_FormatRecord formats[2])
{
    const char* p = text.c_str();
    for (;;)
    {
        uint32_t w, h, d;
        if (!ReadNumber(&p, &w) || !ReadComma(&p) || !ReadNumber(&p, &h) || !ReadComma(&p) || !ReadNumber(&p, &d))
            return;
        // A mode outside the fixed list, or with another depth, is skipped without ending the
        // loop. The comparison d == 32 serves as the record index.
        if (IsListedResolution(w, h) && (d == 16 || d == 32)) formats[d == 32].dst_Modes.push_back({w, h});
        if (!ReadComma(&p)) return;
    }
}

bool Contains(const std::vector<uint32_t>& list, uint32_t code)
{
    for (uint32_t c : list)
        if (c == code) return true;
    return false;
}

// Just the lowest bit of the value counts: with bit 11, a value of 3 gives 0x800 and a value of 2
// gives 0. The cast to unsigned comes before the shift because the INI value may be negative.
uint32_t OddBit(int32_t value, uint32_t bit) { return (static_cast<uint32_t>(value) << bit) & (1u << bit); }
}  // namespace

// The returned pointer belongs to the static string, so it holds only until the next call.
const char* PC_GameSettingsHardwarePath()
{
    static std::string s_Path;
    s_Path = std::string(PC_HookCurrentDir()) + "\\Hardware.INI";
    return s_Path.c_str();
}

void GameSettingsMgr::ReadHardwareFormats(const char* path, uint32_t depthIndex)
{
    PC_tdst_FormatRecord& r = m_ast_Formats[depthIndex];
    const char* section = kDepthSection[depthIndex];
    AppendNamed(ReadString(section, "TextureFormats", path), kTextureFormats, &r.dul_TextureFormats);
    AppendNamed(ReadString(section, "RenderTargets", path), kRenderTargets, &r.dul_RenderTargets);
    AppendNamed(ReadString(section, "BufferDepths", path), kDepthBuffers, &r.dul_DepthBuffers);
}

// Must run after the formats are read, because bit 9 depends on the texture list of the current
// depth.
void GameSettingsMgr::ReadHardwareCaps(const char* path)
{
    uint32_t caps = 0;
    for (const NamedCode& k : kCapBits) caps |= OddBit(OS_GetPrivateProfileInt("CAPS", k.name, 0, path), k.code);
    if (OS_GetPrivateProfileInt("CAPS", "StreamsCount", 1, path) > 1) caps |= 1u << 14;
    // The result goes into the six bits 3 to 8. A value of 96 gives 54 / 3 = 18, while 256 gives
    // 71 and is held at 63, the most the field can take.
    int32_t quotient = (OS_GetPrivateProfileInt("CAPS", "MaxVertexShaderConst", 0, path) - 42) / 3;
    uint32_t constants = quotient >= 64 ? 63u : static_cast<uint32_t>(quotient) & 63u;
    caps |= constants << 3;
    // A depth other than 32 selects the 16-bit record.
    if (Contains(m_ast_Formats[m_st_Video.ul_Depth == 32].dul_TextureFormats, PC_FMT_P8)) caps |= 1u << 9;
    caps |= (1u << 0) | (1u << 1) | (1u << 2) | (1u << 10);
    m_ul_Caps = caps;
}

void GameSettingsMgr::LoadHardwareINI(const char* path)
{
    // The readers below append to the lists, so entries from an earlier load have to go first.
    for (PC_tdst_FormatRecord& r : m_ast_Formats) r = PC_tdst_FormatRecord{};
    ReadResolutions(ReadString("VIDEO", "Resolutions", path), m_ast_Formats);
    std::string adapters = ReadString("VIDEO", "AdapterFormats", path);
    // Modes of a depth the adapter does not list are dropped here, before the loop below uses an
    // empty mode list as the sign to skip that depth's formats.
    if (adapters.find("D3DFMT_R5G6B5") == std::string::npos) m_ast_Formats[0].dst_Modes.clear();
    if (adapters.find("D3DFMT_X8R8G8B8") == std::string::npos) m_ast_Formats[1].dst_Modes.clear();
    for (uint32_t i = 0; i < 2; ++i)
        if (!m_ast_Formats[i].dst_Modes.empty()) ReadHardwareFormats(path, i);
    ReadHardwareCaps(path);

    m_ul_RenderFlags = 0;
    // Without the hook the back buffer counts as 32-bit.
    uint32_t backBuffer = PC_gst_ShellHooks.pfn_GetBackBufferFormat ? PC_gst_ShellHooks.pfn_GetBackBufferFormat()
                                                                    : PC_FMT_A8R8G8B8;
    // With another back buffer format the render flags stay 0.
    if (backBuffer != PC_FMT_R5G6B5 && backBuffer != PC_FMT_A8R8G8B8) return;
    if (Contains(m_ast_Formats[backBuffer == PC_FMT_A8R8G8B8].dul_RenderTargets, PC_FMT_R5G6B5)) m_ul_RenderFlags |= 1;
    m_ul_RenderFlags |= OddBit(OS_GetPrivateProfileInt("CAPS", "ShadowScaling", 0, path), 1);
    m_ul_RenderFlags |= OddBit(OS_GetPrivateProfileInt("CAPS", "ZEnableFix", 0, path), 2);
}
