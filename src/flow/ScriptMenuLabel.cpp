// In-game menu labels and their text elements (see ScriptMenuLabel.h).

#include "flow/ScriptMenuLabel.h"

#include <algorithm>

#include "ai/functions/AIFsfx.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/STRtext.h"

namespace
{
// Keeps the state of a label and writes it into text lines and screen effects. Changes of alpha,
// colour mix or colour are stored first and then pass through Refresh, which has each element Draw
// itself from the label's values. While the label is hidden Refresh does nothing, so stored
// changes appear when SetVisible shows it again. Hiding bypasses Refresh and flags the lines
// directly.
STR_tdst_Text* TextObject(OBJ_tdst_GameObject* object)
{
    return object ? STR_GetObjectText(object) : nullptr;
}

/// Effect alpha parameter of the effect's type, 0 when the type has none.
int32_t AlphaParameter(const FX_tdst_Effect* effect)
{
    if (!effect) return 0;
    return effect->uc_Type == 23 ? 23005 : effect->uc_Type == 24 ? 24001 : 0;
}

void EffectShown(uint16_t id, bool shown, uint8_t alpha)
{
    FX_tdst_Effect** list = AI_SFXList(id);
    if (!list) return;
    // The flag is written both ways, the alpha only when showing. Effects use a 0 to 1 scale: a
    // label alpha of 51 becomes 0.2.
    FX_SetEffectFlag(*list, id, 0, shown);
    if (!shown) return;
    if (const int32_t parameter = AlphaParameter(FX_FindEffect(list, id)))
        FX_SetEffectFloat(*list, id, parameter, float(alpha) / 255.0f);
}
}  // namespace

uint32_t ScriptMenu_MixColor(uint32_t normal, uint32_t focus, uint8_t mix, uint8_t alpha)
{
    // Mix 0 and 255 take a colour unchanged, without going through float arithmetic.
    uint32_t colour = mix == 0 ? normal : focus;
    if (mix != 0 && mix != 255)
    {
        colour = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const float a = float((normal >> shift) & 0xFF), b = float((focus >> shift) & 0xFF);
            // Blends each of the four bytes on its own: from 0 to 255 at mix 128 gives 128. The
            // top byte is blended as well, before alpha scales it.
            colour |= uint32_t(uint8_t(a + (b - a) * float(mix) / 255.0f)) << shift;
        }
    }
    // Dividing by 256 keeps the result just below full: 255 with alpha 255 gives 254. Alpha 0
    // gives 0.
    const uint32_t channel = ((colour >> 24) * alpha) / 256;
    return (colour & 0x00FFFFFFu) | channel << 24;
}

// ------------------------------------------------------------ text elements

void ScriptMenuText::SetPosition(const MATH_tdst_Vector& position)
{
    // Stored even if the line does not exist yet; a later Draw writes it.
    m_Position = position;
    STR_tdst_Text* text = TextObject(p_Object);
    if (text && STR_GetString(text, uint32_t(m_lLine)))
    {
        const MATH_tdst_Vector drawn = DrawnPosition();
        STR_SetStringPosition(text, uint32_t(m_lLine), &drawn);
    }
}

MATH_tdst_Vector ScriptMenuText::DrawnPosition() const
{
    MATH_tdst_Vector p = m_Position;
    if (const MATH_tdst_Vector* offset = GetOffset()) p = {p.x + offset->x, p.y + offset->y, p.z + offset->z};
    return p;
}

void ScriptMenuText::Draw(const ScriptMenuLabel& label, bool withText)
{
    STR_tdst_Text* text = TextObject(p_Object);
    if (!text) return;
    const uint32_t line = uint32_t(m_lLine);
    // The text goes in before the line is looked up below, so that the lookup sees the result of
    // the write. A null text leaves the line's string as it is.
    if (withText)
        if (const char* s = GetText()) STR_SetString(p_Object, line, s);
    const uint32_t colour = ScriptMenu_MixColor(m_ulNormal, m_ulFocus, label.m_ucColorMix, label.m_ucAlpha);
    const MATH_tdst_Vector position = DrawnPosition();
    if (STR_GetString(text, line))
    {
        STR_SetCharsColor(text, line, 0, -1, colour);
        // Font -1 leaves the font of the characters alone.
        if (m_lFont != -1) STR_SetCharsFont(text, line, 0, -1, m_lFont, -1);
        STR_SetCharsSize(p_Object, line, 0, -1, m_Size.x, m_Size.y);
        STR_SetStringPosition(text, line, &position);
    }
    // Starts from the element's own flags, not from those on the line, so each draw replaces what
    // SetLineHidden left there.
    uint16_t flags = m_uwFlags;
    flags = label.m_lVisible ? uint16_t(flags & ~ScriptMenu_Cuw_Hidden) : uint16_t(flags | ScriptMenu_Cuw_Hidden);
    if (label.m_ucColorMix != 0) flags = uint16_t(flags & ~ScriptMenu_Cuw_Plain);
    STR_SetStringFlags(text, line, flags);
}

void ScriptMenuText::SetLineHidden(bool hidden) const
{
    STR_tdst_Text* text = TextObject(p_Object);
    if (!text || !STR_GetString(text, uint32_t(m_lLine))) return;
    // Works on the line's current flags, so that only the hidden bit changes.
    const uint16_t flags = STR_GetStringFlags(text, uint32_t(m_lLine));
    STR_SetStringFlags(text, uint32_t(m_lLine),
                       hidden ? uint16_t(flags | ScriptMenu_Cuw_Hidden) : uint16_t(flags & ~ScriptMenu_Cuw_Hidden));
}

