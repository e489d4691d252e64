#include "menu/MNU_XmlDoc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

// Token rules: white space is space, tab, line feed and carriage return; each
// of the delimiters is a token of its own; a token starting with a double
// quote runs to the next double quote (or the end of the text); any other
// token is the longest run of bytes that are neither white space nor
// delimiters. A token is "found" only when at least one byte follows it.

namespace
{
constexpr size_t kMaxText = 0x7FFFFFFF;
constexpr size_t kErrorBuffer = 300;

// Byte classes of the token rules, one table read a byte.
enum : uint8_t
{
    kSpace = 1,
    kDelimiter = 2,
};

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> classes{};
    for (unsigned char c : {' ', '\t', '\n', '\r'}) classes[c] = kSpace;
    for (unsigned char c : {'<', '>', '=', '\\', '/', '?', '!'}) classes[c] = kDelimiter;
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

bool IsSpace(char c)
{
    return kClasses[static_cast<unsigned char>(c)] & kSpace;
}

bool IsDelimiter(char c)
{
    return kClasses[static_cast<unsigned char>(c)] & kDelimiter;
}

// A tag (token) against a wanted name: the wanted name starts with the token
// and ends there or continues with a space, '=', '/' or '['.
bool NameMatches(std::string_view token, std::string_view wanted)
{
    if (wanted.empty()) return true;
    if (wanted.size() < token.size() || wanted.compare(0, token.size(), token) != 0) return false;
    if (wanted.size() == token.size()) return true;
    char after = wanted[token.size()];
    return after == ' ' || after == '=' || after == '/' || after == '[';
}
}  // namespace

MNU_CXmlDoc::MNU_CXmlDoc()
{
    Parse(static_cast<const char*>(nullptr));
}

// Reads the text through a local pointer: the build lets any store alias
// the string's own pointer, which would otherwise be loaded again per byte.
[[gnu::always_inline]] inline MNU_CXmlDoc::Token MNU_CXmlDoc::ReadToken(int32_t at) const
{
    const char* text = m_Text.data();
    const int32_t length = static_cast<int32_t>(m_Text.size());
    while (at < length && IsSpace(text[at])) ++at;
    Token t;
    if (at >= length) return t;
    t.exists = true;
    if (IsDelimiter(text[at]))
    {
        t.begin = at;
        t.end = t.after = at + 1;
    }
    else if (text[at] == '"')
    {
        t.quoted = true;
        t.begin = at + 1;
        const void* quote = t.begin < length ? std::memchr(text + t.begin, '"', size_t(length - t.begin)) : nullptr;
        t.end = quote ? int32_t(static_cast<const char*>(quote) - text) : length;
        t.after = std::min(t.end + 1, length);
    }
    else
    {
        int32_t end = at + 1;
        while (end < length && !(kClasses[static_cast<unsigned char>(text[end])] & (kSpace | kDelimiter))) ++end;
        t.begin = at;
        t.end = t.after = end;
    }
    t.found = t.after < length;
    return t;
}

std::string_view MNU_CXmlDoc::TokenText(const Token& t) const
{
    if (!t.exists) return {};
    return std::string_view(m_Text).substr(t.begin, t.end - t.begin);
}

bool MNU_CXmlDoc::TagMatches(int32_t element, const char* wanted) const
{
    return NameMatches(TokenText(ReadToken(m_Records[element].start + 1)), wanted ? wanted : "");
}

int32_t MNU_CXmlDoc::Find(std::string_view what, int32_t from, int32_t before) const
{
    if (from < 0 || from >= before) return -1;
    if (what.size() == 1)
    {
        const void* at = std::memchr(m_Text.data() + from, what[0], size_t(before - from));
        return at ? int32_t(static_cast<const char*>(at) - m_Text.data()) : -1;
    }
    std::string_view range = std::string_view(m_Text).substr(from, before - from);
    size_t at = range.find(what);
    return at == std::string_view::npos ? -1 : from + static_cast<int32_t>(at);
}

// The table holds exactly the records given out; its capacity is reserved
// from the text length and grows by half, so no record is made before it is
// used.
int32_t MNU_CXmlDoc::TakeRecord()
{
    if (m_Records.size() == m_Records.capacity()) m_Records.reserve(m_Records.size() + m_Records.size() / 2 + 1);
    m_Records.emplace_back();
    return m_NextFree++;
}

void MNU_CXmlDoc::GiveBackRecord()
{
    m_Records.pop_back();
    --m_NextFree;
}

// Stores the error text, formatted with the element's name and cut to the
// error buffer, and answers the parse's error value.
int32_t MNU_CXmlDoc::Fail(const char* format, int32_t element)
{
    std::string name;
    if (element > 0) name = std::string(TokenText(ReadToken(m_Records[element].start + 1)));
    char buffer[kErrorBuffer];
    std::snprintf(buffer, sizeof buffer, format, name.c_str());
    m_Error = buffer;
    return -1;
}

