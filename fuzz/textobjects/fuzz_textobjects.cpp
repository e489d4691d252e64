// Feeds the input to the text object's reader and, when it gives an object,
// to the formatter, the layout and the editing operations: the first four
// bytes are the object file's capacity word (taken modulo 4096 when it would
// be accepted, so that runs stay short), the next byte picks slots and string
// flags, and the rest is split at NUL bytes into texts.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/STRtext.h"
#include "sdk/MATHs/MATHinit.h"
#include "FuzzSupport.h"

static int OneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    FUZZ_Init();
    static const bool s_bInit = [] {
        MATH_Init();
        GFX_InitObjectTypes();
        STR_InitTextType();
        STR_SetTextVariable(0, "variable");
        return true;
    }();
    (void)s_bInit;
    uint32_t capacity;
    std::memcpy(&capacity, data, 4);
    if (capacity <= STR_Cul_MaxCapacity) capacity %= 4096;
    std::string file(8, '\0');
    file[0] = 10;
    file.append(reinterpret_cast<const char*>(&capacity), 4);
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 1);
    GFX_tdst_Object header{};
    uint32_t version = 0;
    if (!GFX_Object_ReadHeader(&header, &c, &version)) return 0;
    GFX_tdst_Object* go = STR_Load(&header, &c, 0, version);
    if (!go) return FUZZ_NoteRefused(), 0;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    v->pst_GO = GFX_Retain(go);
    const uint8_t pick = data[4];
    std::vector<std::string> texts;
    std::string current;
    for (size_t i = 5; i < size; ++i)
    {
        if (data[i] == 0)
        {
            texts.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(char(data[i]));
        }
    }
    texts.push_back(current);
    auto* t = reinterpret_cast<STR_tdst_Text*>(go);
    char buffer[64];
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const uint32_t slot = uint32_t(pick + i * 7) % 66;
        const int32_t start = int32_t(int8_t(pick ^ uint8_t(i))) - 20;
        STR_SetStringFlags(t, slot % 64, uint16_t((pick & 0x13) | ((i & 1) ? STR_Cuw_FontTablesOnly : 0)));
        switch ((pick + i) % 4)
        {
        case 0: STR_SetString(o, slot, texts[i].c_str()); break;
        case 1: STR_InsertString(o, slot, start, texts[i].c_str()); break;
        case 2: STR_DeleteChars(o, slot, start, int32_t(texts[i].size()) - 12); break;
        default: STR_SetFloat(o, slot, float(texts[i].size()) * 0.37f, int32_t(pick % 12) - 1); break;
        }
        STR_GetChars(o, slot, start, -1, buffer, sizeof buffer);
        STR_LayoutChars(t, slot % 64, uint32_t(pick % 5), int32_t(i) - 1);
        STR_SetVisibleLines(o, slot, int32_t(pick % 3), int32_t(i));
        STR_CountMarker(o, slot, start, -10 - int32_t(i % 16), int32_t(i));
        STR_GetLineLength(t, slot, int32_t(i % 3) - 1);
        STR_CountChars(t, texts[i].c_str());
    }
    OBJ_GameObject_Remove(o, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
