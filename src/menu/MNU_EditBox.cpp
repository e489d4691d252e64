/*
 * Holds the edit text and a caret index, changes them on key and pointer events, and draws the
 * text through a linked frame area and the caret through a second one. OnStateChanged opens an
 * edit when the element gains the focus, which saves the text for escape; OnKeyDown then works on
 * m_Text until a key or the loss of the focus ends the edit. The caret index stays between 0 and
 * the text length, and Draw turns it into a position with the font of the frame's first TEXT
 * instance. Either area may be absent, and then its part is skipped.
 */
#include "menu/MNU_EditBox.h"

#include "menu/FNT_Font.h"
#include "menu/MNU_Area.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Visitor.h"

#define MNU_MODULE "Common/MNU_EditBox"

namespace
{
/// Texts longer than a caret position can hold are cut there.
constexpr size_t kMaxLength = INT16_MAX;
}  // namespace

MNU_CEditBox::MNU_CEditBox() : MNU_CWidget(std::make_unique<MNU_CPositionState>()) {}

void MNU_CEditBox::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitEditBox(this);
}

void MNU_CEditBox::SetText(const std::u16string& text)
{
    // A limit of zero or less falls back to 32767, so the length fits the 16-bit caret.
    const size_t limit = m_wLimit > 0 ? size_t(m_wLimit) : kMaxLength;
    m_Text = text.substr(0, limit);
    m_wCaret = int16_t(m_Text.size());
}

void MNU_CEditBox::BeginEdit()
{
    MNU_ASSERT(!m_isEditing);
    m_isEditing = true;
    m_SavedText = m_Text;
}

void MNU_CEditBox::EndEdit()
{
    // Clearing the flag here keeps a later loss of the focus from committing again in
    // OnStateChanged.
    m_isEditing = false;
    m_wCaret = int16_t(m_Text.size());
}

MNU_CText* MNU_CEditBox::FieldText() const
{
    const MNU_CArea* frame = m_FieldLink.GetArea();
    if (!frame) return nullptr;
    for (const auto& element : frame->GetElements())
        if (element->GetWidget()->GetType() == MNU_E_TEXT) return static_cast<MNU_CText*>(element->GetWidget());
    return nullptr;
}

void MNU_CEditBox::GetBox(MNU_tdst_Rect* pBox)
{
    MNU_ASSERT(pBox);
    if (!pBox) return;
    *pBox = m_FieldLink.GetArea() ? m_FieldLink.GetArea()->GetBounds() : MNU_tdst_Rect{0, 0, 0, 0};
    const MNU_tdst_Point at = m_pState->GetPosition();
    MNU_Offset(*pBox, at.x, at.y);
}

void MNU_CEditBox::SetTime(float t)
{
    // The caret area only plays forward. When t goes back, say from 2.0 to 0.5, nothing is played
    // but 0.5 is remembered, so a following 0.75 plays 0.25 s.
    if (MNU_CArea* caret = m_CursorLink.GetArea(); caret && t > m_fLastTime) caret->Update(t - m_fLastTime);
    m_fLastTime = t;
}

// ---------------------------------------------------------------------------
// Input

bool MNU_CEditBox::OnKeyDown(MNU_CFocusable* pElement, const MNU_tdst_KeyEvent& key)
{
    MNU_ASSERT(pElement);
    if (!pElement) return false;
    MNU_CWidget::OnKeyDown(pElement, key);
    const size_t caret = size_t(m_wCaret), length = m_Text.size();
    switch (key.l_Key)
    {
    case MNU_KEY_CHARACTER:
        // A full text still consumes the key but changes nothing.
        if ((m_wLimit <= 0 || length < size_t(m_wLimit)) && length < kMaxLength)
        {
            m_Text.insert(caret, 1, key.c_Char);
            ++m_wCaret;
        }
        return true;
    case MNU_KEY_BACKSPACE:
        // The caret steps back first and the character it then stands at goes: in "abcd" with the
        // caret at 3, index 2 is erased and the caret ends at 2.
        if (caret > 0) m_Text.erase(--m_wCaret, 1);
        return true;
    case MNU_KEY_DELETE:
        if (caret < length) m_Text.erase(caret, 1);
        return true;
    case MNU_KEY_END: m_wCaret = int16_t(length); return true;
    case MNU_KEY_HOME: m_wCaret = 0; return true;
    case MNU_KEY_LEFT:
        if (caret > 0) --m_wCaret;
        return true;
    case MNU_KEY_RIGHT:
        if (caret < length) ++m_wCaret;
        return true;
    case MNU_KEY_RETURN:
        // The edit is ended between the commit and the focus move, so a focus loss reported by the
        // move finds no edit running and does not activate a second time.
        pElement->Activate();
        EndEdit();
        pElement->MoveFocus(MNU_E_DOWN);
        return true;
    case MNU_KEY_ESCAPE:
        pElement->Cancel();
        m_Text = m_SavedText;
        EndEdit();
        return true;
    case MNU_KEY_UP:
    case MNU_KEY_DOWN:
        // If MoveFocus answers this same element, the focus has not moved and the edit goes on.
        if (pElement->MoveFocus(key.l_Key == MNU_KEY_UP ? MNU_E_UP : MNU_E_DOWN) != pElement) EndEdit();
        return true;
    default: return false;
    }
}