// Reads from the parent's scan position up to the next start tag, passing
// over comments, declarations, processing instructions and CDATA sections.
// Answers the new element (*empty when it closes itself), 0 when an end tag
// comes first (the parent's scan position is then its '<'; past the text when
// no '<' is left inside an element) or -1 on error.
int32_t MNU_CXmlDoc::ParseStart(int32_t parent, bool* empty)
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    int32_t scan = m_Records[parent].endStart;
    for (;;)
    {
        int32_t open = Find("<", scan, length);
        if (open < 0)
        {
            if (parent == 0) return Fail("Element tag not found", 0);
            m_Records[parent].endStart = length;
            return 0;
        }
        m_Records[parent].endStart = open;
        Token token = ReadToken(open + 1);
        if (!token.found) return Fail("Abrupt end within tag", 0);
        if (token.quoted) return Fail("Tag starts with quote", 0);
        const char first = m_Text[token.begin];
        const char* terminator = nullptr;
        if (first == '?') terminator = "?>";
        else if (first == '!')
        {
            const char next = m_Text[token.after];
            terminator = next == '[' ? "]]>" : next == '-' ? "-->" : ">";
        }
        else if (first == '/') return 0;
        if (terminator)
        {
            scan = Find(terminator, token.after, length);
            if (scan < 0) return Fail("End of tag not found", 0);
            continue;
        }
        int32_t close = Find(">", token.after, length);
        if (close < 0) return Fail("End of tag not found", 0);
        // Only a start tag takes a record.
        const int32_t element = TakeRecord();
        Record& record = m_Records[element];
        record.parent = parent;
        record.start = open;
        record.startEnd = close;
        record.nameEnd = token.end;
        *empty = m_Text[close - 1] == '/';
        if (*empty)
        {
            record.endStart = close - 1;
            record.end = close;
        }
        return element;
    }
}

// The common end tag "</name>" (white space allowed around the name) read
// straight from the bytes; 0 sends anything else (quoted tokens, more tokens
// before the '>', a name that differs) to the general reading.
int32_t MNU_CXmlDoc::ParsePlainEndTag(int32_t element, int32_t open)
{
    const char* text = m_Text.data();
    const int32_t length = static_cast<int32_t>(m_Text.size());
    auto skip = [&](int32_t at) {
        while (at < length && IsSpace(text[at])) ++at;
        return at;
    };
    int32_t at = skip(open + 1);
    if (at >= length || text[at] != '/') return 0;
    at = skip(at + 1);
    Record& r = m_Records[element];
    const int32_t nameBegin = skip(r.start + 1);
    const int32_t nameLength = r.nameEnd - nameBegin;
    if (nameLength <= 0 || at + nameLength > length || std::memcmp(text + at, text + nameBegin, size_t(nameLength)) != 0)
        return 0;
    at += nameLength;
    if (at < length && !IsSpace(text[at]) && !IsDelimiter(text[at])) return 0;  // a longer name
    at = skip(at);
    if (at >= length || text[at] != '>') return 0;
    r.end = at;
    return element;
}

// Checks the end tag that starts at or after the element's scan position: a
// '/', then the element's own name, then anything up to a '>'.
int32_t MNU_CXmlDoc::ParseEndTag(int32_t element)
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    int32_t open = Find("<", m_Records[element].endStart, length);
    if (open < 0) return Fail("End tag of %s element not found", element);
    m_Records[element].endStart = open;
    if (int32_t plain = ParsePlainEndTag(element, open)) return plain;
    auto nextUnquoted = [this](int32_t at) {
        Token t = ReadToken(at);
        while (t.exists && t.quoted) t = ReadToken(t.after);
        return t;
    };
    Token slash = nextUnquoted(open + 1);
    if (TokenText(slash) != "/") return Fail("Expecting end tag of element %s", element);
    Token name = nextUnquoted(slash.after);
    std::string_view own = TokenText(ReadToken(m_Records[element].start + 1));
    if (!name.exists || !NameMatches(TokenText(name), own))
        return Fail("End tag does not correspond to %s", element);
    int32_t lastEnd = -1;
    for (Token t = ReadToken(name.after); t.exists; t = ReadToken(t.after))
    {
        if (!t.quoted && TokenText(t) == ">")
        {
            m_Records[element].end = t.begin;
            return element;
        }
        lastEnd = t.after - 1;
    }
    if (lastEnd < 0) return Fail("End tag not completed for element %s", element);
    m_Records[element].end = lastEnd;
    return element;
}

