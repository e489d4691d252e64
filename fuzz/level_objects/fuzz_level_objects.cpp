// Random messages and valve turns into a kit forge and a kit carrier
// mechanism. Each input loads the level tests' kit world with a forge of
// four valves (rotating levers that tell it their turns) and its seventeen
// effect objects, and a carrier mechanism of four carriers, then reads a
// list of steps: a message to the forge or the mechanism (id 2 with a
// valve code, 7 with a broadcast value, 110/111 or any word; the sender
// one of the valves, another object or any word), a turn of a valve by a
// small angle, or a frame of 0 to 1 s. After every step the forge's state
// is one of its nine, its positions are 1 to 4, its timed pipes stay packed
// within their ten entries and the words after them are untouched. The
// fatal report is an accepted end of an input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "contentkit/PuzzleWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/levels/LVLforges.h"
#include "scripts/pending/SCRpending.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/LevelWorld.h"

namespace
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;

constexpr size_t kMaxSteps = 96;
constexpr uint32_t kForgeKey = 0x3d7e0001u, kForgeModel = 0x3d7e0002u, kEffectKeys = 0x3d7f0000u;
constexpr uint32_t kMechanismModel = 0x3d7e0101u, kOwnerKey = 0x3d7e0180u;

[[noreturn]] void Fail(const char* what, int32_t value)
{
    std::fprintf(stderr, "==FUZZ== forge %s: %d\n", what, value);
    std::abort();
}

struct Scene
{
    LevelWorld w;
    size_t forge = 0, mechanism = 0, valves[4] = {};

    Scene()
    {
        contentkit::ForgeObjects o;
        for (int k = 0; k < 4; ++k)
        {
            valves[k] = w.c.e.AddOther(contentkit::ForgeValveModel(kForgeKey), contentkit::kRotatingLeverModelKey,
                                       {float(k) * 2.0f, 4, 0});
            o.valves[k] = w.c.e.OtherKey(valves[k]);
            o.partners[k] = w.AddMark({float(k) * 2.0f, 6, 0});
        }
        o.receivers[0] = w.AddMark({0, -4, 0});
        for (int e = 0; e < 17; ++e)
        {
            herotest::HeroWorld::Marker m{kEffectKeys + uint32_t(e)};
            m.particles = contentkit::ParticleGenerator{};
            w.c.e.world.markers.push_back(m);
        }
        for (int s = 0; s < 9; ++s) o.pipes[s] = kEffectKeys + uint32_t(s);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j) o.flows[k][j] = kEffectKeys + 9u + uint32_t(2 * k + j);
        leveltest::ModelKeys forgeKeys;
        forgeKeys.main = lvl::kForgeMainKey;
        forgeKeys.init = lvl::kForgeInitKey;
        forgeKeys.others = {lvl::kForgePipeTimerKey};
        forge = w.AddModelAt(kForgeKey, LevelLayout::Forge, kForgeModel, forgeKeys, contentkit::ForgeWords(o));

        contentkit::CarrierObjects c;
        for (int k = 0; k < 4; ++k)
        {
            c.carriers[k][lvl::kCarrierMover] = w.AddMark({float(k) * 3.0f, 8, 0});
            auto& mover = w.c.e.world.wordObjects.back();
            mover.eventsKey = mover.key + 0x100u;
            w.c.e.world.extraFiles.push_back({mover.eventsKey, contentkit::WaitTrackList({0.3f, 0.5f, 0.2f, 0.4f})});
            c.carriers[k][lvl::kCarrierCarried] = w.AddMark({float(k) * 3.0f, 9, 0});
        }
        c.centre = w.AddMark({2, 3, 1});
        c.ownerKey = int32_t(kOwnerKey);
        c.beamTime = herotest::HeroWorld::kStartClock;
        leveltest::ModelKeys carrierKeys;
        carrierKeys.init = lvl::kCarrierInitKey;
        carrierKeys.start = lvl::kCarrierStartKey;
        carrierKeys.others = {lvl::kCarrierMessagesKey, lvl::kCarrierSequenceKey};
        mechanism = w.AddModel(LevelLayout::CarrierMechanism, kMechanismModel, carrierKeys, contentkit::CarrierWords(c));
        w.Load();
    }
    OBJ_tdst_GameObject* Valve(int k) const { return w.c.e.others.at(valves[k]); }
};

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte() % 8;
    m.l_Id = id < 4 ? 2 : id < 6 ? 7 : id == 6 ? 110 + in.Byte() % 2 : in.Word();
    const int32_t codes[] = {239, 240, 207, 206, 1, 2, 3};
    const uint8_t code = in.Byte() % 9;
    m.l_Int1 = code < 7 ? codes[code] : in.Word();
    const uint8_t pick = in.Byte() % 8;
    m.ul_Sender = pick < 4   ? AI_ObjectToValue(s.Valve(pick))
                  : pick < 6 ? AI_ObjectToValue(pick == 4 ? s.w.Hero() : s.w.Model(s.mechanism))
                             : uint32_t(in.Word());
    m.l_Int2 = in.Word();
    return m;
}

void Check(const Scene& s, uint32_t partner1, uint32_t pipe2)
{
    const auto word = [&s](uint32_t offset) { return int32_t(s.w.Word(s.forge, offset)); };
    const int32_t state = word(56);
    if (state < 0 || state > 8) Fail("state", state);
    for (uint32_t k = 0; k < 4; ++k)
        if (word(68 + 4 * k) < 1 || word(68 + 4 * k) > 4) Fail("position", word(68 + 4 * k));
    bool free = false;
    for (uint32_t k = 0; k < 10; ++k)
    {
        const bool empty = word(120 + 4 * k) == 0;
        if (free && !empty) Fail("timed pipe after a free entry", int32_t(k));
        free = free || empty;
    }
    if (s.w.Word(s.forge, 160) != partner1) Fail("o_Partner1 overwritten", word(160));
    if (s.w.Word(s.forge, 164) != pipe2) Fail("o_Pipe2 overwritten", word(164));
}

int OneInput(const uint8_t* data, size_t size)
{
    try
    {
        Scene s;
        const uint32_t partner1 = s.w.Word(s.forge, 160), pipe2 = s.w.Word(s.forge, 164);
        FuzzReader in(data, size);
        for (size_t n = 0; n < kMaxSteps && in.More(); ++n)
        {
            const uint8_t kind = in.Byte() % 8;
            if (kind < 3)
            {
                AI_tdst_Message m = Message(in, s);
                AI_EvalFunc_MSGSend_C(s.w.Model(kind == 0 ? s.mechanism : s.forge), &m);
            }
            else if (kind < 6)
            {
                float applied = 0.0f;
                const int8_t step = int8_t(in.Byte());
                IO_RotatingLever_fnf_Turn(s.Valve(in.Byte() % 4), &applied, float(step) / 64.0f, 0);
            }
            else
                s.w.Frame(float(in.Byte() % 61) / 60.0f + 1.0f / 60.0f);
            Check(s, partner1, pipe2);
        }
        s.w.Frame();
        Check(s, partner1, pipe2);
    }
    catch (const FuzzFatalReport&)
    {
    }
    scr::pending::Clear();
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
