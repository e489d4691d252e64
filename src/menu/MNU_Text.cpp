/*
 * Lays out and draws a block of text, and measures it when the box follows the text. Draw works on
 * copies of the state and the string: it cuts or wraps the string, which leaves line feeds as the
 * only line breaks, then walks those lines from the top down. Wrapping, alignment and scale read
 * the widget's own state, while edges, colours, line spacing and shadow come from the copy that
 * the display stack and the line hook can alter. GetBox and GetLineOffset must agree on how an
 * autosized text sits around its anchor.
 */
#include "menu/MNU_Text.h"

#include "menu/FNT_Font.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Util.h"
#include "menu/MNU_Visitor.h"

#include <algorithm>

#define MNU_MODULE "Common/MNU_Text"

// GetTextState casts m_pState without a check, so the widget must keep holding the text state
// created here.
MNU_CText::MNU_CText() : MNU_CWidget(std::make_unique<MNU_CTextState>()) {}

void MNU_CText::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitText(this);
}

// The override wins for drawing and measuring alike. The result is a reference, so code that edits
// the text has to copy it first, as Draw does.
const std::u16string& MNU_CText::Source() const
{
    return MNU_CDrawContext::pTextOverride ? *MNU_CDrawContext::pTextOverride : m_Text;
}

float MNU_CText::GetScale() const
{
    // A font without a line height (not loaded, or a bad file) draws unscaled.
    if (!m_pFont || !m_pFont->Scales() || m_pFont->m_ucLineHeight == 0) return 1.0f;
    // A height of 10 with a font line height of 20 gives 0.5.
    return GetTextState()->f_Height / float(m_pFont->m_ucLineHeight);
}

int32_t MNU_CText::CountLines(const std::u16string& text)
{
    // An empty text counts as one line, and a trailing line feed adds an empty one.
    return 1 + int32_t(std::count(text.begin(), text.end(), u'\n'));
}

void MNU_CText::GetBox(MNU_tdst_Rect* box)
{
    MNU_ASSERT(MNU_CUtil::IsRectState(GetType()));
    const MNU_CTextState& s = *GetTextState();
    box->left = s.left;
    box->top = s.top;
    if (!(m_ucStyle & STYLE_AUTOSIZED))
    {
        box->right = s.right;
        box->bottom = s.bottom;
        return;
    }
    // An autosized box starts empty at the state's left and top and grows by what Measure finds;
    // without a font it stays empty.
    box->right = box->left;
    box->bottom = box->top;
    Measure(box);
    if (m_eAlignment == E_LEFT) return;
    MNU_ASSERT(m_eAlignment == E_RIGHT || m_eAlignment == E_CENTER);
    if (m_eAlignment == E_CENTER)
    {
        // The state's left is the middle of a centred text. With left 100 and a width of 41, half
        // is 20 and the box runs from 80 to 121.
        int16_t half = int16_t((box->right - box->left) / 2);
        box->left = int16_t(box->left - half);
        box->right = int16_t(box->right - half);
    }
    else if (m_eAlignment == E_RIGHT)
    {
        // The state's left is the right end here, so the box is mirrored over it: 100..141 becomes
        // 59..100. The old left is saved because the next line overwrites it.
        int16_t oldLeft = box->left;
        box->left = int16_t(2 * box->left - box->right);
        box->right = oldLeft;
    }
}

void MNU_CText::Measure(MNU_tdst_Rect* rect) const
{
    if (!m_pFont) return;
    const float scale = GetScale();
    int32_t width = 0;
    int32_t lines = 0;
    auto endLine = [&] {
        // Character widths are summed in font units and scaled once per line. The widest line
        // wins, and right never shrinks.
        rect->right = std::max(rect->right, MNU_ToField(float(rect->left) + float(width) * scale));
        ++lines;
        width = 0;
    };
    for (char16_t c : Source())
    {
        if (c == u'\n') endLine();
        else width += m_pFont->GetCharWidth(c);
    }
    // The last line has no line feed to close it; this also makes an empty text one line high.
    endLine();
    rect->bottom = MNU_ToField(float(rect->top) + float(m_pFont->m_ucLineHeight) * float(lines) * scale);
}

int32_t MNU_CText::GetLineOffset(const char16_t* line) const
{
    if (!m_pFont || m_eAlignment == E_LEFT) return 0;
    MNU_ASSERT(m_eAlignment == E_RIGHT || m_eAlignment == E_CENTER);
    const float w = float(m_pFont->GetTextWidth(line)) * GetScale();
    const bool center = m_eAlignment == E_CENTER;
    // An autosized line is placed around the anchor, as in GetBox: a width of 60 gives -30 centred
    // and -60 to the right. In a fixed box 200 wide the same line gets 70 and 140, and a line
    // wider than the box gets a negative offset.
    if (m_ucStyle & STYLE_AUTOSIZED) return center ? int32_t(-w / 2) : int32_t(-w);
    const MNU_CTextState& s = *GetTextState();
    const float W = float(s.right - s.left);
    return center ? int32_t((W - w) / 2) : int32_t(W - w);
}

