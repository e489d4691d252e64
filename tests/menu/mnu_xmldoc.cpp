/*
 * Checks an XML reader that parses one root element and then offers a cursor over it. The cursor
 * stands in one element and has at most one current child: FindChild moves that forward,
 * EnterChild steps into it, and LeaveElement steps back out. A successful Parse has to come first.
 * The tests cover malformed input and its error texts, decoding of child text, matching of names
 * and the state after a failure.
 */
#include "menu/MNU_XmlDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ParseCase
{
    const char* text;
    bool ok;
    const char* error;  // stored error text when !ok
};

TEST(MnuXmlDoc, ParseAcceptsAndRefuses)
{
    // Only the first element has to be well formed; even a stray end tag after it does no harm. In
    // <a>x<y</a> the y tag runs on to the next >, which swallows the end tag of a, so the error
    // names y. A lone end tag fails with an empty error text.
    const ParseCase cases[] = {
        {"", false, "Element tag not found"},
        {"no tag at all", false, "Element tag not found"},
        {"<a/>", true, ""},
        {"<a></a>", true, ""},
        {"<A>x</B>", false, "End tag does not correspond to A"},
        {"<A>x", false, "End tag of A element not found"},
        {"<A><B>x</B>", false, "End tag of A element not found"},
        {"<a>x</ a >", true, ""},
        {"<a>x</a", false, "End tag not completed for element a"},
        {"<a>x<a", false, "Abrupt end within tag"},
        {"<\"a\">x</a>", false, "Tag starts with quote"},
        {"<a x=\"1\" y = '2'>x</a>", true, ""},
        {"<?xml version=\"1.0\"?><!DOCTYPE m><!-- c --><a>x</a>", true, ""},
        {"<!-- never closed <a></a>", false, "End of tag not found"},
        {"<a>x</a><b>y</b>", true, ""},
        {"<a>x</a></b>", true, ""},
        {"<a>x<y</a>", false, "End tag of y element not found"},
        {"<a>x<x></a>", false, "End tag does not correspond to x"},
        {"<a>x</ \"q\" a></a>", true, ""},
        {"</a>", false, ""},
    };
    for (const ParseCase& c : cases)
    {
        MNU_CXmlDoc doc;
        EXPECT_EQ(doc.Parse(c.text), c.ok) << c.text;
        if (!c.ok) { EXPECT_EQ(doc.GetError(), c.error) << c.text; }
        EXPECT_EQ(doc.SelectContainer(nullptr), c.ok) << c.text;
    }
}

// The whole message stops at 299 characters: its fixed words take 31, which leaves 268 of the 1000
// letters.
TEST(MnuXmlDoc, LongElementNamesAreCutInTheErrorText)
{
    std::string name(1000, 'n');
    MNU_CXmlDoc doc;
    EXPECT_FALSE(doc.Parse("<" + name + ">x</b>"));
    EXPECT_EQ(doc.GetError().size(), 299u);
    EXPECT_EQ(doc.GetError().rfind("End tag does not correspond to nnn", 0), 0u);
}

// At 200000 levels, a parser that called itself for each one could exhaust the stack. The first
// EnterChild selects the root and enters its child, so there are 199999 steps, and the root has
// depth 0.
TEST(MnuXmlDoc, DeepNestingParsesWithoutRecursion)
{
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "<d>";
    text += "x";
    for (int i = 0; i < 200000; ++i) text += "</d>";
    MNU_CXmlDoc doc;
    ASSERT_TRUE(doc.Parse(text));
    int depth = 0;
    while (doc.EnterChild()) ++depth;
    EXPECT_EQ(depth, 199999);
    EXPECT_EQ(doc.GetDepth(), 199999);
}

struct TextCase
{
    const char* inner;
    // Null means that the document must not parse at all.
    const char* text;
};

// An unknown or numeric entity, or one without its semicolon, stays as written. A CDATA section
// after blanks stands for the whole text: the blanks before it and the tail behind it are dropped.
TEST(MnuXmlDoc, ChildTextDecodesFiveEntitiesAndKeepsCdataRaw)
{
    const TextCase cases[] = {
        {"a &amp; b &lt;c&gt;", "a & b <c>"},
        {"&apos;&quot;", "'\""},
        {"&copy; &#65; & x", "&copy; &#65; & x"},
        {"&amp", "&amp"},
        {"  \n<![CDATA[<&>]]>", "<&>"},
        {" <![CDATA[a]]> tail", "a"},
        {"<![CDATA[]]>", ""},
        {"<![CDATA[x", nullptr},  // not a section: the element does not parse
        {" two  spaces ", " two  spaces "},
        {"", ""},
    };
    for (const TextCase& c : cases)
    {
        MNU_CXmlDoc doc;
        bool ok = doc.Parse(std::string("<r><e>") + c.inner + "</e></r>");
        if (!c.text)
        {
            EXPECT_FALSE(ok) << c.inner;
            continue;
        }
        ASSERT_TRUE(ok) << c.inner << ": " << doc.GetError();
        ASSERT_TRUE(doc.FindChild("e")) << c.inner;
        EXPECT_EQ(doc.GetChildText(), c.text) << c.inner;
    }
}

