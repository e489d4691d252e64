#pragma once

// The text widget: draws its text (or the hosting widget's text override)
// with its font inside its rectangle state, aligned, wrapped or cut with an
// ellipsis, clipped to the rectangle, and measures it for autosizing.
// Baselines are in page units measured upwards from the bottom of the page.

#include "menu/MNU_Widget.h"

#include <string>

class FNT_CFont;

/// Optional observer of a text's drawing (set by the front end only).
class MNU_CTextLineHook
{
public:
    virtual ~MNU_CTextLineHook() = default;
    /// Before the first line, with the drawn copy of the state.
    virtual void OnBegin(MNU_CTextState&) {}
    /// Before a line preceded by two line feeds or more.
    virtual void OnLaterLine(MNU_CTextState&) {}
    /// Before the first and second lines.
    virtual void OnFirstLines(MNU_CTextState&) {}
};

class MNU_CText : public MNU_CWidget
{
public:
    enum : uint8_t
    {
        STYLE_BOLD = 0x01,
        STYLE_UNDERLINED = 0x02,
        STYLE_ITALICS = 0x04,
        STYLE_WRAP = 0x08,
        STYLE_CLIPPING = 0x10,
        STYLE_ELLIPSIS = 0x20,
        STYLE_AUTOSIZED = 0x40,
        STYLE_LAST_LINE_DRAWN = 0x80,
    };
    enum : int32_t
    {
        E_LEFT = 0,
        E_CENTER = 1,
        E_RIGHT = 2,
    };

    MNU_CText();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetType() const override { return MNU_E_TEXT; }
    void GetBox(MNU_tdst_Rect* box) override;

    /// Extends rect's right and bottom by the text's lines.
    void Measure(MNU_tdst_Rect* rect) const;
    int32_t GetLineOffset(const char16_t* line) const;
    /// Breaks text at spaces (or between characters) to the state's width;
    /// answers the line count.
    int32_t WrapLines(std::u16string& text) const;
    /// Cuts the first line with "..." where it runs past the state's width.
    int32_t Ellipsize(std::u16string& text) const;
    static int32_t CountLines(const std::u16string& text);
    /// The state's height over the font's line height when the font scales.
    float GetScale() const;

    MNU_CTextState* GetTextState() const { return static_cast<MNU_CTextState*>(m_pState.get()); }
    bool HasOverflow() const { return m_ucOverflow & 1; }

    FNT_CFont* m_pFont = nullptr;
    std::u16string m_Text = u"New text";
    int32_t m_eAlignment = E_LEFT;
    uint8_t m_ucStyle = 0;
    uint8_t m_ucOverflow = 0;
    MNU_CTextLineHook* m_pLineHook = nullptr;

private:
    const std::u16string& Source() const;
};
