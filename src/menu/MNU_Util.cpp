/*
 * Translates markup keywords to enumerated values and back through one static table, classifies
 * instances by the type their widget reports, and links and focuses the elements of an area.
 * IsFocusableType guards the static_casts to MNU_CFocusable, so its answer must agree with the
 * class an element was really built as. Neighbour linking consumes the names it resolves and is a
 * one-time step for an area. The returned elements and packages are borrowed pointers.
 */
#include "menu/MNU_Util.h"

#include "menu/MNU_Area.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Widget.h"

#include <cstring>
#include <strings.h>

int16_t MNU_gw_PageWidth = 640;
int16_t MNU_gw_PageHeight = 480;

#define MNU_MODULE "Common/MNU_Util"

namespace
{
struct TagRow
{
    // Entries past count are null, so a loop over names has to stop at count.
    int32_t count;
    const char* names[15];
};

// The row index is the tag type and the place in the row is the value, so reordering either
// changes what parsed markup means. For example GetTagValue(3, "right") gives 2, and GetTagName(3,
// 2) gives "RIGHT".
const TagRow kTags[MNU_CUtil::NB_TAG_TYPES] = {
    {5, {"PAGE", "AREA", "BUTTON", "CHECKBOX", "CURSOR"}},
    {7, {"None", "Linear", "Square", "Root", "Sin", "Circle", "CircleDecel"}},
    {11,
     {"AREAINST", "BUTTONINST", "CHECKBOXINST", "RADIOBUTTONINST", "IMAGE", "MOVIE", "TEXT", "EDITBOX", "LIST",
      "PLACEHOLDER", "SLIDER"}},
    {3, {"LEFT", "CENTER", "RIGHT"}},
    {4, {"UP", "DOWN", "LEFT", "RIGHT"}},
    {5, {"ENABLED", "PRESSED", "DISABLED", "SELECTED", "OVER"}},
    {10,
     {"ENABLED", "PRESSED", "DISABLED", "SELECTED", "OVER", "CHKENABLED", "CHKPRESSED", "CHKDISABLED", "CHKSELECTED",
      "CHKOVER"}},
    {3, {"GotoFrame", "Stop", "Continue"}},
    {3, {"Pixmap", "Vector", "External"}},
    {2, {"Top and Bottom", "Left and Right"}},
    {2, {"Horizontal", "Vertical"}},
};

bool ValidTagType(int32_t tagType)
{
    return tagType >= 0 && tagType < MNU_CUtil::NB_TAG_TYPES;
}

int32_t KindOf(const MNU_CElement* element)
{
    return element->GetWidget()->GetType();
}
}  // namespace

const char* MNU_CUtil::GetTagName(int32_t eTagType, int32_t eType)
{
    const bool typeOk = ValidTagType(eTagType);
    // typeOk is tested first so that a bad tag type never indexes the table, not even inside the
    // assert.
    MNU_ASSERT(!typeOk || (eType >= 0 && eType < kTags[eTagType].count));
    MNU_ASSERT(eTagType >= 0 && eTagType < NB_TAG_TYPES);
    if (!typeOk || eType < 0 || eType >= kTags[eTagType].count) return "";
    return kTags[eTagType].names[eType];
}

int32_t MNU_CUtil::GetTagValue(int32_t eTagType, const char* text)
{
    MNU_ASSERT(eTagType >= 0 && eTagType < NB_TAG_TYPES);
    if (!ValidTagType(eTagType)) return -1;
    // A null text skips the loop and ends like an unknown keyword, with -1.
    for (int32_t i = 0; text && i < kTags[eTagType].count; ++i)
        if (strcasecmp(kTags[eTagType].names[i], text) == 0) return i;
    MNU_ASSERT(false);
    return -1;
}

int32_t MNU_CUtil::GetTagCount(int32_t tagType)
{
    return ValidTagType(tagType) ? kTags[tagType].count : 0;
}

bool MNU_CUtil::IsFocusableType(const MNU_CElement* pElement)
{
    MNU_ASSERT(pElement);
    if (!pElement) return false;
    switch (KindOf(pElement))
    {
    case MNU_E_BUTTONINST:
    case MNU_E_CHECKBOXINST:
    case MNU_E_RADIOBUTTONINST:
    case MNU_E_EDITBOX:
    case MNU_E_LIST:
    case MNU_E_SLIDER: return true;
    case MNU_E_AREAINST:
    case MNU_E_IMAGE:
    case MNU_E_TEXT:
    case MNU_E_PLACEHOLDER: return false;
    // Movies have no case above, so they end here too.
    default: MNU_ASSERT(false); return false;
    }
}

