// The MainMenu model of the main-menu world list: it keeps the level table
// (126 rows of world list, spawn point and name), builds the main-menu and
// level-select pages on the in-game menu engine, takes the front end's
// messages (new game, level select, load, cinematics, credits) and loads a
// saved game: the saved variables back into the universe, then a reload to
// the saved checkpoint. A world list the container lacks is never asked
// for: a box says so and the main menu stays.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFworld.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORworld.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "flow/ScriptMenuTrigger.h"
#include "pc/TIMframe.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/UniverseVars.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
using flow::MainMenuVars;

constexpr uint32_t kMenusKey = 0x0e0001f6u;
/// The camera's focale on the title.
constexpr float kTitleFocale = 1.3f;
constexpr int32_t kFrontEndId = 50, kStartId = 110, kConfirmAction = 0;
/// Front-end status entries: the save list, a save read, a save possible.
constexpr int32_t kListStatus = 1, kReadStatus = 3;
/// Menus object words the main menu reads: a save is possible, the result
/// bank, the text bank of the text variables, the options and debug pages.
constexpr uint32_t kMenusSavePossible = 51, kMenusResultKey = 214, kMenusResultIndex = 215, kMenusTextKey = 202,
                   kMenusTextIndex = 203, kMenusOptionsPage = 42, kMenusDebugPage = 88;
/// The unlocked page's title: text 7 of the text-variable bank.
constexpr uint32_t kUnlockedTitle = 7;
/// The saved extras (universe word 2) unlock the bonus page's first item with this bit.
constexpr uint32_t kSaveExtraWord = 2, kUnlockedBit = 0x1000u;
/// The locked bonus item's colour; up and down of the pages' rings.
constexpr uint32_t kLockedColor = 0xc02f383cu;
constexpr int32_t kUpAction = 12, kDownAction = 14;
/// Universe words: the flags (bit 0x10000000 while the credits run), word 77.
constexpr uint32_t kFlagsWord = 44, kWord77 = 77, kReturnWord = 39;
constexpr uint32_t kCreditsFlag = 0x10000000u;
/// The button sequence's world list and spawn point.
constexpr uint32_t kSequenceList = 0x310424b6u;
constexpr int32_t kSequenceSpawn = 0x31042501;
/// Universe words kept across the reinitialisation of the global instance.
constexpr uint32_t kKeptWords[] = {0, 1, 2, 3, 38, 39, 44, 47, 54, 56, 60, 63, 65, 68, 70, 73, 74, 76};
/// The Part's fixed rows of the level table.
struct FixedRow
{
    int32_t row;
    uint32_t list;
    int32_t spawn;
};
constexpr FixedRow kFixedRows[] = {{0, 0x2200b526u, 0x2200b794},
                                   {1, 0x2200b528u, 0x2200cb57},
                                   {2, 0x2200b8e7u, 0x2200cb5b},
                                   {125, flow::kCreditsListKey, -1}};
/// Rows 3..124 come from the content.
constexpr int32_t kFirstContentRow = 3, kLastContentRow = 124;

/// The load track's step while it waits out the fade.
AI_tdst_Node* const kLoadFading = reinterpret_cast<AI_tdst_Node*>(uintptr_t(1));

uint32_t* ObjectWord(OBJ_tdst_GameObject* object, uint32_t n)
{
    AI_tdst_Instance* i = AI_InstanceOfObject(object);
    return i && i->puc_Variables && (uint64_t(n) + 1) * 4 <= i->ul_VariableSize
               ? reinterpret_cast<uint32_t*>(i->puc_Variables + 4 * n)
               : nullptr;
}

uint32_t MenusWord(uint32_t n)
{
    const uint32_t* w = ObjectWord(flow::FlowObject(kMenusKey), n);
    return w ? *w : 0;
}

uint32_t* UniverseWord(uint32_t n)
{
    AI_tdst_Instance* g = AI_GlobalInstance();
    return g && g->puc_Variables && (uint64_t(n) + 1) * 4 <= g->ul_VariableSize
               ? reinterpret_cast<uint32_t*>(g->puc_Variables + 4 * n)
               : nullptr;
}

AI_tdst_Function* Track(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}

ScriptMenuPage* Page(int32_t index)
{
    return ScriptMenu_gpst_Manager ? ScriptMenu_gpst_Manager->Pages.Get(index) : nullptr;
}

/// A message action (50, code, argument) to the owner.
ScriptMenuAction* MessageAction(OBJ_tdst_GameObject* owner, int32_t code, int32_t argument)
{
    AI_tdst_Message m{};
    m.l_Id = kFrontEndId;
    m.l_Int1 = code;
    m.l_Int2 = argument;
    return ScriptMenu_gpst_Manager->Actions.Get(ScriptMenu_CreateMessageAction(owner, &m));
}

