/*
 * Gives widgets their default behaviour: measuring from the held state, passing input on to the
 * instance's handlers, and placing the cursor. The input operations notify the instance and answer
 * false, so an override that still wants the handlers told must call the base or notify them
 * itself. The constructors below pair a widget kind with the state class that GetBox expects for
 * it.
 */
#include "menu/MNU_Widget.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Util.h"
#include "menu/MNU_Visitor.h"

#define MNU_MODULE "Common/MNU_Widget"

void MNU_CWidget::GetBox(MNU_tdst_Rect* box)
{
    // The type alone justifies the cast below, so a kind accepted here must have been built with a
    // MNU_CRectState or a class derived from it.
    if (!MNU_CUtil::IsRectState(GetType())) return;
    *box = static_cast<const MNU_CRectState*>(m_pState.get())->GetRect();
}

bool MNU_CWidget::OnKeyDown(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyKeyDown(key);
    return false;
}

bool MNU_CWidget::OnKeyUp(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyKeyUp(key);
    return false;
}

bool MNU_CWidget::OnPointerDown(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyPointerDown(pointer);
    return false;
}

bool MNU_CWidget::OnPointerUp(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyPointerUp(pointer);
    return false;
}

bool MNU_CWidget::OnDoubleClick(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyDoubleClick(pointer);
    return false;
}

bool MNU_CWidget::OnPointerMove(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyPointerMove(pointer);
    return false;
}

bool MNU_CWidget::OnPointerEnter(MNU_CFocusable* instance)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyPointerEnter();
    return false;
}

bool MNU_CWidget::OnPointerLeave(MNU_CFocusable* instance)
{
    MNU_ASSERT(instance);
    if (instance) instance->NotifyPointerLeave();
    return false;
}

void MNU_CWidget::GetCursorPosition(MNU_tdst_Point* point)
{
    MNU_tdst_Rect box;
    GetBox(&box);
    // A box with left 100, right 200, top 40 and bottom 80 gives x = 100 + 50 = 150 and y = 80 -
    // 10 = 70.
    point->x = int16_t(box.left + (box.right - box.left) / 2);
    point->y = int16_t(box.bottom - (box.bottom - box.top) / 4);
}

MNU_CPlaceholder::MNU_CPlaceholder() : MNU_CWidget(std::make_unique<MNU_CRectState>()) {}

void MNU_CPlaceholder::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitPlaceholder(this);
}

// The state class has to suit MNU_E_IMAGE, which IsRectState counts among the rectangle kinds.
MNU_CImage::MNU_CImage() : MNU_CWidget(std::make_unique<MNU_CImageState>()) {}

void MNU_CImage::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitImage(this);
}

#undef MNU_MODULE
