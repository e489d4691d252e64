// Random 52-byte messages into the kit companion's message box. Each input
// loads the companion tests' kit world (the companion of her model, started
// and registered as content starts her, an attacker, an order object, the
// managers and neighbours as the enemies' world writes them, the camera as a
// message probe and a small navigation grid), and reads a list of messages:
// each an id (hurt 1, event 2, control 7, now and then any other word), a
// value 3 among those her handlers test (the hurts' class and kind, the
// events' and controls' numbers) or any word, a sender and a second object
// among the world's objects, no object, a stale handle (an object of an
// earlier input's world, or a live handle of another generation) or any
// word, value 4 now and then 1000, and the floats (now and then a large
// value, an infinity or a NaN); every few messages a frame runs the world.
// After every frame her life must lie within -1 and 5, her state within 1
// and 6 and her matrix be finite. The fatal report is an accepted end of an
// input; the world goes after each input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/companion/TalweCommon.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/CompanionWorld.h"

namespace
{
using companiontest::CompanionWorld;
using namespace talwe;

constexpr size_t kMaxMessages = 64;
constexpr int32_t kHurts[] = {0x14, 0x16, 0xc1, 0x21, 0x11, 0x15};
constexpr int32_t kEvents[] = {110, 111, 218, 219, 300, 301, 303, 304, 320, 330,
                               331, 333, 336, 337, 338, 339, 340, 341, 353, 354};
constexpr int32_t kControls[] = {1, 2, 3, 8};

/// Handles of the objects of the last input's world (0 before the first):
/// stale in this one.
uint32_t g_Stale[3] = {};

struct Scene
{
    CompanionWorld w;
    uint32_t attacker = 0, order = 0, spot = 0;
};

void Check(const CompanionWorld& w)
{
    const Vars v = w.Vars();
    const int32_t life = v.Get(i_Life), state = v.Get(i_State);
    if (life < -1 || life > 5) FUZZ_Fail("her life", life);
    if (state < 1 || state > 6) FUZZ_Fail("her state", state);
    const MATH_tdst_Vector pos = PosOf(w.c), sight = SightOf(w.c);
    if (!IsFinite(pos) || !IsFinite(sight))
        FUZZ_Fail("her matrix", pos.x + pos.y + pos.z + sight.x + sight.y + sight.z);
}

void Frame(CompanionWorld& w)
{
    w.Frame();
    Check(w);
}

uint32_t ObjectWord(FuzzReader& in, const Scene& s)
{
    OBJ_tdst_GameObject* objects[] = {s.w.c, s.w.hero(), s.w.Object(s.attacker), s.w.Object(s.order),
                                      s.w.Object(s.spot), s.w.e.actorManagerObject};
    const uint8_t pick = in.Byte() % 10;
    if (pick < std::size(objects)) return AI_ObjectToValue(objects[pick]);
    if (pick == 6) return 0u;
    if (pick == 7) return g_Stale[in.Byte() % std::size(g_Stale)];
    // A live handle of another generation.
    if (pick == 8) return AI_ObjectToValue(objects[in.Byte() % std::size(objects)]) + (1u << AI_Cul_HandleIndexBits);
    return uint32_t(in.Word());
}

/// Mostly small values in quarter steps; now and then a large one, an
/// infinity or a NaN.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick == 253) return -std::numeric_limits<float>::infinity();
    if (pick == 252) return 2000.0f;
    if (pick >= 240) return float(pick - 240) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const int32_t ids[] = {1, 1, 2, 2, 2, 7, 7};
    const uint8_t id = in.Byte() % (std::size(ids) + 1);
    m.l_Id = id < std::size(ids) ? ids[id] : in.Word();
    m.ul_Sender = ObjectWord(in, s);
    m.ul_Object2 = ObjectWord(in, s);
    const bool known = in.Byte() % 4 != 0;
    m.l_Int1 = in.Word();
    if (m.l_Id == 1 && known) m.l_Int1 = kHurts[in.Byte() % std::size(kHurts)];
    if (m.l_Id == 2 && known) m.l_Int1 = kEvents[in.Byte() % std::size(kEvents)];
    if (m.l_Id == 7 && known) m.l_Int1 = kControls[in.Byte() % std::size(kControls)];
    m.l_Int2 = in.Byte() % 4 == 0 ? 1000 : in.Word();
    float* floats[8] = {&m.af_Vector1[0], &m.af_Vector1[1], &m.af_Vector1[2], &m.af_Vector2[0],
                        &m.af_Vector2[1], &m.af_Vector2[2], &m.f_Float1,      &m.f_Float2};
    for (float* f : floats) *f = AnyFloat(in);
    return m;
}

void Messages(FuzzReader& in, Scene& s)
{
    FUZZ_StepsWithFrames(
        in, kMaxMessages,
        [&] {
            AI_tdst_Message m = Message(in, s);
            AI_EvalFunc_MSGSend_C(s.w.c, &m);
        },
        [&] { Frame(s.w); });
}

int OneInput(const uint8_t* data, size_t size)
{
    uint32_t handles[3] = {};
    FUZZ_RunScene([&] {
        Scene s;
        s.attacker = s.w.AddMark({4, 0, 0});
        s.spot = s.w.AddMark({-2, 1, 0});
        s.order = s.w.AddOrder({1, 0, 0}, {{order::i_OrderKind.offset, 0}, {order::o_OrderTarget.offset, s.spot}});
        s.w.companion.SetKey(At(ao_InitialOrders, 0), s.order);
        s.w.e.Grid({"#########", "#.......#", "#...o...#", "#.......#", "#########"}, -4.5f, -2.5f);
        s.w.Load();
        handles[0] = AI_ObjectToValue(s.w.c);
        handles[1] = AI_ObjectToValue(s.w.Object(s.attacker));
        handles[2] = AI_ObjectToValue(s.w.Object(s.order));
        FuzzReader in(data, size);
        Messages(in, s);
    });
    std::copy(std::begin(handles), std::end(handles), std::begin(g_Stale));
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