/// The action runs on a press of the confirm action (0) of pad 0 while its
/// item has the focus (an action without a trigger runs every frame).
ScriptMenuAction* OnConfirm(OBJ_tdst_GameObject* owner, ScriptMenuAction* action)
{
    if (!action) return nullptr;
    if (ScriptMenuTrigger* press =
            ScriptMenu_gpst_Manager->Triggers.Get(ScriptMenu_CreatePressTrigger(owner, 0, kConfirmAction)))
        action->m_Triggers.push_back(press);
    return action;
}

/// A mode-1 box with the title and line texts of the Menus object's result
/// bank (title and line index from the bank's reference on).
void ResultBox(int32_t title, int32_t line)
{
    if (!ScriptMenu_gpst_Manager) return;
    TEXT_tdst_Ref t, l;
    TEXT_MakeRef(MenusWord(kMenusResultKey), MenusWord(kMenusResultIndex) + uint32_t(title), &t);
    TEXT_MakeRef(MenusWord(kMenusResultKey), MenusWord(kMenusResultIndex) + uint32_t(line), &l);
    const char* titleText = TEXT_GetString(&t);
    const char* lineText = TEXT_GetString(&l);
    const char* const lines[3] = {lineText ? lineText : "", "", ""};
    ScriptMenu_gpst_Manager->OpenMessageBox(titleText ? titleText : "", 1, 0, lines);
}

/// The reload to a world list, or, when the container lacks it, a mode-1
/// box that names it while the main menu stays.
bool RequestList(OBJ_tdst_GameObject* self, uint32_t list, int32_t spawn)
{
    if (!flow::ListInContainer(list))
    {
        ERR_LogPrintf("[Content error] MainMenu: world list 0x%08X is not in the container; the main menu stays\n",
                      list);
        char text[64];
        std::snprintf(text, sizeof text, "World list 0x%08X is missing", list);
        const char* const lines[3] = {"", "", ""};
        if (ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager->OpenMessageBox(text, 1, 0, lines);
        return false;
    }
    Global_fnv_RequestReload(flow::GlobalObject(), list, spawn);
    (void)self;
    return true;
}

void ResetPlayTime()
{
    TIM_SetPlayTimeSeconds(0);
}

/// The camera takes the place, sight and up vector of the spot and shows
/// view 0 at the title's focale (nothing without a spot; the view only once
/// a display gave the world its views).
void FrameTitleCamera(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* spot)
{
    if (!spot) return;
    MATH_tdst_Vector at{0, 0, 0}, sight{0, 1, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJGetPos_C(spot, &at);
    AI_EvalFunc_OBJGetSight_C(spot, &sight);
    AI_EvalFunc_OBJGetUp_C(spot, &up);
    AI_EvalFunc_OBJSetPos_C(camera, &at);
    AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &up);
    if (!WOR_gpst_CurrentWorld || WOR_gpst_CurrentWorld->ul_NbViews == 0) return;
    AI_EvalFunc_VIEWSetCamera_C(camera, 0);
    AI_EvalFunc_VIEWSetFocale_C(0, kTitleFocale);
}

// ---------------------------------------------------------------- the level table
/// "LLLLLLLL SSSSSSSS": a world list and a spawn point id in hexadecimal.
bool ParseRow(std::string_view text, uint32_t& list, int32_t& spawn)
{
    const std::string s(text);
    char* end = nullptr;
    const unsigned long l = std::strtoul(s.c_str(), &end, 16);
    if (end == s.c_str() || *end != ' ') return false;
    const char* second = end + 1;
    const unsigned long p = std::strtoul(second, &end, 16);
    if (end == second || *end != '\0' || l > 0xffffffffUL || p > 0xffffffffUL) return false;
    list = uint32_t(l);
    spawn = int32_t(uint32_t(p));
    return true;
}

void FillLevelTable(MainMenuVars& v)
{
    const std::vector<std::string_view> data = flow::TrackStrings(flow::kMainMenuInitKey);
    v.l_NamesDim = flow::kLevelRows;
    for (int32_t i = 0; i < flow::kLevelRows; ++i)
    {
        v.aul_List[i] = 0xffffffffu;
        v.al_Spawn[i] = -1;
        v.aul_Names[i] = AI_StringToValue(i < int32_t(data.size()) ? data[size_t(i)].data() : "");
    }
    for (const FixedRow& r : kFixedRows)
    {
        v.aul_List[r.row] = r.list;
        v.al_Spawn[r.row] = r.spawn;
    }
    for (int32_t row = kFirstContentRow; row <= kLastContentRow; ++row)
    {
        const size_t at = size_t(flow::kLevelRows + row - kFirstContentRow);
        if (at < data.size() && ParseRow(data[at], v.aul_List[row], v.al_Spawn[row])) continue;
        ERR_LogPrintf("[Content error] MainMenu_trk_Init (0x%08X): level row %d is missing or not \"list spawn\"\n",
                      flow::kMainMenuInitKey, row);
    }
}

// ---------------------------------------------------------------- pages
/// Up (a press of action 12) and down (14) move the focus through the items
/// in a ring.
void LinkRing(OBJ_tdst_GameObject* owner, const std::vector<ScriptMenuItem*>& items)
{
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    const size_t n = items.size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i)
    {
        const struct
        {
            ScriptMenuItem* to;
            int32_t action;
        } moves[] = {{items[(i + n - 1) % n], kUpAction}, {items[(i + 1) % n], kDownAction}};
        for (const auto& m : moves)
            if (ScriptMenuAction* focus = mgr.Actions.Get(ScriptMenu_CreateFocusAction(owner, mgr.Items.IndexOf(m.to))))
            {
                if (ScriptMenuTrigger* press = mgr.Triggers.Get(ScriptMenu_CreatePressTrigger(owner, 0, m.action)))
                    focus->m_Triggers.push_back(press);
                items[i]->m_Actions.push_back(focus);
            }
    }
}

