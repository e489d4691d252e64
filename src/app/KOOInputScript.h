#pragma once
// The launcher's scripted input (KOO_INPUT_SCRIPT=<file>): a text file of
// lines "frame key CODE 0|1", "frame mouse N 0|1", "frame button N 0|1" and
// "frame axis N VALUE" (engine key codes, mouse buttons 0 to 7, pad buttons 0
// to 31, pad axes 0 to 5 with values from -1 to 1), frames in non-decreasing
// order. Empty lines and lines starting
// with '#' are ignored. A bad line is skipped with a log line naming it; a
// missing file or one over 1 MB gives one log line and no input.
//
// Frame numbers count the engine's frames from the first one that runs a
// loaded world (frame 0); each frame's lines are injected through the input
// layer before that frame's input update. The first button or axis line
// attaches a virtual pad.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/INPdevice.h"

struct KOO_tdst_InputLine
{
    enum Kind : uint8_t
    {
        Key,
        Button,
        Axis,
        Mouse
    };
    uint32_t frame;
    Kind kind;
    uint32_t code;  ///< key code, mouse or pad button, or axis number
    float value;    ///< 0 or 1 for keys and buttons, -1 to 1 for axes
};

/// The largest script file read.
constexpr uint64_t KOO_Cul_InputScriptMaxBytes = 1u << 20;

/// The valid lines of a script's text, in order; every bad line adds a
/// message to problems ("KOO_INPUT_SCRIPT <name> line N skipped (why): text").
std::vector<KOO_tdst_InputLine> KOO_ParseInputScript(const std::string& text, const char* name,
                                                     std::vector<std::string>* problems);
/// Reads and parses the file, logging every problem; false (with a log line)
/// when it is missing, unreadable or over the size limit.
bool KOO_ReadInputScript(const char* path, std::vector<KOO_tdst_InputLine>* lines);

/// The scripted pad's vendor and product ids.
constexpr uint16_t kPadVendor = 0x4b4f, kPadProduct = 0x0002;

/// Attaches the script's pad to the input layer when the script at path has
/// pad lines, so that the input manager finds it when it lists the devices at
/// start, as it finds a pad plugged in before the game starts; its index, or
/// -1 (nothing is logged: the log is not open yet).
int64_t KOO_AttachScriptPad(const char* path);

/// The window's virtual key of an engine key code (letters, digits and the
/// keys a typed text uses), as the window layer sends it with a key's
/// release; 0 for other keys.
uint32_t KOO_VirtualKeyOf(uint8_t code);

/// Injects scripted lines into the input layer frame by frame. A key's
/// release also goes to keyUp (when given) with its virtual key, as a real
/// key reaches the window too: typed texts take their characters from there.
class KOO_InputPlayer
{
public:
    using KeyUpFn = void (*)(uint32_t virtualKey);
    explicit KOO_InputPlayer(std::vector<KOO_tdst_InputLine> lines, KeyUpFn keyUp = nullptr)
        : m_Lines(std::move(lines)), m_pfnKeyUp(keyUp)
    {
    }
    /// Injects the lines of frame (and any earlier ones not yet injected).
    void Play(uint32_t frame);
    /// Plays the pad lines on the pad attached at index (KOO_AttachScriptPad);
    /// without one the first pad line attaches a pad.
    void UsePad(int64_t index)
    {
        m_Pad = index;
        m_PadState = INP_CentredJoystickState();
    }

private:
    std::vector<KOO_tdst_InputLine> m_Lines;
    KeyUpFn m_pfnKeyUp;
    size_t m_Next = 0;
    int64_t m_Pad = -1;  ///< the virtual pad's index once attached
    INP_tdst_JoystickState m_PadState{};
};
