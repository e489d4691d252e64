#pragma once

// The edit box widget: a one-line text field drawn as a frame area whose
// TEXT instance shows the edit text, with a caret area drawn after the
// character before the caret. Editing runs from the moment the instance
// gains the focus until return, escape, an arrow key that moves the focus,
// or the loss of the focus; the text at its start is kept so that escape
// can restore it. Return and the loss of the focus commit (Activate), escape
// abandons (Cancel).

#include "menu/MNU_Element.h"
#include "menu/MNU_Widget.h"

#include <string>

class MNU_CText;

class MNU_CEditBox : public MNU_CWidget
{
public:
    MNU_CEditBox();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetType() const override { return MNU_E_EDITBOX; }
    /// The frame area's rectangle (empty without one) at the widget position.
    void GetBox(MNU_tdst_Rect* pBox) override;
    /// Plays the caret area on to t.
    void SetTime(float t) override;
    bool OnKeyDown(MNU_CFocusable* pElement, const MNU_tdst_KeyEvent& key) override;
    bool OnPointerDown(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer) override;
    bool OnPointerEnter(MNU_CFocusable* pElement) override;
    bool OnPointerLeave(MNU_CFocusable* pElement) override;
    /// Shows the frame in the instance's state, the caret while focused;
    /// starts editing on the focus and commits on its loss.
    void OnStateChanged(MNU_CFocusable* pFocusable) override;

    /// The string cut to the limit; the caret at its end.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_Text; }
    void BeginEdit();
    bool IsEditing() const { return m_isEditing; }
    int32_t GetCaret() const { return m_wCaret; }

    MNU_CAreaLink& GetFieldLink() { return m_FieldLink; }
    MNU_CAreaLink& GetCursorLink() { return m_CursorLink; }

    /// Most characters the text takes; 0 = no limit.
    int16_t m_wLimit = 0;

private:
    /// The first TEXT instance of the frame area, or null.
    MNU_CText* FieldText() const;
    void EndEdit();

    float m_fFrameTime = 0;
    float m_fLastTime = 0;
    MNU_CAreaLink m_FieldLink;
    MNU_CAreaLink m_CursorLink;
    std::u16string m_Text;
    int16_t m_wCaret = 0;
    bool m_isEditing = false;
    std::u16string m_SavedText;
};
