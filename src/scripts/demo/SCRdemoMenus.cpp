// The demo's menu host track (see SCRdemoMenus.h).

#include "scripts/demo/SCRdemoMenus.h"

#include <cstring>

#include "ai/AIstack.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "engine/Text/TEXT.h"
#include "pc/frontend/PCMenuBridge.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/INOut/INOjoystick.h"

namespace
{
using namespace scrdemomenus;

int32_t* Variable(AI_tdst_Instance* instance, uint32_t offset)
{
    return reinterpret_cast<int32_t*>(instance->puc_Variables + offset);
}

/// Text 0 of a loaded bank, or null.
const char* PageName(uint32_t bank)
{
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(bank, 0, &ref);
    return ref.ul_Key == 0xFFFFFFFFu ? nullptr : TEXT_GetString(&ref);
}

/// The state of a page of the in-game menu engine (0 closed, 1 opening,
/// 2 open, 6 closing) by its stored number (pool index + 1); 0 for no page.
int32_t PageState(int32_t number)
{
    const ScriptMenuPage* page = ScriptMenu_gpst_Manager ? ScriptMenu_gpst_Manager->Pages.Get(number - 1) : nullptr;
    return page ? page->m_lState : 0;
}

/// Creates the page of the bank's text 0 on first use, with the one item a
/// page needs to take the focus and open, and opens it. The variable keeps
/// the pool index + 1 (0: not created yet).
void OpenNamedPage(int32_t* number, uint32_t bank)
{
    if (!*number)
    {
        const char* name = PageName(bank);
        if (!name)
        {
            ERR_LogPrintf("Demo menus: text bank %08X is not loaded; no page\n", bank);
            return;
        }
        const int32_t index = AI_EvalFunc_MENUCreatePage_C(AI_gpst_CurrentGameObject, name);
        if (index < 0) return;
        AI_EvalFunc_MENUPageAddItem_C(index, ScriptMenu_CreateItem(AI_gpst_CurrentGameObject), 0, 1);
        *number = index + 1;
    }
    AI_EvalFunc_MENUOpenPage_C(*number - 1, 0, 0);
    ERR_LogPrintf("Demo menus: page %d of bank %08X opened\n", *number - 1, bank);
}

void ClosePage(int32_t number)
{
    if (PageState(number) != 2) return;
    AI_EvalFunc_MENUClosePage_C(number - 1, 0);
    ERR_LogPrintf("Demo menus: closed page %d\n", number - 1);
}

/// Front-end messages: a new game closes the main page; credits and a quit
/// to the menu open it again.
void TakeFrontEndMessages(AI_tdst_Instance* instance)
{
    for (;;)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeId_C(AI_gpst_CurrentGameObject, PC_FRONTEND_MESSAGE);
        if (m->l_Id != PC_FRONTEND_MESSAGE) return;
        ERR_LogPrintf("Demo menus: message 50, code %d, argument %08X\n", m->l_Int1, uint32_t(m->l_Int2));
        if (m->l_Int1 == PC_CODE_NEW_GAME) ClosePage(*Variable(instance, kMainPageOffset));
        else if (m->l_Int1 == PC_CODE_CREDITS || m->l_Int1 == PC_CODE_QUIT_TO_MENU)
        {
            ClosePage(*Variable(instance, kGamePageOffset));
            OpenNamedPage(Variable(instance, kMainPageOffset), kMainMenuBank);
        }
    }
}

int HostTrack()
{
    AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kVariableBytes || !ScriptMenu_gpst_Manager)
        return AI_Cl_CompiledDone;
    int32_t* mainPage = Variable(instance, kMainPageOffset);
    int32_t* gamePage = Variable(instance, kGamePageOffset);
    if (!*mainPage) OpenNamedPage(mainPage, kMainMenuBank);
    TakeFrontEndMessages(instance);
    // In play (the main page closed): the pause action opens the in-game
    // page, and closes it again once the front end resumes the game.
    if (PageState(*mainPage) != 0 || !INO_IsActionJustPressed(0, kPauseAction)) return AI_Cl_CompiledDone;
    if (PageState(*gamePage) == 2) ClosePage(*gamePage);
    else if (PageState(*gamePage) == 0) OpenNamedPage(gamePage, kInGameBank);
    return AI_Cl_CompiledDone;
}

const CompiledEntry kRows[] = {{kTrackKey, &HostTrack}};
}  // namespace

const AI_tdst_CompiledTable SCR_gst_DemoMenusTable{"demo menus", kRows, 1};