// Each break writes a line feed into text and adds one to the count, so the answer matches the
// lines Draw will find. With characters 10 wide and a width of 40, "ab cd" overflows at d, the
// space becomes the line feed, and the walk measures c and d again on the second line.
int32_t MNU_CText::WrapLines(std::u16string& text) const
{
    if (!m_pFont) return CountLines(text);
    const MNU_CTextState& s = *GetTextState();
    const float W = float(s.right - s.left);
    const float scale = GetScale();
    int32_t lines = 1;
    float width = 0;
    size_t lineStart = 0;
    size_t lastSpace = std::u16string::npos;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == u'\n')
        {
            ++lines;
            width = 0;
            lineStart = i + 1;
            lastSpace = std::u16string::npos;
            continue;
        }
        const float added = float(m_pFont->GetCharWidth(c)) * scale;
        if (width + added <= W)
        {
            width += added;
            if (c == u' ') lastSpace = i;
            continue;
        }
        ++lines;
        if (c == u' ')
        {
            // A space that does not fit becomes the break itself, so it takes no room on either
            // line.
            text[i] = u'\n';
            width = 0;
            lineStart = i + 1;
        }
        else if (lastSpace != std::u16string::npos && lastSpace > lineStart)
        {
            text[lastSpace] = u'\n';
            i = lastSpace;  // the walk resumes after the break
            width = 0;
            lineStart = lastSpace + 1;
        }
        else if (i > lineStart)
        {
            text.insert(text.begin() + std::ptrdiff_t(i), u'\n');
            ++i;  // on the character again: it starts the new line
            lineStart = i;
            width = added;
        }
        else
        {
            --lines;  // a single character wider than the box keeps its line
            width += added;
        }
        // The remembered space belongs to the line just ended and must not serve for a later
        // break.
        lastSpace = std::u16string::npos;
    }
    return lines;
}

int32_t MNU_CText::Ellipsize(std::u16string& text) const
{
    if (!m_pFont) return 1;
    const MNU_CTextState& s = *GetTextState();
    const float limit = float(s.right - s.left) - float(m_pFont->GetTextWidth(u"..."));
    const float scale = GetScale();
    float width = 0;
    for (size_t i = 0; i < text.size() && text[i] != u'\n'; ++i)
    {
        width += float(m_pFont->GetCharWidth(text[i])) * scale;
        if (width > limit)
        {
            // Everything from the overflowing character on is dropped, later lines included. When
            // nothing is cut, later lines stay in the string, but the answer of 1 keeps Draw from
            // reaching them.
            text.replace(i, std::u16string::npos, u"...");
            return 1;
        }
    }
    return 1;
}

void MNU_CText::Draw()
{
    if (!m_pFont) return;
    MNU_CTextState copy;
    MNU_CDisplayStack::Apply(copy, *m_pState);
    const float scale = GetScale();
    std::u16string text = Source();
    const bool autosized = m_ucStyle & STYLE_AUTOSIZED;
    int32_t count;
    // The ellipsis takes precedence over wrapping, and autosized text uses neither because its box
    // has no fixed width.
    if ((m_ucStyle & STYLE_ELLIPSIS) && !autosized) count = Ellipsize(text);
    else if ((m_ucStyle & STYLE_WRAP) && !autosized) count = WrapLines(text);
    else count = CountLines(text);
    if (m_pLineHook) m_pLineHook->OnBegin(copy);

    // Read after OnBegin, so the hook can still change the height and edges; changes made by the
    // per-line calls come too late for these values.
    const float h = copy.f_Height;
    const float pageHeight = float(MNU_gw_PageHeight);
    const float topEdge = pageHeight - float(copy.top);
    const float bottomEdge = pageHeight - float(copy.bottom);
    const bool clip = (m_ucStyle & STYLE_CLIPPING) && !autosized;
    float y = topEdge;
    size_t at = 0;
    // A position equal to the size is still a line: the empty one after a trailing line feed.
    for (int32_t line = 1; line <= count && at <= text.size(); ++line)
    {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos) end = text.size();
        const char16_t* chars = text.c_str() + at;
        const int32_t length = int32_t(end - at);
        // Advanced before the clipping tests, so that a skipped line does not hold the walk in
        // place.
        at = end + 1;
        // Baselines go down one height per line, and a positive vertical offset raises the block.
        // With a top edge of 400, height 20, 3 lines and an offset of 0.5, the first baseline is
        // 400 - 20 + 30 = 410.
        y = topEdge - float(line) * h + float(count) * h * copy.f_VerticalOffset + float(copy.l_ExtraOffset);
        // Later lines lie lower still, so the loop can end here, whereas a line reaching above the
        // top edge is only skipped because the next may fit.
        if (clip && y <= bottomEdge) break;
        if (clip && topEdge - y < h) continue;
        if (m_pLineHook)
        {
            if (line <= 2) m_pLineHook->OnFirstLines(copy);
            else m_pLineHook->OnLaterLine(copy);
        }
        const float x = float(copy.left) + float(GetLineOffset(chars));
        const bool bold = m_ucStyle & STYLE_BOLD, italics = m_ucStyle & STYLE_ITALICS;
        const bool underline = m_ucStyle & STYLE_UNDERLINED;
        // The shadow goes first so that the text covers it. The characters point into the whole
        // string, so the length is what ends the line.
        if (copy.c_ShadowX != 0 || copy.c_ShadowY != 0)
            m_pFont->DrawText(chars, x + float(copy.c_ShadowX), y + float(copy.c_ShadowY), scale, copy.ul_ShadowColor,
                              bold, italics, underline, length);
        m_pFont->DrawText(chars, x, y, scale, copy.ul_Color, bold, italics, underline, length);
        // Each drawn line updates the bit, so it ends up clear when clipping stops after an
        // earlier line.
        if (line == count) m_ucStyle |= STYLE_LAST_LINE_DRAWN;
        else m_ucStyle &= uint8_t(~STYLE_LAST_LINE_DRAWN);
    }
    const float lineHeight = float(m_pFont->m_ucLineHeight) * scale;
    // y is the baseline of the last line visited, even one that clipping rejected. With a bottom
    // edge of 100 and a line height of 20, a baseline of 110 sets the bit and one of 120 clears
    // it.
    if (bottomEdge + lineHeight > y) m_ucOverflow |= 1;
    else m_ucOverflow &= uint8_t(~1);
}

#undef MNU_MODULE
