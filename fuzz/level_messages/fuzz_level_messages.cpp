// Random 52-byte messages into kit level controllers of each storage
// variant: 1500 (bits, request 352 only), 4000 (array form), 3500 and 6100
// (bits, restore step, timed tasks), 2500 (64-bit pairs, the keeper's
// record), 2400 and 2200 (gated; 2200 reads values 1 and 2 of request 352),
// 3100, 7400, 1100, 7300 and 0to9 (timed tasks; 0to9 without a base), 2600
// (array form, no record), 7200 (gated, its 7203 opening the gate), 6200
// (any id), 1200 (game flags) and 5100 (restore step, follow-ups) run by
// the world's frames, and bare rows run
// directly through the protocol's main (2500's 64-bit pairs, 6200's any id,
// 0to34's gate and indexes past 31). Each input loads the level tests' kit
// world and reads a list of messages: an id (2, 7, now and then any word),
// value 3 among 350, 351, 352, 1 or any word, value 4 near a controller's
// base or any word, sender and second object among the world's objects or
// any word, values 1 and 2 small or any bits; every few messages a frame runs. After each message handled by
// a bare row, its three flag words may differ only at the bit of the index
// the request names. The fatal report is an accepted end of an input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/levels/LVLprotocol.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/LevelWorld.h"

namespace
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;

constexpr size_t kMaxMessages = 64;
constexpr int32_t kBases[] = {1500, 4000, 3500, 2500, 6200, 0,    200,  -1,   2400, 2200,
                              6100, 3100, 7400, 1100, 7300, 2600, 7200, 1200, 5100};
constexpr size_t kBuilt = 17;
const char* const kBareRows[] = {"Level_Controller_2500", "Level_Controller_6200", "Level_Controller_0to34"};

void Fail(const char* what, const char* row, uint32_t before, uint32_t after)
{
    std::fprintf(stderr, "==FUZZ== %s of %s: %08x -> %08x\n", what, row, before, after);
    std::abort();
}

struct Scene
{
    LevelWorld w;
    size_t built[kBuilt] = {};
    size_t bare[3] = {};
};

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte() % 8;
    m.l_Id = id < 5 ? 2 : id < 7 ? 7 : in.Word();
    const int32_t codes[] = {350, 351, 352, 1};
    const uint8_t code = in.Byte() % 6;
    m.l_Int1 = code < 4 ? codes[code] : in.Word();
    const uint8_t sub = in.Byte();
    m.l_Int2 = sub < 200 ? kBases[sub % std::size(kBases)] + int8_t(in.Byte()) : in.Word();
    OBJ_tdst_GameObject* objects[] = {s.w.Hero(), s.w.Companion(), s.w.Io(), s.w.Model(s.built[0])};
    const uint8_t pick = in.Byte() % 6;
    m.ul_Sender = pick < 4 ? AI_ObjectToValue(objects[pick]) : uint32_t(in.Word());
    m.ul_Object2 = uint32_t(in.Word());
    for (float* value : {&m.f_Float1, &m.f_Float2})
    {
        const uint8_t kind = in.Byte() % 4;
        const uint32_t bits = uint32_t(in.Word());
        if (kind == 0)
            std::memcpy(value, &bits, 4);
        else
            *value = kind == 1 ? 0.0f : float(bits % 1200u) / 1000.0f;
    }
    return m;
}

/// The bit of the row's word the request may touch: -1 for none.
int32_t BitOf(const lvl::ControllerDesc& row, const lvl::WordSpec& word, int32_t n, uint32_t pos)
{
    if (n < 0) return -1;
    if (word.form == lvl::WordForm::Pair) return uint32_t(n < 32 ? word.pos : word.pos2) == pos ? n & 31 : -1;
    (void)row;
    return n & 31;
}

void CheckWord(const char* name, const lvl::ControllerDesc& row, const lvl::WordSpec& word, int32_t n,
               LevelWorld& w, size_t model, const uint32_t (&before)[2])
{
    if (word.form == lvl::WordForm::None || word.form == lvl::WordForm::Array) return;
    const uint32_t positions[2] = {uint32_t(word.pos), word.form == lvl::WordForm::Pair ? uint32_t(word.pos2) : 0u};
    for (int k = 0; k < (word.form == lvl::WordForm::Pair ? 2 : 1); ++k)
    {
        const uint32_t after = w.Word(model, positions[k]);
        const int32_t bit = BitOf(row, word, n, positions[k]);
        const uint32_t allowed = bit < 0 ? 0u : 1u << bit;
        if ((after ^ before[k]) & ~allowed) Fail(name, row.name, before[k], after);
    }
}

void Snap(LevelWorld& w, size_t model, const lvl::WordSpec& word, uint32_t (&out)[2])
{
    out[0] = word.form == lvl::WordForm::None || word.form == lvl::WordForm::Array ? 0u : w.Word(model, uint32_t(word.pos));
    out[1] = word.form == lvl::WordForm::Pair ? w.Word(model, uint32_t(word.pos2)) : 0u;
}

