/*
 * Moves elements along their keyframes and draws them. SetTime picks the current keyframe, writes
 * its state or a blend with the next one into the widget, runs the keyframe's actions if it
 * changed, and passes the time on to the widget. Actions reach other areas through their links and
 * can lead back into SetTime, so the nesting depth is counted across all elements.
 */
#include "menu/MNU_Element.h"

#include "menu/MNU_Area.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Visitor.h"
#include "menu/MNU_Widget.h"

#define MNU_MODULE "Common/MNU_Element"

namespace
{
// Actions may move time lines whose keyframes run actions in turn: content
// whose keyframes send each other back and forth would never end, so nested
// runs stop at this depth.
constexpr int kMaxActionDepth = 16;
// Shared by all elements. At the limit only the actions are skipped; states and current keyframes
// still move.
int s_iActionDepth = 0;

float KeyTime(const MNU_CKeyframe& keyframe, int32_t frameDuration)
{
    // Frame 15 at 40 ms per frame gives 0.6 s.
    return float(keyframe.GetFrameIdx()) * float(frameDuration) / 1000.0f;
}
}  // namespace

void MNU_CAreaLink::SetTags(const std::string& area, const std::string& package)
{
    m_pTags = std::make_unique<MNU_CLinkTags>(MNU_CLinkTags{area, package});
}

void MNU_CGotoFrameAction::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitGotoFrameAction(this);
}

void MNU_CGotoFrameAction::Run()
{
    MNU_CArea* area = m_Link.GetArea();
    // Passing true lets the target's keyframes run their own actions, which is how runs become
    // nested.
    if (area) area->SetTime(float(m_iFrame) * float(area->m_iFrameDuration) / 1000.0f, true);
}

void MNU_CStopAction::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitStopAction(this);
}

void MNU_CStopAction::Run()
{
    if (MNU_CArea* area = m_Link.GetArea()) area->m_bPlaying = 0;
}

void MNU_CContinueAction::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitContinueAction(this);
}

void MNU_CContinueAction::Run()
{
    if (MNU_CArea* area = m_Link.GetArea()) area->m_bPlaying = 1;
}

void MNU_CKeyframe::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitKeyframe(this);
}

MNU_CElement::MNU_CElement(std::unique_ptr<MNU_CWidget> widget) : m_pWidget(std::move(widget)) {}

MNU_CElement::~MNU_CElement() = default;

void MNU_CElement::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitElement(this);
}

int32_t MNU_CElement::FindKeyframe(float t, int32_t d) const
{
    int32_t index = 0;
    for (const auto& keyframe : m_Keyframes)
    {
        // Stopping at the first later keyframe relies on the ascending order. With frames 0, 10
        // and 20 of 100 ms and t = 1.5, two are passed and the answer is 1.
        if (KeyTime(*keyframe, d) > t) break;
        ++index;
    }
    return index - 1;
}

void MNU_CElement::SetTime(float t, int32_t d, bool runActions)
{
    const int32_t previous = m_iCurrentFrame;
    m_iCurrentFrame = FindKeyframe(t, d);
    // Before the first keyframe the widget keeps its last state, and Draw shows nothing.
    if (m_iCurrentFrame == -1) return;
    MNU_ASSERT(m_iCurrentFrame < int32_t(m_Keyframes.size()));
    const MNU_CKeyframe& current = *m_Keyframes[m_iCurrentFrame];
    const size_t next = size_t(m_iCurrentFrame) + 1;
    MNU_CState* state = m_pWidget->GetState();
    // The curve belongs to the keyframe being approached; without one, the current state is held
    // until the next keyframe.
    if (next < m_Keyframes.size() && m_Keyframes[next]->m_eInterpolation != MNU_E_NONE)
    {
        const MNU_CKeyframe& to = *m_Keyframes[next];
        MNU_tdst_Interpolation record;
        record.f_Duration = KeyTime(to, d) - KeyTime(current, d);
        record.f_Elapsed = t - KeyTime(current, d);
        record.l_Kind = to.m_eInterpolation;
        record.pst_Start = current.GetState();
        record.pst_End = to.GetState();
        state->Interpolate(record);
    }
    else state->CopyFrom(*current.GetState());
    // m_iCurrentFrame is already updated, so an action that leads back to this same keyframe does
    // not run its actions again.
    if (m_iCurrentFrame != previous && runActions && s_iActionDepth < kMaxActionDepth)
    {
        ++s_iActionDepth;
        for (const auto& action : current.m_Actions) action->Run();
        --s_iActionDepth;
    }
    m_pWidget->SetTime(t);
}

void MNU_CElement::AddKeyframe(std::unique_ptr<MNU_CKeyframe> keyframe)
{
    auto it = m_Keyframes.begin();
    for (; it != m_Keyframes.end() && (*it)->GetFrameIdx() <= keyframe->GetFrameIdx(); ++it)
        MNU_ASSERT((*it)->GetFrameIdx() != keyframe->GetFrameIdx());
    m_Keyframes.insert(it, std::move(keyframe));
}

void MNU_CElement::AddHandler(MNU_CElementHandler* handler)
{
    MNU_ASSERT(handler);
    if (handler) m_Handlers.push_back(handler);
}

void MNU_CElement::Draw()
{
    if (!m_bVisible || m_iCurrentFrame == -1) return;
    // Handlers are asked from the last added to the first. An answer of true ends only this loop;
    // the widget is drawn all the same.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->m_bEnabled && m_Handlers[i]->BeforeDraw(this)) break;
    m_pWidget->Draw();
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->m_bEnabled && m_Handlers[i]->AfterDraw(this)) break;
}

#undef MNU_MODULE
