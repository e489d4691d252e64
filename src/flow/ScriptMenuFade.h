#pragma once
// A fade of the in-game menus: animates the alpha or the focus colour mix of
// its target labels from one byte value to another, after a delay, over a
// duration, holding just short of the end value until the hold time has
// passed since the delay. Times are clock ticks; progress is measured on the
// engine's fade time, sampled once per frame.

#include <cstdint>
#include <vector>

#include "flow/ScriptMenuAlloc.h"

struct OBJ_tdst_GameObject;
class ScriptMenuLabel;

class ScriptMenuFade
{
public:
    enum Kind : int32_t
    {
        Alpha = 0,
        FocusColor = 1,
    };

    ScriptMenuFade(OBJ_tdst_GameObject* owner, int32_t kind, uint8_t from, uint8_t to, uint64_t duration,
                   uint64_t delay, uint64_t hold);
    virtual ~ScriptMenuFade() = default;

    /// From idle only: started at the engine's fade time, joins the running
    /// fades, shows its labels when asked, gives them the from value.
    virtual void Start();
    /// When active: idle, leaves the running fades, hides its labels when
    /// asked, gives them the to value.
    virtual void Stop();
    /// When active: idle and out of the running fades; no value.
    virtual void Abort();
    /// The first frame only moves to running; then the value follows the
    /// progress until it reaches 1, which stops the fade.
    virtual void FrameStep();
    bool IsRunning() const { return m_lState == 2; }
    bool IsActive() const { return m_lState != 0; }
    virtual void Apply(ScriptMenuLabel* label, uint8_t value);

    /// 0 before the delay, then elapsed / duration, 0.9999999 until the hold
    /// has passed, then 1.
    float Progress(uint64_t fadeTime) const;
    /// The targets become that one label (none for null).
    void SetTarget(ScriptMenuLabel* label);
    /// The targets become those labels.
    void SetTargets(const std::vector<ScriptMenuLabel*>& labels) { m_Targets = labels; }
    void Forget(const ScriptMenuGone& gone) { ScriptMenu_ForgetIn(m_Targets, gone); }

    OBJ_tdst_GameObject* p_Owner;
    int32_t m_lKind;
    int32_t m_lState = 0;  ///< 0 idle, 1 started, 2 running
    uint64_t m_ulDuration, m_ulDelay, m_ulHold;
    uint64_t m_ulStart = 0;
    bool m_bShowOnStart = false, m_bHideOnStop = false;
    std::vector<ScriptMenuLabel*> m_Targets;
    uint8_t m_ucFrom, m_ucTo;
};