bool MenusBuildPending(OBJ_tdst_GameObject* menus)
{
    const AI_tdst_Instance* i = AI_InstanceOfObject(menus);
    const AI_tdst_Function* f = i ? AI_ValueToFunction(i->aul_TrackFunctions[flow::kMenusMainSlot]) : nullptr;
    return f && f->ul_Key == flow::kMenusBuildKey;
}

/// The page the Menus object keeps in the word, -1 when it built none.
int32_t MenusPage(OBJ_tdst_GameObject* menus, uint32_t word)
{
    const uint32_t* w = ObjectWord(menus, word);
    const ScriptMenuPage* page = w && menus ? Page(int32_t(*w)) : nullptr;
    return page && page->p_Owner == menus ? int32_t(*w) : -1;
}

/// The bonus page (credits; the unlocked page when the saved extras have
/// bit 0x1000, else its item is a plain text that takes no focus) and the
/// unlocked page, built only then.
void BuildBonusPages(OBJ_tdst_GameObject* self, MainMenuVars& v)
{
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    const uint32_t bank = v.ul_TextKey, base = v.ul_TextIndex;
    const uint32_t* extra = UniverseWord(kSaveExtraWord);
    const bool unlocked = extra && (*extra & kUnlockedBit) != 0;
    v.i_UnlockedPage = -1;
    if (unlocked)
    {
        TEXT_tdst_Ref titleRef;
        TEXT_MakeRef(MenusWord(kMenusTextKey), MenusWord(kMenusTextIndex) + kUnlockedTitle, &titleRef);
        const char* title = TEXT_GetString(&titleRef);
        v.i_UnlockedPage = AI_EvalFunc_MENUCreatePage_C(self, title ? title : "");
        if (ScriptMenuPage* page = Page(v.i_UnlockedPage))
        {
            if (ScriptMenuItem* item = flow::NewRefItem(self, bank, base + 12))
            {
                if (ScriptMenuAction* a = OnConfirm(self, MessageAction(self, 30, 0))) item->m_Actions.push_back(a);
                page->AddItem(item, 0, 1);
            }
            if (ScriptMenuItem* text = flow::NewRefItem(self, bank, base + 13))
            {
                text->m_lFocusable = 0;
                page->AddItem(text, 1, 0);
            }
        }
    }
    TEXT_tdst_Ref titleRef;
    TEXT_MakeRef(bank, base + 10, &titleRef);
    const char* title = TEXT_GetString(&titleRef);
    v.i_BonusPage = AI_EvalFunc_MENUCreatePage_C(self, title ? title : "");
    ScriptMenuPage* page = Page(v.i_BonusPage);
    if (!page) return;
    std::vector<ScriptMenuItem*> ring;
    if (ScriptMenuItem* item = flow::NewRefItem(self, bank, base + 11))
    {
        if (unlocked)
        {
            if (ScriptMenuAction* a =
                    OnConfirm(self, mgr.Actions.Get(ScriptMenu_CreateOpenAction(self, v.i_UnlockedPage, 1, 0))))
                item->m_Actions.push_back(a);
            page->AddItem(item, 0, 1);
            ring.push_back(item);
        }
        else
        {
            item->m_lFocusable = 0;
            if (item->m_pMain) item->m_pMain->SetNormalColor(kLockedColor);
            page->AddItem(item, 1, 0);
        }
    }
    if (ScriptMenuItem* credits = flow::NewRefItem(self, bank, base + 17))
    {
        if (ScriptMenuAction* a = OnConfirm(self, MessageAction(self, 32, 0))) credits->m_Actions.push_back(a);
        page->AddItem(credits, 0, ring.empty() ? 1 : 0);
        ring.push_back(credits);
    }
    LinkRing(self, ring);
}

// ---------------------------------------------------------------- messages
/// The cinematic start's steps after its two waits of 0.5 s: the
/// cinematic plays, then the movie page closes.
constexpr int32_t kCinematicPlay = 1, kCinematicClose = 2;
constexpr float kCinematicWait = 0.5f;
/// The sound categories the cinematic silences: effects and voice.
constexpr int kEffectsCategory = 2, kVoiceCategory = 1;

