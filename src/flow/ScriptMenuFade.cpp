// In-game menu fades (see ScriptMenuFade.h).

#include "flow/ScriptMenuFade.h"

#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"

// Drives one byte value, alpha or colour mix, across a set of labels over time. Start joins the
// manager's running list, whose frame step calls FrameStep until Progress reaches 1. Stop then
// leaves the list through Abort and writes the end value.
ScriptMenuFade::ScriptMenuFade(OBJ_tdst_GameObject* owner, int32_t kind, uint8_t from, uint8_t to, uint64_t duration,
                               uint64_t delay, uint64_t hold)
    : p_Owner(owner), m_lKind(kind), m_ulDuration(duration), m_ulDelay(delay), m_ulHold(hold), m_ucFrom(from),
      m_ucTo(to)
{
}

void ScriptMenuFade::Start()
{
    ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager;
    if (m_lState != 0 || !mgr) return;
    m_lState = 1;
    m_ulStart = mgr->m_ulFadeTime;
    mgr->m_RunningFades.push_back(this);
    for (ScriptMenuLabel* label : m_Targets)
    {
        if (!label) continue;
        // Shown before Apply, because a label's Refresh draws nothing while it is hidden.
        if (m_bShowOnStart) label->SetVisible(true);
        Apply(label, m_ucFrom);
    }
}

void ScriptMenuFade::Stop()
{
    if (!IsActive()) return;
    Abort();
    for (ScriptMenuLabel* label : m_Targets)
    {
        if (!label) continue;
        // Hidden before Apply, so the end value is stored in the label without being drawn.
        if (m_bHideOnStop) label->SetVisible(false);
        Apply(label, m_ucTo);
    }
}

void ScriptMenuFade::Abort()
{
    if (!IsActive()) return;
    m_lState = 0;
    if (ScriptMenuMgr* mgr = ScriptMenu_gpst_Manager) std::erase(mgr->m_RunningFades, this);
}

float ScriptMenuFade::Progress(uint64_t fadeTime) const
{
    const uint64_t e = fadeTime > m_ulStart ? fadeTime - m_ulStart : 0;
    if (e < m_ulDelay) return 0.0f;
    const uint64_t d = e - m_ulDelay;
    // A zero duration never passes this test, so the division cannot be by zero.
    if (d < m_ulDuration) return float(double(d) / double(m_ulDuration));
    // With duration 100 and hold 300, 200 ticks after the delay still gives 0.9999999, which keeps
    // FrameStep from stopping; 300 gives 1. A hold no longer than the duration has no effect.
    return d < m_ulHold ? 0.9999999f : 1.0f;
}

void ScriptMenuFade::FrameStep()
{
    if (m_lState == 1)
    {
        m_lState = 2;
        return;
    }
    if (m_lState != 2 || !ScriptMenu_gpst_Manager) return;
    const float p = Progress(ScriptMenu_gpst_Manager->m_ulFadeTime);
    if (p >= 1.0f)
    {
        Stop();
        return;
    }
    // The cast truncates: 0 to 255 at p 0.5 gives 127, and during the hold 254. The exact end
    // value comes from Stop.
    const uint8_t value = uint8_t(float(m_ucFrom) * (1.0f - p) + float(m_ucTo) * p);
    for (ScriptMenuLabel* label : m_Targets) Apply(label, value);
}

void ScriptMenuFade::Apply(ScriptMenuLabel* label, uint8_t value)
{
    if (!label) return;
    if (m_lKind == Alpha) label->m_ucAlpha = value;
    else label->m_ucColorMix = value;
    label->Refresh(false);
}

void ScriptMenuFade::SetTarget(ScriptMenuLabel* label)
{
    m_Targets.clear();
    if (label) m_Targets.push_back(label);
}
