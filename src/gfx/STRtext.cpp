// Text objects: the record and its type row, the formatter of escaped texts,
// the layout of a string's characters and the editing operations.

#include "gfx/STRtext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXfile.h"
#include "sdk/INOut/INOjoystick.h"

// Stores a text as one array of formatted characters, in which its string slots lie one after
// another, and offers the edits on them. Setting or inserting a text counts its characters,
// resizes the slot, which moves the later slots, then formats into the room gained and lays the
// string out again. Positions and sizes are pixels, computed from fractions of the text's last
// known screen size. Start and count arguments share one set of index rules, where negative values
// can name markers or the visible range. Font tables come through the material of one shared glyph
// object.
OBJ_tdst_GameObject* STR_gpst_GlyphObject = nullptr;

namespace
{

constexpr uint32_t kMaxKeys = 64;
uint32_t s_Keys[kMaxKeys];
uint32_t s_KeyCount = 0;

OBJ_tdst_Visual* GlyphVisual()
{
    return STR_gpst_GlyphObject ? static_cast<OBJ_tdst_Visual*>(STR_gpst_GlyphObject->pst_Base->p_VisualOrAnim) : nullptr;
}

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

/// The slot of an object's text, or null (wrong type, no characters, slot out of range).
STR_tdst_String* Slot(STR_tdst_Text* t, uint32_t slot)
{
    if (!t || !t->dst_Strings || slot >= t->uc_SlotCount) return nullptr;
    return &t->dst_Strings[slot];
}

// A text loaded with a capacity of 0 has no character array, so whatever touches characters goes
// through this check; Slot serves code that needs the string record alone.
STR_tdst_String* UsableSlot(STR_tdst_Text* t, uint32_t slot)
{
    return (t && t->dst_Chars) ? Slot(t, slot) : nullptr;
}

/// The characters [first, first + count) of a string after the index rules.
struct Range
{
    STR_tdst_Char* chars;
    int32_t first;  ///< relative to the string
    int32_t count;
};

// The count never runs past the string. A start that names nothing gives the string's length and a
// count of 0, so loops over the range do nothing.
Range Resolve(STR_tdst_Text* t, STR_tdst_String* s, int32_t start, int32_t count)
{
    const int32_t f = STR_ResolveStart(t, s, start);
    return Range{t->dst_Chars + s->uw_First, f, STR_ResolveCount(t, s, f, count)};
}

/// The shared glyph object's material (whose fonts the tables come from).
void SetGlyphMaterial(OBJ_tdst_GameObject* owner)
{
    OBJ_tdst_Visual* g = GlyphVisual();
    OBJ_tdst_Visual* v = VisualOf(owner);
    if (g) g->pst_Material = v ? v->pst_Material : nullptr;
}

void Relayout(STR_tdst_Text* t, uint32_t slot, uint32_t from)
{
    if (!(t->dst_Strings[slot].uw_Flags & STR_Cuw_NoRelayout)) STR_LayoutChars(t, slot, from, -1);
}

// Formatter.

struct Formatter
{
    // The running state of one formatting pass. n goes on counting past the capacity, so the same
    // code measures a text and writes it, and both passes agree.
    STR_tdst_Text* t;
    STR_tdst_Char* out;  ///< null: count only
    uint32_t capacity;
    uint32_t n = 0;
    float w, h;
    uint32_t colour;
    uint32_t font = 0;
    uint32_t charFlags = 0;  ///< cleared after each character
    uint32_t keptFlags = 0;  ///< 0x20000000 once \x was met
    float xOffset = 0.0f, yOffset = 0.0f;
    int32_t last = -1;  ///< index of the last emitted character