bool MNU_CEditBox::OnPointerDown(MNU_CFocusable* pElement, const MNU_tdst_PointerEvent& pointer)
{
    MNU_ASSERT(pElement);
    if (!pElement) return false;
    MNU_CWidget::OnPointerDown(pElement, pointer);
    const MNU_CText* text = FieldText();
    if (!text) return false;
    // The end of the text is the default; it stands when the pointer is right of the last
    // character's middle, or more than half a space left of the line.
    m_wCaret = int16_t(m_Text.size());
    if (!text->m_pFont) return false;
    const FNT_CFont& font = *text->m_pFont;
    const float scale = text->GetScale();
    // The pointer's distance from the start of the text line, in screen units; the character
    // widths below are unscaled and are multiplied by scale to compare.
    const float x = float(pointer.x - text->GetTextState()->left - m_pState->GetPosition().x -
                          text->GetLineOffset(m_Text.c_str()));
    if (x < -float(font.GetCharWidth(u' ')) * scale / 2) return false;
    float sum = 0;
    for (size_t i = 0; i < m_Text.size(); ++i)
    {
        const float width = float(font.GetCharWidth(m_Text[i]));
        // The caret goes before the first character whose middle lies right of the pointer. With
        // widths of 10 and scale 1, x = 14 passes the middle at 5 but not the one at 15, giving
        // caret 1; x = 16 gives 2.
        if (scale * (sum + width / 2) > x)
        {
            m_wCaret = int16_t(i);
            break;
        }
        sum += width;
    }
    return false;
}

bool MNU_CEditBox::OnPointerEnter(MNU_CFocusable* pElement)
{
    MNU_CWidget::OnPointerEnter(pElement);
    if (pElement) pElement->SetActive(1);
    return false;
}

bool MNU_CEditBox::OnPointerLeave(MNU_CFocusable* pElement)
{
    MNU_CWidget::OnPointerLeave(pElement);
    if (pElement) pElement->SetActive(0);
    return false;
}

void MNU_CEditBox::OnStateChanged(MNU_CFocusable* pFocusable)
{
    MNU_ASSERT(pFocusable);
    if (!pFocusable) return;
    MNU_CArea* frame = m_FieldLink.GetArea();
    // For a frame that is neither BUTTON nor CHECKBOX, m_fFrameTime keeps its initial 0.
    if (MNU_CButton::GotoAreaState(frame, pFocusable->GetState(), true)) m_fFrameTime = frame->m_fTime;
    const bool focused = pFocusable->IsFocused();
    if (MNU_CArea* caret = m_CursorLink.GetArea())
    {
        caret->SetVisible(focused, false);
        caret->m_bPlaying = focused;
    }
    // The m_isEditing test keeps further state changes during the focus from overwriting the saved
    // text.
    if (focused && !m_isEditing) BeginEdit();
    else if (!focused && m_isEditing)
    {
        pFocusable->Activate();
        m_isEditing = false;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void MNU_CEditBox::Draw()
{
    const MNU_tdst_Point at = m_pState->GetPosition();
    if (MNU_CArea* frame = m_FieldLink.GetArea())
    {
        // Another user of the same area may have moved its time, so it is set again before each
        // drawing, without running the keyframe actions.
        frame->SetTime(m_fFrameTime, false);
        MNU_CDisplayStack::Push(*m_pState);
        // The override is global to drawing, so it must be cleared after the frame or later texts
        // would show this string.
        MNU_CDrawContext::pTextOverride = &m_Text;
        frame->Draw();
        MNU_CDrawContext::pTextOverride = nullptr;
        MNU_CDisplayStack::Drop();
    }
    MNU_CArea* caret = m_CursorLink.GetArea();
    if (!caret) return;
    int32_t x = at.x, y = at.y;
    const MNU_CText* text = FieldText();
    if (text && text->m_pFont)
    {
        const float scale = text->GetScale();
        const std::u16string before = m_Text.substr(0, size_t(m_wCaret));
        const float width = float(text->m_pFont->GetTextWidth(before.c_str())) * scale;
        // The line offset is taken from the whole text, the width only from the part before the
        // caret. With offset 4, width 20 and scale 1.5 the caret moves right by 34.
        x += MNU_ToField(float(text->GetLineOffset(m_Text.c_str())) + width);
        y += MNU_ToField(float(text->m_pFont->m_ucLineHeight) * scale);
    }
    MNU_CDisplayStack::Push(int16_t(x), int16_t(y));
    caret->Draw();
    MNU_CDisplayStack::Drop();
}

#undef MNU_MODULE