void ScriptMenuText::Extent(ScriptMenuRect& rect) const
{
    STR_tdst_Text* text = TextObject(p_Object);
    if (!text || !STR_GetString(text, uint32_t(m_lLine))) return;
    MATH_tdst_Vector min{}, max{};
    STR_GetExtent(text, uint32_t(m_lLine), 0, -1, &min, &max);
    if (min.x > max.x || min.y > max.y) return;  // an empty line
    const float width = max.x - min.x, height = max.y - min.y;
    // Bits 0-1 align horizontally and bits 2-3 vertically: 1 centres, 2 shifts by the full size,
    // other values do not shift. For a line from x 320 to 520 that is centred, dx is -100, which
    // on a 640 wide screen gives 0.34375 to 0.65625.
    const int h = m_uwFlags & 3, v = (m_uwFlags >> 2) & 3;
    const float dx = h == 1 ? -width / 2 : h == 2 ? -width : 0.0f;
    const float dy = v == 1 ? -height / 2 : v == 2 ? -height : 0.0f;
    const GDI_tdst_DisplayData* display = GDI_gpst_CurrentDisplay;
    // Without a display, or with a size that is not positive, 640 by 480 is used, which also keeps
    // the divisor from being zero.
    const float sw = display && display->l_ScreenWidth > 0 ? float(display->l_ScreenWidth) : 640.0f;
    const float sh = display && display->l_ScreenHeight > 0 ? float(display->l_ScreenHeight) : 480.0f;
    // The rectangle only ever grows, so the caller's starting values decide the result.
    rect.f_Left = std::min(rect.f_Left, (min.x + dx) / sw);
    rect.f_Right = std::max(rect.f_Right, (max.x + dx) / sw);
    rect.f_Top = std::min(rect.f_Top, (min.y + dy) / sh);
    rect.f_Bottom = std::max(rect.f_Bottom, (max.y + dy) / sh);
}

const char* ScriptMenuRefText::GetText() const
{
    // This key is also the default of a new element: until a reference is set, drawing leaves the
    // line's string untouched.
    return m_Ref.ul_Key == 0xFFFFFFFFu ? nullptr : TEXT_GetString(&m_Ref);
}

void ScriptMenuStringText::MoveBy(const MATH_tdst_Vector& v)
{
    m_Offset = {m_Offset.x + v.x, m_Offset.y + v.y, m_Offset.z + v.z};
    // The base position is unchanged; setting it again makes the line pick up the new offset.
    // Moves add up.
    SetPosition(m_Position);
}

// ------------------------------------------------------------ labels

ScriptMenuLabel::~ScriptMenuLabel()
{
    for (ScriptMenuText* element : m_Texts) ScriptMenu_Delete(element);
}

ScriptMenuText* ScriptMenuLabel::AddText(ScriptMenuText* element)
{
    if (!element) return nullptr;
    m_Texts.push_back(element);
    // A reference element is not drawn at this point; SetLastTextRef or a later refresh does that.
    if (element->GetKind() == 0) Refresh(true);
    return element;
}

void ScriptMenuLabel::SetElementText(int32_t index, const char* text)
{
    if (index < 0 || index >= int32_t(m_Texts.size())) return;
    m_Texts[size_t(index)]->SetText(text);
    Refresh(true);
}

void ScriptMenuLabel::SetLastTextRef(const TEXT_tdst_Ref& ref)
{
    for (auto e = m_Texts.rbegin(); e != m_Texts.rend(); ++e)
        if ((*e)->GetKind() == 1)
        {
            // The cast relies on kind 1 being returned by ScriptMenuRefText alone; a new element
            // class must not reuse that number.
            static_cast<ScriptMenuRefText*>(*e)->m_Ref = ref;
            // A hidden label needs no draw, because showing it refreshes all texts.
            if (m_lVisible) (*e)->Draw(*this, true);
            return;
        }
}

void ScriptMenuLabel::SetNormalColor(uint32_t colour)
{
    for (ScriptMenuText* element : m_Texts) element->SetNormalColor(colour);
    Refresh(false);
}

void ScriptMenuLabel::SetVisible(bool visible)
{
    if (visible == (m_lVisible != 0)) return;
    // Must be set before Refresh, which returns early while the label counts as hidden.
    m_lVisible = visible ? 1 : 0;
    if (visible)
    {
        Refresh(true);
        return;
    }
    for (ScriptMenuText* element : m_Texts) element->SetLineHidden(true);
    for (uint16_t id : m_Effects) EffectShown(id, false, m_ucAlpha);
}

void ScriptMenuLabel::Refresh(bool withTexts)
{
    if (!m_lVisible) return;
    for (ScriptMenuText* element : m_Texts) element->Draw(*this, withTexts);
    for (uint16_t id : m_Effects) EffectShown(id, true, m_ucAlpha);
}

void ScriptMenuLabel::ShowFocus()
{
    m_lFocusShown = 1;
    // Full mix shows the focus colour at once. A focus fade started afterwards overwrites it with
    // its own from value.
    m_ucColorMix = 255;
    Refresh(false);
}

void ScriptMenuLabel::HideFocus()
{
    m_lFocusShown = 0;
    m_ucColorMix = 0;
    Refresh(false);
}
