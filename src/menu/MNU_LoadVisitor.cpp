/*
 * Turns a parsed markup tree into package objects with one recursive walk: an object made by the
 * factory accepts the builder, the matching visit operation fills it from the cursor, and its
 * owner takes it afterwards. Visit operations and the Read helpers share the cursor in m_xml and
 * the tag trail in m_Path, which Enter and Leave move together. Names of materials and fonts are
 * looked up while reading, so those sections come before the areas, whereas area links are kept as
 * names and resolved after the walk. A refused value throws ContentError through the whole walk to
 * VisitPackage, and smart pointers free the objects not yet handed over. Failed() then reports it
 * through the stored error text.
 */
#include "menu/MNU_LoadVisitor.h"

#include "menu/FNT_FontServer.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_Factory.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_List.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Slider.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Util.h"
#include "platform/os/OSfile.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_map>

#define MNU_MODULE "Common/MNU_LoadVisitor"

namespace
{
// Tag types of MNU_CUtil's table.
constexpr int32_t kTagArea = 0, kTagInterpolation = 1, kTagInstance = 2, kTagAlignment = 3, kTagDirection = 4,
                  kTagCheckStates = 6, kTagAction = 7, kTagFontKind = 8, kTagPlacement = 9, kTagOrientation = 10;

// Slider ends stay where a float value holds every whole number.
constexpr int64_t kMaxRangeEnd = int64_t(1) << 24;

constexpr size_t kMaxPath = 1024;              // with the terminator
constexpr long kMaxText = 64L * 1024 * 1024;  // far above any package
constexpr int64_t kClamp = int64_t(1) << 40;  // beyond every range a caller asks

// The instance is dereferenced at once, so the factory has to exist before a package is read.
MNU_CFactory& Factory()
{
    return *MNU_CFactory::GetInstance();
}

/// A decimal integer with an optional sign after white space at `at`, which
/// moves past it; digits tells whether any digit was read. Magnitudes past
/// 2^40 stop growing (every caller's range is far smaller).
int64_t ScanInt(const char*& at, bool* digits)
{
    while (*at == ' ' || (*at >= '\t' && *at <= '\r')) ++at;
    // A sign without digits behind it leaves digits false and yields 0; callers decide whether
    // that is an error.
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    int64_t value = 0;
    *digits = false;
    for (; *at >= '0' && *at <= '9'; ++at)
    {
        *digits = true;
        // The test comes before the step, so the value can pass 2^40 once and end near 1.1e13 at
        // most, far from overflowing 64 bits. The remaining digits are still consumed, which
        // leaves the cursor behind the whole number for the next read.
        if (value < kClamp) value = value * 10 + (*at - '0');
    }
    return negative ? -value : value;
}

/// A decimal real at `at`, which moves past it; false when none is there.
bool ScanReal(const char*& at, float* value)
{
    // strtof skips leading white space itself and also accepts words such as inf and nan, which is
    // why Real and Reals test the result with isfinite.
    char* end = nullptr;
    *value = std::strtof(at, &end);
    if (end == at) return false;
    at = end;
    return true;
}

/// Package texts are Latin-1: each byte is one code unit.
std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    // Going through unsigned char keeps high bytes positive: byte 0xE9 becomes U+00E9, where a
    // signed char would be extended to 0xFFE9.
    for (unsigned char c : text) wide.push_back(char16_t(c));
    return wide;
}

/// Collects the areas a widget shows inside itself.
class HostedAreas : public MNU_CWidgetVisitor
{
public:
    void VisitAreaInstance(MNU_CAreaInstance* widget) override { Add(widget->GetLink()); }
    void VisitList(MNU_CList* widget) override
    {
        for (MNU_CAreaLink* link : {&widget->GetItemLink(), &widget->GetHeaderLink(), &widget->GetFooterLink()})
            Add(*link);
    }
    void VisitEditBox(MNU_CEditBox* widget) override
    {
        Add(widget->GetFieldLink());
        Add(widget->GetCursorLink());
    }
    void VisitSlider(MNU_CSlider* widget) override
    {
        for (MNU_CAreaLink* link : {&widget->GetDecreaseLink(), &widget->GetIncreaseLink(), &widget->GetThumbLink(),
                                    &widget->GetTrackLink()})
            Add(*link);
    }

    // Gives the areas directly shown by the elements of one area, one level deep; CheckHosting
    // does the descent. An area shown by two elements is listed twice, which does not change a
    // maximum depth.
    static std::vector<const MNU_CArea*> Of(const MNU_CArea& area)
    {
        HostedAreas collector;
        for (const auto& element : area.GetElements()) element->GetWidget()->Accept(collector);
        // The list is a member of the local collector, not a local itself, so without std::move it
        // would be copied.
        return std::move(collector.m_Areas);
    }

private:
    // A link has an area only once the solver has run; empty and unresolved links are null here
    // and add nothing.
    void Add(const MNU_CAreaLink& link)
    {
        if (link.GetArea()) m_Areas.push_back(link.GetArea());
    }
    std::vector<const MNU_CArea*> m_Areas;
};
}  // namespace

