/*
 * Builds areas, widgets, elements, states, keyframes and actions from their kind numbers, and
 * hands images, texts, placeholders, materials and load visitors to the two sub-factories. Create
 * must run before GetInstance is used, and Destroy ends the single instance along with its
 * sub-factories. CreateElement builds on CreateWidget, and CreateKeyframe on CreateState, so a new
 * element kind needs a case in each of the three switches. An unknown kind is reported by an
 * assertion and answered with null.
 */
#include "menu/MNU_Factory.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_List.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Slider.h"

#define MNU_MODULE "Common/MNU_Factory"

namespace
{
// The sub-factories answer raw pointers; wrapping them at once makes the caller the owner.
std::unique_ptr<MNU_CWidget> Own(MNU_CWidget* widget)
{
    return std::unique_ptr<MNU_CWidget>(widget);
}
}  // namespace

void MNU_CFactory::Create(MNU_CWidgetFactory* pWidgetFactory, MNU_CVisitorFactory* pVisitorFactory)
{
    // Refused sub-factories are freed before the report, which may not return.
    const bool accepted = !m_pSingleton && pWidgetFactory && pVisitorFactory;
    // One of the two may be null here, and deleting null does nothing.
    if (!accepted)
    {
        delete pWidgetFactory;
        delete pVisitorFactory;
    }
    MNU_ASSERT(!m_pSingleton);
    MNU_ASSERT(pWidgetFactory);
    MNU_ASSERT(pVisitorFactory);
    // If the assertions return, a refused call leaves an existing instance as it was.
    if (accepted) m_pSingleton = new MNU_CFactory(pWidgetFactory, pVisitorFactory);
}

MNU_CFactory* MNU_CFactory::GetInstance()
{
    MNU_ASSERT(m_pSingleton != NULL);
    return m_pSingleton;
}

// The instance's unique pointers free both sub-factories. Resetting the pointer lets Create be
// called again.
void MNU_CFactory::Destroy()
{
    MNU_ASSERT(m_pSingleton != NULL);
    delete m_pSingleton;
    m_pSingleton = nullptr;
}

std::unique_ptr<MNU_CArea> MNU_CFactory::CreateArea(int32_t kind) const
{
    switch (kind)
    {
    case MNU_E_PAGE: return std::make_unique<MNU_CPage>();
    case MNU_E_AREA: return std::make_unique<MNU_CArea>();
    case MNU_E_BUTTON: return std::make_unique<MNU_CButton>();
    case MNU_E_CHECKBOX: return std::make_unique<MNU_CCheckBox>();
    case MNU_E_CURSOR: return std::make_unique<MNU_CCursor>();
    default: MNU_ASSERT(false); return nullptr;
    }
}

// Image, text and placeholder come from the widget factory; the other kinds are the framework's
// own classes.
std::unique_ptr<MNU_CWidget> MNU_CFactory::CreateWidget(int32_t kind) const
{
    switch (kind)
    {
    case MNU_E_AREAINST: return std::make_unique<MNU_CAreaInstance>();
    case MNU_E_BUTTONINST: return std::make_unique<MNU_CButtonInstance>();
    case MNU_E_CHECKBOXINST: return std::make_unique<MNU_CCheckBoxInstance>();
    case MNU_E_RADIOBUTTONINST: return std::make_unique<MNU_CRadioButtonInstance>();
    case MNU_E_IMAGE: return Own(m_pWidgetFactory->CreateImage());
    case MNU_E_TEXT: return Own(m_pWidgetFactory->CreateText());
    case MNU_E_PLACEHOLDER: return Own(m_pWidgetFactory->CreatePlaceholder());
    case MNU_E_EDITBOX: return std::make_unique<MNU_CEditBox>();
    case MNU_E_LIST: return std::make_unique<MNU_CList>();
    case MNU_E_SLIDER: return std::make_unique<MNU_CSlider>();
    default: MNU_ASSERT(false); return nullptr;  // movies
    }
}

