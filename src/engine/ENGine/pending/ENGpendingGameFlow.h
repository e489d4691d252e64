#pragma once
// The in-game menu engine the menu scripts drive; a stand-in until the
// game-flow subsystem lands. It keeps the records the scripts build and wire
// together by pool index (pages, triggers, actions, items, fades, labels;
// indices from 1, 0 means none), each with the object that created it, a
// stack of at most 32 open pages, the message boxes of six modes and the
// entries of list pages. A page goes 0 closed, 1 opening (open asked), 2
// open, 6 closing (close asked), 0 closed, one step at each Update. Nothing
// is drawn and no trigger fires: drawing and input come with the subsystem.

#include <cstdint>
#include <string>
#include <vector>

#include "ai/AIstruct.h"
#include "engine/Text/TEXT.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

struct ScriptMenuPage
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    int32_t l_State = 0;  ///< 0 closed, 1 opening, 2 open, 6 closing
    int32_t l_Kind = 0;   ///< 0 basic, 1 grid, 2 list
    std::vector<int32_t> Focusable, Others, Actions;
    std::vector<std::pair<int32_t, int32_t>> Transitions;  ///< (fade, state slot)
    int32_t l_DefaultFocus = 0, l_Focus = 0;
    int32_t l_OpenA = 0, l_OpenB = 0, l_CloseA = 0;
    int32_t l_Rows = 0, l_Columns = 0;
    std::vector<int32_t> Cells;  ///< grid: item per cell, 0 empty
    // List pages: copied entries, the current one and its row; the texts the
    // last refresh wrote into the rows (one row per focusable item).
    std::vector<std::string> Entries;
    int32_t l_Current = 0, l_Row = 0;
    std::vector<std::string> RowTexts;
};

struct ScriptMenuElement
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    bool b_TextRef = false;
    std::string sz_Text;  ///< a string element's own copy
    TEXT_tdst_Ref st_Ref{0xFFFFFFFFu, 0};
    int32_t l_Slot = 0, l_Font = -1, l_Flags = 0;
    uint32_t ul_Color = 0, ul_FocusColor = 0;
    MATH_tdst_Vector st_Position{}, st_Offsets{};
};

struct ScriptMenuLabel
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    std::string sz_Name;
    std::vector<ScriptMenuElement> Elements;
    std::vector<uint16_t> Values;
};

struct ScriptMenuItem
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    std::string sz_Name;
    std::vector<int32_t> Actions;
    std::vector<std::pair<int32_t, int32_t>> Fades;  ///< (fade, event slot)
    int32_t l_Label = 0, l_SecondLabel = 0;
    bool b_LabelShown = false;
};

/// Kinds of actions.
enum class ScriptMenuActionKind : uint8_t
{
    Group,
    Focus,
    Page,
    Close,
    Open,
    Message,
    Sound,
    Answer,
};

struct ScriptMenuAction
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    std::string sz_Name;
    ScriptMenuActionKind e_Kind = ScriptMenuActionKind::Group;
    int32_t l_Page = 0, l_Item = 0, l_A = 0, l_B = 0, l_Category = 0, l_Answer = 0;
    uint32_t ul_Event = 0;
    AI_tdst_Message st_Message{};
    std::vector<int32_t> Children, Triggers;
};

struct ScriptMenuFade
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    int32_t l_Kind = 0, l_From = 0, l_To = 0;
    int64_t all_Ticks[3] = {};
};

/// Press and release triggers use pad and l_Action; stick triggers pad,
/// stick and direction.
struct ScriptMenuTrigger
{
    OBJ_tdst_GameObject* p_Owner = nullptr;
    int32_t l_Kind = 0;  ///< 0 press, 1 release, 2 stick
    int32_t l_Pad = 0, l_Action = 0, l_Stick = 0, l_Direction = 0;
};

struct ScriptMenuBox
{
    std::string asz_Texts[4];  ///< title and three texts
    int32_t l_Default = 0;
};