    void Emit(uint8_t code, uint32_t extra = 0)
    {
        if (n < capacity && out)
        {
            STR_tdst_Char& c = out[n];
            // Bits 0 to 7 hold the character, 8 to 15 the font, 16 to 19 the marker and higher
            // ones flags: character 65 in font 2 with marker 3 is 0x30241.
            c.ul_Code = code | (font & 0xFF) << 8 | charFlags | keptFlags | extra;
            c.w_X = STR_w_Pixels(float(t->uw_ScreenWidth) * xOffset);
            c.w_Y = STR_w_Pixels(float(t->uw_ScreenHeight) * yOffset);
            c.w_W = STR_w_Pixels(float(t->uw_ScreenWidth) * w);
            c.w_H = STR_w_Pixels(float(t->uw_ScreenHeight) * h);
            c.ul_Colour = colour;
        }
        last = int32_t(n);
        lastEnded = (extra & STR_Cul_LineEnd) != 0;
        ++n;
        charFlags = 0;
    }
    void LineEnd()
    {
        // A line end is a flag on the last character, not a character of its own. If there is none
        // yet, or it already ends a line, a space carries the flag. So an empty line takes up one
        // character: a, two newlines and b give three.
        if (last >= 0 && !lastEnded)
        {
            if (out && last < int32_t(capacity)) out[last].ul_Code |= STR_Cul_LineEnd;
            // Set even when nothing is stored, so that counting and writing take the same path.
            lastEnded = true;
            return;
        }
        Emit(' ', STR_Cul_LineEnd);
    }
    void Insert(const char* s)
    {
        if (!s) return;
        // Inserted text is not searched for escapes; a backslash in it is an ordinary character.
        for (; *s; ++s) EmitPlain(uint8_t(*s));
    }
    void EmitPlain(uint8_t c)
    {
        if (c == '\r') return;
        if (c == '\n')
        {
            LineEnd();
            return;
        }
        Emit(c);
    }
    bool lastEnded = false;
};

/// Reads an argument up to the next backslash (consumed) or the end.
const char* Argument(const char* p, const char** end)
{
    // Nothing is copied or terminated, as the number readers stop at the backslash by themselves.
    // For 0.1\Hi, end points at H.
    const char* e = p;
    while (*e && *e != '\\') ++e;
    *end = *e ? e + 1 : e;
    return p;
}

uint32_t Decimal(const char* p)
{
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + uint32_t(*p - '0');
    return v;
}

uint32_t Hex(const char* p)
{
    // Takes digits without a prefix. Beyond eight digits the first ones are shifted out, so the
    // last eight count.
    uint32_t v = 0;
    for (;; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + uint32_t(c - 'A' + 10);
        else
            return v;
    }
}

float Float(const char* p)
{
    // scale is 0 until the point is met, then the weight of the next decimal: 0.25 adds 2 * 0.1
    // and 5 * 0.01. Signs and exponents are not read, so a leading minus gives 0.
    float v = 0.0f, scale = 0.0f;
    for (; *p && *p != '\\'; ++p)
    {
        if (*p == '.' && scale == 0.0f)
        {
            scale = 0.1f;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        if (scale == 0.0f)
        {
            v = v * 10.0f + float(*p - '0');
        }
        else
        {
            v += float(*p - '0') * scale;
            scale *= 0.1f;
        }
    }
    return v;
}

}  // namespace

// With chars null nothing is stored and the capacity is unlimited. The return is the number of
// characters the text needs, which may exceed count; what does not fit is dropped. A string is
// therefore sized with a null call first and then written from the same source.
uint32_t STR_FormatChars(STR_tdst_Text* t, STR_tdst_Char* chars, const char* src, uint32_t count, float w, float h,
                         uint32_t colour)
{
    Formatter f{t, chars, chars ? count : 0xFFFFFFFFu, 0, w, h, colour};
    if (!src) return 0;
    for (const char* p = src; *p;)
    {
        if (*p != '\\')
        {
            f.EmitPlain(uint8_t(*p++));
            continue;
        }
        const char letter = p[1];
        if (!letter)
        {
            ++p;
            continue;
        }
        const char* arg = p + 2;
        const char* next = arg;
        switch (letter)
        {
        case 'n':
            f.LineEnd();
            p = arg;
            continue;
        case '-':
            f.charFlags |= STR_Cul_LeftOfLine;
            p = arg;
            continue;
        case 'P':
            Argument(arg, &next);
            f.font = Decimal(arg);
            break;
        case 'a':
            Argument(arg, &next);
            f.EmitPlain(uint8_t(Decimal(arg)));
            break;
        case 'c':
            Argument(arg, &next);
            f.colour = Hex(arg);
            break;
        case 'd':
        {
            // Digit 2 inserts the name of button M, the others up to 7 the text variable of that
            // number. The character after the digit is skipped unread.
            const char digit = *arg;
            next = digit ? arg + 1 : arg;
            if (*next) ++next;  // the character after the escape
            if (digit == '2')
                f.Insert(INO_GetButtonName('M'));
            else if (digit >= '0' && digit <= '7')
                f.Insert(STR_GetTextVariable(uint32_t(digit - '0')));
            // Other digits name no text variable: nothing is inserted.
            break;
        }
        case 'p':
        {
            next = *arg ? arg + 1 : arg;  // the digit is not used
            if (*next) ++next;            // the character after the escape
            // The button comes after the digit and one skipped character, so \p0\A inserts the
            // name of button A.
            const char button = *next;
            if (button)
            {
                ++next;
                f.Insert(INO_GetButtonName(button));
            }
            break;
        }
        case 'u':
        {
            const char c = *arg;
            next = c ? arg + 1 : arg;
            f.Emit(0xF7);
            // The two low bits of the character after u say how many more to skip: '3' is 0x33 and
            // skips two, '1' one, '0' none.
            for (int skip = (c & 1) + ((c >> 1) & 1); skip > 0 && *next; --skip) ++next;
            break;
        }
        case 'm':
            Argument(arg, &next);
            f.charFlags = (f.charFlags & ~0xF0000u) | (Decimal(arg) & 15) << 16;
            break;
        case 'x':
            Argument(arg, &next);
            // The flag stays on for the rest of the text, so the layout treats every later
            // character as explicitly placed.
            f.keptFlags |= STR_Cul_ExplicitX;
            f.xOffset = Float(arg);
            break;
        case 'y':
            Argument(arg, &next);
            f.yOffset = Float(arg);
            break;
        case 'w':
            Argument(arg, &next);
            f.w = Float(arg);
            break;
        case 'h':
            Argument(arg, &next);
            f.h = Float(arg);
            break;
        default:
            // An unknown escape: the backslash alone is dropped.
            next = p + 1;
            break;
        }
        p = next;
    }
    return f.n;
}

uint32_t STR_CountChars(STR_tdst_Text* t, const char* src)
{
    return STR_FormatChars(t, nullptr, src, 0, 0.05f, 0.05f, 0xFFFFFFFF);
}

// Index rules.

int32_t STR_ResolveStart(const STR_tdst_Text* t, const STR_tdst_String* s, int32_t start)
{
    // Returns an index from 0 to n, where n means the end or not found. A start of -10 - m is the
    // place after the first character with marker m: -13 gives (6 + 13) & 15 = 3. -2 is the start
    // of the visible range; other negative values and those past the end give n.
    const int32_t n = s->uw_Count;
    if (start < -9)
    {
        const uint32_t marker = uint32_t(6 - start) & 15;
        const STR_tdst_Char* c = t->dst_Chars + s->uw_First;
        start = n;
        for (int32_t i = 0; i < n; ++i)
            if (((c[i].ul_Code >> 16) & 15) == marker)
            {
                start = i + 1;
                break;
            }
    }
    else if (start == -2)
    {
        start = s->uw_VisibleFirst;
    }
    return (start < 0 || start >= n) ? n : start;
}

int32_t STR_ResolveCount(const STR_tdst_Text* t, const STR_tdst_String* s, int32_t start, int32_t count)
{
    // A count of -10 - m runs up to and including the next character with marker m, or to the end
    // without one; -2 runs to the end of the visible range. 0, other negative values and counts
    // that are too large take the rest: n = 10, start 7 and count 5 give 3.
    const int32_t n = s->uw_Count;
    if (start >= n) return 0;
    if (count < -9)
    {
        const uint32_t marker = uint32_t(6 - count) & 15;
        const STR_tdst_Char* c = t->dst_Chars + s->uw_First;
        for (int32_t i = start; i < n; ++i)
            if (((c[i].ul_Code >> 16) & 15) == marker) return i - start + 1;
        return n - start;
    }
    if (count == -2)
    {
        const int32_t end = std::min<int32_t>(s->uw_VisibleFirst + s->uw_VisibleCount, n);
        return end > start ? end - start : 0;
    }
    if (count > 0 && start + count <= n) return count;
    return n - start;
}

// Type row, creation and load.

STR_tdst_Text* STR_Create()
{
    auto* t = OBJ_New<STR_tdst_Text>();
    GFX_Object_Init(&t->st_Header, GFX_C_Type_Text);
    t->uc_SlotCount = STR_Cul_Slots;
    t->uc_EffectCapacity = STR_Cul_EffectCapacity;
    t->w_CurrentFont = -1;
    // Until the first draw stores the real size, fractions are turned into pixels for 640 by 480.
    t->uw_ScreenWidth = 640;
    t->uw_ScreenHeight = 480;
    t->l_LastDrawnFrame = -1;
    t->dst_Strings = static_cast<STR_tdst_String*>(OBJ_p_Alloc(STR_Cul_Slots * sizeof(STR_tdst_String)));
    return t;
}

GFX_tdst_Object* STR_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t)
{
    const uint32_t capacity = OBJ_Cursor_U32(c);
    if (c->b_Bad)
    {
        OBJ_Cursor_ContentError(c, "text object without its character capacity");
        return nullptr;
    }
    // Offsets and counts of the strings are 16-bit, so a larger array could not be addressed. Both
    // checks come before STR_Create, so a refusal leaves nothing to free.
    if (capacity > STR_Cul_MaxCapacity)
    {
        OBJ_Cursor_ContentError(c, "text object capacity beyond 65535 characters");
        return nullptr;
    }
    STR_tdst_Text* t = STR_Create();
    t->ul_CharCapacity = capacity;
    if (capacity) t->dst_Chars = static_cast<STR_tdst_Char*>(OBJ_p_Alloc(capacity * uint32_t(sizeof(STR_tdst_Char))));
    return &t->st_Header;
}

