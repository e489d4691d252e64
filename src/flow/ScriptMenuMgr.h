#pragma once
// The in-game menu engine: the menu and game-flow scripts build pages,
// items, labels, fades, triggers and actions element by element, each kept
// in a pool addressed by index with the object that created it, wire them
// together by index and open pages. Every frame the engine tests the
// triggers, runs the top page of its stack (at most 32 pages) and animates
// the running fades. It also shows the scripts' message boxes (six modes,
// a script-mode box stacking over a shown one). Unknown indices read as null
// and do nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/Clock.h"
#include "flow/ScriptMenuAlloc.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;
class ScriptMenuAction;
class ScriptMenuFade;
class ScriptMenuItem;
class ScriptMenuLabel;
class ScriptMenuPage;
class ScriptMenuText;
class ScriptMenuTrigger;

/// One pool: element pointers by index; a new element takes the first null slot.
template <typename T>
class ScriptMenuPool
{
public:
    /// The index of the new slot (its element may be null after a failed allocation).
    int32_t Add(T* element);
    T* Get(int32_t index) const
    {
        return index >= 0 && index < int32_t(m_Slots.size()) ? m_Slots[size_t(index)] : nullptr;
    }
    /// The index of element, -1 when not in the pool.
    int32_t IndexOf(const T* element) const;
    /// Destroys the elements of owner (null: all) into gone.
    void Remove(const OBJ_tdst_GameObject* owner, ScriptMenuGone& gone);
    void Forget(const ScriptMenuGone& gone);
    void FreeArray() { std::vector<T*>().swap(m_Slots); }
    const std::vector<T*>& Slots() const { return m_Slots; }

private:
    std::vector<T*> m_Slots;
};

/// Message-box state of one mode.
struct ScriptMenuBoxMode
{
    ScriptMenuPage* p_Page = nullptr;
    ScriptMenuText* ap_Texts[4] = {};  ///< title and three lines
    ScriptMenuText* p_Background = nullptr;
    uint16_t uw_Effect = 0;
};

class ScriptMenuMgr
{
public:
    static constexpr int32_t Cl_MaxStack = 32;
    static constexpr int32_t Cl_Modes = 6;
    static constexpr uint32_t Cul_BoxShown = 0x08;
    static constexpr uint32_t Cul_ScriptBoxStacked = 0x10;

    ~ScriptMenuMgr();

    /// Tests the triggers, runs the top page, steps the fades; whether a page is on the stack.
    bool Update();
    /// Destroys what owner created (null: everything, and the pool arrays).
    void RemoveOwnerItems(const OBJ_tdst_GameObject* owner);
    /// Steps the running fades at this frame's fade time, newest first.
    void StepFades();

    // The page stack.
    ScriptMenuPage* Top() const { return m_lStackCount > 0 ? m_apStack[m_lStackCount - 1] : nullptr; }
    /// Refused (and logged) when 32 pages are stacked.
    void Push(ScriptMenuPage* page);
    void Pop();
    void ClearStack() { m_lStackCount = 0; }
    int32_t GetStackCount() const { return m_lStackCount; }
    ScriptMenuPage* GetStackEntry(int32_t i) const { return i >= 0 && i < m_lStackCount ? m_apStack[i] : nullptr; }
    bool IsPageOpen() const { return Top() != nullptr; }
    bool IsScriptBoxStacked() const { return (m_ulBoxFlags & Cul_ScriptBoxStacked) != 0; }

    // The front end's view.
    /// The pool index of the top page, -1 when the stack is empty.
    int32_t GetCurrentPage() const;
    /// The owner of a page, or null for an index without a page.
    OBJ_tdst_GameObject* GetPageOwner(int32_t index) const;
    /// The player's answer to the box shown on the top page.
    void SetMessageBoxAnswer(int32_t answer);
    int32_t GetMessageBoxAnswer() const { return m_lShownAnswer; }

    // Message boxes (ScriptMenuBox.cpp).
    void RegisterBoxPage(int32_t mode, ScriptMenuPage* page);
    int32_t OpenMessageBox(const char* title, int32_t mode, int32_t defaultChoice, const char* const lines[3]);
    void CloseMessageBox();
    void SetBoxAnswer(ScriptMenuPage* page, int32_t value);
    /// The mode of the shown box, 6 when none.
    int32_t GetShownBoxMode() const { return m_lMode; }
    const ScriptMenuBoxMode& GetBoxMode(int32_t mode) const { return m_aBoxes[mode]; }

