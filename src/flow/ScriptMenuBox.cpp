// Message boxes of the in-game menu engine: a box is a page registered for
// one of six modes, filled, opened at once over the current page and laid
// out in the middle of the screen; a script-mode box (mode 4) stacks over a
// shown box, which comes back when it closes.

#include <algorithm>

#include "ai/functions/AIFsfx.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "gfx/FXmanager.h"
#include "pc/frontend/PCMenuBridge.h"

namespace
{
constexpr int32_t kScriptMode = 4;
constexpr int32_t kSettleSteps = 100000;
/// Steps of a chain of parents settle one page a step: more than the stack holds.
constexpr int32_t kIdleSteps = ScriptMenuMgr::Cl_MaxStack + 2;

ScriptMenuText* FirstText(const ScriptMenuItem* item, size_t index = 0)
{
    const ScriptMenuLabel* label = item ? item->m_pMain : nullptr;
    return label && label->m_Texts.size() > index ? label->m_Texts[index] : nullptr;
}
}  // namespace

void ScriptMenuMgr::ResetBoxState()
{
    for (ScriptMenuBoxMode& box : m_aBoxes) box = ScriptMenuBoxMode{};
    m_lShownAnswer = m_lStackedAnswer = 0;
    m_uwShownId = m_uwStackedId = 0;
    m_uwCounter = 0;
    m_ulBoxFlags = 0;
}

void ScriptMenuMgr::RegisterBoxPage(int32_t mode, ScriptMenuPage* page)
{
    if (mode < 0 || mode >= Cl_Modes) return;
    ScriptMenuBoxMode& box = m_aBoxes[mode];
    box = ScriptMenuBoxMode{};
    box.p_Page = page;
    if (!page) return;
    const ScriptMenuItem* other = page->m_Others.empty() ? nullptr : page->m_Others.front();
    box.ap_Texts[0] = FirstText(other, 0);
    box.p_Background = FirstText(other, 1);
    if (other && other->m_pMain && !other->m_pMain->m_Effects.empty()) box.uw_Effect = other->m_pMain->m_Effects.front();
    for (size_t i = 0; i < 3 && i < page->m_Focusable.size(); ++i) box.ap_Texts[i + 1] = FirstText(page->m_Focusable[i]);
}

/// Runs the top page and the fades until the top page is open. A page that
/// cannot get there (steps that change nothing while no fade runs), or
/// fades on a clock that does not move, end the wait.
void ScriptMenuMgr::SettleForBox()
{
    int32_t idle = 0;
    for (int32_t i = 0; i < kSettleSteps && idle < kIdleSteps; ++i)
    {
        ScriptMenuPage* top = Top();
        if (!top || top->m_lState == ScriptMenuPage::Opened) return;
        const int32_t state = top->m_lState;
        top->FrameStep();
        StepFades();
        idle = Top() == top && top->m_lState == state && m_RunningFades.empty() ? idle + 1 : 0;
    }
}

void ScriptMenuMgr::SetBoxTexts(int32_t mode, const char* title, const char* const lines[3])
{
    ScriptMenuBoxMode& box = m_aBoxes[mode];
    if (box.ap_Texts[0]) box.ap_Texts[0]->SetText(title);
    for (int i = 0; i < 3; ++i)
        if (box.ap_Texts[i + 1]) box.ap_Texts[i + 1]->SetText(lines[i]);
}