int32_t STR_Release(GFX_tdst_Object* object)
{
    if (!object || GFX_ul_Type(object) != GFX_C_Type_Text) return 0;
    auto* t = reinterpret_cast<STR_tdst_Text*>(object);
    const int32_t before = t->st_Header.l_RefCount--;
    // Only the last reference frees the text, which owns its three arrays. The final return uses
    // before, as t is gone by then.
    if (before > 1) return t->st_Header.l_RefCount;
    OBJ_Free(t->dst_Chars);
    OBJ_Free(t->dst_Strings);
    OBJ_Free(t->pul_GlyphQuads);
    OBJ_Free(t);
    return before - 1;
}

void STR_Reinit(GFX_tdst_Object* object)
{
    auto* t = reinterpret_cast<STR_tdst_Text*>(object);
    // Empties the strings but keeps the arrays, so the capacity stays. The old characters remain
    // in memory and belong to no string.
    if (t->dst_Strings) std::memset(t->dst_Strings, 0, t->uc_SlotCount * sizeof(STR_tdst_String));
    t->uc_EffectCount = 0;
}

namespace
{

void MarkTextures(GFX_tdst_Object*, uint8_t* used, GFX_tdst_Object* material)
{
    if (material) GFX_MarkMaterialTextures(material, used, material);
}

int32_t AlwaysVisible(OBJ_tdst_Visual* visual, GFX_tdst_Object** out)
{
    *out = visual->pst_GO;
    return 1;
}

}  // namespace

void STR_InitTextType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_Text];
    row.pfn_Load = &STR_Load;
    row.pfn_Release = &STR_Release;
    row.pfn_MarkTextures = &MarkTextures;
    row.pfn_SelectForDisplay = &AlwaysVisible;
    row.pfn_Render = &STR_Render;
    row.pfn_Reinit = &STR_Reinit;
    // Frees an earlier glyph object, so the function can run again without losing one.
    STR_FreeWorkObject();
    STR_gpst_GlyphObject = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    OBJ_tdst_Visual* v = GlyphVisual();
    v->ul_DrawMask = (v->ul_DrawMask & ~0x10000u) | 0x800u;
    TEX_Font_Close();
}

void STR_FreeWorkObject()
{
    if (!STR_gpst_GlyphObject) return;
    OBJ_tdst_Visual* v = GlyphVisual();
    v->pst_Material = nullptr;  // not a counted reference here
    v->pst_GO = nullptr;
    OBJ_GameObject_Remove(STR_gpst_GlyphObject, false);
    STR_gpst_GlyphObject = nullptr;
}