/// Opens the movie page over a black fade and waits 0.5 s before the
/// cinematic; the main track stops there and takes the messages left after
/// the waits.
void StartCinematic(OBJ_tdst_GameObject* self, MainMenuVars& v, int32_t n)
{
    v.i_Cinematic = 9010 + 10 * n + TEXT_GetLanguage();
    if (Page(v.i_MoviePage)) AI_EvalFunc_MENUOpenPage_C(v.i_MoviePage, 1, 0);
    AI_EvalFunc_SFXDelete_C(self, 1023);
    AI_EvalFunc_SFXCreate_C(self, 25, 1023);
    AI_EvalFunc_SFXSetFloat_C(self, 1023, 25000, 0.45f);
    AI_EvalFunc_SFXSetFloat_C(self, 1023, 25001, 0.5f);
    AI_EvalFunc_SFXSetFloat_C(self, 1023, 25002, 0.5f);
    AI_EvalFunc_SNDPlay_C(self, 0, int32_t(0xf0070071u));
    v.i_CinematicStep = kCinematicPlay;
    AI_EvalFunc_TIMEWait_C(kCinematicWait);
}

/// The step of a cinematic start that its wait left: the cinematic (after
/// the effects and voices stop) and a second wait, or the movie page's
/// close. False when no cinematic start runs.
bool ContinueCinematic(OBJ_tdst_GameObject* self, MainMenuVars& v)
{
    switch (v.i_CinematicStep)
    {
    case kCinematicPlay:
        SND_StopCategory(kEffectsCategory);
        SND_StopCategory(kVoiceCategory);
        AI_EvalFunc_SNDPlay_C(self, 0, int32_t(0xf0070070u));
        AI_EvalFunc_VIDEOPlayNumber_C(1, v.i_Cinematic, 1, 0);
        v.i_CinematicStep = kCinematicClose;
        AI_EvalFunc_TIMEWait_C(kCinematicWait);
        return true;
    case kCinematicClose:
        if (Page(v.i_MoviePage)) AI_EvalFunc_MENUClosePage_C(v.i_MoviePage, 0);
        v.i_CinematicStep = 0;
        return true;
    default: return false;
    }
}

void NewGame(OBJ_tdst_GameObject* self, MainMenuVars& v)
{
    AI_EvalFunc_MENUClosePage_C(-1, 0);
    if (uint32_t* w = ObjectWord(flow::FlowObject(kMenusKey), 201)) *w = 0;
    if (OBJ_tdst_GameObject* camera = flow::FlowObject(0xcc000403u))
    {
        AI_EvalFunc_OBJSetControlFlags_C(camera, 0, 0x400000);
        AI_EvalFunc_OBJActivate_C(camera);
    }
    for (const uint32_t target : {v.ul_NewGameTarget435, v.ul_NewGameTarget149})
        if (OBJ_tdst_GameObject* o = AI_ValueToObject(target)) AI_EvalFunc_MSGSendId2_C(o, kStartId, 0, 0);
    if (OBJ_tdst_GameObject* menus = flow::FlowObject(kMenusKey)) AI_EvalFunc_MSGSendId2_C(menus, kStartId, 0, 0);
    if (OBJ_tdst_GameObject* hero = flow::MainActor(0)) AI_EvalFunc_MSGSendId2_C(hero, 2, 234, 1);
    ResetPlayTime();
    (void)self;
}

void TakeMessage(OBJ_tdst_GameObject* self, MainMenuVars& v, const AI_tdst_Message& m)
{
    if (m.l_Id != kFrontEndId) return;
    const int32_t value = m.l_Int2;
    switch (m.l_Int1)
    {
    case 2:
    {
        const int32_t before = v.i_SelectedSlot;
        if (value == v.i_LoadItem && v.i_SelectedSlot < 9) v.i_SelectedSlot += 1;
        if (value == -v.i_LoadItem && v.i_SelectedSlot > 0) v.i_SelectedSlot -= 1;
        if (before != v.i_SelectedSlot)
            if (AI_tdst_Function* page = Track(flow::kMainMenuLoadPageKey)) AI_EvalFunc_AITrackChange_C(3, page);
        break;
    }
    case 3:
        if (MenusWord(kMenusSavePossible))
        {
            if (AI_tdst_Function* page = Track(flow::kMainMenuLoadPageKey)) AI_EvalFunc_AITrackChange_C(3, page);
        }
        else
            ResultBox(33, 26);
        break;
    case 7:
        if (value == v.i_LoadPage) AI_EvalFunc_AITrackClear_C(3);
        if (value == v.i_MainPage)
        {
            v.b_Input = 0;
            v.f_LastInput = AI_EvalFunc_TIMEGet_C();
            if (AI_tdst_Function* idle = Track(flow::kMainMenuIdleKey)) AI_EvalFunc_AITrackChange_C(2, idle);
        }
        break;
    case 21:
        v.i_SelectedSlot = value;
        AI_EvalFunc_SAVLoadGame_C(value);
        if (AI_tdst_Function* load = Track(flow::kMainMenuLoadKey)) AI_EvalFunc_AITrackChange_C(3, load);
        break;
    case 31: StartCinematic(self, v, value); return;
    case 32:
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        if (uint32_t* w = UniverseWord(kFlagsWord)) *w |= kCreditsFlag;
        if (RequestList(self, flow::kCreditsListKey, -1)) ResetPlayTime();
        break;
    case 999: NewGame(self, v); break;
    case 1001:
        if (value < 0 || value >= flow::kLevelRows) break;
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        if (RequestList(self, v.aul_List[value], v.al_Spawn[value])) ResetPlayTime();
        break;
    case 1004: AI_EvalFunc_AITrackClear_C(2); break;
    case 2007:
        if (uint32_t* w = UniverseWord(kWord77)) *w = 1;
        RequestList(self, flow::kCreditsListKey, -1);
        break;
    default: break;
    }
}
}  // namespace