MNU_CLoadVisitor::MNU_CLoadVisitor(MNU_CPackage* pPackage, const char* szRootPath,
                                   const std::vector<MNU_CPackage*>* packages)
{
    MNU_ASSERT(pPackage);
    MNU_ASSERT(szRootPath && szRootPath[0] != '\0');
    // These checks test for null and empty again, so that strlen and strstr are not given a null
    // pointer even if a failed assert lets execution go on.
    MNU_ASSERT(!szRootPath || !*szRootPath || szRootPath[std::strlen(szRootPath) - 1] != '\\');
    MNU_ASSERT(!szRootPath || (!std::strstr(szRootPath, "//") && !std::strstr(szRootPath, "\\\\")));
    m_pPackage = pPackage;
    m_strRootPath = szRootPath ? szRootPath : "";
    // Only the pointers are copied, so the loaded packages themselves must stay alive until
    // VisitPackage has resolved the links.
    if (packages) m_Packages = *packages;
}

bool MNU_CLoadVisitor::LoadFile(const char* szPath)
{
    MNU_ASSERT(szPath);
    if (!szPath) return false;
    MNU_ASSERT(!std::strstr(szPath, "//") && !std::strstr(szPath, "\\\\"));
    // The joined path stays in m_strFile because Refuse names the file in later messages. Root
    // "data\menu" and path "main" give "data\menu\main"; "\main" gives the same.
    m_strFile = m_strRootPath;
    if (szPath[0] != '\\') m_strFile += '\\';
    m_strFile += szPath;
    const char* failure = nullptr;
    std::string text;
    if (m_strFile.size() >= kMaxPath) failure = "path longer than 1023 bytes";
    else if (!ReadFile(m_strFile, &text)) failure = "cannot read the file";
    else if (!m_xml.Parse(text)) failure = m_xml.GetError().c_str();
    if (!failure) return true;
    // The error text also makes Failed() true, so a file that could not be loaded is reported the
    // same way as refused content.
    m_strError = "[Error] MNU_CLoadVisitor::LoadFile() - " + m_strFile + ": " + failure;
    ERR_LogPrintf("%s\n", m_strError.c_str());
    return false;
}

// Measures the file by seeking to its end, then reads it in one go. The path is first translated
// from engine form to host form. Any failed step gives false, but the file is closed on every way
// out once it is open.
bool MNU_CLoadVisitor::ReadFile(const std::string& path, std::string* text)
{
    std::string host;
    OS_ResolvePath(path.c_str(), &host);
    std::FILE* file = std::fopen(host.c_str(), "r");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // ftell gives -1 on failure, so the size is checked for sign as well as for the upper bound
    // before it is used to allocate.
    ok = ok && size >= 0 && size <= kMaxText && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        text->resize(size_t(size));
        // The file is open in text mode, where some platforms translate line ends and deliver
        // fewer bytes than the measured size; the second resize cuts the text to what arrived.
        text->resize(std::fread(text->data(), 1, text->size(), file));
    }
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

// ---------------------------------------------------------------------------
// Cursor and value reading

void MNU_CLoadVisitor::Refuse(const char* key, const char* what)
{
    // Joins the open containers and the key with slashes, so a bad version is reported as
    // "PACKAGE/VERSION". A null key names the container alone.
    std::string path;
    for (const std::string& tag : m_Path) path += (path.empty() ? "" : "/") + tag;
    if (key) path += (path.empty() ? "" : "/") + std::string(key);
    m_strError = "[Error] MNU_CLoadVisitor::VisitPackage() - " + m_strFile + ": " + path + ": " + what;
    ERR_LogPrintf("%s\n", m_strError.c_str());
    // Does not return: the throw skips the pending Leave calls, so cursor and m_Path stay where
    // the fault was found. VisitPackage clears the path before the next build.
    throw ContentError{};
}

// On success the child found becomes the current one, which Text, Int, Enter and the other readers
// then refer to. They must therefore follow their Find or Require directly, before another lookup
// moves on.
bool MNU_CLoadVisitor::Find(const char* tag)
{
    return m_xml.FindChild(tag);
}

// Find for children that must be there: the build stops when the tag is missing, so code after it
// may read the child unconditionally.
void MNU_CLoadVisitor::Require(const char* tag)
{
    if (!m_xml.FindChild(tag)) Refuse(tag, "missing element");
}

void MNU_CLoadVisitor::Enter()
{
    // The tag is taken before the cursor goes down, because afterwards the current child belongs
    // to the inner container.
    m_Path.push_back(m_xml.GetChildTag());
    m_xml.EnterChild();
}

// Must match one Enter. A missing call would make the following lookups search the wrong container
// and would lengthen the path in later messages.
void MNU_CLoadVisitor::Leave()
{
    m_xml.LeaveElement();
    m_Path.pop_back();
}

