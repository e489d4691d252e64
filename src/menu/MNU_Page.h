#pragma once

// Pages: areas of kind PAGE whose focusable instances take the input the
// page stack routes to the top page. A page keeps which instance has the
// focus, is under the pointer, was pressed last and holds the capture, and
// tells its handlers of its life on the stack. It owns neither its handlers
// nor its cursors (a stack of cursor areas, the last one active).

#include "menu/MNU_Area.h"

class MNU_CFocusable;
class MNU_CFocusableHandler;
class MNU_CPage;

/// Told of a page's life; answering true keeps the handlers added before it
/// from being told.
class MNU_CPageHandler
{
public:
    virtual ~MNU_CPageHandler() = default;
    virtual bool OnShow(MNU_CPage*) { return false; }
    virtual bool OnHide(MNU_CPage*) { return false; }
    virtual bool OnCovered(MNU_CPage*, MNU_CPage* above) { return (void)above, false; }
    virtual bool OnUncovered(MNU_CPage*, MNU_CPage* removed) { return (void)removed, false; }
    virtual bool OnUpdate(MNU_CPage*, float frameTime) { return (void)frameTime, false; }
    uint8_t m_bEnabled = 1;
};

class MNU_CPage : public MNU_CArea
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    /// The time line, then the active cursor, then the handlers' OnUpdate.
    void Update(float frameTime) override;
    int32_t GetKind() const override { return MNU_E_PAGE; }

    void AddHandler(MNU_CPageHandler* handler);
    void AddFocusableHandler(MNU_CFocusableHandler* handler);
    void AddElementHandler(MNU_CElementHandler* handler);
    /// Restarts the cursor's time line and makes it the active cursor.
    void PushCursor(MNU_CCursor* cursor, uint8_t playing);
    MNU_CCursor* TakeLastCursor();
    /// Draws the active cursor with its hot spot on position.
    void DrawCursor(const MNU_tdst_Point& position);
    /// The focused instance becomes the first focusable whose focused bit is set.
    void RefreshFocus();
    /// The topmost shown focusable whose box holds point (edges included).
    MNU_CFocusable* FindInstanceAt(const MNU_tdst_Point& point) const;

    void OnKeyDown(const MNU_tdst_KeyEvent& key);
    void OnKeyUp(const MNU_tdst_KeyEvent& key);
    void OnPointerDown(const MNU_tdst_PointerEvent& pointer);
    void OnPointerUp(const MNU_tdst_PointerEvent& pointer);
    void OnDoubleClick(const MNU_tdst_PointerEvent& pointer);
    void OnPointerMove(const MNU_tdst_PointerEvent& pointer);

    void NotifyShow();
    /// Ends the hover and the capture, then tells the handlers.
    void NotifyHide();
    void NotifyCovered(MNU_CPage* above);
    void NotifyUncovered(MNU_CPage* removed);

    MNU_CFocusable* m_pFocused = nullptr;
    MNU_CFocusable* m_pHovered = nullptr;
    MNU_CFocusable* m_pPressed = nullptr;
    MNU_CFocusable* m_pCaptured = nullptr;

private:
    template <class Call>
    void Notify(Call&& call);
    /// The capture stays on target only while its widget wants it.
    void UpdateCapture(MNU_CFocusable* target);

    std::vector<MNU_CPageHandler*> m_Handlers;
    std::vector<MNU_CCursor*> m_Cursors;
};