namespace flow
{
MainMenuVars* MainMenuOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<MainMenuVars>(object);
}
}  // namespace flow

// ---------------------------------------------------------------- level-select pages
void Menus_fn_CreateLoadMapEntry(OBJ_tdst_GameObject* owner, int32_t* outLabel, int32_t entry)
{
    if (outLabel) *outLabel = -1;
    if (!ScriptMenu_gpst_Manager) return;
    const int32_t item = ScriptMenu_CreateItem(owner);
    const int32_t label = ScriptMenu_CreateLabel(owner);
    ScriptMenuItem* i = ScriptMenu_gpst_Manager->Items.Get(item);
    ScriptMenuLabel* l = ScriptMenu_gpst_Manager->Labels.Get(label);
    if (!i || !l) return;
    if (ScriptMenuStringText* text = ScriptMenu_New<ScriptMenuStringText>()) l->AddText(text);
    i->m_pMain = l;
    if (MainMenuVars* v = flow::MainMenuOf(owner))
        if (entry >= 0 && entry < flow::kLevelRows) v->al_LevelItem[entry] = item;
    if (outLabel) *outLabel = label;
}

void Menus_fn_BuildLoadMapPages(OBJ_tdst_GameObject* owner, int32_t* out, int32_t count, const char* title,
                                int32_t firstString, float y, float spacing)
{
    if (out) *out = -1;
    if (!ScriptMenu_gpst_Manager || count <= 0) return;
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    const MainMenuVars* v = flow::MainMenuOf(owner);
    constexpr int32_t kRows = 15, kColumns = 2;
    const float columnX[kColumns] = {0.4f, 0.7f};
    ScriptMenuPage* previous = nullptr;
    for (int32_t first = 0; first < count; first += flow::kLevelsPerPage)
    {
        const int32_t index = ScriptMenu_CreateGridPage(owner, kRows, kColumns);
        auto* page = static_cast<ScriptMenuGridPage*>(mgr.Pages.Get(index));
        if (!page) return;
        if (out && *out < 0) *out = index;
        const bool last = first + flow::kLevelsPerPage >= count;
        const std::string heading =
            std::string(title ? title : "") + (last ? "Load Map - \\p5\\D : back" : "Load Map - \\p5\\B : more");
        if (ScriptMenuItem* titleItem = flow::NewTextItem(owner, heading.c_str())) page->AddItem(titleItem, 1, 0);
        for (int32_t e = first; e < count && e < first + flow::kLevelsPerPage; ++e)
        {
            int32_t label = -1;
            Menus_fn_CreateLoadMapEntry(owner, &label, e);
            ScriptMenuItem* item = v && e < flow::kLevelRows ? mgr.Items.Get(v->al_LevelItem[e]) : nullptr;
            if (!item) continue;
            const int32_t cell = e - first;
            if (ScriptMenuLabel* l = mgr.Labels.Get(label))
            {
                const uint32_t name = v ? v->aul_Names[e] : 0;
                l->SetElementText(0, name ? AI_ValueToString(name) : "");
                if (!l->m_Texts.empty())
                    l->m_Texts[0]->SetPosition({columnX[cell / kRows], y + spacing * float(cell % kRows), 0.0f});
            }
            if (ScriptMenuAction* load = OnConfirm(owner, MessageAction(owner, 1001, e))) item->m_Actions.push_back(load);
            page->SetCell(item, cell == 0 ? 1 : 0, cell / kRows, cell % kRows);
        }
        if (previous)
            if (ScriptMenuAction* next = mgr.Actions.Get(ScriptMenu_CreateOpenAction(owner, index, 1, 1)))
            {
                if (ScriptMenuTrigger* press = mgr.Triggers.Get(ScriptMenu_CreatePressTrigger(owner, 0, 5)))
                    next->m_Triggers.push_back(press);
                previous->AddAction(next);
            }
        previous = page;
    }
    (void)firstString;
}

