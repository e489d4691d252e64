// Text objects: the formatter and its escapes, the index rules, resizing
// strings inside the shared character array, the editing operations, the
// draw (glyph quads, once per frame, per-font elements) and letter meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/STRtext.h"
#include "gfx/TEXfile.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// Spells the value low byte first whatever the host's byte order. The braces pick the
// initializer-list constructor, so zero bytes stay in the string instead of ending it: Le32(200)
// is C8 00 00 00, four characters long.
std::string Le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// Twelve bytes in all: the type, a zero word and the capacity, each little-endian.
std::string TextObjectBytes(uint32_t capacity)
{
    return Le32(GFX_C_Type_Text) + Le32(0) + Le32(capacity);
}

// Gives each test a game object whose visual holds a text of 200 characters and a layered
// material. The text is reached both through `visual->pst_GO`, which holds the reference, and
// through `text`, a plain typed pointer to the same object that Load keeps in step.
class TextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        // Types come first, because Load below builds the text through the general graphic loader.
        // The display and its size must also be in place by then: a loaded text is expected to
        // carry the screen width of 640.
        InstallGraphicTypes();
        STR_InitTextType();
        GDI_gpst_CurrentDisplay = rd.display;
        rd.display->l_ScreenWidth = 640;
        rd.display->l_ScreenHeight = 480;
        // Full-screen fractions, as the renderer's view slot writes them back.
        rd.display->st_Camera.f_ViewportFractionX = rd.display->st_Camera.f_ViewportFractionY = 1.0f;
        CAM_SetupViewport(&rd.display->st_ViewSettings, &rd.display->st_Camera, 640, 480);
        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        visual = static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
        Load(200);
        material = GFX_Retain(MAT_CreateLayered(GFX_C_Type_Material));
        visual->pst_Material = material;
    }
    void TearDown() override
    {
        // The object goes first, while the font, effect and display state it was used with still
        // exists. The global display pointer is cleared last because `rd` dies with the fixture.
        OBJ_GameObject_Remove(object, false);
        STR_FreeWorkObject();
        FX_Close();
        TEX_Font_Close();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    void Load(uint32_t capacity)
    {
        // Gives up the reference to the former graphic before the new one takes its place, so a
        // test may load again with another capacity.
        GFX_Release(visual->pst_GO);
        visual->pst_GO = GFX_Retain(LoadGraphic(TextObjectBytes(capacity)));
        // A fatal assertion in a helper leaves only the helper, so the calling test would go on
        // running after a failed load.
        ASSERT_NE(visual->pst_GO, nullptr);
        text = reinterpret_cast<STR_tdst_Text*>(visual->pst_GO);
    }
    std::string Codes(uint32_t slot)
    {
        char buffer[512];
        // Start 0 and count -1 take the whole string. The result is built from the returned
        // length, not from a terminator, since STR_GetChars may fill the buffer to its last byte.
        const int32_t n = STR_GetChars(object, slot, 0, -1, buffer, sizeof buffer);
        return std::string(buffer, size_t(n));
    }
    // Points into the array that all 64 strings share. Setting a string can shift the ones after
    // it, so fetch this again after an edit instead of keeping the pointer.
    STR_tdst_Char* Chars(uint32_t slot) { return text->dst_Chars + text->dst_Strings[slot].uw_First; }
    TEX_tdst_FontTable* Font() { return TEX_Font_GetForObject(material, 0); }
    RecordedDisplay rd;
    OBJ_tdst_GameObject* object = nullptr;
    OBJ_tdst_Visual* visual = nullptr;
    GFX_tdst_Object* material = nullptr;
    STR_tdst_Text* text = nullptr;
};