TEX_tdst_FontTable* STR_GetFontTable(STR_tdst_Text* t, int32_t font)
{
    // A cache of one table, keyed by the font number alone: whoever changes the glyph object's
    // material must set w_CurrentFont to -1. A failed lookup is tried again at the next call.
    if (t->w_CurrentFont == font && t->pst_FontTable) return t->pst_FontTable;
    OBJ_tdst_Visual* g = GlyphVisual();
    t->pst_FontTable = (g && g->pst_Material) ? TEX_Font_GetForObject(g->pst_Material, font) : nullptr;
    t->w_CurrentFont = int16_t(font);
    return t->pst_FontTable;
}

// Layout and resizing.

void STR_LayoutChars(STR_tdst_Text* t, uint32_t slot, uint32_t from, int32_t count)
{
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s || from >= s->uw_Count) return;
    const uint32_t end = (count >= 0 && from + uint32_t(count) < s->uw_Count) ? from + uint32_t(count) : s->uw_Count;
    STR_tdst_Char* c = t->dst_Chars + s->uw_First;
    // The position that the first character already has is the anchor, and its x the margin of
    // every following line. pen is the next x, lineY the top of the line and bottom the lowest
    // edge so far, where the next line starts: heights 20 and 30 on a line at 0 put the next one
    // at 30.
    const int32_t x0 = c[from].w_X, y0 = c[from].w_Y;
    int32_t pen = x0, lineY = y0, bottom = y0;
    bool explicitSeen = false;
    for (uint32_t i = from; i < end; ++i)
    {
        STR_tdst_Char& ch = c[i];
        if (s->uw_Flags & STR_Cuw_FontTablesOnly)
        {
            // In this mode a character without a font table is passed over: it keeps its place and
            // takes up no width.
            if (!STR_GetFontTable(t, int32_t((ch.ul_Code >> 8) & 0xFF))) continue;
            ch.w_Y = STR_w_Pixels(float(lineY));
            if (ch.ul_Code & STR_Cul_LeftOfLine)
            {
                // Hangs the character 4 pixels left of the margin without moving the pen: x0 = 0
                // and a width of 16 give -20.
                ch.w_X = STR_w_Pixels(float(x0 - ch.w_W - 4));
                continue;
            }
            ch.w_X = STR_w_Pixels(float(pen));
            bottom = std::max(bottom, lineY + ch.w_H);
        }
        else
        {
            if (ch.ul_Code & STR_Cul_LeftOfLine)
            {
                ch.w_Y = STR_w_Pixels(float(lineY));
                ch.w_X = STR_w_Pixels(float(x0 - ch.w_W - 4));
                continue;
            }
            // The first such character keeps its own x and sets the pen, and later ones follow it.
            // Their y is not touched, and the line-end step is skipped, so a line end among them
            // does not send the pen back.
            if (ch.ul_Code & STR_Cul_ExplicitX)
            {
                if (!explicitSeen)
                {
                    explicitSeen = true;
                    pen = ch.w_X;
                }
                else
                {
                    ch.w_X = STR_w_Pixels(float(pen));
                }
                pen += ch.w_W;
                continue;
            }
            ch.w_X = STR_w_Pixels(float(pen));
            ch.w_Y = STR_w_Pixels(float(lineY));
            bottom = std::max(bottom, lineY + ch.w_H);
        }
        if (ch.ul_Code & STR_Cul_LineEnd)
        {
            lineY = bottom;
            pen = x0;
        }
        else
        {
            pen += ch.w_W;
        }
    }
}

void STR_ResizeString(STR_tdst_Text* t, uint32_t slot, uint32_t a)
{
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return;
    // The slots lie in the array in slot order, so the characters behind this string move as its
    // length changes. When the array is full, the last strings lose their ends.
    const uint32_t cap = t->ul_CharCapacity;
    const uint32_t first = std::min<uint32_t>(s->uw_First, cap);
    a = std::min(a, cap - first);
    const uint32_t oldEnd = std::min<uint32_t>(first + s->uw_Count, cap);
    // The characters of the following slots, up to the last slot's end.
    uint32_t tailEnd = oldEnd;
    for (uint32_t i = slot + 1; i < t->uc_SlotCount; ++i)
        tailEnd = std::max<uint32_t>(tailEnd, std::min<uint32_t>(t->dst_Strings[i].uw_First + t->dst_Strings[i].uw_Count, cap));
    const uint32_t newEnd = first + a;
    const uint32_t tail = tailEnd - oldEnd;
    // A string at 10 to 30 grows to 30 characters, with later slots up to 60: newEnd is 40, and
    // with a capacity of 100 all 30 tail characters move to 40 to 70. With a capacity of 60 only
    // 20 would fit. The areas overlap, hence memmove.
    const uint32_t moved = std::min(tail, cap - newEnd);
    std::memmove(t->dst_Chars + newEnd, t->dst_Chars + oldEnd, moved * sizeof(STR_tdst_Char));
    if (newEnd + moved < tailEnd)
        std::memset(t->dst_Chars + newEnd + moved, 0, (tailEnd - newEnd - moved) * sizeof(STR_tdst_Char));
    // Has to wait until the tail is moved, as these cells may have held it.
    if (newEnd > oldEnd) std::memset(t->dst_Chars + oldEnd, 0, (newEnd - oldEnd) * sizeof(STR_tdst_Char));
    s->uw_Count = uint16_t(a);
    s->uw_VisibleCount = uint16_t(a);
    // Chains the later slots anew, each at the end of the one before. A slot with no room left
    // becomes empty at the capacity, and one that straddles it is shortened.
    uint32_t prevEnd = newEnd;
    for (uint32_t i = slot + 1; i < t->uc_SlotCount; ++i)
    {
        STR_tdst_String& n = t->dst_Strings[i];
        if (prevEnd >= cap)
        {
            n.uw_First = uint16_t(cap);
            n.uw_Count = 0;
            n.uw_VisibleCount = 0;
            continue;
        }
        n.uw_First = uint16_t(prevEnd);
        if (prevEnd + n.uw_Count > cap)
        {
            n.uw_Count = uint16_t(cap - prevEnd);
            n.uw_VisibleCount = std::min(n.uw_VisibleCount, n.uw_Count);
        }
        prevEnd += n.uw_Count;
    }
}