// ---------------------------------------------------------------- tracks
int MainMenu_trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v) return AI_Cl_CompiledDone;
    uint32_t kept[sizeof kKeptWords / sizeof kKeptWords[0]] = {};
    for (size_t i = 0; i < std::size(kKeptWords); ++i)
        if (const uint32_t* w = UniverseWord(kKeptWords[i])) kept[i] = *w;
    AI_ReinitGlobalAI();
    for (size_t i = 0; i < std::size(kKeptWords); ++i)
        if (uint32_t* w = UniverseWord(kKeptWords[i])) *w = kept[i];
    AI_EvalFunc_FACTFreeAll_C();
    v->ul_TextKey = flow::kMainMenuBankKey;
    v->ul_TextIndex = 0;
    FillLevelTable(*v);
    return AI_EvalFunc_AITrackCurClear_C();
}

int MainMenu_trk_BuildPages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v || !ScriptMenu_gpst_Manager) return AI_Cl_CompiledDone;
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    // The load page: one item; right and left move the slot, confirm reads it.
    v->i_LoadPage = AI_EvalFunc_MENUCreatePage_C(self, "LoadGame");
    if (ScriptMenuPage* load = Page(v->i_LoadPage))
        if (ScriptMenuItem* item = flow::NewRefItem(self, v->ul_TextKey, v->ul_TextIndex + 4))
        {
            v->i_LoadItem = mgr.Items.IndexOf(item);
            const struct
            {
                int32_t action, code, argument;
            } moves[] = {{13, 2, v->i_LoadItem}, {15, 2, -v->i_LoadItem}, {0, 21, -1}};
            for (const auto& m : moves)
                if (ScriptMenuAction* a = MessageAction(self, m.code, m.argument))
                {
                    if (ScriptMenuTrigger* press = mgr.Triggers.Get(ScriptMenu_CreatePressTrigger(self, 0, m.action)))
                        a->m_Triggers.push_back(press);
                    item->m_Actions.push_back(a);
                }
            load->AddItem(item, 0, 1);
            v->i_LoadLabel = ScriptMenu_gpst_Manager->Labels.IndexOf(item->m_pMain);
        }
    // The cinematics page: five items sending (31, i).
    const int32_t cinematics = AI_EvalFunc_MENUCreatePage_C(self, "Cinematics");
    const int32_t numbers[5] = {0, 2, 3, 4, 5}, texts[5] = {18, 20, 21, 22, 23};
    for (int32_t i = 0; i < 5; ++i)
        if (ScriptMenuItem* item = flow::NewRefItem(self, v->ul_TextKey, v->ul_TextIndex + uint32_t(texts[i])))
        {
            if (ScriptMenuAction* a = OnConfirm(self, MessageAction(self, 31, numbers[i]))) item->m_Actions.push_back(a);
            if (ScriptMenuPage* page = Page(cinematics)) page->AddItem(item, 0, i == 0 ? 1 : 0);
        }
    v->i_MoviePage = AI_EvalFunc_MENUCreatePage_C(self, "Movie");
    if (ScriptMenuPage* movie = Page(v->i_MoviePage))
        if (ScriptMenuItem* item = flow::NewTextItem(self, "")) movie->AddItem(item, 0, 1);
    TEXT_tdst_Ref title;
    TEXT_MakeRef(v->ul_TextKey, v->ul_TextIndex + 8, &title);
    const char* titleText = TEXT_GetString(&title);
    Menus_fn_BuildLoadMapPages(self, &v->i_FirstLevelPage, flow::kLevelRows, titleText ? titleText : "", 0, 0.2f,
                               0.045f);
    return AI_EvalFunc_AITrackCurClear_C();
}