std::string MNU_CLoadVisitor::Text() const
{
    std::string text = m_xml.GetChildText();
    // Cutting at the first zero byte makes the string's length agree with c_str(), since callers
    // use both forms for names and comparisons.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Reads one number and ignores what follows it. The bounds are 64 bits wide so that a caller can
// allow signed and unsigned 32-bit values in one range.
int32_t MNU_CLoadVisitor::Int(const char* key, int64_t lo, int64_t hi)
{
    const std::string text = Text();
    const char* at = text.c_str();
    bool digits = false;
    int64_t value = ScanInt(at, &digits);
    // So "abc" counts as 0 for a flag, but is refused for FRAMERATE, whose range starts at 1.
    if (!digits) value = 0;  // a text without digits reads 0, which must fit too
    if (value < lo || value > hi)
    {
        const std::string what =
            "value '" + text + "' outside " + std::to_string(lo) + ".." + std::to_string(hi);
        Refuse(key, what.c_str());
    }
    // Values above INT32_MAX keep their bit pattern: 4294967295 returns as -1, and the colour
    // reader casts it back to 0xFFFFFFFF.
    return int32_t(uint32_t(uint64_t(value)));
}

// Text that does not start with a number reads as 0 and is not refused, unlike in Reals;
// infinities, NaN and values too large for a float are refused.
float MNU_CLoadVisitor::Real(const char* key)
{
    const std::string text = Text();
    const char* at = text.c_str();
    float value = 0;
    if (!ScanReal(at, &value)) return 0;
    if (!std::isfinite(value)) Refuse(key, ("value '" + text + "' is not a finite number").c_str());
    return value;
}

// Reads exactly count numbers separated by white space, such as "640 480"; a comma between them is
// refused because no digit follows it directly. Unlike Int, a missing number is an error here,
// while text after the last one is ignored.
void MNU_CLoadVisitor::Ints(const char* key, int32_t* out, int count, int64_t lo, int64_t hi)
{
    const std::string text = Text();
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        bool digits = false;
        const int64_t value = ScanInt(at, &digits);
        if (!digits) Refuse(key, ("'" + text + "' needs " + std::to_string(count) + " numbers").c_str());
        if (value < lo || value > hi)
            Refuse(key, ("'" + text + "' has a number outside " + std::to_string(lo) + ".." + std::to_string(hi))
                            .c_str());
        out[i] = int32_t(value);
    }
}

// The same contract as Ints for reals. Entries of out may already be written when it refuses, so
// callers pass a local buffer and copy from it afterwards.
void MNU_CLoadVisitor::Reals(const char* key, float* out, int count)
{
    const std::string text = Text();
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i)
        if (!ScanReal(at, &out[i]) || !std::isfinite(out[i]))
            Refuse(key, ("'" + text + "' needs " + std::to_string(count) + " finite numbers").c_str());
}

// The position in the name table is the value returned, so table order has to match the
// enumeration or factory kind the caller uses it for. Case is ignored, and a name outside the
// table ends the build, so there is no "not found" result.
int32_t MNU_CLoadVisitor::Keyword(const char* key, int32_t tagType, const std::string& text)
{
    for (int32_t i = 0; i < MNU_CUtil::GetTagCount(tagType); ++i)
        if (strcasecmp(MNU_CUtil::GetTagName(tagType, i), text.c_str()) == 0) return i;
    Refuse(key, ("'" + text + "' is not one of the names allowed here").c_str());
}

// A link sits in a container of its own, hence the Enter and Leave around VisitAreaLink. Only
// names are stored at this point; the area pointer comes from the solver.
void MNU_CLoadVisitor::ReadLink(const char* tag, MNU_CAreaLink& link, bool optional)
{
    if (!Find(tag))
    {
        if (!optional) Refuse(tag, "missing element");
        link.SetTags("", "");  // no link; the solver leaves it empty
        return;
    }
    Enter();
    VisitAreaLink(&link);
    Leave();
}

void MNU_CLoadVisitor::ReadTimings(MNU_CButton* area, int count)
{
    Enter();
    // Bounded by the caller's state count and by the size of the timings array, so neither can be
    // overrun. States without an entry keep the time they had, and present ones must follow the
    // table's order.
    for (int i = 0; i < count && size_t(i) < area->m_Timings.size(); ++i)
    {
        const char* state = MNU_CUtil::GetTagName(kTagCheckStates, i);
        if (Find(state)) area->m_Timings[size_t(i)] = Int(state, 0, INT32_MAX);
    }
    Leave();
}

// The tag is checked before anything is created, and the object is added only after it has been
// read in full. If its content is refused, the unique_ptr that make returned frees it and the
// owner never holds a half-read object.
template <class Make, class Add>
void MNU_CLoadVisitor::ReadEach(int32_t tagType, Make&& make, Add&& add)
{
    while (m_xml.FindChild(nullptr))
    {
        const std::string tag = m_xml.GetChildTag();
        auto object = make(Keyword(tag.c_str(), tagType, tag));
        Enter();
        object->Accept(*this);
        Leave();
        add(std::move(object));
    }
}

// ---------------------------------------------------------------------------
// Package

void MNU_CLoadVisitor::VisitPackage(MNU_CPackage* pPackage)
{
    MNU_ASSERT(pPackage);
    if (!pPackage) return;
    // From here on names are looked up in, and objects added to, the package that accepted the
    // builder, which replaces the one given to the constructor.
    m_pPackage = pPackage;
    m_Path.clear();
    try
    {
        ReadPackage();
    }
    catch (const ContentError&)
    {
        // Logged by Refuse; the caller sees Failed() and drops the package.
    }
}