bool MNU_CUtil::IsRadioButtonType(const MNU_CElement* pElement)
{
    MNU_ASSERT(pElement);
    if (!pElement) return false;
    int32_t kind = KindOf(pElement);
    MNU_ASSERT(kind != MNU_E_MOVIE);
    return kind == MNU_E_RADIOBUTTONINST;
}

// MNU_CWidget::GetBox casts a widget's state to MNU_CRectState on this answer, so a kind added
// here must carry such a state.
bool MNU_CUtil::IsRectState(int32_t kind)
{
    MNU_ASSERT(kind != MNU_E_MOVIE);
    return kind == MNU_E_IMAGE || kind == MNU_E_TEXT || kind == MNU_E_PLACEHOLDER;
}

MNU_CElement* MNU_CUtil::FindInstance(const MNU_CArea* area, const char* name)
{
    if (!area || !name) return nullptr;
    for (const auto& element : area->GetElements())
        if (strcasecmp(element->GetName(), name) == 0) return element.get();
    return nullptr;
}

MNU_CPackage* MNU_CUtil::FindPackage(const std::vector<MNU_CPackage*>& packages, const char* name)
{
    // Case matters here, unlike in FindInstance; a null name matches nothing.
    for (MNU_CPackage* package : packages)
        if (name && std::strcmp(package->GetName(), name) == 0) return package;
    return nullptr;
}

void MNU_CUtil::ResolveNeighbors(MNU_CArea* area)
{
    for (const auto& element : area->GetElements())
    {
        if (!IsFocusableType(element.get())) continue;
        auto* pElement = static_cast<MNU_CFocusable*>(element.get());
        MNU_ASSERT(pElement->m_NeighborTags);
        // The direction indexes both the names and the links, so MNU_E_UP to MNU_E_RIGHT must stay
        // consecutive.
        for (int direction = MNU_E_UP; direction <= MNU_E_RIGHT; ++direction)
        {
            const char* name = pElement->m_NeighborTags ? (*pElement->m_NeighborTags)[direction].c_str() : "";
            MNU_CElement* found = *name ? FindInstance(area, name) : nullptr;
            // A name that is missing from the area, or belongs to an element that cannot take
            // focus, leaves no neighbour in that direction.
            pElement->m_Neighbors[direction] =
                found && IsFocusableType(found) ? static_cast<MNU_CFocusable*>(found) : nullptr;
        }
        // Released only after the loop, because name points into these strings.
        pElement->m_NeighborTags.reset();
    }
}

MNU_CFocusable* MNU_CUtil::InitPageFocus(MNU_CPage* pPage)
{
    MNU_ASSERT(pPage);
    if (!pPage) return nullptr;
    // Cleared first, so a page where nothing takes the focus ends with none.
    pPage->m_pFocused = nullptr;
    std::vector<MNU_CFocusable*> focusables;
    for (const auto& element : pPage->GetElements())
        if (IsFocusableType(element.get())) focusables.push_back(static_cast<MNU_CFocusable*>(element.get()));
    MNU_CFocusable* chosen = nullptr;
    for (MNU_CFocusable* f : focusables)
        if ((f->GetFlags() & MNU_CFocusable::FLAG_DEFAULT) && f->TakesFocus())
        {
            chosen = f;
            break;
        }
    // Fallback in element order: with A plain, B default but disabled and C plain, B is passed
    // over and A is chosen.
    for (MNU_CFocusable* f : focusables)
        if (!chosen && f->TakesFocus()) chosen = f;
    if (!chosen) return nullptr;
    pPage->m_pFocused = chosen;
    // Others still marked as focused lose it before the chosen one gains it; m_pFocused already
    // names the new holder by then.
    for (MNU_CFocusable* f : focusables)
        if (f != chosen && f->IsEnabled() && f->IsFocused()) f->Unfocus();
    chosen->Focus();
    return chosen;
}

#undef MNU_MODULE
