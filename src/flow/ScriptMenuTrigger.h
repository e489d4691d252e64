#pragma once
// Input triggers of the in-game menus: a press or release trigger watches
// one input action; a stick trigger watches one direction of a stick past
// the dead zone and, while held, fires again after 300 ms and then every
// 50 ms. The engine tests every trigger once per frame, before the page and
// item actions of that frame read them.

#include <cstdint>

#include "base/core/Clock.h"

struct OBJ_tdst_GameObject;

class ScriptMenuTrigger
{
public:
    enum Kind : int32_t
    {
        Press = 0,
        Stick = 1,
        Release = 2,
    };

    ScriptMenuTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t input) : p_Owner(owner), m_lPad(pad), m_lInput(input) {}
    virtual ~ScriptMenuTrigger() = default;
    /// Reads this frame's input; answers whether it fired now.
    virtual bool Test() = 0;
    virtual int32_t GetKind() const = 0;
    bool HasFired() const { return m_lFired && m_lRepeatReady; }

    OBJ_tdst_GameObject* p_Owner;
    int32_t m_lFired = 0;
    int32_t m_lRepeatReady = 0;
    int32_t m_lPad;
    int32_t m_lInput;  ///< input action, or stick 0 movement / 1 camera
};

class ScriptMenuPressTrigger final : public ScriptMenuTrigger
{
public:
    using ScriptMenuTrigger::ScriptMenuTrigger;
    bool Test() override;
    int32_t GetKind() const override { return Press; }
};

class ScriptMenuReleaseTrigger final : public ScriptMenuTrigger
{
public:
    using ScriptMenuTrigger::ScriptMenuTrigger;
    bool Test() override;
    int32_t GetKind() const override { return Release; }
};

class ScriptMenuStickTrigger final : public ScriptMenuTrigger
{
public:
    static constexpr float Cf_DeadZone = 0.3f;
    static constexpr uint64_t Cul_FirstRepeatMs = 300;
    static constexpr uint64_t Cul_RepeatMs = 50;

    ScriptMenuStickTrigger(OBJ_tdst_GameObject* owner, int32_t pad, int32_t stick, int32_t direction)
        : ScriptMenuTrigger(owner, pad, stick), m_lDirection(direction)
    {
    }
    bool Test() override;
    int32_t GetKind() const override { return Stick; }
    /// Whether a stick at (x, y) points in direction (diagonals go to up and down).
    static bool Points(float x, float y, int32_t direction);

    int32_t m_lDirection;  ///< 0 up, 1 down, 2 left, 3 right
    ixo::Stopwatch m_Watch;
    int32_t m_lRepeating = 0;
};