// Operations.

STR_tdst_Text* STR_GetObjectText(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    if (!v || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Text) return nullptr;
    return reinterpret_cast<STR_tdst_Text*>(v->pst_GO);
}

STR_tdst_String* STR_GetString(STR_tdst_Text* t, uint32_t slot)
{
    return Slot(t, slot);
}

float* STR_GetStringPosition(STR_tdst_Text* t, uint32_t slot)
{
    STR_tdst_String* s = Slot(t, slot);
    return s ? s->af_Position : nullptr;
}

void STR_SetStringFlags(STR_tdst_Text* t, uint32_t slot, uint16_t flags)
{
    if (STR_tdst_String* s = Slot(t, slot)) s->uw_Flags = flags;
}

uint16_t STR_GetStringFlags(STR_tdst_Text* t, uint32_t slot)
{
    STR_tdst_String* s = Slot(t, slot);
    return s ? s->uw_Flags : 0;
}

void STR_SetStringPosition(STR_tdst_Text* t, uint32_t slot, const MATH_tdst_Vector* p)
{
    if (STR_tdst_String* s = Slot(t, slot))
    {
        s->af_Position[0] = p->x;
        s->af_Position[1] = p->y;
        s->af_Position[2] = p->z;
    }
}

int32_t STR_SetString(OBJ_tdst_GameObject* o, uint32_t slot, const char* src)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    SetGlyphMaterial(o);
    t->w_CurrentFont = -1;
    t->pst_FontTable = nullptr;
    // s stays valid, as a resize moves characters and not slots. The length may have been cut at
    // the capacity, so the format call is bounded by s->uw_Count.
    STR_ResizeString(t, slot, STR_CountChars(t, src));
    STR_FormatChars(t, t->dst_Chars + s->uw_First, src, s->uw_Count, 0.05f, 0.05f, 0xFFFFFFFF);
    Relayout(t, slot, 0);
    s->uw_VisibleFirst = 0;
    s->uw_VisibleCount = s->uw_Count;
    return 1;
}

int32_t STR_InsertString(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, const char* src)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    SetGlyphMaterial(o);
    const uint32_t k = STR_CountChars(t, src);
    if (!k) return 0;
    // Resolved before the resize, which changes the length and visible count that the index rules
    // read.
    const uint32_t at = uint32_t(STR_ResolveStart(t, s, start));
    const uint32_t old = s->uw_Count;
    STR_ResizeString(t, slot, old + k);
    const uint32_t count = s->uw_Count;
    if (at >= count) return 0;  // cut at the capacity
    STR_tdst_Char* c = t->dst_Chars + s->uw_First;
    uint32_t colour;
    // At the end, or when the inserted part reaches the cut end, nothing is left to move; the
    // colour comes from the character before, or is white at index 0. Otherwise the old characters
    // shift by k and the one now following gives the colour: old = 5, at = 2 and k = 3 move three
    // characters from 2 to 5.
    if (at >= old || at + k >= count)
    {
        colour = at > 0 ? c[at - 1].ul_Colour : 0xFFFFFFFF;
    }
    else
    {
        std::memmove(c + at + k, c + at, (count - at - k) * sizeof(STR_tdst_Char));
        colour = c[at + k].ul_Colour;
    }
    STR_FormatChars(t, c + at, src, count - at < k ? count - at : k, 0.05f, 0.05f, colour);
    Relayout(t, slot, 0);
    return 1;
}

namespace
{

/// "%.0f" with the digit replaced by 48 + decimals; decimals outside 0..9 are refused.
bool PrintFloat(char* out, size_t size, float value, int32_t decimals)
{
    if (decimals < 0 || decimals > 9) return false;
    char format[5] = {'%', '.', char('0' + decimals), 'f', 0};
    std::snprintf(out, size, format, double(value));
    return true;
}

}  // namespace

int32_t STR_SetFloat(OBJ_tdst_GameObject* o, uint32_t slot, float value, int32_t decimals)
{
    // Large enough for any float: sign, 39 digits, point, nine decimals and the terminator make
    // 51. Refused decimals leave the string unchanged and return 0.
    char text[64];
    return PrintFloat(text, sizeof text, value, decimals) ? STR_SetString(o, slot, text) : 0;
}

int32_t STR_InsertFloat(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, float value, int32_t decimals)
{
    char text[64];
    return PrintFloat(text, sizeof text, value, decimals) ? STR_InsertString(o, slot, start, text) : 0;
}

int32_t STR_InsertInt(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return STR_InsertString(o, slot, start, text);
}

int32_t STR_DeleteChars(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    const Range r = Resolve(t, s, start, count);
    if (r.count <= 0) return 0;
    // Closes the gap inside the string first, so the resize then cuts the surplus end. Deleting 3
    // characters at 2 from 10 moves five down from 5.
    std::memmove(r.chars + r.first, r.chars + r.first + r.count, (s->uw_Count - r.first - r.count) * sizeof(STR_tdst_Char));
    STR_ResizeString(t, slot, s->uw_Count - uint32_t(r.count));
    if (s->uw_Count) Relayout(t, slot, 0);
    return 1;
}

