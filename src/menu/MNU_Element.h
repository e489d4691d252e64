#pragma once

// Elements (instances) of an area's time line, their keyframes and the
// actions keyframes run, and the links from elements and actions to areas.
// An element owns its widget (which holds its current state) and its
// keyframes, kept ascending by frame index; its handlers are not owned.
// Keyframe k of an area whose frames last d ms lies at k.frame * d / 1000 s.

#include "menu/MNU_State.h"
#include "menu/MNU_Types.h"

#include <memory>
#include <string>
#include <vector>

class MNU_CArea;
class MNU_CElement;
class MNU_CPackage;
class MNU_CVisitor;
class MNU_CWidget;

/// The names an unresolved link carries.
struct MNU_CLinkTags
{
    std::string strArea;
    std::string strPackage;
};

/// A link to an area, in this package or another loaded one. The link solver
/// sets the target (none when unresolved) and drops the names.
class MNU_CAreaLink
{
public:
    void SetTags(const std::string& area, const std::string& package);
    MNU_CLinkTags* GetLinkTags() const { return m_pTags.get(); }
    void ReleaseTags() { m_pTags.reset(); }
    void SetTarget(MNU_CPackage* package, MNU_CArea* area)
    {
        m_pPackage = package;
        m_pArea = area;
    }
    MNU_CArea* GetArea() const { return m_pArea; }
    MNU_CPackage* GetPackage() const { return m_pPackage; }

private:
    MNU_CArea* m_pArea = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    std::unique_ptr<MNU_CLinkTags> m_pTags;
};

class MNU_CAction
{
public:
    virtual ~MNU_CAction() = default;
    virtual void Accept(MNU_CVisitor& visitor) = 0;
    virtual void Run() = 0;
    MNU_CAreaLink& GetLink() { return m_Link; }

protected:
    MNU_CAreaLink m_Link;
};

/// Moves the target area's time line to a frame, running its actions.
class MNU_CGotoFrameAction : public MNU_CAction
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Run() override;
    int32_t m_iFrame = 0;
};

/// Stops the target area's playing.
class MNU_CStopAction : public MNU_CAction
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Run() override;
};

/// Lets the target area play.
class MNU_CContinueAction : public MNU_CAction
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Run() override;
};

class MNU_CKeyframe
{
public:
    MNU_CKeyframe(int32_t frame, std::unique_ptr<MNU_CState> state) : m_iFrame(frame), m_pState(std::move(state)) {}
    virtual ~MNU_CKeyframe() = default;
    virtual void Accept(MNU_CVisitor& visitor);

    int32_t GetFrameIdx() const { return m_iFrame; }
    void SetFrameIdx(int32_t frame) { m_iFrame = frame; }
    MNU_CState* GetState() const { return m_pState.get(); }
    /// The curve of the movement from the previous keyframe to this one.
    int32_t m_eInterpolation = MNU_E_NONE;
    std::vector<std::unique_ptr<MNU_CAction>> m_Actions;

private:
    int32_t m_iFrame = 0;
    std::unique_ptr<MNU_CState> m_pState;
};

/// Told around the drawing of every element it is added to; answering true
/// keeps the handlers added before it from being asked.
class MNU_CElementHandler
{
public:
    virtual ~MNU_CElementHandler() = default;
    virtual bool BeforeDraw(MNU_CElement*) { return false; }
    virtual bool AfterDraw(MNU_CElement*) { return false; }
    uint8_t m_bEnabled = 1;
};

class MNU_CElement
{
public:
    explicit MNU_CElement(std::unique_ptr<MNU_CWidget> widget);
    virtual ~MNU_CElement();
    virtual void Accept(MNU_CVisitor& visitor);

    /// Moves the element to time t (frames of d ms): interpolates or copies
    /// the current keyframe's state into the widget and, when the keyframe
    /// changed and runActions is set, runs its actions.
    void SetTime(float t, int32_t d, bool runActions);
    /// The last keyframe at or before t; -1 when the first is later.
    int32_t FindKeyframe(float t, int32_t d) const;
    /// Inserts in frame order; two keyframes on one frame are a broken invariant.
    void AddKeyframe(std::unique_ptr<MNU_CKeyframe> keyframe);
    void AddHandler(MNU_CElementHandler* handler);
    void Draw();

    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
    const char* GetName() const { return m_szName; }
    MNU_CWidget* GetWidget() const { return m_pWidget.get(); }
    int32_t GetCurrentFrame() const { return m_iCurrentFrame; }
    const std::vector<std::unique_ptr<MNU_CKeyframe>>& GetKeyframes() const { return m_Keyframes; }

    uint8_t m_bVisible = 1;

protected:
    char m_szName[MNU_MAX_NAME] = {};
    int32_t m_iCurrentFrame = 0;
    std::unique_ptr<MNU_CWidget> m_pWidget;
    std::vector<std::unique_ptr<MNU_CKeyframe>> m_Keyframes;
    std::vector<MNU_CElementHandler*> m_Handlers;
};