// Reads the root element and everything inside it with an explicit stack of
// open elements, so that deep nesting cannot exhaust the call stack.
int32_t MNU_CXmlDoc::ParseRoot()
{
    struct Open
    {
        int32_t element;
        int32_t lastChild;
    };
    std::vector<Open> open;
    int32_t parent = 0;
    for (;;)
    {
        bool empty = false;
        int32_t found = ParseStart(parent, &empty);
        if (found < 0) return -1;
        int32_t done;
        if (found == 0)
        {
            if (parent == 0) return 0;
            if (ParseEndTag(parent) < 0) return -1;
            done = parent;
            open.pop_back();
            parent = m_Records[done].parent;
        }
        else
        {
            if (parent != 0)
            {
                Open& o = open.back();
                (o.lastChild ? m_Records[o.lastChild].next : m_Records[parent].firstChild) = found;
                o.lastChild = found;
            }
            if (!empty)
            {
                open.push_back({found, 0});
                m_Records[found].endStart = m_Records[found].startEnd + 1;
                parent = found;
                continue;
            }
            done = found;
        }
        if (parent == 0) return done;
        m_Records[parent].endStart = m_Records[done].end + 1;
    }
}

void MNU_CXmlDoc::Reset()
{
    m_NextFree = 1;
    m_Container = 0;
    m_Current = 0;
    m_Depth = 0;
}

bool MNU_CXmlDoc::Parse(const char* text)
{
    return Parse(text ? std::string_view(text) : std::string_view());
}

bool MNU_CXmlDoc::Parse(std::string_view text)
{
    Reset();
    m_Error.clear();
    if (text.size() >= kMaxText)
    {
        m_Text.clear();
        m_Records.assign(1, Record{});
        m_Error = "Text too large";
        return false;
    }
    m_Text.assign(text);
    m_Records.clear();
    m_Records.reserve(m_Text.size() / 64 + 8);
    m_Records.emplace_back();
    int32_t root = ParseRoot();
    if (root <= 0)
    {
        m_Records.assign(1, Record{});
        Reset();
        return false;
    }
    m_Records[0].firstChild = root;
    return true;
}

bool MNU_CXmlDoc::SelectContainer(const char* name)
{
    if (m_NextFree <= 1) return false;
    int32_t c = m_Container == 0 ? m_Records[0].firstChild : m_Records[m_Container].next;
    while (c != 0 && !TagMatches(c, name)) c = m_Records[c].next;
    if (c == 0) return false;
    m_Container = c;
    m_Current = 0;
    return true;
}

bool MNU_CXmlDoc::FindChild(const char* name)
{
    if (m_Container == 0 && !SelectContainer(nullptr)) return false;
    int32_t c = m_Current ? m_Records[m_Current].next : m_Records[m_Container].firstChild;
    while (c != 0 && !TagMatches(c, name)) c = m_Records[c].next;
    if (c == 0) return false;
    m_Current = c;
    return true;
}

bool MNU_CXmlDoc::EnterChild()
{
    if (m_Current == 0)
    {
        if (m_Container == 0 && !SelectContainer(nullptr)) return false;
        m_Current = m_Records[m_Container].firstChild;
        if (m_Current == 0) return false;
    }
    m_Container = m_Current;
    m_Current = 0;
    ++m_Depth;
    return true;
}

bool MNU_CXmlDoc::LeaveElement()
{
    if (m_Container == 0) return false;
    int32_t parent = m_Records[m_Container].parent;
    if (parent == 0) return false;
    m_Current = m_Container;
    m_Container = parent;
    --m_Depth;
    return true;
}

std::string MNU_CXmlDoc::GetTagName() const
{
    if (m_Container == 0) return {};
    return std::string(TokenText(ReadToken(m_Records[m_Container].start + 1)));
}

std::string MNU_CXmlDoc::GetChildTag() const
{
    if (m_Current == 0) return {};
    return std::string(TokenText(ReadToken(m_Records[m_Current].start + 1)));
}

// An element with children or an empty element has no text. A CDATA section
// (white space before it allowed) gives its raw bytes; otherwise the bytes
// between the tags with the five named entities decoded.
std::string MNU_CXmlDoc::GetChildText() const
{
    if (m_Current == 0) return {};
    const Record& r = m_Records[m_Current];
    if (r.firstChild != 0 || r.end == r.startEnd) return {};
    const int32_t from = r.startEnd + 1;
    Token t = ReadToken(from);
    if (TokenText(t) == "<" && t.begin + 11 < r.endStart &&
        m_Text.compare(t.begin + 1, 8, "![CDATA[") == 0)
    {
        int32_t close = Find("]]>", t.begin + 9, r.endStart);
        if (close >= 0 && close + 3 <= r.endStart) return m_Text.substr(t.begin + 9, close - (t.begin + 9));
    }
    static constexpr struct
    {
        std::string_view name;
        char value;
    } kEntities[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
    std::string text;
    text.reserve(std::max(r.endStart - from, 0));
    for (int32_t at = from; at < r.endStart; ++at)
    {
        char c = m_Text[at];
        if (c == '&')
        {
            for (const auto& e : kEntities)
            {
                const int32_t size = static_cast<int32_t>(e.name.size());
                if (at + 1 + size <= r.endStart && m_Text.compare(at + 1, size, e.name) == 0)
                {
                    c = e.value;
                    at += size;
                    break;
                }
            }
        }
        text += c;
    }
    return text;
}
