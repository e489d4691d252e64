#pragma once

// The menu framework's markup reader. A document parses the whole text of a
// package once, checking its element structure and recording where every
// element starts and ends; readers then walk the tree with a cursor (a
// container and its current child) and pull out tag names and texts.
// Attributes are never interpreted: every value is element text.
//
// Lookups only search forward from the current child, so a reader that looks
// up several tags in turn finds them only in that order; a missing tag leaves
// the cursor where it was. Positions are 32-bit byte offsets: texts of 2 GB or
// more are refused.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MNU_CXmlDoc
{
public:
    MNU_CXmlDoc();

    /// Replaces the document with a private copy of text (null reads as
    /// empty). True when a root element was read; on false the document holds
    /// no element and GetError() says why.
    bool Parse(const char* text);
    bool Parse(std::string_view text);

    /// Moves the container to the first element from the container's next
    /// sibling on (from the document: the root) whose tag matches name, and
    /// clears the current child. A null or empty name matches any element.
    bool SelectContainer(const char* name);
    /// Searches the container's children after the current child for the
    /// first whose tag matches name and makes it current; from the document
    /// the root is selected as container first. Nothing moves on failure.
    bool FindChild(const char* name);
    /// The current child (the first child when there is none) becomes the
    /// container; depth grows by one.
    bool EnterChild();
    /// The container becomes the current child of its parent; false at the
    /// root element (the cursor never returns to the document level).
    bool LeaveElement();

    std::string GetTagName() const;    ///< the container's tag ("" for the document)
    std::string GetChildTag() const;   ///< the current child's tag ("" without one)
    std::string GetChildText() const;  ///< the current child's decoded text
    const std::string& GetError() const { return m_Error; }
    int32_t GetDepth() const { return m_Depth; }

private:
    // One element: positions are byte offsets into m_Text. For an empty
    // element (slash before the closing bracket) endStart is the slash and
    // end the start tag's '>'.
    struct Record
    {
        int32_t start = 0;     ///< '<' of the start tag
        int32_t startEnd = 0;  ///< '>' of the start tag
        int32_t endStart = 0;  ///< '<' of the end tag; while its children are parsed, where parsing continues
        int32_t end = 0;       ///< '>' of the end tag
        int32_t nameEnd = 0;   ///< one past the tag name (scratch of the parse)
        int32_t parent = 0;
        int32_t firstChild = 0;  ///< 0: none
        int32_t next = 0;        ///< next sibling, 0: none
    };
    struct Token
    {
        int32_t begin = 0;  ///< first byte of the token's text
        int32_t end = 0;    ///< one past the token's text
        int32_t after = 0;  ///< one past the token in the text (past a closing quote)
        bool exists = false;
        bool quoted = false;
        bool found = false;  ///< exists and at least one byte follows it
    };

    Token ReadToken(int32_t at) const;
    std::string_view TokenText(const Token& t) const;
    bool TagMatches(int32_t element, const char* wanted) const;
    int32_t Find(std::string_view what, int32_t from, int32_t before) const;

    int32_t TakeRecord();
    void GiveBackRecord();
    int32_t Fail(const char* format, int32_t element);
    int32_t ParseStart(int32_t parent, bool* empty);
    int32_t ParseEndTag(int32_t element);
    int32_t ParsePlainEndTag(int32_t element, int32_t open);
    int32_t ParseRoot();
    void Reset();

    std::string m_Text;
    std::vector<Record> m_Records;  ///< record 0 stands for the document
    int32_t m_NextFree = 1;
    int32_t m_Container = 0;  ///< 0: the document
    int32_t m_Current = 0;    ///< 0: before the first child
    int32_t m_Depth = 0;
    std::string m_Error;
};