int MainMenu_trk_Setup()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v || !ScriptMenu_gpst_Manager) return AI_Cl_CompiledDone;
    // The main page opens the Menus object's options and debug pages: while
    // that object's build track still waits to run, the set-up waits a frame.
    OBJ_tdst_GameObject* menus = flow::FlowObject(kMenusKey);
    if (MenusBuildPending(menus)) return AI_Cl_CompiledDone;
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    const uint32_t bank = v->ul_TextKey, base = v->ul_TextIndex;
    // The title page: one item that opens the main page and sends (1004).
    // Both pages are titled T+0: the front end knows the main page by it.
    TEXT_tdst_Ref titleRef;
    TEXT_MakeRef(bank, base, &titleRef);
    const char* title = TEXT_GetString(&titleRef);
    v->i_TitlePage = AI_EvalFunc_MENUCreatePage_C(self, title ? title : "");
    v->i_MainPage = AI_EvalFunc_MENUCreatePage_C(self, title ? title : "");
    if (ScriptMenuItem* start = flow::NewRefItem(self, bank, base + 1))
    {
        if (ScriptMenuAction* a = OnConfirm(self, MessageAction(self, 1004, 0))) start->m_Actions.push_back(a);
        if (ScriptMenuAction* open =
                OnConfirm(self, mgr.Actions.Get(ScriptMenu_CreateOpenAction(self, v->i_MainPage, 1, 1))))
            start->m_Actions.push_back(open);
        if (ScriptMenuPage* page = Page(v->i_TitlePage)) page->AddItem(start, 0, 1);
    }
    BuildBonusPages(self, *v);
    // The main page: new game, load, options, bonus, level select, debug;
    // the options and debug pages are the Menus object's, entered through
    // its (3, page) message.
    const int32_t options = MenusPage(menus, kMenusOptionsPage), debug = MenusPage(menus, kMenusDebugPage);
    const struct
    {
        uint32_t text;
        ScriptMenuAction* action;
    } items[] = {
        {3, MessageAction(self, 999, 0)},
        {4, MessageAction(self, 3, v->i_LoadPage)},
        {6, options >= 0 ? MessageAction(menus, 3, options) : nullptr},
        {10, mgr.Actions.Get(ScriptMenu_CreateOpenAction(self, v->i_BonusPage, 1, 0))},
        {8, mgr.Actions.Get(ScriptMenu_CreateOpenAction(self, v->i_FirstLevelPage, 1, 0))},
        {7, debug >= 0 ? MessageAction(menus, 3, debug) : nullptr},
    };
    std::vector<ScriptMenuItem*> ring;
    for (const auto& it : items)
    {
        if (!it.action) continue;  // the Menus object built no such page
        ScriptMenuItem* item = flow::NewRefItem(self, bank, base + it.text);
        if (!item) continue;
        if (ScriptMenuAction* a = OnConfirm(self, it.action)) item->m_Actions.push_back(a);
        if (ScriptMenuPage* page = Page(v->i_MainPage)) page->AddItem(item, 0, ring.empty() ? 1 : 0);
        ring.push_back(item);
    }
    LinkRing(self, ring);
    AI_EvalFunc_SFXDelete_C(self, 84);
    v->i_Effect = AI_EvalFunc_SFXCreate_C(self, 17, 84);
    AI_EvalFunc_SNDPlay_C(self, 0, int32_t(0xf0070070u));
    if (OBJ_tdst_GameObject* camera = flow::FlowObject(0xcc000403u))
    {
        AI_EvalFunc_OBJDeactivate_C(camera);
        AI_EvalFunc_OBJSetControlFlags_C(camera, 0x400000, 0);
        FrameTitleCamera(camera, AI_ValueToObject(v->ul_CameraSpot));
    }
    if (menus) AI_EvalFunc_MSGSendId2_C(menus, 111, 0, 0);
    if (OBJ_tdst_GameObject* hero = flow::MainActor(0)) AI_EvalFunc_MSGSendId2_C(hero, 2, 234, 0);
    flow::CreateScreenFade(self, 1023, 0xff000000u, 1000000.0f);
    AI_EvalFunc_SFXSetFloat_C(self, 1023, 25000, 0.0f);
    if (AI_tdst_Function* main = Track(flow::kMainMenuMainKey)) AI_EvalFunc_AITrackChange_C(0, main);
    if (AI_tdst_Function* enter = Track(flow::kMainMenuEnterKey)) AI_EvalFunc_AITrackCurChange_C(enter);
    return AI_Cl_CompiledDone;
}

int MainMenu_trk_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v) return AI_Cl_CompiledDone;
    // The frames that go on with a cinematic start skip the button
    // sequence; the one that plays the cinematic waits again at once.
    if (ContinueCinematic(self, *v))
    {
        if (v->i_CinematicStep != 0) return AI_Cl_CompiledDone;
    }
    else
        MainMenu_fnv_CheckButtonSequence(self);
    // A cinematic start stops the loop: its wait holds the messages after it.
    while (AI_EvalFunc_MSGCount_C(self) > 0 && v->i_CinematicStep == 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        TakeMessage(self, *v, m);
    }
    return AI_Cl_CompiledDone;
}

int MainMenu_trk_Enter()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* global = flow::GlobalObject()) Global_fnv_ResetActorStates(global);
    const float now = AI_EvalFunc_PCGetRealTime_C();
    if (v->f_EnterStart < 0.0f) v->f_EnterStart = now;
    if (now - v->f_EnterStart < 0.5f) return AI_Cl_CompiledDone;
    uint32_t* back = UniverseWord(kReturnWord);
    if (back && *back)
    {
        *back = 0;
        AI_EvalFunc_MENUOpenPage_C(v->i_MainPage, 1, 3);
        return AI_EvalFunc_AITrackCurClear_C();
    }
    if (AI_tdst_Function* idle = Track(flow::kMainMenuIdleKey)) AI_EvalFunc_AITrackCurChange_C(idle);
    return AI_Cl_CompiledDone;
}

int MainMenu_trk_Idle()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const float now = AI_EvalFunc_TIMEGet_C();
    if (v->f_LastInput < 0.0f)
    {
        v->f_LastInput = now;
        if (uint32_t* w = ObjectWord(flow::FlowObject(kMenusKey), 201)) *w = 1;
        AI_EvalFunc_MENUOpenPage_C(v->i_TitlePage, 1, 0);
    }
    for (int32_t button = 0; button < 16; ++button)
        if (AI_EvalFunc_INOIsActionJustPressed_C(0, button))
        {
            v->b_Input = 1;
            v->f_LastInput = now;
            break;
        }
    return AI_Cl_CompiledDone;
}

