#pragma once
// A page of the in-game menus: items shown together, fades per page event
// (0 open, 1 uncover, 2 cover, 3 close), actions run every frame while it is
// open and focused, a focused item and a place on the engine's page stack.
// States: 0 closed, 1 opening, 2 open, 3 covering, 4 covered, 5 uncovering,
// 6 closing. A page showing a message box makes every transition at once.

#include <cstdint>
#include <string>
#include <vector>

#include "flow/ScriptMenuAlloc.h"

struct OBJ_tdst_GameObject;
class ScriptMenuAction;
class ScriptMenuFade;
class ScriptMenuItem;
class ScriptMenuLabel;

class ScriptMenuPage
{
public:
    enum State : int32_t
    {
        Closed = 0,
        Opening = 1,
        Opened = 2,
        Covering = 3,
        Covered = 4,
        Uncovering = 5,
        Closing = 6,
    };
    enum Event : int32_t
    {
        EventOpen = 0,
        EventUncover = 1,
        EventCover = 2,
        EventClose = 3,
        Events = 4,
    };

    explicit ScriptMenuPage(OBJ_tdst_GameObject* owner) : p_Owner(owner) {}
    virtual ~ScriptMenuPage() = default;
    ScriptMenuPage(const ScriptMenuPage&) = delete;
    ScriptMenuPage& operator=(const ScriptMenuPage&) = delete;

    /// Only a closed page opens: over parent when given, else over the open
    /// top page, which how 0 covers, how 1 closes and how 3 closes as a chain
    /// that ends by opening this page.
    virtual void Open(int32_t resetFocus, int32_t how, ScriptMenuPage* parent);
    /// Only an open page closes; mode 0 this page only, other modes the chain
    /// of parents too, target (if any) opening with value at its end.
    virtual void Close(int32_t mode, ScriptMenuPage* target, int32_t value);
    virtual void SetFocus(ScriptMenuItem* item);
    /// Direction 0 up, 1 down, 2 left, 3 right; the basic page does nothing.
    virtual void Navigate(int32_t) {}
    /// 0 basic, 1 grid, 2 list.
    virtual int32_t GetKind() const { return 0; }
    virtual void Forget(const ScriptMenuGone& gone);

    void Cover();
    void Uncover();
    /// Advances the transition; the top page's, once per frame.
    void FrameStep();

    /// Kind 0 focusable (default when asked or when the page has none), kind 1 the others.
    ScriptMenuItem* AddItem(ScriptMenuItem* item, int32_t kind, int32_t makeDefault);
    void AddFade(ScriptMenuFade* fade, int32_t event);
    void AddAction(ScriptMenuAction* action);
    /// The first focusable item after the focused one that can take the
    /// focus, else the last one before it that can; null when none can.
    ScriptMenuItem* NextFocusable() const;
    bool IsBox() const { return m_uwBoxId != 0; }

    std::vector<ScriptMenuAction*> m_Actions;
    std::vector<ScriptMenuItem*> m_Focusable;
    std::vector<ScriptMenuItem*> m_Others;
    std::vector<ScriptMenuFade*> m_Fades[Events];
    int32_t m_lState = Closed;
    ScriptMenuPage* m_pParent = nullptr;
    ScriptMenuItem* m_pDefault = nullptr;
    ScriptMenuItem* m_pFocused = nullptr;
    ScriptMenuPage* m_pCloseTarget = nullptr;
    int32_t m_lCloseMode = 0;
    int32_t m_lCloseValue = 1;
    uint16_t m_uwBoxId = 0;
    OBJ_tdst_GameObject* p_Owner;

protected:
    /// Starts the page fades of the event on every label of its items.
    void StartFades(int32_t event);
    /// The main and alternate labels of every item, each once.
    std::vector<ScriptMenuLabel*> Labels();
    bool FadesActive(int32_t event) const;
    template <typename F>
    void ForEachItem(F f)
    {
        for (size_t i = 0; i < m_Focusable.size(); ++i) f(m_Focusable[i]);
        for (size_t i = 0; i < m_Others.size(); ++i) f(m_Others[i]);
    }

private:
    /// Finds the parent from the stack and pushes; false when the chain closes first.
    bool PlaceOnStack(int32_t resetFocus, int32_t how, ScriptMenuPage* parent);
    void LeaveTopOnClose(int32_t mode);
    void StepOpening(bool ready);
    void StepOpen();
    void StepClosing(bool ready);
    void FinishClosing();
    /// A box page's transition runs to its end within the call.
    void SettleBox(int32_t until);
};

/// Items in a rows x columns table, moved through by direction.
class ScriptMenuGridPage final : public ScriptMenuPage
{
public:
    ScriptMenuGridPage(OBJ_tdst_GameObject* owner, int32_t rows, int32_t columns);
    void Open(int32_t resetFocus, int32_t how, ScriptMenuPage* parent) override;
    void Navigate(int32_t direction) override;
    int32_t GetKind() const override { return 1; }
    void Forget(const ScriptMenuGone& gone) override;
    /// Adds the item as a focusable one and stores it at row x columns + column.
    void SetCell(ScriptMenuItem* item, int32_t makeDefault, int32_t column, int32_t row);

    std::vector<ScriptMenuItem*> m_Cells;
    int32_t m_lRows, m_lColumns;
    int32_t m_lRow = 0, m_lColumn = 0;
};

/// A scrolling window of text entries shown in its focusable items (rows):
/// the highlighted row (the scroll offset) stays in the upper half and the
/// entries scroll under it.
class ScriptMenuListPage final : public ScriptMenuPage
{
public:
    using ScriptMenuPage::ScriptMenuPage;
    void Open(int32_t resetFocus, int32_t how, ScriptMenuPage* parent) override;
    void Navigate(int32_t direction) override;
    int32_t GetKind() const override { return 2; }

    void AddEntry(const char* text);
    /// Removes the first entry equal to text, then moves up once to redraw.
    void RemoveEntry(const char* text);
    void Reset();
    /// Each row's label shows the next entry from the first shown, " " past the last.
    void RefreshTexts();
    /// The selected index minus the scroll offset.
    int32_t FirstShown() const { return m_lScroll >= 1 ? m_lSelected - m_lScroll : m_lSelected; }
    const char* CurrentEntry() const;

    std::vector<std::string> m_Entries;
    int32_t m_lSelected = 0;
    int32_t m_lScroll = 0;
};