void MNU_CLoadVisitor::ReadPackage()
{
    if (!m_xml.SelectContainer(nullptr) || m_xml.GetTagName() != "PACKAGE")
        Refuse(m_xml.GetTagName().c_str(), "the root element is not PACKAGE");
    // The root is already the selected container, so its tag is put on the path by hand instead of
    // through Enter.
    m_Path.assign(1, "PACKAGE");
    Require("NAME");
    m_pPackage->SetName(Text().c_str());
    Require("VERSION");
    // Read ahead of the fonts because ReadFonts chooses between two entry formats by it. A version
    // without a number reads as 0 and selects the old one.
    m_fVersion = Real("VERSION");
    if (Find("PAGESIZE"))
    {
        int32_t size[2];
        // The page size is stored in 16 bits, and the lower bound of 1 rules out empty pages.
        Ints("PAGESIZE", size, 2, 1, INT16_MAX);
        m_pPackage->m_wPageWidth = int16_t(size[0]);
        m_pPackage->m_wPageHeight = int16_t(size[1]);
    }
    ReadMaterials();
    const std::string fontsFolder = m_strRootPath + "\\Fonts\\";
    // Order matters from here: substitutes come before fonts, which skip replaced names, and
    // materials and fonts come before areas, whose widgets look them up by name while being read.
    ReadFontSubstitutes(fontsFolder);
    ReadFonts(fontsFolder);
    ReadAreas();
    if (Find("LASTACTIVEAREA")) m_pLastActiveArea = m_pPackage->FindPage(Text().c_str());
    if (Find("DEFAULTMATERIAL")) m_pPackage->SetDefaultMaterial(m_pPackage->FindMaterial(Text().c_str()));

    // Runs once all areas are in the package, so a link may name an area that stands later in the
    // file.
    MNU_CLinkSolverVisitor solver(m_Packages);
    m_pPackage->Accept(solver);
    m_iUnresolved = solver.GetUnresolvedCount();
    // Needs the solver's result, since it follows the area pointers inside the links.
    CheckHosting();
}

// Every area an area shows inside itself takes one display stack entry while
// it is drawn: an area shown inside itself would be drawn without end, and
// a chain deeper than the stack would be drawn at the wrong places. A
// depth-first walk from every area of this package (into loaded packages
// too, whose areas cannot show this package's) finds both: depth is the
// entries an area needs, -1 while the area is on the walk.
void MNU_CLoadVisitor::CheckHosting()
{
    struct Step
    {
        const MNU_CArea* area;
        std::vector<const MNU_CArea*> shown;
        size_t next;
        int32_t depth;
    };
    std::unordered_map<const MNU_CArea*, int32_t> depth;
    std::vector<Step> walk;
    // The document walk is over, so the path is set by hand to make messages read
    // "PACKAGE/CHILDREN/" and the area's name.
    m_Path = {"PACKAGE", "CHILDREN"};
    for (const auto& root : m_pPackage->GetAreas())
    {
        // An area already reached from an earlier root has its final depth, so each area is
        // expanded only once however many others show it.
        if (depth.count(root.get())) continue;
        depth[root.get()] = -1;
        walk.push_back({root.get(), HostedAreas::Of(*root), 0, 0});
        while (!walk.empty())
        {
            Step& top = walk.back();
            if (top.next == top.shown.size())
            {
                // The depth is final when all shown areas are done. If A shows B and B shows C,
                // then C gets 0, B gets 1 and A gets 2.
                if (top.depth > MNU_CDisplayStack::MAX_STACK)
                    Refuse(top.area->GetName(), "areas shown inside each other deeper than 10");
                // Copied out because pop_back destroys the step that top refers to; the parent
                // then needs one entry more than this area.
                const int32_t reached = depth[top.area] = top.depth;
                walk.pop_back();
                if (!walk.empty()) walk.back().depth = std::max(walk.back().depth, reached + 1);
                continue;
            }
            const MNU_CArea* target = top.shown[top.next++];
            auto known = depth.find(target);
            if (known == depth.end())
            {
                depth[target] = -1;
                // push_back may move the steps in memory, so top must not be used after it; the
                // next round fetches it again.
                walk.push_back({target, HostedAreas::Of(*target), 0, 0});
            }
            else if (known->second < 0) Refuse(target->GetName(), "the area is shown inside itself");
            else top.depth = std::max(top.depth, known->second + 1);
        }
    }
}

// The tags of the entries are not checked: each child of MATERIALS is read as a material.
void MNU_CLoadVisitor::ReadMaterials()
{
    if (!Find("MATERIALS")) return;
    Enter();
    while (m_xml.FindChild(nullptr))
    {
        Enter();
        std::unique_ptr<MNU_CMaterial> material = Factory().CreateMaterial();
        material->Accept(*this);
        m_pPackage->AddMaterial(std::move(material));
        Leave();
    }
    Leave();
}