    ScriptMenuPool<ScriptMenuPage> Pages;
    ScriptMenuPool<ScriptMenuTrigger> Triggers;
    ScriptMenuPool<ScriptMenuAction> Actions;
    ScriptMenuPool<ScriptMenuItem> Items;
    ScriptMenuPool<ScriptMenuFade> Fades;
    ScriptMenuPool<ScriptMenuLabel> Labels;

    std::vector<ScriptMenuFade*> m_RunningFades;
    ixo::Stopwatch m_FadeWatch;
    uint64_t m_ulFadeTime = 0;
    ixo::Stopwatch m_ActionWatch;
    /// Nesting of page operations (see ScriptMenuNesting).
    int32_t m_lDepth = 0;

    /// The scripts' text accumulator (at most 255 characters).
    std::string sz_Accumulated;
    /// The copy of the list entry a script last read (its address, and so its
    /// string handle, stays valid until the engine goes).
    char ac_ReadEntry[256] = {};

private:
    void ResetBoxState();
    void ForgetEverywhere(const ScriptMenuGone& gone);
    void SettleForBox();
    void LayOut(int32_t mode);
    void SetBoxTexts(int32_t mode, const char* title, const char* const lines[3]);

    ScriptMenuPage* m_apStack[Cl_MaxStack] = {};
    int32_t m_lStackCount = 0;

    ScriptMenuBoxMode m_aBoxes[Cl_Modes];
    int32_t m_lShownAnswer = 0;
    uint16_t m_uwShownId = 0;
    uint16_t m_uwCounter = 0;
    uint32_t m_ulBoxFlags = 0;
    int32_t m_lMode = Cl_Modes;
    int32_t m_lStackedAnswer = 0;
    uint16_t m_uwStackedId = 0;
};

/// Counts nested page operations: past 64 (a chain of parents, actions or
/// focus changes that loops) the operation does nothing.
class ScriptMenuNesting
{
public:
    ScriptMenuNesting();
    ~ScriptMenuNesting();
    ScriptMenuNesting(const ScriptMenuNesting&) = delete;
    ScriptMenuNesting& operator=(const ScriptMenuNesting&) = delete;
    bool TooDeep() const;
};

/// The in-game menu engine, or null.
extern ScriptMenuMgr* ScriptMenu_gpst_Manager;

void ScriptMenu_Create();
/// Removes everything, destroys the engine, clears the global.
void ScriptMenu_Destroy();

// Factories: the new element's pool index (-1 without the engine).
int32_t ScriptMenu_CreatePage(OBJ_tdst_GameObject* owner);
int32_t ScriptMenu_CreateGridPage(OBJ_tdst_GameObject* owner, int32_t rows, int32_t columns);
int32_t ScriptMenu_CreateListPage(OBJ_tdst_GameObject* owner);
int32_t ScriptMenu_CreateItem(OBJ_tdst_GameObject* owner);
int32_t ScriptMenu_CreateLabel(OBJ_tdst_GameObject* owner);
/// Times in seconds, kept as clock ticks (truncated; negative or NaN as 0).
int32_t ScriptMenu_CreateFade(OBJ_tdst_GameObject* owner, int32_t kind, int32_t from, int32_t to, float duration,
                              float delay, float hold);
int32_t ScriptMenu_CreatePressTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action);
int32_t ScriptMenu_CreateReleaseTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t action);
int32_t ScriptMenu_CreateStickTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t stick, int32_t direction);
int32_t ScriptMenu_CreateActionGroup(OBJ_tdst_GameObject* owner, int32_t first, int32_t second);
int32_t ScriptMenu_CreateFocusAction(OBJ_tdst_GameObject* owner, int32_t item);
int32_t ScriptMenu_CreateAction32(OBJ_tdst_GameObject* owner);
int32_t ScriptMenu_CreateCloseAction(OBJ_tdst_GameObject* owner, int32_t mode, int32_t page, int32_t value);
int32_t ScriptMenu_CreateOpenAction(OBJ_tdst_GameObject* owner, int32_t page, int32_t resetFocus, int32_t how);
int32_t ScriptMenu_CreateMessageAction(OBJ_tdst_GameObject* owner, const AI_tdst_Message* message);
int32_t ScriptMenu_CreateSoundAction(OBJ_tdst_GameObject* owner, int32_t category, uint32_t event);
int32_t ScriptMenu_CreateAnswerAction(OBJ_tdst_GameObject* owner, int32_t value);

/// The item-pool index of the page's focused item, 0 when it is not in the pool.
int32_t ScriptMenu_GetFocusedItemIndex(int32_t page);
/// The answer of the box that page shows (or of the stacked box), then the box closes.
void ScriptMenu_SetBoxAnswer(ScriptMenuPage* page, int32_t value);
/// A script-mode box is stacked over a shown one.
bool ScriptMenu_IsBoxQueued();