std::unique_ptr<MNU_CElement> MNU_CFactory::CreateElement(int32_t kind) const
{
    std::unique_ptr<MNU_CWidget> widget = CreateWidget(kind);
    // A kind without a widget has already been reported by CreateWidget. The default below is
    // reached only by a kind that has a widget but no element case.
    if (!widget) return nullptr;
    switch (kind)
    {
    // Kinds that take input get a focusable element, with check boxes and radio buttons in their
    // own element classes; the rest are plain elements.
    case MNU_E_BUTTONINST:
    case MNU_E_EDITBOX:
    case MNU_E_LIST:
    case MNU_E_SLIDER: return std::make_unique<MNU_CFocusable>(std::move(widget));
    case MNU_E_CHECKBOXINST: return std::make_unique<MNU_CCheckable>(std::move(widget));
    case MNU_E_RADIOBUTTONINST: return std::make_unique<MNU_CRadioButton>(std::move(widget));
    case MNU_E_AREAINST:
    case MNU_E_IMAGE:
    case MNU_E_TEXT:
    case MNU_E_PLACEHOLDER: return std::make_unique<MNU_CElement>(std::move(widget));
    default: MNU_ASSERT(false); return nullptr;
    }
}

// The state class must suit the widget of the same kind, because MNU_CElement::SetTime copies or
// interpolates keyframe states into the widget's state. An edit box, for example, holds a
// MNU_CPositionState, and so do its keyframes.
std::unique_ptr<MNU_CState> MNU_CFactory::CreateState(int32_t kind) const
{
    switch (kind)
    {
    case MNU_E_IMAGE: return std::make_unique<MNU_CImageState>();
    case MNU_E_TEXT: return std::make_unique<MNU_CTextState>();
    case MNU_E_PLACEHOLDER: return std::make_unique<MNU_CRectState>();
    case MNU_E_AREAINST:
    case MNU_E_BUTTONINST:
    case MNU_E_CHECKBOXINST:
    case MNU_E_RADIOBUTTONINST:
    case MNU_E_EDITBOX:
    case MNU_E_LIST:
    case MNU_E_SLIDER: return std::make_unique<MNU_CPositionState>();
    default: MNU_ASSERT(false); return nullptr;
    }
}

std::unique_ptr<MNU_CKeyframe> MNU_CFactory::CreateKeyframe(int32_t kind) const
{
    std::unique_ptr<MNU_CState> state = CreateState(kind);
    if (!state) return nullptr;
    // Frame 0 is only a start value. Set the real index with SetFrameIdx before AddKeyframe, which
    // sorts by it once on insertion.
    return std::make_unique<MNU_CKeyframe>(0, std::move(state));
}

// A new action's link has no target yet, and until one is set its Run does nothing.
std::unique_ptr<MNU_CAction> MNU_CFactory::CreateAction(int32_t kind) const
{
    switch (kind)
    {
    case MNU_E_GOTOFRAME: return std::make_unique<MNU_CGotoFrameAction>();
    case MNU_E_STOP: return std::make_unique<MNU_CStopAction>();
    case MNU_E_CONTINUE: return std::make_unique<MNU_CContinueAction>();
    default: MNU_ASSERT(false); return nullptr;
    }
}

std::unique_ptr<MNU_CMaterial> MNU_CFactory::CreateMaterial() const
{
    return std::unique_ptr<MNU_CMaterial>(m_pWidgetFactory->CreateMaterial());
}

// The caller owns the visitor; the arguments are passed through unchanged.
std::unique_ptr<MNU_CVisitor> MNU_CFactory::CreateLoadVisitor(MNU_CPackage* package, const std::string& root,
                                                              std::vector<MNU_CPackage*>* packages) const
{
    return std::unique_ptr<MNU_CVisitor>(m_pVisitorFactory->CreateLoadVisitor(package, root, packages));
}

#undef MNU_MODULE