// Bounds the length before the name goes to the font server or a font's Load.
std::string MNU_CLoadVisitor::FontName(const char* key)
{
    std::string name = Text();
    if (name.empty() || name.size() > FNT_CFont::MAX_NAME_STRLEN) Refuse(key, "font name empty or over 64 bytes");
    return name;
}

// A substitute is a separate font object that the package owns, stored under the name of the font
// it replaces. ReadFonts later finds it by that name and leaves the original out.
void MNU_CLoadVisitor::ReadFontSubstitutes(const std::string& fontsFolder)
{
    if (!Find("FONTSUBST")) return;
    Enter();
    while (m_xml.FindChild(nullptr))
    {
        const std::string tag = m_xml.GetChildTag();
        const int32_t kind = Keyword(tag.c_str(), kTagFontKind, tag);
        Enter();
        Require("NAME");
        const std::string name = FontName("NAME");
        std::unique_ptr<FNT_CFont> font(FNT_CFontServer::GetInstance()->CreateFont(kind));
        // Without a font for this kind the entry is passed over; Leave still has to run for it.
        if (font)
        {
            font->Load(fontsFolder, name.c_str());
            // The font's own values are looked up between NAME and REPLACES, so the file must keep
            // them in that place.
            font->Accept(*this);
            Require("REPLACES");
            m_pPackage->AddSubstitute(Text().c_str(), std::move(font));
        }
        Leave();
    }
    Leave();
}

void MNU_CLoadVisitor::ReadFonts(const std::string& fontsFolder)
{
    if (!Find("FONTS")) return;
    FNT_CFontServer& server = *FNT_CFontServer::GetInstance();
    // Set before the first GetFont, so that the server has this package's folder when it is asked
    // for a font.
    server.SetFontPath(fontsFolder);
    Enter();
    while (m_xml.FindChild(nullptr))
    {
        // Version 4.0 itself still uses the old form, where the name is the entry's own text, so
        // no container is entered.
        if (m_fVersion <= 4.0f)
        {
            // The old form: every entry's text names a pixmap font.
            const std::string name = FontName(m_xml.GetChildTag().c_str());
            if (FNT_CFont* font = server.GetFont(name.c_str(), FNT_E_PIXMAP)) m_pPackage->AddFont(font);
            continue;
        }
        const std::string tag = m_xml.GetChildTag();
        const int32_t kind = Keyword(tag.c_str(), kTagFontKind, tag);
        Enter();
        Require("NAME");
        const std::string name = FontName("NAME");
        // For a replaced font neither the original is requested nor its values in this entry read.
        if (!m_pPackage->FindSubstitute(name.c_str()))
            if (FNT_CFont* font = server.GetFont(name.c_str(), kind))
            {
                m_pPackage->AddFont(font);  // first, so that a refused value still gives it back
                font->Accept(*this);
            }
        Leave();
    }
    Leave();
}

// Each area joins the package only after it has been read, so it cannot yet be found by name from
// its own content; links are therefore kept as names.
void MNU_CLoadVisitor::ReadAreas()
{
    if (!Find("CHILDREN")) return;
    Enter();
    ReadEach(
        kTagArea, [](int32_t kind) { return Factory().CreateArea(kind); },
        [this](std::unique_ptr<MNU_CArea> area) { m_pPackage->AddArea(std::move(area)); });
    Leave();
}

void MNU_CLoadVisitor::VisitMaterial(MNU_CMaterial* material)
{
    Require("NAME");
    const std::string name = Text();
    if (name.empty()) Refuse("NAME", "empty material name");
    material->SetName(name.c_str());
    if (!Find("STAGE")) return;
    Enter();
    if (Find("BLENDOP")) material->SetBlendOperation(Int("BLENDOP", INT32_MIN, INT32_MAX));
    // Either tag may name the image; Text() reads whichever of the two was found.
    if (Find("FILE") || Find("TGA")) material->LoadImage(m_pPackage, m_strRootPath, Text());
    if (Find("REGION"))
    {
        int32_t r[4];  // left, top, right, bottom
        Ints("REGION", r, 4, INT16_MIN, INT16_MAX);
        // The file gives left, top, right, bottom, while the region takes left, right, top,
        // bottom: "0 0 64 32" becomes {0, 64, 0, 32}.
        material->SetRegion({int16_t(r[0]), int16_t(r[2]), int16_t(r[1]), int16_t(r[3])});
    }
    Leave();
}

void MNU_CLoadVisitor::VisitExternalFont(FNT_CFont* font)
{
    if (Find("SIZE")) font->m_ucLineHeight = uint8_t(Int("SIZE", 0, UINT8_MAX));
    if (Find("OFFSETY")) font->m_lOffsetY = Int("OFFSETY", INT16_MIN, INT16_MAX);
}

// ---------------------------------------------------------------------------
// Areas

void MNU_CLoadVisitor::VisitArea(MNU_CArea* area)
{
    Require("NAME");
    area->SetName(Text().c_str());
    Require("FRAMERATE");
    // Milliseconds per frame, rounded down: a rate of 30 gives 33. The range 1..1000 prevents a
    // division by zero and keeps the duration at 1 or more.
    area->m_iFrameDuration = 1000 / Int("FRAMERATE", 1, 1000);
    // The value is dropped, but one that does not fit 32 bits still stops the build.
    if (Find("CURRENTFRAME")) Int("CURRENTFRAME", INT32_MIN, INT32_MAX);  // every area starts at 0
    if (Find("CHILDREN"))
    {
        Enter();
        ReadElements(area);
        Leave();
    }
    // Done last, when the elements and their keyframes are in place.
    area->SetTime(0, false);
}

