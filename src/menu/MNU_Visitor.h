#pragma once

// Visitors: work over a whole package (building it, resolving its links) is
// done by a visitor that each package object accepts with the visit
// operation of its own class. The base does nothing; MNU_CWidgetVisitor
// walks packages and areas and forwards each kind to its base kind's
// operation; the link solver resolves area links.

#include <cstdint>
#include <string>
#include <vector>

class MNU_CPackage;
class MNU_CArea;
class MNU_CPage;
class MNU_CButton;
class MNU_CCheckBox;
class MNU_CCursor;
class MNU_CElement;
class MNU_CFocusable;
class MNU_CCheckable;
class MNU_CRadioButton;
class MNU_CKeyframe;
class MNU_CState;
class MNU_CRectState;
class MNU_CPositionState;
class MNU_CTextState;
class MNU_CImageState;
class MNU_CAreaLink;
class MNU_CMaterial;
class MNU_CGotoFrameAction;
class MNU_CContinueAction;
class MNU_CStopAction;
class MNU_CWidget;
class MNU_CList;
class MNU_CSlider;
class MNU_CEditBox;
class MNU_CText;
class MNU_CImage;
class MNU_CPlaceholder;
class MNU_CAreaInstance;
class MNU_CButtonInstance;
class MNU_CCheckBoxInstance;
class MNU_CRadioButtonInstance;
class FNT_CFont;

class MNU_CVisitor
{
public:
    virtual ~MNU_CVisitor() = default;
    virtual void VisitPackage(MNU_CPackage*) {}
    virtual void VisitText(MNU_CText*) {}
    virtual void VisitImage(MNU_CImage*) {}
    virtual void VisitList(MNU_CList*) {}
    virtual void VisitEditBox(MNU_CEditBox*) {}
    virtual void VisitPlaceholder(MNU_CPlaceholder*) {}
    virtual void VisitSlider(MNU_CSlider*) {}
    virtual void VisitAreaInstance(MNU_CAreaInstance*) {}
    virtual void VisitButtonInstance(MNU_CButtonInstance*) {}
    virtual void VisitCheckBoxInstance(MNU_CCheckBoxInstance*) {}
    virtual void VisitRadioButtonInstance(MNU_CRadioButtonInstance*) {}
    virtual void VisitArea(MNU_CArea*) {}
    virtual void VisitPage(MNU_CPage*) {}
    virtual void VisitButton(MNU_CButton*) {}
    virtual void VisitCheckBox(MNU_CCheckBox*) {}
    virtual void VisitCursor(MNU_CCursor*) {}
    virtual void VisitElement(MNU_CElement*) {}
    virtual void VisitKeyframe(MNU_CKeyframe*) {}
    virtual void VisitState(MNU_CState*) {}
    virtual void VisitRectState(MNU_CRectState*) {}
    virtual void VisitPositionState(MNU_CPositionState*) {}
    virtual void VisitTextState(MNU_CTextState*) {}
    virtual void VisitImageState(MNU_CImageState*) {}
    virtual void VisitFocusable(MNU_CFocusable*) {}
    virtual void VisitCheckable(MNU_CCheckable*) {}
    virtual void VisitRadioButton(MNU_CRadioButton*) {}
    virtual void VisitAreaLink(MNU_CAreaLink*) {}
    virtual void VisitMaterial(MNU_CMaterial*) {}
    virtual void VisitGotoFrameAction(MNU_CGotoFrameAction*) {}
    virtual void VisitContinueAction(MNU_CContinueAction*) {}
    virtual void VisitStopAction(MNU_CStopAction*) {}
    virtual void VisitFont(FNT_CFont*) {}
    virtual void VisitPixmapFont(FNT_CFont*) {}
    virtual void VisitExternalFont(FNT_CFont*) {}
};

/// The tree walk and the class-hierarchy defaults shared by the package
/// builder and the link solver.
class MNU_CWidgetVisitor : public MNU_CVisitor
{
public:
    void VisitPackage(MNU_CPackage* package) override;
    void VisitArea(MNU_CArea* area) override;
    void VisitButtonInstance(MNU_CButtonInstance* widget) override;
    void VisitCheckBoxInstance(MNU_CCheckBoxInstance* widget) override;
    void VisitRadioButtonInstance(MNU_CRadioButtonInstance* widget) override;
    void VisitPage(MNU_CPage* page) override;
    void VisitButton(MNU_CButton* area) override;
    void VisitCheckBox(MNU_CCheckBox* area) override;
    void VisitCursor(MNU_CCursor* area) override;
    void VisitFocusable(MNU_CFocusable* element) override;
    void VisitCheckable(MNU_CCheckable* element) override;
    void VisitRadioButton(MNU_CRadioButton* element) override;

protected:
    MNU_CPackage* m_pPackage = nullptr;  ///< the package being visited
};

/// Resolves every area link of a package against itself and the loaded
/// packages; counts the links it could not resolve.
class MNU_CLinkSolverVisitor : public MNU_CWidgetVisitor
{
public:
    explicit MNU_CLinkSolverVisitor(const std::vector<MNU_CPackage*>& packages) : m_Packages(packages) {}

    void VisitElement(MNU_CElement* element) override;
    void VisitKeyframe(MNU_CKeyframe* keyframe) override;
    void VisitAreaInstance(MNU_CAreaInstance* widget) override;
    void VisitList(MNU_CList* widget) override;
    void VisitEditBox(MNU_CEditBox* widget) override;
    void VisitSlider(MNU_CSlider* widget) override;
    void VisitGotoFrameAction(MNU_CGotoFrameAction* action) override;
    void VisitContinueAction(MNU_CContinueAction* action) override;
    void VisitStopAction(MNU_CStopAction* action) override;
    void VisitAreaLink(MNU_CAreaLink* link) override;

    void ResolveLink(MNU_CAreaLink* link);
    int32_t GetUnresolvedCount() const { return m_iUnresolved; }

private:
    std::vector<MNU_CPackage*> m_Packages;  ///< a copy: callers may pass a temporary
    int32_t m_iUnresolved = 0;
};
