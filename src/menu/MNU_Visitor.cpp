/*
 * Walks a package down to its areas and elements, and resolves area links on the way. The base
 * walker forwards a derived kind to the operation of its base kind, so a subclass overrides only
 * the level it cares about. The link solver continues from an element into its widget, keyframes
 * and their actions, and the links it meets end in VisitAreaLink. VisitPackage must start the
 * walk, since it records the package that ResolveLink tries first.
 */
#include "menu/MNU_Visitor.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_List.h"
#include "menu/MNU_Slider.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"

#define MNU_MODULE "Common/MNU_WidgetVisitor"

void MNU_CWidgetVisitor::VisitPackage(MNU_CPackage* pPackage)
{
    MNU_ASSERT(pPackage);
    if (!pPackage) return;
    m_pPackage = pPackage;
    // The size is read again on each pass, so areas appended during the walk are visited as well.
    for (size_t i = 0; i < pPackage->GetAreas().size(); ++i) pPackage->GetAreas()[i]->Accept(*this);
}

void MNU_CWidgetVisitor::VisitArea(MNU_CArea* pArea)
{
    MNU_ASSERT(pArea);
    if (!pArea) return;
    for (size_t i = 0; i < pArea->GetElements().size(); ++i) pArea->GetElements()[i]->Accept(*this);
}

void MNU_CWidgetVisitor::VisitButtonInstance(MNU_CButtonInstance* widget)
{
    VisitAreaInstance(widget);
}

void MNU_CWidgetVisitor::VisitCheckBoxInstance(MNU_CCheckBoxInstance* widget)
{
    VisitButtonInstance(widget);
}

// In the link solver this call passes through the check box and button operations and ends in
// VisitAreaInstance, which resolves the link.
void MNU_CWidgetVisitor::VisitRadioButtonInstance(MNU_CRadioButtonInstance* widget)
{
    VisitCheckBoxInstance(widget);
}

void MNU_CWidgetVisitor::VisitPage(MNU_CPage* page)
{
    VisitArea(page);
}

void MNU_CWidgetVisitor::VisitButton(MNU_CButton* area)
{
    VisitArea(area);
}

void MNU_CWidgetVisitor::VisitCheckBox(MNU_CCheckBox* area)
{
    VisitButton(area);
}

void MNU_CWidgetVisitor::VisitCursor(MNU_CCursor* area)
{
    VisitArea(area);
}

void MNU_CWidgetVisitor::VisitFocusable(MNU_CFocusable* element)
{
    VisitElement(element);
}

void MNU_CWidgetVisitor::VisitCheckable(MNU_CCheckable* element)
{
    VisitFocusable(element);
}

// Ends in VisitElement by way of the checkable and focusable operations; that one is empty until a
// subclass overrides it.
void MNU_CWidgetVisitor::VisitRadioButton(MNU_CRadioButton* element)
{
    VisitCheckable(element);
}

void MNU_CLinkSolverVisitor::VisitElement(MNU_CElement* element)
{
    element->GetWidget()->Accept(*this);
    for (const auto& keyframe : element->GetKeyframes()) keyframe->Accept(*this);
}

void MNU_CLinkSolverVisitor::VisitKeyframe(MNU_CKeyframe* keyframe)
{
    for (const auto& action : keyframe->m_Actions) action->Accept(*this);
}

void MNU_CLinkSolverVisitor::VisitAreaInstance(MNU_CAreaInstance* widget)
{
    VisitAreaLink(&widget->GetLink());
}

void MNU_CLinkSolverVisitor::VisitList(MNU_CList* widget)
{
    VisitAreaLink(&widget->GetItemLink());
    VisitAreaLink(&widget->GetHeaderLink());
    VisitAreaLink(&widget->GetFooterLink());
}

void MNU_CLinkSolverVisitor::VisitEditBox(MNU_CEditBox* widget)
{
    VisitAreaLink(&widget->GetFieldLink());
    // Resolved before the caret is fetched below, because resolving is what sets the link's
    // target.
    VisitAreaLink(&widget->GetCursorLink());
    // The caret shows only while the box has the focus.
    if (MNU_CArea* caret = widget->GetCursorLink().GetArea()) caret->SetVisible(0, false);
}

void MNU_CLinkSolverVisitor::VisitSlider(MNU_CSlider* widget)
{
    for (MNU_CAreaLink* link : {&widget->GetDecreaseLink(), &widget->GetIncreaseLink(), &widget->GetThumbLink(),
                                &widget->GetTrackLink()})
        VisitAreaLink(link);
}

void MNU_CLinkSolverVisitor::VisitGotoFrameAction(MNU_CGotoFrameAction* action)
{
    VisitAreaLink(&action->GetLink());
}

void MNU_CLinkSolverVisitor::VisitContinueAction(MNU_CContinueAction* action)
{
    VisitAreaLink(&action->GetLink());
}

void MNU_CLinkSolverVisitor::VisitStopAction(MNU_CStopAction* action)
{
    VisitAreaLink(&action->GetLink());
}

void MNU_CLinkSolverVisitor::VisitAreaLink(MNU_CAreaLink* link)
{
    ResolveLink(link);
    // The names go only after ResolveLink, which reads them by reference. ResolveLink asserts that
    // they are present, so a link is meant to be visited once.
    link->ReleaseTags();
}

void MNU_CLinkSolverVisitor::ResolveLink(MNU_CAreaLink* pAreaLink)
{
    MNU_ASSERT(pAreaLink && pAreaLink->GetLinkTags());
    if (!pAreaLink || !pAreaLink->GetLinkTags()) return;
    const MNU_CLinkTags& tags = *pAreaLink->GetLinkTags();
    MNU_CPackage* package = nullptr;
    // The visited package comes first: its links to itself resolve even if m_Packages lacks it,
    // and it wins over a loaded package of the same name.
    if (m_pPackage && tags.strPackage == m_pPackage->GetName()) package = m_pPackage;
    else
        for (MNU_CPackage* p : m_Packages)
            if (tags.strPackage == p->GetName())
            {
                package = p;
                break;
            }
    MNU_CArea* area = package ? package->FindPage(tags.strArea.c_str()) : nullptr;
    // An empty area name is a link left blank on purpose of the markup and is not counted; a given
    // name that finds nothing is, whether the package or the area was missing.
    if (!area && !tags.strArea.empty()) ++m_iUnresolved;
    // The target is set even on failure: a known package with an unknown area gives that package
    // and a null area.
    pAreaLink->SetTarget(package, area);
}

#undef MNU_MODULE