int32_t ScriptMenuMgr::OpenMessageBox(const char* title, int32_t mode, int32_t defaultChoice,
                                      const char* const lines[3])
{
    const uint16_t id = ++m_uwCounter;
    if (mode == kScriptMode)
    {
        m_ulBoxFlags |= Cul_ScriptBoxStacked;
        if (m_lMode != Cl_Modes && Top()) Top()->Close(0, nullptr, 1);
        m_lStackedAnswer = 0;
        m_uwStackedId = id;
    }
    else
    {
        CloseMessageBox();
        // A mode without a box page shows nothing; one outside 0..5 is none.
        m_lMode = mode >= 0 && mode < Cl_Modes ? mode : Cl_Modes;
        m_lShownAnswer = 0;
        m_uwShownId = id;
    }
    const bool overShown = IsScriptBoxStacked() && m_lMode != Cl_Modes;
    if (!overShown) SettleForBox();
    m_ulBoxFlags |= Cul_BoxShown;
    if (mode >= 0 && mode < Cl_Modes)
    {
        SetBoxTexts(mode, title, lines);
        if (ScriptMenuPage* page = m_aBoxes[mode].p_Page)
        {
            if (defaultChoice >= 0 && defaultChoice < int32_t(page->m_Focusable.size()))
                page->m_pDefault = page->m_Focusable[size_t(defaultChoice)];
            page->m_uwBoxId = id;
            page->Open(1, 0, overShown ? Top() : nullptr);
        }
        LayOut(mode);
    }
    PC_OnScriptMessageBox(title, mode);
    return id;
}

void ScriptMenuMgr::CloseMessageBox()
{
    m_ulBoxFlags &= ~Cul_BoxShown;
    if (ScriptMenuPage* top = Top(); top && top->IsBox())
    {
        top->Close(0, nullptr, 1);
        top->m_uwBoxId = 0;
    }
    if (IsScriptBoxStacked())
    {
        m_ulBoxFlags &= ~Cul_ScriptBoxStacked;
        if (m_lMode == Cl_Modes) return;
        m_ulBoxFlags |= Cul_BoxShown;
        if (ScriptMenuPage* page = m_aBoxes[m_lMode].p_Page)
        {
            page->m_uwBoxId = m_uwShownId;
            page->Open(1, 0, Top());
        }
        LayOut(m_lMode);
        return;
    }
    m_lMode = Cl_Modes;
    for (ScriptMenuBoxMode& box : m_aBoxes)
        for (ScriptMenuText* text : box.ap_Texts)
            if (text) text->SetText("");
}

void ScriptMenuMgr::SetBoxAnswer(ScriptMenuPage* page, int32_t value)
{
    if (page && page->m_uwBoxId == m_uwShownId) m_lShownAnswer = value;
    else m_lStackedAnswer = value;
    CloseMessageBox();
}

void ScriptMenuMgr::LayOut(int32_t mode)
{
    ScriptMenuBoxMode& box = m_aBoxes[mode];
    ScriptMenuRect rect{0.5f, 0.5f, 0.5f, 0.5f};
    for (const ScriptMenuText* text : box.ap_Texts)
        if (text) text->Extent(rect);
    const float shift = 0.5f - (rect.f_Top + rect.f_Bottom) / 2.0f;
    for (ScriptMenuText* text : box.ap_Texts)
        if (text) text->MoveBy({0.0f, shift, 0.0f});
    if (!box.uw_Effect) return;
    const float w = std::clamp(rect.f_Right - rect.f_Left + 0.1f, 0.5f, 0.9f);
    const float h = std::min(rect.f_Bottom - rect.f_Top + 0.133334f, 0.85f);
    if (box.p_Background) box.p_Background->SetPosition({(w + 1.0f) / 2.0f - 0.05f, (h + 1.0f) / 2.0f - 0.066667f, 0.0f});
    FX_tdst_Effect** list = AI_SFXList(box.uw_Effect);
    const FX_tdst_Effect* effect = list ? FX_FindEffect(list, box.uw_Effect) : nullptr;
    if (!effect || effect->uc_Type != 23) return;
    FX_SetEffectFloat(*list, box.uw_Effect, 23002, w);
    FX_SetEffectFloat(*list, box.uw_Effect, 23003, h);
}

void ScriptMenu_SetBoxAnswer(ScriptMenuPage* page, int32_t value)
{
    if (ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager->SetBoxAnswer(page, value);
}

bool ScriptMenu_IsBoxQueued()
{
    const ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    return mgr && mgr->IsScriptBoxStacked() && mgr->GetShownBoxMode() != ScriptMenuMgr::Cl_Modes;
}