void MNU_CLoadVisitor::VisitPage(MNU_CPage* page)
{
    VisitArea(page);
    // Waits until every element is read, because a neighbour's name may refer to an element
    // further down the file.
    MNU_CUtil::ResolveNeighbors(page);
}

void MNU_CLoadVisitor::VisitButton(MNU_CButton* area)
{
    VisitArea(area);
    // Both tags mean the same list. Buttons and check boxes take state names from one table, each
    // reading only its own number of entries from the front.
    if (Find("TIMINGS") || Find("STATES")) ReadTimings(area, MNU_CFocusable::NB_STATES);
}

void MNU_CLoadVisitor::VisitCheckBox(MNU_CCheckBox* area)
{
    VisitArea(area);
    if (Find("TIMINGS")) ReadTimings(area, MNU_CCheckable::NB_STATES);
}

void MNU_CLoadVisitor::VisitCursor(MNU_CCursor* area)
{
    VisitArea(area);
    Require("HOTSPOT");
    int32_t spot[2];
    Ints("HOTSPOT", spot, 2, -INT16_MAX, INT16_MAX);
    // Stored negated: "5 7" becomes -5 and -7. The lower bound is -32767 because the negation of
    // -32768 would not fit 16 bits.
    area->m_wHotSpotX = int16_t(-spot[0]);
    area->m_wHotSpotY = int16_t(-spot[1]);
}

void MNU_CLoadVisitor::ReadElements(MNU_CArea* area)
{
    while (m_xml.FindChild(nullptr))
    {
        const std::string tag = m_xml.GetChildTag();
        const int32_t kind = Keyword(tag.c_str(), kTagInstance, tag);
        // The name is in the table, so Keyword accepts it; it has to be refused here before the
        // factory is asked for such an element.
        if (kind == MNU_E_MOVIE) Refuse(tag.c_str(), "movie elements are not supported");
        std::unique_ptr<MNU_CElement> element = Factory().CreateElement(kind);
        Enter();
        element->Accept(*this);
        Leave();
        area->AddElement(std::move(element));
    }
}

// ---------------------------------------------------------------------------
// Elements, keyframes, states and actions

void MNU_CLoadVisitor::VisitElement(MNU_CElement* element)
{
    Require("NAME");
    element->SetName(Text().c_str());
    if (Find("KEYFRAMES"))
    {
        Enter();
        ReadKeyframes(element);
        Leave();
    }
    // The widget has no container of its own: its values are further children of the element's tag
    // and follow KEYFRAMES.
    element->GetWidget()->Accept(*this);
}

void MNU_CLoadVisitor::VisitFocusable(MNU_CFocusable* element)
{
    // Reads the name, keyframes and widget first, so NEIGHBORS and DEFAULT must come after all
    // widget values in the file.
    VisitElement(element);
    auto names = std::make_unique<std::array<std::string, 4>>();
    if (Find("NEIGHBORS"))
    {
        Enter();
        // The direction value is also the index into the four names, so the enumeration has to
        // stay within 0..3. Directions not listed keep an empty name.
        for (int32_t direction = MNU_E_UP; direction <= MNU_E_RIGHT; ++direction)
            if (Find(MNU_CUtil::GetTagName(kTagDirection, direction))) (*names)[size_t(direction)] = Text();
        Leave();
    }
    element->m_NeighborTags = std::move(names);
    if (Find("DEFAULT")) element->SetDefault(Int("DEFAULT", INT32_MIN, INT32_MAX) != 0);
}

void MNU_CLoadVisitor::ReadKeyframes(MNU_CElement* element)
{
    // The widget's type selects the kind of keyframe, and with it the state whose visit operation
    // reads the values.
    const int32_t kind = element->GetWidget()->GetType();
    while (m_xml.FindChild(nullptr))
    {
        std::unique_ptr<MNU_CKeyframe> keyframe = Factory().CreateKeyframe(kind);
        Enter();
        keyframe->Accept(*this);
        for (const auto& other : element->GetKeyframes())
            if (other->GetFrameIdx() == keyframe->GetFrameIdx()) Refuse("IDX", "two keyframes at one frame");
        Leave();
        element->AddKeyframe(std::move(keyframe));
    }
}

void MNU_CLoadVisitor::VisitKeyframe(MNU_CKeyframe* keyframe)
{
    Require("IDX");
    keyframe->SetFrameIdx(Int("IDX", 0, INT32_MAX));
    Require("INTERPOLATION");
    keyframe->m_eInterpolation = Keyword("INTERPOLATION", kTagInterpolation, Text());
    // The state's values lie directly in the keyframe's container, between INTERPOLATION and
    // ACTIONS.
    keyframe->GetState()->Accept(*this);
    if (!Find("ACTIONS")) return;
    Enter();
    ReadActions(keyframe);
    Leave();
}

