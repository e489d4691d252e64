#pragma once
// Actions of the in-game menus: what pages run every frame while open and
// items while focused. Each decides by itself whether it runs: a delay on
// the engine's action stopwatch, and triggers of which one must have fired
// this frame (a triggered run restarts the stopwatch).

#include <cstdint>
#include <vector>

#include "ai/AIstruct.h"
#include "flow/ScriptMenuAlloc.h"

struct OBJ_tdst_GameObject;
class ScriptMenuItem;
class ScriptMenuPage;
class ScriptMenuTrigger;

class ScriptMenuAction
{
public:
    explicit ScriptMenuAction(OBJ_tdst_GameObject* owner) : p_Owner(owner) {}
    virtual ~ScriptMenuAction() = default;
    virtual void Run(ScriptMenuPage* page) = 0;
    virtual void AddChild(ScriptMenuAction*) {}
    /// 2 navigate, 0 every other kind.
    virtual int32_t GetKind() const { return 0; }
    virtual void NavigateStep(ScriptMenuPage*, const std::vector<ScriptMenuTrigger*>&) {}
    virtual void Forget(const ScriptMenuGone& gone) { ScriptMenu_ForgetIn(m_Triggers, gone); }

    /// Delay, then triggers (one must have fired; restarts the stopwatch).
    bool RunCheck();

    OBJ_tdst_GameObject* p_Owner;
    uint64_t m_ulDelay = 0;
    uint64_t m_ulLastRun = 0;
    std::vector<ScriptMenuTrigger*> m_Triggers;
};

class ScriptMenuGroupAction final : public ScriptMenuAction
{
public:
    ScriptMenuGroupAction(OBJ_tdst_GameObject* owner, ScriptMenuAction* first, ScriptMenuAction* second);
    void Run(ScriptMenuPage* page) override;
    void AddChild(ScriptMenuAction* child) override;
    void Forget(const ScriptMenuGone& gone) override;
    std::vector<ScriptMenuAction*> m_Children;

private:
    bool m_bRunning = false;  ///< a group reached again through its children does nothing
};

class ScriptMenuFocusAction final : public ScriptMenuAction
{
public:
    ScriptMenuFocusAction(OBJ_tdst_GameObject* owner, ScriptMenuItem* item) : ScriptMenuAction(owner), m_pItem(item) {}
    void Run(ScriptMenuPage* page) override;
    void Forget(const ScriptMenuGone& gone) override;
    ScriptMenuItem* m_pItem;
};

/// Moves a grid or list page in the direction of every stick trigger of the list it is given.
class ScriptMenuNavigateAction final : public ScriptMenuAction
{
public:
    using ScriptMenuAction::ScriptMenuAction;
    void Run(ScriptMenuPage* page) override { NavigateStep(page, m_Triggers); }
    int32_t GetKind() const override { return 2; }
    void NavigateStep(ScriptMenuPage* page, const std::vector<ScriptMenuTrigger*>& triggers) override;
};

class ScriptMenuCloseAction final : public ScriptMenuAction
{
public:
    ScriptMenuCloseAction(OBJ_tdst_GameObject* owner, int32_t mode, ScriptMenuPage* target, int32_t value)
        : ScriptMenuAction(owner), m_lMode(mode), m_pTarget(target), m_lValue(value)
    {
    }
    void Run(ScriptMenuPage* page) override;
    void Forget(const ScriptMenuGone& gone) override;
    int32_t m_lMode;
    ScriptMenuPage* m_pTarget;
    int32_t m_lValue;
};

class ScriptMenuOpenAction final : public ScriptMenuAction
{
public:
    ScriptMenuOpenAction(OBJ_tdst_GameObject* owner, ScriptMenuPage* target, int32_t resetFocus, int32_t how)
        : ScriptMenuAction(owner), m_pTarget(target), m_lResetFocus(resetFocus), m_lHow(how)
    {
    }
    void Run(ScriptMenuPage* page) override;
    void Forget(const ScriptMenuGone& gone) override;
    ScriptMenuPage* m_pTarget;
    int32_t m_lResetFocus, m_lHow;
};

/// Appends its message to the owner's message box while it holds fewer than 5.
class ScriptMenuMessageAction final : public ScriptMenuAction
{
public:
    ScriptMenuMessageAction(OBJ_tdst_GameObject* owner, const AI_tdst_Message& message)
        : ScriptMenuAction(owner), m_Message(message)
    {
    }
    void Run(ScriptMenuPage* page) override;
    AI_tdst_Message m_Message;
};

class ScriptMenuSoundAction final : public ScriptMenuAction
{
public:
    ScriptMenuSoundAction(OBJ_tdst_GameObject* owner, int32_t category, uint32_t event)
        : ScriptMenuAction(owner), m_lCategory(category), m_ulEvent(event)
    {
    }
    void Run(ScriptMenuPage* page) override;
    int32_t m_lCategory;
    uint32_t m_ulEvent;
};

class ScriptMenuAnswerAction final : public ScriptMenuAction
{
public:
    ScriptMenuAnswerAction(OBJ_tdst_GameObject* owner, int32_t value) : ScriptMenuAction(owner), m_lValue(value) {}
    void Run(ScriptMenuPage* page) override;
    int32_t m_lValue;
};
