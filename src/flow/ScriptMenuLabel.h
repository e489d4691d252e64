#pragma once
// Labels of the in-game menus: groups of text lines, each drawn into a line
// of a game object's text graphic object, and of screen effects, shown or
// hidden together with one alpha and one focus colour mix. A text element is
// either a text reference (resolved when drawn) or its own string with an
// offset that message-box layout moves.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Text/TEXT.h"
#include "flow/ScriptMenuAlloc.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
class ScriptMenuLabel;

/// Screen rectangle (fractions of the view) that text extents merge into.
struct ScriptMenuRect
{
    float f_Left, f_Top, f_Right, f_Bottom;
};

constexpr uint16_t ScriptMenu_Cuw_Hidden = 0x0400;
constexpr uint16_t ScriptMenu_Cuw_Plain = 0x0800;  ///< cleared while the colour mix is not 0

class ScriptMenuText
{
public:
    virtual ~ScriptMenuText() = default;
    /// The text to write, or null.
    virtual const char* GetText() const = 0;
    virtual void SetText(const char*) {}
    /// 1 reference element, 0 string element.
    virtual int32_t GetKind() const = 0;
    virtual const MATH_tdst_Vector* GetOffset() const { return nullptr; }
    virtual void MoveBy(const MATH_tdst_Vector&) {}
    virtual void SetNormalColor(uint32_t colour) { m_ulNormal = colour; }
    virtual void SetPosition(const MATH_tdst_Vector& position);

    /// Writes text (when asked), colour, font, size, position and flags into the line.
    void Draw(const ScriptMenuLabel& label, bool withText);
    /// Merges the line's bounds, aligned by the flags, into rect.
    void Extent(ScriptMenuRect& rect) const;
    /// Sets or clears the hidden flag of the line only.
    void SetLineHidden(bool hidden) const;
    /// The drawn position: the position plus the offset of a string element.
    MATH_tdst_Vector DrawnPosition() const;

    OBJ_tdst_GameObject* p_Object = nullptr;
    int32_t m_lLine = 0;
    int32_t m_lFont = -1;
    uint16_t m_uwFlags = 0;
    uint32_t m_ulNormal = 0, m_ulFocus = 0;
    MATH_tdst_Vector m_Position{}, m_Size{};
};

class ScriptMenuRefText final : public ScriptMenuText
{
public:
    const char* GetText() const override;
    int32_t GetKind() const override { return 1; }
    TEXT_tdst_Ref m_Ref{0xFFFFFFFFu, 0};
};

class ScriptMenuStringText final : public ScriptMenuText
{
public:
    const char* GetText() const override { return m_Text.c_str(); }
    void SetText(const char* s) override { m_Text = s ? s : ""; }
    int32_t GetKind() const override { return 0; }
    const MATH_tdst_Vector* GetOffset() const override { return &m_Offset; }
    void MoveBy(const MATH_tdst_Vector& v) override;
    std::string m_Text;
    MATH_tdst_Vector m_Offset{};
};

class ScriptMenuLabel
{
public:
    explicit ScriptMenuLabel(OBJ_tdst_GameObject* owner) : p_Owner(owner) {}
    ~ScriptMenuLabel();
    ScriptMenuLabel(const ScriptMenuLabel&) = delete;
    ScriptMenuLabel& operator=(const ScriptMenuLabel&) = delete;

    /// Adds a text element (the label owns it); a string element refreshes the label with texts.
    ScriptMenuText* AddText(ScriptMenuText* element);
    void AddEffect(uint16_t id) { m_Effects.push_back(id); }
    /// The string of element index (reference elements ignore it), then a refresh with texts.
    void SetElementText(int32_t index, const char* text);
    /// The last reference element takes the reference and is redrawn with its text.
    void SetLastTextRef(const TEXT_tdst_Ref& ref);
    /// Every element takes the normal colour, then a refresh.
    void SetNormalColor(uint32_t colour);
    /// Shows (refreshed with texts) or hides (lines hidden, effects off) the label.
    void SetVisible(bool visible);
    /// Redraws every element and sets the effects' alpha and visibility; only while visible.
    void Refresh(bool withTexts);
    void ShowFocus();
    void HideFocus();

    OBJ_tdst_GameObject* p_Owner;
    std::vector<ScriptMenuText*> m_Texts;
    std::vector<uint16_t> m_Effects;
    int32_t m_lVisible = 0;
    int32_t m_lFocusShown = 0;
    uint8_t m_ucColorMix = 0;
    uint8_t m_ucAlpha = 0;
};

/// The colour of a text element at a colour mix and label alpha.
uint32_t ScriptMenu_MixColor(uint32_t normal, uint32_t focus, uint8_t mix, uint8_t alpha);
