#pragma once

// Static helpers of the menu framework: the tag-name table that maps every
// enumerated markup value to its keyword, the instance-kind predicates, name
// look-ups, neighbour resolution and a page's initial focus.

#include "menu/MNU_Types.h"

#include <vector>

class MNU_CArea;
class MNU_CElement;
class MNU_CFocusable;
class MNU_CPackage;
class MNU_CPage;

/// The page size of the package loaded last (texts place their baselines
/// from the bottom of the page).
extern int16_t MNU_gw_PageWidth;
extern int16_t MNU_gw_PageHeight;

class MNU_CUtil
{
public:
    static constexpr int32_t NB_TAG_TYPES = 11;

    static const char* GetTagName(int32_t tagType, int32_t value);
    /// The value of the keyword text (case ignored) in the tag type's row; a
    /// text that is none of them is a broken invariant and gives -1.
    static int32_t GetTagValue(int32_t tagType, const char* text);
    static int32_t GetTagCount(int32_t tagType);

    static bool IsFocusableType(const MNU_CElement* element);
    static bool IsRadioButtonType(const MNU_CElement* element);
    /// Kinds whose keyframes carry rectangles: image, text, placeholder.
    static bool IsRectState(int32_t kind);

    /// The first instance of that name in the area, case ignored.
    static MNU_CElement* FindInstance(const MNU_CArea* area, const char* name);
    /// The first package of exactly that name.
    static MNU_CPackage* FindPackage(const std::vector<MNU_CPackage*>& packages, const char* name);
    /// Links every focusable of the area to its neighbours by name and drops
    /// the names.
    static void ResolveNeighbors(MNU_CArea* area);
    /// Focuses the first default instance that takes the focus (enabled and
    /// shown), else the first that takes it.
    static MNU_CFocusable* InitPageFocus(MNU_CPage* page);
};
