#pragma once
// Writer of menu packages (".MGM" markup). A package is a tree of tagged
// nodes; the helpers below make the nodes of each object with their children
// in the order the package builder looks them up, so a package written in
// code reads back as written.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct MenuNode
{
    std::string tag;
    std::string text;  ///< the content of a node without children
    std::vector<MenuNode> children;
};

/// The markup of a node and its children; & < > in texts are escaped.
std::string WriteMenuMarkup(const MenuNode& node);

MenuNode MenuValue(const std::string& tag, const std::string& text);
/// A link element (AREALINK, LINK, ITEMLINK, ...) to package/area.
MenuNode MenuLink(const std::string& tag, const std::string& package, const std::string& area);
/// A keyframe: IDX, INTERPOLATION, the state's values, then ACTIONS when any.
MenuNode MenuKeyframe(int32_t idx, const std::string& interpolation, std::vector<MenuNode> state,
                      std::vector<MenuNode> actions = {});
/// An element of kind (AREAINST, TEXT, LIST, ...): NAME, KEYFRAMES, then the
/// widget's values and, for focusables, NEIGHBORS and DEFAULT, in order.
MenuNode MenuElement(const std::string& kind, const std::string& name, std::vector<MenuNode> keyframes,
                     std::vector<MenuNode> values = {});
/// An area of kind (PAGE, AREA, BUTTON, CHECKBOX, CURSOR): NAME, FRAMERATE,
/// CHILDREN, then what follows them (TIMINGS, HOTSPOT).
MenuNode MenuArea(const std::string& kind, const std::string& name, int32_t frameRate, std::vector<MenuNode> elements,
                  std::vector<MenuNode> after = {});
/// A package: NAME, VERSION, PAGESIZE, then the given parts (MATERIALS,
/// FONTSUBST, FONTS, CHILDREN, LASTACTIVEAREA, DEFAULTMATERIAL) in order.
MenuNode MenuPackage(const std::string& name, const std::string& version, int32_t pageWidth, int32_t pageHeight,
                     std::vector<MenuNode> parts);

}  // namespace contentkit