// Actions are appended in file order. The captured pointer is used only during this call, while
// ReadKeyframes still owns the keyframe.
void MNU_CLoadVisitor::ReadActions(MNU_CKeyframe* keyframe)
{
    ReadEach(
        kTagAction, [](int32_t kind) { return Factory().CreateAction(kind); },
        [keyframe](std::unique_ptr<MNU_CAction> action) { keyframe->m_Actions.push_back(std::move(action)); });
}

void MNU_CLoadVisitor::VisitState(MNU_CState* state)
{
    if (Find("ROTATION")) state->SetRotation(Real("ROTATION"));
}

void MNU_CLoadVisitor::VisitPositionState(MNU_CPositionState* state)
{
    if (Find("POSITION"))
    {
        int32_t p[2];
        Ints("POSITION", p, 2, INT16_MIN, INT16_MAX);
        state->SetPosition(int16_t(p[0]), int16_t(p[1]));
    }
    // The shared part is read last, so ROTATION follows the values of the more specific state; the
    // rectangle, image and text states keep the same rule.
    VisitState(state);
}

void MNU_CLoadVisitor::VisitRectState(MNU_CRectState* state)
{
    // The edges are looked up as left, right, top, bottom, unlike REGION's order. An absent edge
    // keeps the value it had.
    int16_t* const edges[4] = {&state->left, &state->right, &state->top, &state->bottom};
    const char* const names[4] = {"LEFT", "RIGHT", "TOP", "BOTTOM"};
    for (int i = 0; i < 4; ++i)
        if (Find(names[i])) *edges[i] = int16_t(Int(names[i], INT16_MIN, INT16_MAX));
    VisitState(state);
}

void MNU_CLoadVisitor::VisitImageState(MNU_CImageState* state)
{
    if (Find("ROTATIONCENTER"))
    {
        int32_t c[2];
        Ints("ROTATIONCENTER", c, 2, INT16_MIN, INT16_MAX);
        state->w_CenterX = int16_t(c[0]);
        state->w_CenterY = int16_t(c[1]);
    }
    float pair[2];
    // The commas keep the assignments under the if. As separate statements they would run without
    // the tag and copy an unset pair.
    if (Find("TILING")) Reals("TILING", pair, 2), state->f_TilingX = pair[0], state->f_TilingY = pair[1];
    if (Find("OFFSET")) Reals("OFFSET", pair, 2), state->f_OffsetX = pair[0], state->f_OffsetY = pair[1];
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "COLOR" + std::to_string(i + 1);
        // The range admits signed and unsigned spelling alike: "-1" and "4294967295" both store
        // 0xFFFFFFFF.
        if (Find(name.c_str())) state->aul_Colors[i] = uint32_t(Int(name.c_str(), INT32_MIN, UINT32_MAX));
    }
    VisitRectState(state);
}