/// A pool of records addressed by index from 1; a freed slot is reused first.
template <typename T>
class ScriptMenuPool
{
public:
    int32_t Add(T record);
    /// The record of an index, null for 0, out of range or freed.
    T* Get(int32_t index);
    const T* Get(int32_t index) const { return const_cast<ScriptMenuPool*>(this)->Get(index); }
    /// Frees every record owned by owner (null: every record).
    void RemoveOwned(const OBJ_tdst_GameObject* owner);

private:
    std::vector<std::pair<bool, T>> m_Slots;  ///< (used, record)
};

class ScriptMenuMgr
{
public:
    static constexpr int32_t Cl_MaxStack = 32;
    static constexpr int32_t Cl_Modes = 6;

    /// Moves opening pages to open and closing pages to closed (off the stack).
    void Update();
    /// Destroys what owner created (null: everything) and takes its pages off the stack.
    void RemoveOwnerItems(const OBJ_tdst_GameObject* owner);

    /// A new basic page owned by owner; its index.
    int32_t CreatePage(OBJ_tdst_GameObject* owner);
    int32_t CreateGridPage(OBJ_tdst_GameObject* owner, int32_t rows, int32_t columns);
    int32_t CreateListPage(OBJ_tdst_GameObject* owner);
    /// Opens a closed page with (a, b): opening, on top of the stack; a page
    /// in another state or a full stack is left alone.
    void OpenPage(int32_t index, int32_t a = 0, int32_t b = 0);
    /// Closes an open page with a: closing until the next Update.
    void ClosePage(int32_t index, int32_t a);
    /// The top page of the stack, 0 when it is empty.
    int32_t GetCurrentPage() const { return m_Stack.empty() ? 0 : m_Stack.back(); }
    /// The owner of a page, or null for an index without a page.
    OBJ_tdst_GameObject* GetPageOwner(int32_t index) const;
    /// Records the answer of the current page's message box.
    void SetMessageBoxAnswer(int32_t answer) { m_iMessageBoxAnswer = answer; }
    int32_t GetMessageBoxAnswer() const { return m_iMessageBoxAnswer; }

    /// Boxes: mode 4 waits behind a shown box, other modes replace it; the box number.
    int32_t OpenMessageBox(const char* title, int32_t mode, int32_t defaultButton, const char* const texts[3]);
    /// Hides the shown box; a waiting mode-4 box shows next, else every mode's texts are cleared.
    void CloseMessageBox();
    /// The mode of the shown box, -1 none.
    int32_t GetShownBoxMode() const { return m_iShownMode; }
    const ScriptMenuBox& GetBox(int32_t mode) const { return m_Boxes[mode]; }

    ScriptMenuPool<ScriptMenuPage> Pages;
    ScriptMenuPool<ScriptMenuTrigger> Triggers;
    ScriptMenuPool<ScriptMenuAction> Actions;
    ScriptMenuPool<ScriptMenuItem> Items;
    ScriptMenuPool<ScriptMenuFade> Fades;
    ScriptMenuPool<ScriptMenuLabel> Labels;
    /// The page of each message-box mode (0: none).
    int32_t al_BoxPages[Cl_Modes] = {};
    /// The scripts' text accumulator (at most 255 characters).
    std::string sz_Accumulated;
    /// The copy of the list entry a script last read (its address, and so its
    /// string handle, stays valid until the manager goes).
    char ac_ReadEntry[256] = {};

private:
    std::vector<int32_t> m_Stack;
    ScriptMenuBox m_Boxes[Cl_Modes];
    int32_t m_iShownMode = -1;
    bool m_bModeFourWaiting = false;
    ScriptMenuBox m_Waiting;
    int32_t m_iBoxCounter = 0;
    int32_t m_iMessageBoxAnswer = 0;
};

/// The in-game menu engine, or null.
extern ScriptMenuMgr* ScriptMenu_gpst_Manager;

void ScriptMenu_Create();
void ScriptMenu_Destroy();