TEST(MnuXmlDoc, CursorWalksForwardOnly)
{
    MNU_CXmlDoc doc;
    ASSERT_TRUE(doc.Parse("<?xml?><ROOT><A>1</A><B>2</B><C><D>4</D><E/></C><F>6</F></ROOT><OTHER/>"));
    EXPECT_EQ(doc.GetChildText(), "");
    EXPECT_TRUE(doc.FindChild("B"));
    EXPECT_EQ(doc.GetTagName(), "ROOT");
    // A lies before B, so the search fails, and the failure leaves B current.
    EXPECT_FALSE(doc.FindChild("A"));
    EXPECT_EQ(doc.GetChildTag(), "B");
    EXPECT_EQ(doc.GetChildText(), "2");

    ASSERT_TRUE(doc.FindChild("C"));
    EXPECT_EQ(doc.GetChildText(), "");  // has children
    ASSERT_TRUE(doc.EnterChild());
    EXPECT_EQ(doc.GetDepth(), 1);
    EXPECT_EQ(doc.GetTagName(), "C");
    EXPECT_EQ(doc.GetChildTag(), "");
    ASSERT_TRUE(doc.FindChild("E"));
    EXPECT_EQ(doc.GetChildText(), "");  // empty element
    // The element just left is the current child again, so the next search goes on behind C.
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetDepth(), 0);
    EXPECT_EQ(doc.GetChildTag(), "C");
    EXPECT_TRUE(doc.FindChild("F"));
    EXPECT_EQ(doc.GetChildText(), "6");
    EXPECT_FALSE(doc.LeaveElement());  // never back to the document
    EXPECT_FALSE(doc.SelectContainer(nullptr));  // a second root is not read
}

TEST(MnuXmlDoc, EnterWithoutCurrentChildTakesTheFirst)
{
    MNU_CXmlDoc doc;
    ASSERT_TRUE(doc.Parse("<R><S><T>t</T></S></R>"));
    ASSERT_TRUE(doc.EnterChild());  // selects R, enters S
    EXPECT_EQ(doc.GetTagName(), "S");
    ASSERT_TRUE(doc.FindChild(nullptr));
    EXPECT_EQ(doc.GetChildText(), "t");
    ASSERT_TRUE(doc.EnterChild());
    EXPECT_FALSE(doc.EnterChild());  // T has no child
    EXPECT_EQ(doc.GetTagName(), "T");
}

// The wanted name is read up to a character such as [, =, / or a space. That part must equal the
// whole element name, case included, so PACK and PACKAGE fail both ways round; an empty wanted
// name fits.
TEST(MnuXmlDoc, TagNamesMatchAtNameBoundaries)
{
    const struct
    {
        const char* tag;
        const char* wanted;
        bool match;
    } cases[] = {
        {"PACK", "PACKAGE", false}, {"PACKAGE", "PACKAGE[", true}, {"PACKAGE", "PACKAGE=1", true},
        {"PACKAGE", "PACKAGE/", true}, {"PACKAGE", "PACKAGE x", true}, {"PACKAGE", "PACKAGEX", false},
        {"PACKAGE", "PACK", false},  {"PACKAGE", "", true},         {"Package", "PACKAGE", false},
    };
    for (const auto& c : cases)
    {
        MNU_CXmlDoc doc;
        ASSERT_TRUE(doc.Parse(std::string("<R><") + c.tag + ">x</" + c.tag + "></R>"));
        EXPECT_EQ(doc.FindChild(c.wanted), c.match) << c.tag << " ~ " << c.wanted;
        doc.Parse(std::string("<") + c.tag + "/>");
        EXPECT_EQ(doc.SelectContainer(c.wanted), c.match) << c.tag << " ~ " << c.wanted;
    }
}

// A failed parse also drops what the earlier one had read, and the same object can parse again
// afterwards.
TEST(MnuXmlDoc, AFailedParseLeavesNoElement)
{
    MNU_CXmlDoc doc;
    ASSERT_TRUE(doc.Parse("<a><b>x</b></a>"));
    ASSERT_TRUE(doc.FindChild("b"));
    EXPECT_FALSE(doc.Parse("<a><b>x</c></a>"));
    EXPECT_FALSE(doc.FindChild(nullptr));
    EXPECT_FALSE(doc.EnterChild());
    EXPECT_FALSE(doc.SelectContainer(nullptr));
    EXPECT_EQ(doc.GetChildText(), "");
    EXPECT_EQ(doc.GetTagName(), "");
    // The length is passed because a plain C string would end at the zero byte, which is accepted
    // here as content.
    EXPECT_TRUE(doc.Parse(std::string_view("<a>\0</a>", 8)));
}
}  // namespace