int32_t STR_GetChars(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, char* buffer, uint32_t size)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s || !buffer) return 0;
    const Range r = Resolve(t, s, start, count);
    const int32_t n = std::min<int32_t>(r.count, int32_t(std::min<uint32_t>(size, 0x7FFFFFFF)));
    // Only the character byte is copied, so fonts, markers and line ends are lost. No terminator
    // is written; the caller goes by the returned number.
    for (int32_t i = 0; i < n; ++i) buffer[i] = char(r.chars[r.first + i].ul_Code & 0xFF);
    return n;
}

int32_t STR_SetVisibleRange(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    const int32_t f = STR_ResolveStart(t, s, start);
    if (f >= s->uw_Count) return 0;
    // Stored before the count is resolved, so a count of -2 keeps the old length from the new
    // start, as far as the string reaches.
    s->uw_VisibleFirst = uint16_t(f);
    s->uw_VisibleCount = uint16_t(STR_ResolveCount(t, s, f, count));
    return 1;
}

namespace
{

/// Visible range by counted characters: first after `first` hits, `count` hits further.
int32_t VisibleBy(OBJ_tdst_GameObject* o, uint32_t slot, int32_t first, int32_t count, bool (*hit)(uint32_t))
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    const STR_tdst_Char* c = t->dst_Chars + s->uw_First;
    const int32_t n = s->uw_Count;
    // The first loop stops just after hit number first, the second just after count more, or at
    // the end. With line ends on characters 1 and 3, first 1 and count 1 show characters 2 and 3.
    int32_t i = 0;
    for (int32_t seen = 0; i < n && seen < first; ++i)
        if (hit(c[i].ul_Code)) ++seen;
    int32_t j = i;
    for (int32_t seen = 0; j < n && seen < count; ++j)
        if (hit(c[j].ul_Code)) ++seen;
    s->uw_VisibleFirst = uint16_t(i);
    s->uw_VisibleCount = uint16_t(j - i);
    return 1;
}

int32_t CountIn(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, uint32_t mask, uint32_t value)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    const Range r = Resolve(t, s, start, count);
    // Starts at 1 because it counts the parts between hits: two line ends give 3. An unusable slot
    // gives 0.
    int32_t n = 1;
    for (int32_t i = 0; i < r.count; ++i) n += (r.chars[r.first + i].ul_Code & mask) == value;
    return n;
}

/// Applies fn to every character of a range.
template <class F>
void ForRange(STR_tdst_Text* t, uint32_t slot, int32_t start, int32_t count, F fn)
{
    // fn may change the character in place. No layout follows, so a caller that alters sizes must
    // start one.
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return;
    const Range r = Resolve(t, s, start, count);
    for (int32_t i = 0; i < r.count; ++i) fn(r.chars[r.first + i]);
}

STR_tdst_Char* CharAt(STR_tdst_Text* t, uint32_t slot, int32_t start)
{
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return nullptr;
    const int32_t f = STR_ResolveStart(t, s, start);
    return f < s->uw_Count ? t->dst_Chars + s->uw_First + f : nullptr;
}

}  // namespace

int32_t STR_SetVisibleLines(OBJ_tdst_GameObject* o, uint32_t slot, int32_t first, int32_t lines)
{
    return VisibleBy(o, slot, first, lines, [](uint32_t code) { return (code & STR_Cul_LineEnd) != 0; });
}

int32_t STR_SetVisibleMarkers(OBJ_tdst_GameObject* o, uint32_t slot, int32_t first, int32_t markers)
{
    return VisibleBy(o, slot, first, markers, [](uint32_t code) { return ((code >> 16) & 15) == 15; });
}

int32_t STR_CountLines(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count)
{
    return CountIn(o, slot, start, count, STR_Cul_LineEnd, STR_Cul_LineEnd);
}

int32_t STR_CountMarker(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, int32_t marker)
{
    return CountIn(o, slot, start, count, 0xF0000, uint32_t(marker & 15) << 16);
}

int32_t STR_GetLineLength(STR_tdst_Text* t, uint32_t slot, int32_t line)
{
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return 0;
    const STR_tdst_Char* c = t->dst_Chars + s->uw_First;
    int32_t current = 0, length = 0, longest = 0;
    for (int32_t i = 0; i < s->uw_Count; ++i)
    {
        ++length;
        if (c[i].ul_Code & STR_Cul_LineEnd)
        {
            if (current == line) return length;
            longest = std::max(longest, length);
            length = 0;
            ++current;
        }
    }
    if (current == line) return length;
    return line < 0 ? std::max(longest, length) : 0;
}

void STR_SetCharsFlags(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, uint8_t flags)
{
    // The flag byte is replaced as a whole. Value 1 sets 0x1000000, by which STR_Render shifts the
    // character left by half its width.
    ForRange(STR_GetObjectText(o), slot, start, count,
             [&](STR_tdst_Char& c) { c.ul_Code = (c.ul_Code & 0x00FFFFFFu) | uint32_t(flags) << 24; });
}

uint8_t STR_GetCharFlags(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start)
{
    STR_tdst_Char* c = CharAt(STR_GetObjectText(o), slot, start);
    return c ? uint8_t(c->ul_Code >> 24) : 0;
}

void STR_SetCharCode(STR_tdst_Text* t, uint32_t slot, int32_t start, uint16_t value)
{
    // The 16 bits are the character and, above it, the font, so both change: 0x0241 is character
    // 65 in font 2. Marker and flags stay.
    if (STR_tdst_Char* c = CharAt(t, slot, start)) c->ul_Code = (c->ul_Code & 0xFFFF0000u) | value;
}