/// Four bytes from the lowest to the highest.
static uint32_t PackColor(const int32_t bytes[4])
{
    // Bytes 1 2 3 4 give 0x04030201. Each is made unsigned before the shift, as 255 shifted by 24
    // does not fit a signed int.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void MNU_CLoadVisitor::VisitTextState(MNU_CTextState* state)
{
    int32_t bytes[4];
    // Colours are four separate numbers here, each 0..255, not the single packed number of the
    // image state.
    if (Find("COLOR")) Ints("COLOR", bytes, 4, 0, 255), state->ul_Color = PackColor(bytes);
    if (Find("SHADOWCOLOR")) Ints("SHADOWCOLOR", bytes, 4, 0, 255), state->ul_ShadowColor = PackColor(bytes);
    if (Find("HEIGHT")) state->f_Height = Real("HEIGHT");
    if (Find("SHADOWOFFSETX")) state->c_ShadowX = int8_t(Int("SHADOWOFFSETX", INT8_MIN, INT8_MAX));
    if (Find("SHADOWOFFSETY")) state->c_ShadowY = int8_t(Int("SHADOWOFFSETY", INT8_MIN, INT8_MAX));
    if (Find("OFFSETY")) state->f_VerticalOffset = Real("OFFSETY");
    VisitRectState(state);
}

void MNU_CLoadVisitor::VisitGotoFrameAction(MNU_CGotoFrameAction* action)
{
    // The target is mandatory for this action, whereas stop and continue actions may leave it out
    // and then carry an empty link.
    ReadLink("AREALINK", action->GetLink(), false);
    Require("FRAMEIDX");
    action->m_iFrame = Int("FRAMEIDX", 0, INT32_MAX);
}

void MNU_CLoadVisitor::VisitStopAction(MNU_CStopAction* action)
{
    ReadLink("AREALINK", action->GetLink(), true);
}

void MNU_CLoadVisitor::VisitContinueAction(MNU_CContinueAction* action)
{
    ReadLink("AREALINK", action->GetLink(), true);
}

void MNU_CLoadVisitor::VisitAreaLink(MNU_CAreaLink* link)
{
    Require("PACKAGE");
    const std::string package = Text();
    Require("AREA");
    // The file gives the package before the area, but SetTags takes the area first.
    link->SetTags(Text(), package);
}

// ---------------------------------------------------------------------------
// Widgets

void MNU_CLoadVisitor::VisitAreaInstance(MNU_CAreaInstance* widget)
{
    if (Find("SYNCHRONIZED")) widget->m_bSynchronized = Int("SYNCHRONIZED", INT32_MIN, INT32_MAX) != 0;
    ReadLink("LINK", widget->GetLink(), false);
}

void MNU_CLoadVisitor::VisitButtonInstance(MNU_CButtonInstance* widget)
{
    if (Find("LABEL")) widget->m_Label = Widen(Text());
    if (Find("MATERIAL")) widget->m_pMaterial = m_pPackage->FindMaterial(Text().c_str());
    // Called last because LINK and SYNCHRONIZED follow LABEL and MATERIAL in the file.
    VisitAreaInstance(widget);
}

void MNU_CLoadVisitor::VisitImage(MNU_CImage* widget)
{
    Require("MATERIAL");
    // Looked up in this package only, which works because its materials were read before the
    // areas.
    widget->m_pMaterial = m_pPackage->FindMaterial(Text().c_str());
}

void MNU_CLoadVisitor::VisitText(MNU_CText* widget)
{
    if (Find("FONT")) widget->m_pFont = m_pPackage->FindFont(Text().c_str());
    if (Find("ALIGNMENT")) widget->m_eAlignment = Keyword("ALIGNMENT", kTagAlignment, Text());
    static constexpr struct
    {
        const char* tag;
        uint8_t bit;
    } kFlags[] = {{"BOLD", MNU_CText::STYLE_BOLD},         {"ITALICS", MNU_CText::STYLE_ITALICS},
                  {"UNDERLINED", MNU_CText::STYLE_UNDERLINED}, {"WRAPPING", MNU_CText::STYLE_WRAP},
                  {"CLIPPING", MNU_CText::STYLE_CLIPPING}, {"ELLIPSIS", MNU_CText::STYLE_ELLIPSIS},
                  {"AUTOSIZED", MNU_CText::STYLE_AUTOSIZED}};
    for (const auto& flag : kFlags)
    {
        const char* tag = flag.tag;
        if (!Find(tag))
        {
            // Only the wrapping flag has a second spelling; other absent flags leave their style
            // bit untouched.
            if (flag.bit != MNU_CText::STYLE_WRAP || !Find("WRAP")) continue;
            tag = "WRAP";
        }
        // Bits are only ever set: a 0 in the file does not clear a style the widget already has.
        if (Int(tag, INT32_MIN, INT32_MAX) != 0) widget->m_ucStyle |= flag.bit;
    }
    if (Find("STRING")) widget->m_Text = Widen(Text());
}

void MNU_CLoadVisitor::VisitList(MNU_CList* widget)
{
    if (Find("BUTTONCOUNT")) widget->m_iVisibleRows = Int("BUTTONCOUNT", 0, INT16_MAX);
    if (Find("HEADERFOOTERPOS")) widget->m_ePlacement = Keyword("HEADERFOOTERPOS", kTagPlacement, Text());
    // All three link elements must be present, even though their area may turn out not to exist;
    // that is only counted by the solver.
    ReadLink("ITEMLINK", widget->GetItemLink(), false);
    ReadLink("HEADERLINK", widget->GetHeaderLink(), false);
    ReadLink("FOOTERLINK", widget->GetFooterLink(), false);
}

void MNU_CLoadVisitor::VisitEditBox(MNU_CEditBox* widget)
{
    if (Find("LIMIT")) widget->m_wLimit = int16_t(Int("LIMIT", 0, INT16_MAX));
    ReadLink("FIELDLINK", widget->GetFieldLink(), false);
    ReadLink("CURSORLINK", widget->GetCursorLink(), false);
}

void MNU_CLoadVisitor::VisitSlider(MNU_CSlider* widget)
{
    Require("RANGEMIN");
    const int32_t min = Int("RANGEMIN", -kMaxRangeEnd, kMaxRangeEnd);
    Require("RANGEMAX");
    const int32_t max = Int("RANGEMAX", -kMaxRangeEnd, kMaxRangeEnd);
    // Equal ends are refused too, so SetRange is called only with a minimum strictly below the
    // maximum.
    if (min >= max) Refuse("RANGEMAX", "RANGEMIN is not below RANGEMAX");
    widget->SetRange(min, max);
    Require("MARGIN");
    widget->m_iMargin = Int("MARGIN", INT16_MIN, INT16_MAX);
    Require("ORIENTATION");
    widget->m_eOrientation = Keyword("ORIENTATION", kTagOrientation, Text());
    // The file uses other names than the widget: header is the decrease part, footer the increase
    // part, handle the thumb and surface the track.
    ReadLink("HEADERLINK", widget->GetDecreaseLink(), false);
    ReadLink("FOOTERLINK", widget->GetIncreaseLink(), false);
    ReadLink("HANDLELINK", widget->GetThumbLink(), false);
    ReadLink("SURFACELINK", widget->GetTrackLink(), false);
}

#undef MNU_MODULE
