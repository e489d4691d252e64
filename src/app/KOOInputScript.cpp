/*
 * Turns a text script into input events and feeds them to the input layer as frames pass. The text
 * is read whole, split into lines and checked, and only lines that pass become records, so
 * playback uses their codes without checking again. The same file is read twice: once early, just
 * to learn whether a pad must be attached, and again to get the lines to play. The player then
 * walks the records with a cursor that only moves forward, which relies on the frame order that
 * parsing enforces.
 */
#include "app/KOOInputScript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "sdk/ERRors/ERRlog.h"

namespace
{
// Exclusive upper limits for codes. The button and axis limits also guard the pad state arrays,
// which playback indexes directly with the code.
constexpr uint32_t kButtons = 32, kAxes = 6, kMouseButtons = 8;

/// A whole unsigned decimal number; false for anything else.
bool ReadUnsigned(const std::string& word, uint32_t* out)
{
    // Nine digits at most keeps the value within 999999999, so the conversion cannot overflow 32
    // bits. Signs are refused too.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = uint32_t(std::strtoul(word.c_str(), nullptr, 10));
    return true;
}

/// A finite decimal number filling the whole word.
bool ReadFloat(const std::string& word, float* out)
{
    if (word.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // The finite check turns away words such as "inf" and "nan", which strtof accepts, and numbers
    // too large for a float.
    if (*end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

/// One line into *out; answers null when it is good, else why it is not.
const char* ParseLine(const std::string& text, uint32_t lastFrame, KOO_tdst_InputLine* out)
{
    std::istringstream in(text);
    std::string frame, kind, code, value, extra;
    // The read of a fifth word has to fail, so trailing text, even a remark after the value,
    // rejects the line.
    if (!(in >> frame >> kind >> code >> value) || (in >> extra)) return "not four words";
    if (!ReadUnsigned(frame, &out->frame)) return "unreadable frame";
    if (out->frame < lastFrame) return "frame out of order";
    if (!ReadUnsigned(code, &out->code)) return "unreadable code";
    if (!ReadFloat(value, &out->value)) return "unreadable value";
    if (kind == "key" || kind == "button" || kind == "mouse")
    {
        out->kind = kind == "key"      ? KOO_tdst_InputLine::Key
                    : kind == "button" ? KOO_tdst_InputLine::Button
                                       : KOO_tdst_InputLine::Mouse;
        // The range test comes before the narrowing cast; otherwise code 300 would be looked up as
        // key 44.
        if (out->kind == KOO_tdst_InputLine::Key && (out->code == 0 || out->code > 255 || !*INP_GetKeyName(uint8_t(out->code))))
            return "unknown key code";
        if (out->kind == KOO_tdst_InputLine::Button && out->code >= kButtons) return "unknown button";
        if (out->kind == KOO_tdst_InputLine::Mouse && out->code >= kMouseButtons) return "unknown mouse button";
        if (out->value != 0.0f && out->value != 1.0f) return "state not 0 or 1";
        return nullptr;
    }
    if (kind != "axis") return "unknown kind";
    out->kind = KOO_tdst_InputLine::Axis;
    if (out->code >= kAxes) return "unknown axis";
    if (out->value < -1.0f || out->value > 1.0f) return "axis value out of -1..1";
    return nullptr;
}

// Scales -1..1 to -32767..32767, rounding halves away from zero: 0.5 gives 16383.5, stored as
// 16384.
int32_t AxisWord(float v)
{
    return int32_t(std::lround(v * 32767.0f));
}
}  // namespace

std::vector<KOO_tdst_InputLine> KOO_ParseInputScript(const std::string& text, const char* name,
                                                     std::vector<std::string>* problems)
{
    std::vector<KOO_tdst_InputLine> lines;
    std::istringstream in(text);
    std::string line;
    uint32_t number = 0, lastFrame = 0;
    while (std::getline(in, line))
    {
        ++number;
        // The file is read in binary mode, so a CRLF line still carries its carriage return here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        KOO_tdst_InputLine parsed{};
        if (const char* why = ParseLine(line, lastFrame, &parsed))
        {
            // The precisions on the name and the line text keep the longest message within the
            // buffer.
            char message[256];
            std::snprintf(message, sizeof message, "KOO_INPUT_SCRIPT %.100s line %u skipped (%s): %.80s", name, number,
                          why, line.c_str());
            problems->push_back(message);
            continue;
        }
        // Only an accepted line moves the order check on. After frame 10, a bad line at frame 500
        // does not block a later one at frame 20.
        lastFrame = parsed.frame;
        lines.push_back(parsed);
    }
    return lines;
}

namespace
{
/// The script file's text; false when it cannot be read or is too large,
/// logged when log is set.
bool ReadScriptText(const char* path, std::string* text, bool log)
{
    // Binary mode makes the size found by seeking match the number of bytes read below.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (log) ERR_LogPrintf("KOO_INPUT_SCRIPT %s: cannot open the file; running without scripted input\n", path);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > KOO_Cul_InputScriptMaxBytes)
    {
        if (log)
            ERR_LogPrintf("KOO_INPUT_SCRIPT %s: refused, larger than %u bytes; running without scripted input\n", path,
                          unsigned(KOO_Cul_InputScriptMaxBytes));
        return false;
    }
    in.seekg(0);
    text->assign(size_t(size), '\0');
    if (!in.read(text->data(), size))
    {
        if (log) ERR_LogPrintf("KOO_INPUT_SCRIPT %s: cannot read the file; running without scripted input\n", path);
        return false;
    }
    return true;
}
}  // namespace

// True means the file was read, not that it held valid lines: an empty file, or one with only bad
// lines, gives true and an empty list.
bool KOO_ReadInputScript(const char* path, std::vector<KOO_tdst_InputLine>* lines)
{
    lines->clear();
    std::string text;
    if (!ReadScriptText(path, &text, true)) return false;
    std::vector<std::string> problems;
    *lines = KOO_ParseInputScript(text, path, &problems);
    for (const std::string& p : problems) ERR_LogPrintf("%s\n", p.c_str());
    return true;
}

int64_t KOO_AttachScriptPad(const char* path)
{
    std::string text;
    if (!ReadScriptText(path, &text, false)) return -1;
    // These messages are dropped; KOO_ReadInputScript parses the file again and logs them.
    std::vector<std::string> problems;
    for (const KOO_tdst_InputLine& l : KOO_ParseInputScript(text, path, &problems))
        if (l.kind == KOO_tdst_InputLine::Button || l.kind == KOO_tdst_InputLine::Axis)
            return INP_InjectJoystick(kPadVendor, kPadProduct);
    return -1;
}

uint32_t KOO_VirtualKeyOf(uint8_t code)
{
    const std::string name = INP_GetKeyName(code);
    // For letters and digits the virtual key equals the character code, so "A" gives 0x41.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return uint32_t(name[0]);
    static const std::pair<const char*, uint32_t> kKeys[] = {
        {"Backspace", 0x08}, {"Tab", 0x09},  {"Return", 0x0D}, {"Escape", 0x1B}, {"Space", 0x20},
        {"Left", 0x25},      {"Up", 0x26},   {"Right", 0x27},  {"Down", 0x28},   {"Delete", 0x2E},
    };
    for (const auto& [keyName, virtualKey] : kKeys)
        if (name == keyName) return virtualKey;
    return 0;
}

void KOO_InputPlayer::Play(uint32_t frame)
{
    bool padChanged = false;
    // Taking earlier frames as well means that lines are delivered late rather than lost if a
    // frame number is passed over.
    for (; m_Next < m_Lines.size() && m_Lines[m_Next].frame <= frame; ++m_Next)
    {
        const KOO_tdst_InputLine& l = m_Lines[m_Next];
        if (l.kind == KOO_tdst_InputLine::Key)
        {
            INP_InjectKey(uint8_t(l.code), l.value != 0.0f);
            const uint32_t virtualKey = KOO_VirtualKeyOf(uint8_t(l.code));
            if (l.value == 0.0f && m_pfnKeyUp && virtualKey) m_pfnKeyUp(virtualKey);
            continue;
        }
        if (l.kind == KOO_tdst_InputLine::Mouse)
        {
            INP_InjectMouseButton(l.code, l.value != 0.0f);
            continue;
        }
        // Reached only if no pad was handed over through UsePad; the state starts centred, so
        // controls the script has not named stay at rest.
        if (m_Pad < 0)
        {
            m_Pad = INP_InjectJoystick(kPadVendor, kPadProduct);
            m_PadState = INP_CentredJoystickState();
        }
        if (l.kind == KOO_tdst_InputLine::Button) m_PadState.auc_Buttons[l.code] = l.value != 0.0f ? 128 : 0;
        else m_PadState.al_Axes[l.code] = AxisWord(l.value);
        padChanged = true;
    }
    // Pad lines of one call go out as a single state, so if two of them set the same button, only
    // the last counts. The state carries over between calls, which keeps a button held until a
    // line releases it.
    if (padChanged) INP_InjectJoystickState(uint32_t(m_Pad), m_PadState);
}