uint16_t STR_GetCharCode(STR_tdst_Text* t, uint32_t slot, int32_t start)
{
    STR_tdst_Char* c = CharAt(t, slot, start);
    return c ? uint16_t(c->ul_Code) : 0;
}

void STR_SetCharsColor(STR_tdst_Text* t, uint32_t slot, int32_t start, int32_t count, uint32_t colour)
{
    ForRange(t, slot, start, count, [&](STR_tdst_Char& c) { c.ul_Colour = colour; });
}

void STR_SetCharsAlpha(STR_tdst_Text* t, uint32_t slot, int32_t start, int32_t count, uint8_t alpha)
{
    ForRange(t, slot, start, count, [&](STR_tdst_Char& c) { c.ul_Colour = (c.ul_Colour & 0x00FFFFFFu) | uint32_t(alpha) << 24; });
}

void STR_SetCharsColorMasked(STR_tdst_Text* t, uint32_t slot, int32_t start, int32_t count, uint32_t colour, uint32_t mask)
{
    // Set mask bits come from colour and the rest stays; a mask of 0xFF000000 changes the top byte
    // alone, as STR_SetCharsAlpha does.
    ForRange(t, slot, start, count, [&](STR_tdst_Char& c) { c.ul_Colour = (colour & mask) | (c.ul_Colour & ~mask); });
}

uint32_t STR_GetCharColor(STR_tdst_Text* t, uint32_t slot, int32_t start)
{
    STR_tdst_Char* c = CharAt(t, slot, start);
    return c ? c->ul_Colour : 0;
}

void STR_SetCharsFont(STR_tdst_Text* t, uint32_t slot, int32_t start, int32_t count, int32_t font, int32_t match)
{
    // A negative match changes all fonts, 0 to 255 that font alone, and 256 to 511 all but match -
    // 256, so 258 spares font 2.
    if (match >= 512) return;
    ForRange(t, slot, start, count, [&](STR_tdst_Char& c) {
        const int32_t f = int32_t((c.ul_Code >> 8) & 0xFF);
        const bool change = match < 0 || (match < 256 ? f == match : f != match - 256);
        if (change) c.ul_Code = (c.ul_Code & ~0xFF00u) | uint32_t(font & 0xFF) << 8;
    });
}

void STR_SetCharPosition(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, const MATH_tdst_Vector* p)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return;
    const Range r = Resolve(t, s, start, count);
    if (r.count <= 0) return;
    // Only the first character is placed here; the layout then puts the rest of the range after
    // it. Characters beyond the range keep their places.
    r.chars[r.first].w_X = STR_w_Pixels(float(t->uw_ScreenWidth) * p->x);
    r.chars[r.first].w_Y = STR_w_Pixels(float(t->uw_ScreenHeight) * p->y);
    if (!(s->uw_Flags & STR_Cuw_NoRelayout)) STR_LayoutChars(t, slot, uint32_t(r.first), r.count);
}

void STR_SetCharsSize(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, float w, float h)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return;
    SetGlyphMaterial(o);
    const Range r = Resolve(t, s, start, count);
    const float sw = float(t->uw_ScreenWidth), sh = float(t->uw_ScreenHeight);
    GDI_tdst_DisplayData* view = GDI_gpst_MainDisplay;
    for (int32_t i = 0; i < r.count; ++i)
    {
        STR_tdst_Char& c = r.chars[r.first + i];
        if (w > 0.0f && h > 0.0f)
        {
            c.w_W = STR_w_Pixels(w * sw);
            c.w_H = STR_w_Pixels(h * sh);
            continue;
        }
        const uint32_t code = c.ul_Code & 0xFF;
        const TEX_tdst_FontTable* f = STR_GetFontTable(t, int32_t((c.ul_Code >> 8) & 0xFF));
        const TEX_tdst_Glyph* g = (f && code >= 32) ? &f->ast_Glyphs[code - 32] : nullptr;
        // A negative width is a scale on the glyph's size in texels, used for the height too.
        // 0.0015625 is 1/640 and 0.0020833334 is 1/480, so -1 shows a glyph 16 texels wide as 16
        // pixels in a viewport 640 wide and as 32 in one of 1280.
        if (w < 0.0f && g && view)
        {
            c.w_W = STR_w_Pixels(std::nearbyint(-w * float(f->uw_TextureWidth) * view->st_Camera.f_ViewportWidth *
                                           (g->f_U1 - g->f_U0) * 0.0015625f));
            c.w_H = STR_w_Pixels(std::nearbyint(-w * float(f->uw_TextureHeight) * view->st_Camera.f_ViewportHeight *
                                           (g->f_V1 - g->f_V0) * 0.0020833334f));
        }
        else
        {
            c.w_W = STR_w_Pixels(w * sw);
            const float du = g ? g->f_U1 - g->f_U0 : 0.0f;
            // The height follows the glyph's proportions; without a glyph, or with one of no
            // width, it equals the pixel width.
            c.w_H = (g && du != 0.0f) ? STR_w_Pixels(sh * w * (g->f_V1 - g->f_V0) / du) : c.w_W;
        }
    }
    if (!(s->uw_Flags & STR_Cuw_NoRelayout)) STR_LayoutChars(t, slot, 0, -1);
}

void STR_ToUpper(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count)
{
    ForRange(STR_GetObjectText(o), slot, start, count, [](STR_tdst_Char& c) {
        const uint32_t code = c.ul_Code & 0xFF;
        if (code >= 97 && code <= 122) c.ul_Code -= 32;
    });
}

