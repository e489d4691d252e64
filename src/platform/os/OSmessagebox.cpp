/*
 * Puts a question to the user and returns one answer code, from an SDL dialog when there is a
 * display and from a script in the environment otherwise. One table of buttons per kind serves the
 * dialog, the default answer and the final check in OS_MessageBox, so a caller receives only an
 * answer that the box offers. The log hook and the script position are shared by all threads and
 * guarded by one mutex.
 */
#include "platform/os/OSmessagebox.h"

#include "platform/crt/CRTstring.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::mutex s_Mutex;
OS_tdpfn_MessageBoxLog s_pfnLogHook = nullptr;
// Index of the next script entry to hand out. It lasts as long as the process and is changed only
// with s_Mutex held.
size_t s_NextScriptedAnswer = 0;

// The buttons of a kind, in the order they are shown.
std::vector<uint32_t> Buttons(uint32_t kind)
{
    // Only the low byte picks the buttons, so 0x20000060 (OS_MB_YESNO with OS_MB_DEFAULT2) reduces
    // to 0x60 = 96 and gives Yes and No.
    switch (kind & 0xFF)
    {
    case OS_MB_RETRYCANCEL: return {OS_ID_RETRY, OS_ID_CANCEL};
    case OS_MB_ABORTRETRYIGNORE: return {OS_ID_ABORT, OS_ID_RETRY, OS_ID_IGNORE};
    case OS_MB_OKCANCEL: return {OS_ID_OK, OS_ID_CANCEL};
    case OS_MB_YESNO: return {OS_ID_YES, OS_ID_NO};
    case OS_MB_YESNOCANCEL: return {OS_ID_YES, OS_ID_NO, OS_ID_CANCEL};
    default: return {OS_ID_OK};
    }
}

const char* ButtonText(uint32_t answer)
{
    switch (answer)
    {
    case OS_ID_ABORT: return "Abort";
    case OS_ID_CANCEL: return "Cancel";
    case OS_ID_IGNORE: return "Ignore";
    case OS_ID_RETRY: return "Retry";
    case OS_ID_YES: return "Yes";
    case OS_ID_NO: return "No";
    default: return "OK";
    }
}

uint32_t ParseAnswer(const std::string& token)
{
    static const struct
    {
        const char* name;
        uint32_t answer;
    } names[] = {{"ok", OS_ID_OK},       {"cancel", OS_ID_CANCEL}, {"abort", OS_ID_ABORT}, {"retry", OS_ID_RETRY},
                 {"ignore", OS_ID_IGNORE}, {"yes", OS_ID_YES},       {"no", OS_ID_NO}};
    for (const auto& n : names)
        if (CRT_stricmp(token.c_str(), n.name) == 0) return n.answer;
    // Text that is neither a name nor a number becomes 0, which is no button's code, so the box's
    // default is used in the end.
    return static_cast<uint32_t>(std::strtoul(token.c_str(), nullptr, 10));
}

// The next scripted answer, or 0 when the script is used up.
uint32_t NextScriptedAnswer()
{
    const char* script = std::getenv("KOO_MSGBOX_ANSWERS");
    if (!script) return 0;
    std::string all(script);
    size_t index = 0, pos = 0;
    // The bound includes the end of the string so that an empty last entry still counts: an empty
    // script holds one entry, and it parses to 0.
    while (pos <= all.size())
    {
        size_t comma = all.find(',', pos);
        if (comma == std::string::npos) comma = all.size();
        if (index == s_NextScriptedAnswer)
        {
            ++s_NextScriptedAnswer;
            return ParseAnswer(all.substr(pos, comma - pos));
        }
        ++index;
        pos = comma + 1;
    }
    return 0;
}

uint32_t ShowSdlBox(uint32_t kind, const char* caption, const char* text)
{
    std::vector<uint32_t> answers = Buttons(kind);
    // The top four bits hold 1, 2 or 4 for the first, second or third button: OS_MB_DEFAULT3 >> 28
    // is 4 and gives index 2.
    uint32_t defaultIndex = (kind >> 28) == 4 ? 2 : (kind >> 28) == 2 ? 1 : 0;
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < answers.size(); ++i)
    {
        SDL_MessageBoxButtonData b{};
        b.flags = i == defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        // The answer code doubles as the button id, so the id SDL reports can be returned without
        // a lookup.
        b.buttonid = static_cast<int>(answers[i]);
        b.text = ButtonText(answers[i]);
        buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    data.flags = (kind & OS_MB_ICONSTOP) ? SDL_MESSAGEBOX_ERROR
                 : (kind & OS_MB_ICONEXCLAMATION) ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    data.title = caption;
    data.message = text;
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int hit = -1;
    // A box closed without a button leaves hit negative; 0 then makes OS_MessageBox fall back on
    // the default.
    if (SDL_ShowMessageBox(&data, &hit) != 0 || hit < 0) return 0;
    return static_cast<uint32_t>(hit);
}
}  // namespace

bool OS_IsHeadless()
{
    if (std::getenv("KOO_HEADLESS") || std::getenv("KOO_MSGBOX_ANSWERS")) return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

uint32_t OS_MessageBoxDefaultAnswer(uint32_t kind)
{
    std::vector<uint32_t> answers = Buttons(kind);
    uint32_t which = kind >> 28;
    size_t index = which == 4 ? 2 : which == 2 ? 1 : 0;
    // A default beyond the last button falls back to the first: OS_MB_OK with OS_MB_DEFAULT2 asks
    // for index 1 of one button and gets OK.
    return index < answers.size() ? answers[index] : answers[0];
}

void OS_SetMessageBoxLogHook(OS_tdpfn_MessageBoxLog hook)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_pfnLogHook = hook;
}

uint32_t OS_MessageBox(uint32_t kind, const char* caption, const char* text)
{
    caption = caption ? caption : "";
    text = text ? text : "";
    uint32_t answer = 0;
    if (OS_IsHeadless())
    {
        OS_tdpfn_MessageBoxLog hook;
        {
            // The hook is copied under the lock but called after its release, so it may open a box
            // or change the hook itself without a deadlock.
            std::lock_guard<std::mutex> lock(s_Mutex);
            hook = s_pfnLogHook;
            answer = NextScriptedAnswer();
        }
        std::fprintf(stderr, "[%s] %s\n", caption, text);
        std::fflush(stderr);
        if (hook) hook(caption, text);
    }
    else
        answer = ShowSdlBox(kind, caption, text);

    // An answer the box cannot give counts as its default.
    std::vector<uint32_t> valid = Buttons(kind);
    for (uint32_t v : valid)
        if (v == answer) return answer;
    return OS_MessageBoxDefaultAnswer(kind);
}