TEST_F(TextTest, LoadChecksTheCapacity)
{
    EXPECT_EQ(text->ul_CharCapacity, 200u);
    EXPECT_EQ(text->uc_SlotCount, 64);
    EXPECT_EQ(text->uw_ScreenWidth, 640);
    EXPECT_EQ(text->w_CurrentFont, -1);
    // One more than 65535, the largest count that 16 bits can hold; the loop below shows that
    // 65535 itself still loads.
    EXPECT_EQ(LoadGraphic(TextObjectBytes(65536)), nullptr);
    // The kit's writer, in either byte order.
    for (bool big : {false, true})
    {
        BIG_gb_BigEndian = big;
        GFX_tdst_Object* o = GFX_Retain(LoadGraphic(contentkit::WriteTextObject(65535, big)));
        // The byte-order flag is global. It is put back before the assertion, which returns from
        // the test on failure and would otherwise leave later loads reading big-endian.
        BIG_gb_BigEndian = 0;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(reinterpret_cast<STR_tdst_Text*>(o)->ul_CharCapacity, 65535u);
        GFX_Release(o);
    }
    // The data stops two bytes into the capacity word, so the load has to fail instead of reading
    // past the end.
    EXPECT_EQ(LoadGraphic(Le32(GFX_C_Type_Text) + Le32(0) + "ab"), nullptr);
    // Zero is a valid capacity: the object exists but has no character array, so its pointer must
    // not be followed.
    GFX_tdst_Object* empty = LoadGraphic(TextObjectBytes(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(reinterpret_cast<STR_tdst_Text*>(empty)->dst_Chars, nullptr);
    GFX_Retain(empty);
    GFX_Release(empty);
}

// A line break is not a character of its own but a flag on the character before it. When there is
// none left to carry it, a space is put in: "A\r\n\nB" flags A for the first break, adds a space
// for the second and drops the carriage return, giving "A B" with line ends at 0 and 1.
TEST_F(TextTest, FormatterLinesAndEscapes)
{
    // Must be set before the cases run, as \d0 inserts the content of this variable while the
    // string is being formatted.
    STR_SetTextVariable(0, "xyz");
    struct Case
    {
        const char* source;
        const char* codes;
        std::vector<int> lineEnds;
    } cases[] = {
        {"A\nB", "AB", {0}},
        {"\n\n", "  ", {0, 1}},
        {"A\r\n\nB", "A B", {0, 1}},
        {"a\\nb", "ab", {0}},
        {"\\q!", "q!", {}},          // an unknown escape shows its letter
        {"<\\d0\\>", "<xyz>", {}},   // the character after the escape is consumed
        {"<\\d8\\>", "<>", {}},      // no such text variable: nothing inserted
        {"\\a65\\b", "Ab", {}},
        {"\\cFF00FF00\\\\P3\\x", "x", {}},
        {"\\u\x03" "abc", "\xF7" "c", {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(STR_SetString(object, 0, c.source), 1);
        EXPECT_EQ(Codes(0), c.codes) << c.source;
        // Gathers the index of each flagged character, so a misplaced line end shows up as well as
        // a missing one.
        std::vector<int> ends;
        for (int i = 0; i < text->dst_Strings[0].uw_Count; ++i)
            if (Chars(0)[i].ul_Code & STR_Cul_LineEnd) ends.push_back(i);
        EXPECT_EQ(ends, c.lineEnds) << c.source;
        // Counting and formatting must agree on escapes, inserted variables and added spaces, or
        // the room set aside for a string would not match what is written to it.
        EXPECT_EQ(STR_CountChars(text, c.source), text->dst_Strings[0].uw_Count) << c.source;
    }
    // Only x, y and z become characters; the rest are escapes acting on what follows. The marker 5
    // and the left-of-line flag belong to x alone, and the x offset and width come after x, so
    // they first show on y.
    STR_SetString(object, 0, "\\cFF00FF00\\\\P3\\\\m5\\\\-x\\x0.5\\\\w0.1\\yz");
    const STR_tdst_Char* c = Chars(0);
    EXPECT_EQ(c[0].ul_Colour, 0xFF00FF00u);
    // A code word keeps the number set by \P in bits 8 to 15 and the marker in the four bits from
    // 16 up, so markers run from 0 to 15.
    EXPECT_EQ((c[0].ul_Code >> 8) & 0xFF, 3u);
    EXPECT_EQ((c[0].ul_Code >> 16) & 15, 5u);
    EXPECT_TRUE(c[0].ul_Code & STR_Cul_LeftOfLine);
    EXPECT_FALSE(c[1].ul_Code & STR_Cul_LeftOfLine);
    EXPECT_EQ((c[1].ul_Code >> 16) & 15, 0u);
    EXPECT_TRUE(c[1].ul_Code & STR_Cul_ExplicitX);
    // Offsets and widths are given as fractions of the screen: 0.5 * 640 = 320 and, below, 0.1 *
    // 640 = 64. The x before them keeps the default width of 32.
    EXPECT_EQ(c[1].w_X, 320);
    EXPECT_EQ(c[1].w_W, 64);
    EXPECT_EQ(c[0].w_W, 32);
    // Offsets and sizes beyond 16-bit pixels saturate.
    STR_SetString(object, 0, "\\x55\\\\w-99\\a");
    // 55 screen widths are 55 * 640 = 35200 pixels, more than a signed 16-bit field holds, so the
    // value stops at 32767 instead of wrapping to a negative one.
    EXPECT_EQ(Chars(0)[0].w_X, 32767);
    EXPECT_EQ(Chars(0)[0].w_W, 0);  // a float argument has no sign: "-99" reads as 0
}

// 2.5 and 3.5 are exact in binary, so with no decimals they are true ties and go to the even
// neighbour, 2 and 4. Rounding halves upwards would give 3 for the first.
TEST_F(TextTest, NumbersAsTheRuntimePrintsThem)
{
    struct Case
    {
        float value;
        int decimals;
        const char* shown;
    } cases[] = {{2.5f, 1, "2.5"}, {2.5f, 0, "2"}, {3.5f, 0, "4"}, {-1.25f, 3, "-1.250"}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(STR_SetFloat(object, 0, c.value, c.decimals), 1);
        EXPECT_EQ(Codes(0), c.shown);
    }
    // Ten decimals and a negative number of decimals are both refused with 0. The check after them
    // shows that a refused call leaves the old string alone.
    EXPECT_EQ(STR_SetFloat(object, 0, 1.0f, 10), 0);
    EXPECT_EQ(STR_SetFloat(object, 0, 1.0f, -1), 0);
    EXPECT_EQ(Codes(0), "-1.250");
    STR_InsertInt(object, 0, 0, -42);
    EXPECT_EQ(Codes(0), "-42-1.250");
    // As an insert position, -1 means the end, so 0.5 is appended, whereas the 0 used above puts
    // -42 in front.
    STR_InsertFloat(object, 0, -1, 0.5f, 1);
    EXPECT_EQ(Codes(0), "-42-1.2500.5");
}

// Negative arguments are codes: -1 is the end, -2 the visible range, and -10 - m the first
// character with marker m. Here a, c and e carry 3, 7 and 15 and the others 0. A start code
// resolves to just past its character, so -17 finds c at index 2 and gives 3; a marker that isn't
// found gives the length, 6.
TEST_F(TextTest, IndexRulesAndMarkers)
{
    STR_SetString(object, 0, "\\m3\\ab\\m7\\cd\\m15\\ef");
    const STR_tdst_String* s = &text->dst_Strings[0];
    struct Case
    {
        int32_t start, count;
        int32_t first, n;
    } cases[] = {
        {-10, -1, 2, 4},   // past the first marker-0 character ('b')
        {-13, -1, 1, 5},   // marker 3 is 'a'
        {-17, -1, 3, 3},   // marker 7 is 'c'
        {-14, -1, 6, 0},   // marker 4: none, the end
        {0, -17, 0, 3},    // up to and with marker 7
        {-2, -1, 0, 6},    // visible first
        {4, 9, 4, 2},      // past the end: the rest
        {99, 1, 6, 0},
        {1, 2, 1, 2},
    };
    for (const Case& c : cases)
    {
        // The count is resolved against the start already worked out, not against the raw code, so
        // the two calls must come in this order.
        const int32_t f = STR_ResolveStart(text, s, c.start);
        EXPECT_EQ(f, c.first) << c.start;
        EXPECT_EQ(STR_ResolveCount(text, s, f, c.count), c.n) << c.start << " " << c.count;
    }
    EXPECT_EQ(STR_CountMarker(object, 0, 0, -1, 15), 2);
    STR_SetVisibleRange(object, 0, 2, 2);
    EXPECT_EQ(s->uw_VisibleFirst, 2);
    // The visible range covers indices 2 and 3. Starting at 3, count -2 leaves 2 + 2 - 3 = 1
    // character.
    EXPECT_EQ(STR_ResolveCount(text, s, 3, -2), 1);
    STR_DeleteChars(object, 0, 1, 2);
    EXPECT_EQ(Codes(0), "adef");
}

// Strings lie one after another in slot order without gaps, so each begins where the one before it
// ends. Lengthening slot 0 from 1 to 10 characters must move the other 63 up by 9 with their
// content intact.
TEST_F(TextTest, GrowingAStringKeepsTheOthers)
{
    for (uint32_t i = 0; i < 64; ++i) STR_SetString(object, i, std::string(1, char('A' + i % 26)).c_str());
    STR_SetString(object, 0, "0123456789");
    EXPECT_EQ(Codes(0), "0123456789");
    for (uint32_t i = 1; i < 64; ++i)
    {
        EXPECT_EQ(Codes(i), std::string(1, char('A' + i % 26))) << i;
        EXPECT_EQ(text->dst_Strings[i].uw_First, text->dst_Strings[i - 1].uw_First + text->dst_Strings[i - 1].uw_Count);
    }
    // A text longer than the room left is cut at the capacity; later strings become empty.
    STR_SetString(object, 1, std::string(300, 'z').c_str());
    // Slot 0 holds 10 of the 200 characters, which leaves 190 for this one and none for the slots
    // behind it.
    EXPECT_EQ(text->dst_Strings[1].uw_Count, 190);
    EXPECT_EQ(text->dst_Strings[2].uw_Count, 0);
    // An emptied last string starts at 200, one past the end of the array. That is a valid
    // position only while its count is 0.
    EXPECT_EQ(text->dst_Strings[63].uw_First, 200);
    STR_SetString(object, 1, "ok");
    EXPECT_EQ(Codes(1), "ok");
    char small[3];
    // The buffer is filled completely, leaving no terminator, so the caller has to use the
    // returned length.
    EXPECT_EQ(STR_GetChars(object, 0, 0, -1, small, sizeof small), 3);
    EXPECT_EQ(std::string(small, 3), "012");
}

// The default character cell is 32 by 24 pixels. In "ab\ncd" b starts at 32, while c goes back to
// 0 and down to 24 because b carries the line end.
TEST_F(TextTest, LayoutBreaksLinesAndEditsRelayout)
{
    STR_SetString(object, 0, "ab\ncd");
    const STR_tdst_Char* c = Chars(0);
    EXPECT_EQ(c[0].w_X, 0);
    EXPECT_EQ(c[1].w_X, 32);
    EXPECT_EQ(c[2].w_X, 0);
    EXPECT_EQ(c[2].w_Y, 24);
    EXPECT_EQ(c[3].w_X, 32);
    EXPECT_EQ(STR_CountLines(object, 0, 0, -1), 2);
    EXPECT_EQ(STR_GetLineLength(text, 0, 0), 2);
    EXPECT_EQ(STR_GetLineLength(text, 0, -1), 2);
    STR_InsertString(object, 0, 1, "XY");
    EXPECT_EQ(Codes(0), "aXYb" "cd");
    // The break stays with b, which is now the fourth character of its line: 3 * 32 = 96. The
    // extent below follows from it, with 4 * 32 = 128 across and two lines of 24 down.
    EXPECT_EQ(Chars(0)[3].w_X, 96);
    MATH_tdst_Vector mn, mx;
    STR_GetExtent(text, 0, 0, -1, &mn, &mx);
    EXPECT_EQ(mx.x, 128.0f);
    EXPECT_EQ(mx.y, 48.0f);
    STR_GetExtent(text, 5, 0, -1, &mn, &mx);
    // Slot 5 is empty, so no character pulls the minimum in from 10000. Such an extent is not a
    // real box and should not be used as one.
    EXPECT_EQ(mn.x, 10000.0f);
    STR_ToUpper(object, 0, 0, -1);
    EXPECT_EQ(Codes(0), "AXYBCD");
    // The last argument can restrict the change to characters that already have that font. 263 is
    // above any font byte and restricts nothing, so the first two characters go from 0 to 4.
    STR_SetCharsFont(text, 0, 0, 2, 4, 256 + 7);
    EXPECT_EQ(STR_GetCharCode(text, 0, 0) >> 8, 4);
    // Covers the whole string but changes only characters in font 4: the second becomes 9, while
    // the third has font 0 and keeps it.
    STR_SetCharsFont(text, 0, 0, -1, 9, 4);
    EXPECT_EQ(STR_GetCharCode(text, 0, 1) >> 8, 9);
    EXPECT_EQ(STR_GetCharCode(text, 0, 2) >> 8, 0);
}

TEST_F(TextTest, DrawsGlyphQuadsOncePerFrame)
{
    TEX_tdst_FontTable* f = Font();
    ASSERT_NE(f, nullptr);
    // The glyph table starts at code 32, hence the subtraction. The first two values are the left
    // and right U, the last two the V of the bottom and the top edge, as the UV checks further
    // down show.
    f->ast_Glyphs['A' - 32] = {0.25f, 0.5f, 0.125f, 0.375f};
    f->ast_Glyphs[0] = {0.75f, 1.0f, 0.0f, 0.25f};  // code 32
    STR_SetString(object, 0, "A");
    STR_SetString(object, 1, "\\a10\\");
    const MATH_tdst_Vector p0{0.25f, 0.5f, 1.0f}, p1{0.75f, 0.5f, 0.0f};
    STR_SetStringPosition(text, 0, &p0);
    STR_SetStringPosition(text, 1, &p1);
    // The frame number decides whether STR_Render draws, so it is set by hand to make the two
    // calls below fall in one frame.
    rd.display->ul_FrameCounter = 7;
    rd.driver.Clear();
    STR_Render(object);
    const size_t draws = rd.driver.Count("DrawElement");
    // Two strings give one draw call, because characters in the same font share an element.
    EXPECT_EQ(draws, 1u);
    STR_Render(object);  // a second view in the same frame
    EXPECT_EQ(rd.driver.Count("DrawElement"), draws);
    GEO_tdst_Geometry* g = FX_gst_Work.pst_WorkGeometry;
    ASSERT_NE(g, nullptr);
    // Two glyphs with four corners each; every quad is split into two triangles.
    EXPECT_EQ(g->l_NbPoints, 8);
    EXPECT_EQ(g->dst_Element[0].l_NbTriangles, 4);
    // Glyph corners: x0 = trunc(half - (half - x) 0.65), x1 = x0 + trunc(0.65 w),
    // y top = H - pen y - y, y bottom = trunc(y top - 0.65 h), at depth 0.06 + 0.01 z.
    const CAM_tdst_Camera& cam = rd.display->st_Camera;
    const float x = 160.0f, half = 320.0f;
    // Worked through, x0 = 320 - 160 * 0.65 = 216 and x1 = 216 + trunc(20.8) = 236. On the next
    // line the top is 240 and the bottom trunc(240 - 15.6) = 224. Offset and width are cut to
    // whole pixels separately, so truncating their sum is not the same rule.
    const float x0 = std::trunc(half - (half - x) * 0.65f), x1 = x0 + std::trunc(0.65f * 32);
    const float yTop = 480 - 240, yBottom = std::trunc(yTop - 0.65f * 24);
    const uint32_t a = text->pul_GlyphQuads[text->dst_Strings[0].uw_First];
    // The checks below read points 0 to 3 directly, which is right only if this character owns the
    // first quad.
    ASSERT_EQ(a, 0u);
    const float depth = 0.06f + 0.01f;
    auto view = [&](float sx, float sy) {
        MATH_tdst_Vector out;
        const MATH_tdst_Vector p{sx, sy, depth};
        CAM_ScreenToView(&cam, &out, &p);
        return out;
    };
    // Corners run top left, bottom left, bottom right, top right; the UV checks rely on the same
    // order.
    const MATH_tdst_Vector expected[4] = {view(x0, yTop), view(x0, yBottom), view(x1, yBottom), view(x1, yTop)};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(g->dst_Point[k].x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(g->dst_Point[k].y, expected[k].y) << k;
        EXPECT_FLOAT_EQ(g->dst_Point[k].z, depth);
    }
    EXPECT_EQ(g->dst_UV[0].fU, 0.25f);
    EXPECT_EQ(g->dst_UV[0].fV, 0.375f);
    EXPECT_EQ(g->dst_UV[2].fU, 0.5f);
    EXPECT_EQ(g->dst_UV[2].fV, 0.125f);
    // Code 10 draws the glyph of code 32.
    EXPECT_EQ(g->dst_UV[4].fU, 0.75f);
    EXPECT_EQ(g->dst_UV[6].fU, 1.0f);
    // The next frame draws again; a hidden string adds nothing.
    rd.display->ul_FrameCounter = 8;
    STR_SetStringFlags(text, 1, STR_Cuw_Hidden);
    STR_Render(object);
    // The driver was not cleared in between, so this is the total of both frames. The work
    // geometry is refilled each time, and its points drop to the 4 of the string still shown.
    EXPECT_EQ(rd.driver.Count("DrawElement"), 2 * draws);
    EXPECT_EQ(g->l_NbPoints, 4);
}

// A letter covers two faces, the even one starting at the glyph's left U and the odd one at its
// right U. Ten faces hold five letters, so the last three of the eight H are left out.
TEST_F(TextTest, LetterMeshShowsHalfItsFaces)
{
    GEO_tdst_Geometry* g = GEO_Create(30, 30, 1, 0);
    g->dst_Element[0].l_NbTriangles = 10;
    GEO_AllocElementTriangles(&g->dst_Element[0]);
    for (uint16_t f = 0; f < 10; ++f)
        for (uint16_t k = 0; k < 3; ++k) g->dst_Element[0].dst_Triangle[f].auw_UV[k] = uint16_t(3 * f + k);
    // 9 lies outside the values a glyph or a blanked face uses, so a UV that was never written
    // stands out.
    for (int i = 0; i < 30; ++i) g->dst_UV[i] = {9.0f, 9.0f};
    OBJ_tdst_GameObject* sign = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    auto* v = static_cast<OBJ_tdst_Visual*>(sign->pst_Base->p_VisualOrAnim);
    v->pst_GO = GFX_Retain(&g->st_Header);
    // Sharing the fixture's material makes Font() return the table this sign reads its glyphs
    // from.
    v->pst_Material = GFX_Retain(material);
    TEX_tdst_FontTable* f = Font();
    f->ast_Glyphs['H' - 32] = {0.1f, 0.2f, 0.3f, 0.4f};
    STR_SetMeshText(sign, "HHHHHHHH");
    for (int face = 0; face < 10; ++face)
    {
        const GEO_tdst_UV& u = g->dst_UV[3 * face];
        EXPECT_EQ(u.fU, face % 2 == 0 ? 0.1f : 0.2f) << face;
    }
    EXPECT_EQ(g->dst_UV[2].fV, 0.4f);
    STR_SetMeshLetters(sign, "HH", -1);
    // Two letters use faces 0 to 3, so face 4 is the first to be blanked and face 9 the last.
    EXPECT_EQ(g->dst_UV[3 * 4].fU, 0.0f);  // faces after the letters are blanked
    EXPECT_EQ(g->dst_UV[3 * 9 + 2].fV, 0.0f);
    STR_SetMeshLetters(sign, "HHHH", 1);
    // The limit of 1 keeps a single letter of the four, so blanking already begins at face 2; the
    // -1 above sets no limit.
    EXPECT_EQ(g->dst_UV[3 * 2].fU, 0.0f);
    OBJ_GameObject_Remove(sign, false);
}

TEST_F(TextTest, WrongObjectsAndSlotsDoNothing)
{
    // Created without the visual flag, so it has no text to find. Each call reports this through
    // its own failure value: 0, null or -1.
    OBJ_tdst_GameObject* plain = OBJ_GameObject_Create(0);
    EXPECT_EQ(STR_SetString(plain, 0, "x"), 0);
    EXPECT_EQ(STR_GetObjectText(plain), nullptr);
    // Slots run from 0 to 63, which makes 64 the first one out of range.
    EXPECT_EQ(STR_SetString(object, 64, "x"), 0);
    EXPECT_EQ(STR_GetString(text, 64), nullptr);
    EXPECT_EQ(STR_AddTextEffect(plain, 1, 0, 0, -1), -1);
    OBJ_GameObject_Remove(plain, false);
    // The key list is global and not tied to a text, so it is emptied first to make the returned
    // positions start from 0.
    STR_ClearKeyList();
    EXPECT_EQ(STR_AddKey(5), 0);
    EXPECT_EQ(STR_AddKey(6), 1);
    for (int i = 2; i < 64; ++i) STR_AddKey(uint32_t(i));
    // The loop brings the list to 64 keys. The next one gets 0, the same value the first key got.
    EXPECT_EQ(STR_AddKey(99), 0);  // full
}

// Runs text effects at a fixed step of 0.25 seconds, which is exact in binary, so summed times
// reach limits such as 0.5 or 1 without rounding error. Effects change the quads already built, so
// a test calls Draw, then STR_UpdateTextEffects, then reads colours or points.
class TextEffectsTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        TIM_gf_FrameTime = 0.25f;
        STR_SetString(object, 0, "abc");
        STR_SetString(object, 1, "de");
        const MATH_tdst_Vector p{0.1f, 0.1f, 0.0f};
        STR_SetStringPosition(text, 0, &p);
        STR_SetStringPosition(text, 1, &p);
    }
    /// Draws the text for a new frame without running its effects, so that
    /// the quads are fresh; effects run by Step.
    void Draw()
    {
        // With the count at 0 the render finds no effects to run; the entries stay in the array
        // and come back when the count is restored.
        const uint8_t n = text->uc_EffectCount;
        text->uc_EffectCount = 0;
        // Without a new frame number STR_Render would skip the draw, and the next effect would
        // work on quads it had already changed.
        ++rd.display->ul_FrameCounter;
        STR_Render(object);
        text->uc_EffectCount = n;
    }
    uint32_t Colour(uint32_t slot, uint32_t c, int corner = 0)
    {
        // A character's quad number is looked up by its place in the shared array, and each quad
        // takes four entries. Quad 2, corner 3 is therefore entry 11. Only valid for a string that
        // was part of the last draw.
        const uint32_t q = text->pul_GlyphQuads[text->dst_Strings[slot].uw_First + c];
        return GEO_pul_Colours(FX_gst_Work.pst_WorkGeometry)[4 * q + corner];
    }
    MATH_tdst_Vector Point(uint32_t slot, uint32_t c, int corner)
    {
        const uint32_t q = text->pul_GlyphQuads[text->dst_Strings[slot].uw_First + c];
        return FX_gst_Work.pst_WorkGeometry->dst_Point[4 * q + corner];
    }
    static uint32_t Bits(float f)
    {
        // Effect parameters are stored as 32-bit words, so a float is compared by its bit pattern;
        // a cast would convert 2.0 to the integer 2.
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
};

TEST_F(TextEffectsTest, IdsAreConsecutiveAndRemovalFillsTheGap)
{
    const int32_t a = STR_AddTextEffect(object, 2, 0, 0, -1);
    const int32_t b = STR_AddTextEffect(object, 4, 1, 0, -1);
    EXPECT_EQ(b, a + 1);
    STR_RemoveTextEffect(object, a);
    EXPECT_EQ(text->uc_EffectCount, 1);
    // Later effects move down to close the gap, so an index is not a lasting handle to an effect,
    // while the id is.
    EXPECT_EQ(text->ast_Effects[0].l_Id, b);
    EXPECT_EQ(STR_gpst_CurrentEffect, nullptr);
    STR_SetTextEffectInt(object, b, 0, 0x1FF);
    // Code 0 puts the low byte of the value in bits 16 to 23: 0x1FF is cut to 0xFF, and the kind 4
    // in the low byte is kept.
    EXPECT_EQ(text->ast_Effects[0].ul_Kind, 0xFF0004u);
    STR_SetTextEffectParam(object, b, 450, 2.0f);
    EXPECT_EQ(text->ast_Effects[0].aul_Params[0], Bits(2.0f));
    // Code -1 with id 1 removes one string's effects.
    STR_AddTextEffect(object, 2, 0, 0, -1);
    STR_AddTextEffect(object, 2, 1, 0, -1);
    STR_SetTextEffectInt(object, 1, -1, 1);
    // Two of the three effects were on string 1, so only the one on string 0 is left.
    ASSERT_EQ(text->uc_EffectCount, 1);
    EXPECT_EQ(text->ast_Effects[0].l_String, 0);
    STR_SetTextEffectInt(object, 0, -1, 0);
    EXPECT_EQ(text->uc_EffectCount, 0);
    for (int i = 0; i < 32; ++i) STR_AddTextEffect(object, 1, 0, 0, -1);
    // A text holds 32 effects; the 33rd is refused with -1.
    EXPECT_EQ(STR_AddTextEffect(object, 1, 0, 0, -1), -1);
}

// Each colour lasts two updates of 0.25 seconds, beginning with the one set by code 201. After
// four visible updates the time is 1.0, so the next colour is D. Had the two hidden updates
// counted, it would be 1.5 and the sequence would go on with C.
TEST_F(TextEffectsTest, BlinkAlternatesEveryHalfSecondAndHiddenStringsKeepTime)
{
    const int32_t id = STR_AddTextEffect(object, 2, 0, 0, -1);
    STR_SetTextEffectParam(object, id, 250, 0.5f);
    STR_SetTextEffectInt(object, id, 200, int32_t(0xFF0000FF));
    STR_SetTextEffectInt(object, id, 201, int32_t(0xFF00FF00));
    std::vector<uint32_t> seen;
    for (int frame = 0; frame < 8; ++frame)
    {
        Draw();
        STR_UpdateTextEffects(text);
        // Reads the last corner of the last character, which shows that the effect reaches the end
        // of its range and all of the quad.
        seen.push_back(Colour(0, 2, 3));
        if (frame == 3)
        {
            // Hidden for two frames: time stands still.
            STR_SetStringFlags(text, 0, STR_Cuw_Hidden);
            STR_UpdateTextEffects(text);
            STR_UpdateTextEffects(text);
            STR_SetStringFlags(text, 0, 0);
        }
    }
    const uint32_t C = 0xFF0000FF, D = 0xFF00FF00;
    EXPECT_EQ(seen, (std::vector<uint32_t>{D, D, C, C, D, D, C, C}));
}

TEST_F(TextEffectsTest, FadeFinishesTransitionBlendsAndGradientNeedsAnExtent)
{
    const int32_t fade = STR_AddTextEffect(object, 1, 1, 0, -1);
    STR_SetTextEffectParam(object, fade, 150, 0.5f);
    Draw();
    STR_UpdateTextEffects(text);  // t = 0
    EXPECT_EQ(Colour(1, 0), 0xFFFFFFFFu);
    Draw();
    STR_UpdateTextEffects(text);  // t = 0.5: half way to transparent black, then finished
    EXPECT_EQ(Colour(1, 0), MATH_BlendColor(0xFFFFFFFF, 0, 0.5f));
    // Two updates of 0.25 seconds use up the duration of 0.5. The effect still colours the quad in
    // the update that ends it and is then removed.
    EXPECT_EQ(text->uc_EffectCount, 0);
    // A gradient over characters of zero width changes nothing.
    STR_SetCharsSize(object, 0, 0, -1, 0.0f, 0.0f);
    const int32_t g = STR_AddTextEffect(object, 3, 0, 0, -1);
    STR_SetTextEffectInt(object, g, 300, int32_t(0xFF000000));
    Draw();
    // Taken after the draw and before the update, so any difference can come only from the
    // gradient.
    const uint32_t before = Colour(0, 1, 2);
    STR_UpdateTextEffects(text);
    EXPECT_EQ(Colour(0, 1, 2), before);
}

TEST_F(TextEffectsTest, BounceMovesAtMostAmplitudeTimesDurationSquared)
{
    const int32_t id = STR_AddTextEffect(object, 5, 0, 0, -1);
    STR_SetTextEffectParam(object, id, 550, 3.0f);   // A
    STR_SetTextEffectParam(object, id, 551, 5.0f);   // B
    STR_SetTextEffectParam(object, id, 552, 0.37f);  // C
    STR_SetTextEffectParam(object, id, 553, 1.0f);   // D
    float largest = 0.0f;
    for (int frame = 0; frame < 4; ++frame)
    {
        Draw();
        // Each draw restores the unmoved quad, so the difference is this frame's offset alone and
        // not a running sum.
        const float y = Point(0, 1, 0).y;
        STR_UpdateTextEffects(text);
        const float moved = y - Point(0, 1, 0).y;
        EXPECT_GE(moved, 0.0f);
        // The share of the duration still left: 1, 0.75, 0.5 and 0.25. With amplitude 3 the limits
        // are 3, 1.6875, 0.75 and 0.1875, plus a small margin for rounding.
        const float k = 1.0f - 0.25f * frame;
        EXPECT_LE(moved, 3.0f * k * k + 1e-4f);
        largest = std::max(largest, moved);
    }
    // The limits above would also hold for an effect that never moves anything, so at least one
    // frame must show real movement.
    EXPECT_GT(largest, 0.0f);
    EXPECT_EQ(text->uc_EffectCount, 0);  // E reached D
    EXPECT_EQ(STR_SpecularVectorsUnsupported(), 0);
}

}  // namespace