void STR_SetStringFrameGlyph(OBJ_tdst_GameObject* o, uint32_t slot, uint8_t font, uint8_t code)
{
    if (STR_tdst_String* s = Slot(STR_GetObjectText(o), slot))
    {
        s->uc_FrameFont = font;
        s->uc_FrameGlyph = code;
    }
}

void STR_SetStringBox(OBJ_tdst_GameObject* o, uint32_t slot, float left, float top, float right, float bottom)
{
    if (STR_tdst_String* s = Slot(STR_GetObjectText(o), slot))
    {
        // Stored as left, right, top, bottom, unlike the order of the arguments. With
        // STR_Cuw_FrameFollows set, the next draw overwrites the box.
        s->af_FrameBox[0] = left;
        s->af_FrameBox[1] = right;
        s->af_FrameBox[2] = top;
        s->af_FrameBox[3] = bottom;
    }
}

void STR_SetStringFrameMargin(OBJ_tdst_GameObject* o, uint32_t slot, float margin)
{
    // A fraction of the screen added on all four sides: on 640 by 480, 0.01 is 6.4 pixels across
    // and 4.8 down.
    if (STR_tdst_String* s = Slot(STR_GetObjectText(o), slot)) s->f_FrameMargin = margin;
}

void STR_SetStringFrameColor(OBJ_tdst_GameObject* o, uint32_t slot, uint32_t colour)
{
    if (STR_tdst_String* s = Slot(STR_GetObjectText(o), slot))
        for (uint32_t& c : s->aul_FrameColours) c = colour;
}

void STR_SetStringFrameColors(OBJ_tdst_GameObject* o, uint32_t slot, const uint32_t colours[4])
{
    if (STR_tdst_String* s = Slot(STR_GetObjectText(o), slot)) std::memcpy(s->aul_FrameColours, colours, 16);
}

// The result is in pixels relative to the string, before alignment. An empty range or unusable
// slot leaves the start values, with min above max, and callers have to expect that.
void STR_GetExtent(STR_tdst_Text* t, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* min,
                   MATH_tdst_Vector* max)
{
    *min = MATH_tdst_Vector{10000.0f, 10000.0f, 0.0f};
    *max = MATH_tdst_Vector{-10000.0f, -10000.0f, 0.0f};
    ForRange(t, slot, start, count, [&](STR_tdst_Char& c) {
        min->x = std::min(min->x, float(c.w_X));
        min->y = std::min(min->y, float(c.w_Y));
        max->x = std::max(max->x, float(c.w_X + c.w_W));
        max->y = std::max(max->y, float(c.w_Y + c.w_H));
    });
}

namespace
{

void Extent(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* min,
            MATH_tdst_Vector* max, float* sw, float* sh)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    // Called even without a text, so that both corners are set; 640 and 480 then keep the callers'
    // divisions defined.
    STR_GetExtent(t, slot, start, count, min, max);
    *sw = t ? float(t->uw_ScreenWidth) : 640.0f;
    *sh = t ? float(t->uw_ScreenHeight) : 480.0f;
}

}  // namespace

void STR_GetMin(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* out)
{
    MATH_tdst_Vector a, b;
    float w, h;
    Extent(o, slot, start, count, &a, &b, &w, &h);
    *out = MATH_tdst_Vector{a.x / w, a.y / h, 0.0f};
}

void STR_GetMax(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* out)
{
    MATH_tdst_Vector a, b;
    float w, h;
    Extent(o, slot, start, count, &a, &b, &w, &h);
    *out = MATH_tdst_Vector{b.x / w, b.y / h, 0.0f};
}

void STR_GetSize(OBJ_tdst_GameObject* o, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* out)
{
    MATH_tdst_Vector a, b;
    float w, h;
    Extent(o, slot, start, count, &a, &b, &w, &h);
    *out = MATH_tdst_Vector{(b.x - a.x) / w, (b.y - a.y) / h, 0.0f};
}

void STR_GetLineExtent(STR_tdst_Text* t, uint32_t slot, int32_t firstChar, float* left, float* right)
{
    *left = 10000.0f;
    *right = -10000.0f;
    STR_tdst_String* s = UsableSlot(t, slot);
    if (!s) return;
    const STR_tdst_Char* c = t->dst_Chars + s->uw_First;
    for (int32_t i = std::max(firstChar, 0); i < s->uw_Count; ++i)
    {
        // The layout returns each line to the x of its first character, so an x of 0 means a new
        // line as long as the string starts at 0. firstChar itself is exempt, being the start of
        // the line measured.
        if (i > firstChar && c[i].w_X == 0) break;
        *left = std::min(*left, float(c[i].w_X));
        *right = std::max(*right, float(c[i].w_X + c[i].w_W));
    }
}

void STR_ClearKeyList()
{
    s_KeyCount = 0;
}

int32_t STR_AddKey(uint32_t key)
{
    if (s_KeyCount >= kMaxKeys) return 0;
    s_Keys[s_KeyCount] = key;
    return int32_t(s_KeyCount++);
}

void STR_FindTextEffect(STR_tdst_Text* t, int32_t id)
{
    // Ids are unique across texts, so a match needs no look at t. The answer is left in
    // STR_gpst_CurrentEffect, null when nothing is found. It points into the effect array, so
    // removals have to clear it.
    if (STR_gpst_CurrentEffect && STR_gpst_CurrentEffect->l_Id == id) return;
    STR_gpst_CurrentEffect = nullptr;
    if (!t) return;
    for (uint32_t i = 0; i < t->uc_EffectCount; ++i)
        if (t->ast_Effects[i].l_Id == id)
        {
            STR_gpst_CurrentEffect = &t->ast_Effects[i];
            return;
        }
}
