// The front end's services to the shell: whether a page shows or holds the
// pause, the keys, pointer moves and clicks of the input layer routed to the
// page stack, the pending load and save flags the profile module clears,
// and the settings module's AI messages.

#include "pc/frontend/PCMenuInput.h"

#include "pc/PCShellHooks.h"
#include "pc/frontend/PCMenuBridge.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/menu/MNU_Manager.h"

namespace
{
MNU_CPageStack* Stack()
{
    return MNU_gpst_Manager ? &MNU_gpst_Manager->m_PageStack : nullptr;
}

bool IsPageShown()
{
    return PC_gpst_MenuManager && !PC_gpst_MenuManager->IsStackEmpty();
}

bool IsPausedByMenu()
{
    return PC_gpst_MenuManager && PC_gpst_MenuManager->m_bHoldPause;
}

/// Control keys keep their code; letters, digits and space are characters.
MNU_tdst_KeyEvent KeyEvent(uint32_t key)
{
    MNU_tdst_KeyEvent event;
    const bool control = key == 8 || key == 13 || key == 27 || (key >= 33 && key <= 40) || key >= 127;
    event.l_Key = control ? int32_t(key) : MNU_KEY_CHARACTER;
    event.c_Char = control ? 0 : char16_t(key);
    return event;
}

void KeyEventHook(uint32_t key, bool down)
{
    MNU_CPageStack* stack = Stack();
    if (!stack) return;
    if (down) stack->OnKeyDown(KeyEvent(key));
    else stack->OnKeyUp(KeyEvent(key));
}

void CursorEvent(int32_t x, int32_t y, bool, bool)
{
    if (MNU_CPageStack* stack = Stack()) stack->SetPointerPosition({int16_t(x), int16_t(y)});
}

bool GetPointer(int32_t* x, int32_t* y)
{
    MNU_CPageStack* stack = Stack();
    if (!stack || stack->GetCount() == 0) return false;
    const MNU_tdst_Point at = stack->GetPointerPosition();
    *x = at.x;
    *y = at.y;
    return true;
}

void ClickEvent(uint32_t button, uint32_t kind)
{
    MNU_CPageStack* stack = Stack();
    if (!stack || stack->GetCount() == 0) return;
    const MNU_tdst_Point at = stack->GetPointerPosition();
    MNU_tdst_PointerEvent event;
    event.l_Button = int32_t(button) + 1;
    event.x = at.x;
    event.y = at.y;
    if (kind == PC_CLICK_DOWN) stack->OnPointerDown(event);
    else if (kind == PC_CLICK_UP) stack->OnPointerUp(event);
    else stack->OnPointerDoubleClick(event);
}

void ClearSavePending()
{
    if (PC_gpst_MenuManager) PC_gpst_MenuManager->m_bSavePending = 0;
}

void ClearLoadPending()
{
    if (PC_gpst_MenuManager) PC_gpst_MenuManager->m_bLoadPending = 0;
}

void SendAIMessage(uint32_t code, uint32_t argument)
{
    PC_SendCode(int32_t(code), int32_t(argument));
}
}  // namespace

void PC_InstallMenuHooks(PC_tdst_ShellHooks* hooks)
{
    hooks->pfn_IsMenuPageShown = IsPageShown;
    hooks->pfn_IsGamePausedByMenu = IsPausedByMenu;
    hooks->pfn_MenuKeyEvent = KeyEventHook;
    hooks->pfn_MenuCursorEvent = CursorEvent;
    hooks->pfn_GetMenuPointer = GetPointer;
    hooks->pfn_MenuClickEvent = ClickEvent;
    hooks->pfn_ClearSavePending = ClearSavePending;
    hooks->pfn_ClearLoadPending = ClearLoadPending;
    hooks->pfn_SendAIMessage = SendAIMessage;
}