void Bare(Scene& s, size_t i, AI_tdst_Message m)
{
    const lvl::ControllerDesc& row = *lvl::FindController(kBareRows[i]);
    const size_t model = s.bare[i];
    uint32_t active[2], started[2], completed[2];
    Snap(s.w, model, row.active, active);
    Snap(s.w, model, row.started, started);
    Snap(s.w, model, row.completed, completed);
    AI_EvalFunc_MSGSend_C(s.w.Model(model), &m);
    lvl::RunMain(row, lvl::ControllerBodies{}, s.w.Model(model));
    const int32_t n = lvl::RequestIndex(row, m.l_Int1, m.l_Int2);
    CheckWord("ul_Active", row, row.active, n, s.w, model, active);
    CheckWord("ul_Started", row, row.started, n, s.w, model, started);
    CheckWord("ul_Completed", row, row.completed, n, s.w, model, completed);
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        Scene s;
        s.built[0] = s.w.AddModel(LevelLayout::Controller1500, 0x3d730001u, leveltest::Keys1500(), {{8, 0x3d7f0001u}});
        s.built[1] = s.w.AddModel(LevelLayout::Controller4000, 0x3d730002u, leveltest::Keys4000());
        s.built[2] = s.w.AddModel(LevelLayout::Controller3500, 0x8a000006u, leveltest::Keys3500(),
                                  {{44, 0x3d7f0003u}, {48, 1}});
        const size_t keeper = s.w.AddModel(LevelLayout::Keeper, 0x3d730020u, {}, {{0, 0x3d7f0005u}});
        s.built[3] = s.w.AddModel(LevelLayout::Controller2500, 0x6400076du, leveltest::Keys2500(),
                                  {{64, s.w.ModelKey(keeper)}, {72, 0x3d7f0004u}, {76, 1}});
        s.built[4] = s.w.AddModel(LevelLayout::Controller2400, 0x64000818u, leveltest::Keys2400(),
                                  {{44, 0x3d7f0006u}, {48, 1}});
        s.built[5] = s.w.AddModel(LevelLayout::Controller2200, 0x640005eeu, leveltest::Keys2200(),
                                  {{56, 0x3d7f0007u}, {60, 1}});
        s.built[6] = s.w.AddModel(LevelLayout::Controller6100, 0x8a000292u, leveltest::Keys6100(),
                                  {{40, 0x3d7f0004u}, {44, 1}});
        s.built[7] = s.w.AddModel(LevelLayout::Controller3100, 0x3d730004u, leveltest::Keys3100(), {{44, 0x3d7f0005u}});
        s.built[8] = s.w.AddModel(LevelLayout::Controller7400, 0x3d730005u, leveltest::Keys7400(), {{32, 0x3d7f0006u}});
        s.built[9] = s.w.AddModel(LevelLayout::Controller1100, 0x3d730006u, leveltest::Keys1100(), {{36, 0x3d7f0007u}});
        s.built[10] = s.w.AddModel(LevelLayout::Controller7300, 0x3d730007u, leveltest::Keys7300(), {{28, 0x3d7f0008u}});
        s.built[11] = s.w.AddModel(LevelLayout::Controller0to9, 0x3d730008u, leveltest::Keys0to9(), {{20, 0x3d7f0009u}});
        s.built[12] = s.w.AddModel(LevelLayout::Controller2600, 0x3d730009u, leveltest::Keys2600());
        s.built[13] = s.w.AddModel(LevelLayout::Controller7200, 0x3d73000au, leveltest::Keys7200(), {{16, 0x3d7f000au}});
        s.built[14] = s.w.AddModel(LevelLayout::Controller6200, 0x3d73000bu, leveltest::Keys6200(), {{20, 0x3d7f000bu}});
        s.built[15] = s.w.AddModel(LevelLayout::Controller1200, 0x3d73000cu, leveltest::Keys1200(), {{20, 0x3d7f000cu}});
        s.built[16] = s.w.AddModel(LevelLayout::Controller5100, 0x640014dau, leveltest::Keys5100(),
                                   {{40, 0x3d7f000du}, {44, 1}});
        for (size_t i = 0; i < std::size(kBareRows); ++i)
            s.bare[i] = s.w.AddModel(LevelLayout::PlainController, 0x3d730010u + uint32_t(i), {});
        s.w.Load();
        FuzzReader in(data, size);
        const uint8_t gates = in.Byte();
        for (int32_t bit : {7, 8, 9, 18})
            if (gates & (1u << bit % 8)) Actor_Manager_fnv_SetFlag(s.w.c.Object(0x080003b6u), bit, 1);
        FUZZ_Steps(
            in, kMaxMessages,
            [&] {
                const AI_tdst_Message m = Message(in, s);
                const uint8_t to = in.Byte() % (kBuilt + std::size(kBareRows));
                if (to < kBuilt)
                {
                    AI_tdst_Message copy = m;
                    AI_EvalFunc_MSGSend_C(s.w.Model(s.built[to]), &copy);
                }
                else if (to == kBuilt && in.Byte() % 4 == 0)
                    s.w.Reload();
                else
                    Bare(s, to - kBuilt, m);
                if (in.Byte() % 3 == 0) s.w.Frame(0.5f);
            },
            [&] { s.w.Frame(); });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