int MainMenu_trk_LoadPage()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MainMenuVars* v = flow::MainMenuOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const bool possible = MenusWord(kMenusSavePossible) != 0;
    switch (AI_EvalFunc_SAVGetStatus_C(kListStatus))
    {
    case 0: return AI_Cl_CompiledDone;
    case 1:
        if (!AI_EvalFunc_SAVGetSlotInfo_C(0, 1))
        {
            ResultBox(32, 26);
            return AI_EvalFunc_AITrackCurClear_C();
        }
        AI_EvalFunc_MENUOpenPage_C(v->i_LoadPage, 0, 1);
        if (AI_tdst_Function* watch = Track(flow::kMainMenuWatchLoadPageKey)) AI_EvalFunc_AITrackCurChange_C(watch);
        return AI_Cl_CompiledDone;
    case 2:
        ResultBox(possible ? 32 : 33, 26);
        return AI_EvalFunc_AITrackCurClear_C();
    default:
        if (!possible) ResultBox(33, 26);
        return AI_EvalFunc_AITrackCurClear_C();
    }
}

int MainMenu_trk_WatchLoadPage()
{
    const bool possible = MenusWord(kMenusSavePossible) != 0;
    if (possible && AI_EvalFunc_SAVGetStatus_C(kListStatus) != -1) return AI_Cl_CompiledDone;
    AI_EvalFunc_MENUClosePage_C(-1, 0);
    if (!possible) ResultBox(33, 26);
    return AI_EvalFunc_AITrackCurClear_C();
}

int MainMenu_trk_Load()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_tdst_Node** cursor = AI_gppst_CurrentNode;
    if (cursor && *cursor == kLoadFading)
    {
        const flow::UniverseVars* u = flow::Universe();
        if (u) RequestList(self, u->ul_CheckpointWOL, u->i_SpawnId);
        return AI_EvalFunc_AITrackCurClear_C();
    }
    const int32_t slot = flow::MainMenuOf(self) ? flow::MainMenuOf(self)->i_SelectedSlot : -1;
    switch (AI_EvalFunc_SAVGetStatus_C(kReadStatus))
    {
    case 1:
        // The load line's result: 0 taken, 1 read but not taken, 2 not read.
        if (!AI_EvalFunc_SAVReadBuffer_C())
        {
            ERR_LogPrintf("[Error] MainMenu_trk_Load: the saved game of slot %d was not taken\n", slot);
            ERR_LogPrintf("flow load slot %d result 1\n", slot);
            return AI_EvalFunc_AITrackCurClear_C();
        }
        ERR_LogPrintf("flow load slot %d result 0\n", slot);
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        AI_EvalFunc_SNDStartParamFade_C(0.0f, 0.5f);
        if (!cursor) return AI_Cl_CompiledDone;
        *cursor = kLoadFading;
        AI_EvalFunc_TIMEWait_C(0.5f);
        return AI_Cl_Yield;
    case 2:
        if (!AI_EvalFunc_PCPollLoadResult_C()) return AI_Cl_CompiledDone;
        ERR_LogPrintf("flow load slot %d result 2\n", slot);
        return AI_EvalFunc_AITrackCurClear_C();
    default: return AI_Cl_CompiledDone;
    }
}

int MainMenu_trk_Destroy()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (MainMenuVars* v = flow::MainMenuOf(self)) AI_EvalFunc_SFXDelete_C(self, v->i_Effect);
    AI_EvalFunc_MENUDestroyAll_C(self);
    return AI_EvalFunc_AITrackCurClear_C();
}

void MainMenu_fnv_CheckButtonSequence(OBJ_tdst_GameObject* object)
{
    MainMenuVars* v = flow::MainMenuOf(object);
    if (!v) return;
    AI2C_ScopedTarget scope(object);
    ScriptMenuPage* top = ScriptMenu_gpst_Manager ? ScriptMenu_gpst_Manager->Top() : nullptr;
    if ((top && top->p_Owner == object) || AI_EvalFunc_WORGetLetterbox_C() > 0.0f) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    if (v->i_SequenceCount > 0 && now - v->f_SequenceTime > 1.5f) v->i_SequenceCount = 0;
    if (!AI_EvalFunc_INOIsActionDown_C(0, 10)) return;
    if (v->i_SequenceCount < 0 || v->i_SequenceCount > 7) v->i_SequenceCount = 0;
    if (!AI_EvalFunc_INOIsActionJustPressed_C(0, v->al_Sequence[v->i_SequenceCount])) return;
    v->i_SequenceCount += 1;
    v->f_SequenceTime = now;
    if (v->i_SequenceCount < 8) return;
    v->i_SequenceCount = 0;
    RequestList(object, kSequenceList, kSequenceSpawn);
}
