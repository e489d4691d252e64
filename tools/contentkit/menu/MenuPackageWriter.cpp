/*
 * Builds menu markup in two stages: helpers assemble a tree of nodes held by value, then
 * WriteMenuMarkup turns the finished tree into one string. The helpers from keyframe to package
 * put their fixed children first and append the caller's nodes in the order given, so the order in
 * the tree is the order in the markup. The caller answers for the tags and the order of what it
 * passes.
 */
#include "contentkit/menu/MenuPackageWriter.h"

namespace contentkit
{
namespace
{
// Recurses depth first, with a node's own text ahead of its children. Only the text is escaped;
// tags go out as they are.
void Append(std::string* out, const MenuNode& node)
{
    *out += "<" + node.tag + ">";
    for (char c : node.text)
    {
        // Each source character is looked at once, so the ampersand that starts an inserted entity
        // is not escaped again.
        if (c == '&') *out += "&amp;";
        else if (c == '<') *out += "&lt;";
        else if (c == '>') *out += "&gt;";
        else *out += c;
    }
    for (const MenuNode& child : node.children) Append(out, child);
    *out += "</" + node.tag + ">";
}

MenuNode Parent(const std::string& tag, std::vector<MenuNode> children)
{
    return MenuNode{tag, "", std::move(children)};
}
}  // namespace

std::string WriteMenuMarkup(const MenuNode& node)
{
    std::string out;
    Append(&out, node);
    return out;
}

MenuNode MenuValue(const std::string& tag, const std::string& text)
{
    return MenuNode{tag, text, {}};
}

MenuNode MenuLink(const std::string& tag, const std::string& package, const std::string& area)
{
    return Parent(tag, {MenuValue("PACKAGE", package), MenuValue("AREA", area)});
}

MenuNode MenuKeyframe(int32_t idx, const std::string& interpolation, std::vector<MenuNode> state,
                      std::vector<MenuNode> actions)
{
    std::vector<MenuNode> children{MenuValue("IDX", std::to_string(idx)), MenuValue("INTERPOLATION", interpolation)};
    // state is this function's own copy, so whole subtrees can be moved out of it without touching
    // the caller's nodes.
    for (MenuNode& value : state) children.push_back(std::move(value));
    // Left out when there are no actions, whereas KEYFRAMES and CHILDREN below are written even
    // when empty.
    if (!actions.empty()) children.push_back(Parent("ACTIONS", std::move(actions)));
    return Parent("KEYFRAME", std::move(children));
}

MenuNode MenuElement(const std::string& kind, const std::string& name, std::vector<MenuNode> keyframes,
                     std::vector<MenuNode> values)
{
    std::vector<MenuNode> children{MenuValue("NAME", name), Parent("KEYFRAMES", std::move(keyframes))};
    for (MenuNode& value : values) children.push_back(std::move(value));
    return Parent(kind, std::move(children));
}

MenuNode MenuArea(const std::string& kind, const std::string& name, int32_t frameRate, std::vector<MenuNode> elements,
                  std::vector<MenuNode> after)
{
    std::vector<MenuNode> children{MenuValue("NAME", name), MenuValue("FRAMERATE", std::to_string(frameRate)),
                                   Parent("CHILDREN", std::move(elements))};
    for (MenuNode& value : after) children.push_back(std::move(value));
    return Parent(kind, std::move(children));
}

MenuNode MenuPackage(const std::string& name, const std::string& version, int32_t pageWidth, int32_t pageHeight,
                     std::vector<MenuNode> parts)
{
    // The page size is a single text with a space between the numbers, such as "640 480".
    std::vector<MenuNode> children{MenuValue("NAME", name), MenuValue("VERSION", version),
                                   MenuValue("PAGESIZE", std::to_string(pageWidth) + " " + std::to_string(pageHeight))};
    for (MenuNode& part : parts) children.push_back(std::move(part));
    return Parent("PACKAGE", std::move(children));
}

}  // namespace contentkit
