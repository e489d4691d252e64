// Random 52-byte messages into the hero's message hub. Each input loads a
// kit-built hero (the hero model written by the content kit, read through the
// object reader with the AI instance it names) with the ray caster and one
// more sender, activates it (animation attached, event 5, a frame) and reads
// a list of messages: each picks an id (hurt 1, event 2, script control 7, or
// any other word), a sender and a second object among the world's objects, no
// object or any word, the two integers among the values the hub tests or any
// word, and fills the floats from the input; every few messages a frame runs
// the AI pass, after which the hero's take-control count must not be below 0
// and its life must lie within 0 and 250. Hurts and events get their packed
// types and numbers, the floats now and then a large value, an infinity or a
// NaN.
// The fatal report is an accepted end of an input. The world goes after each
// input, as a level's end frees it; the engine heap is checked around it.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "anim/ANIplayer.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
constexpr uint32_t kHero = 0xcc000431u, kCaster = 0x330057fdu, kSender = 0x3d00f001u;
constexpr uint32_t kInstance = 0x3d00f002u, kModel = 0x3d00f003u;
constexpr size_t kMaxMessages = 64;

std::string Path()
{
    return "/dev/shm/fuzz_hero_messages_" + std::to_string(getpid()) + ".BF";
}

/// The container: the hero (active, saving under a factory key, with its
/// action kit), the caster and a plain sender.
std::string Container()
{
    contentkit::HeroModel model;
    model.initWords[hero::mb_Active.offset] = 1;
    model.initWords[hero::mk_FactoryKey.offset] = 0x77;
    contentkit::ContainerWriter kit;
    contentkit::AiWriter w;
    kit.AddFile(kHero, contentkit::WriteGao(contentkit::HeroGao(model, kInstance), false));
    kit.AddFile(kCaster, contentkit::WriteGao(contentkit::PlacedGao(0), false));
    kit.AddFile(kSender, contentkit::WriteGao(contentkit::PlacedGao(0), false));
    kit.AddFile(kInstance, w.Instance(kModel, 0));
    for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModel, w)) kit.AddFile(key, bytes);
    for (const auto& [key, bytes] : contentkit::HeroActionKitFiles(model)) kit.AddFile(key, bytes);
    return kit.Build();
}

struct Scene
{
    WOR_tdst_World world{};
    OBJ_tdst_GameObject* objects[3] = {};  ///< hero, caster, sender
};

/// Reads the objects into a new world and activates the hero; false when the
/// kit's objects did not load.
bool Load(Scene& s)
{
    const uint32_t keys[3] = {kHero, kCaster, kSender};
    if (!FUZZ_LoadWorldObjects(&s.world, keys, 3, s.objects)) return false;
    OBJ_tdst_GameObject* h = s.objects[0];
    if (!h->pst_Extended || !h->pst_Extended->pst_AI) return false;
    ANI_AttachAnimation(h, &s.world);
    AI_TriggerEvent(h, 5);
    return true;
}

/// Frees the world with its objects and what the input left behind.
void Unload(Scene& s)
{
    if (OBJ_tdst_GameObject* h = s.objects[0]) AI_EvalFunc_MSGClearAll_C(h);
    for (OBJ_tdst_GameObject*& o : s.objects)
    {
        if (!o) continue;
        WOR_World_DeactivateObject(o, &s.world);
        WOR_World_RemoveObject(&s.world, o);
        OBJ_GameObject_Remove(o, false);
        o = nullptr;
    }
    WOR_World_Close(&s.world);
    WOR_gpst_CurrentWorld = nullptr;
    AI_Factory_FreeAll(true);
    LOA_ClearAddressTables();
}

void Frame(Scene& s)
{
    TIM_gf_FrameTime = 1.0f / 60.0f;
    TIM_gf_Time += TIM_gf_FrameTime;
    AI_RunWorld(&s.world);
    const int32_t locks = hero::Vars(s.objects[0]->pst_Extended->pst_AI).Get(hero::mi_ControlLockCount);
    if (locks < 0)
    {
        std::fprintf(stderr, "==FUZZ== the hero's take-control count fell to %d\n", locks);
        std::abort();
    }
    const int32_t life = hero::Vars(s.objects[0]->pst_Extended->pst_AI).Get(hero::mi_Life);
    if (life < 0 || life > 250)
    {
        std::fprintf(stderr, "==FUZZ== the hero's life is %d\n", life);
        std::abort();
    }
}

uint32_t ObjectWord(FuzzReader& in, const Scene& s)
{
    const uint8_t pick = in.Byte() % 6;
    if (pick < 3) return AI_ObjectToValue(s.objects[pick]);
    return pick == 3 ? 0u : uint32_t(in.Word());
}

int32_t IntWord(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    return pick < 240 ? int32_t(pick % 8) : in.Word();
}

/// Mostly small values in quarter steps; now and then a damage-sized one, an
/// infinity or a NaN.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick >= 240) return float(pick - 240) * 100.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte() % 5;
    m.l_Id = id == 0 ? 1 : id == 1 ? 2 : id == 2 || id == 3 ? 7 : in.Word();
    m.ul_Sender = ObjectWord(in, s);
    m.ul_Object2 = ObjectWord(in, s);
    m.l_Int1 = IntWord(in);
    m.l_Int2 = IntWord(in);
    // Hurts get packed hurt and trap types, events the event numbers.
    if (m.l_Id == 1 && in.Byte() % 2) m.l_Int1 = in.Byte();
    if (m.l_Id == 2 && in.Byte() % 2) m.l_Int1 = 200 + in.Byte() % 72;
    float* floats[8] = {&m.af_Vector1[0], &m.af_Vector1[1], &m.af_Vector1[2], &m.af_Vector2[0],
                        &m.af_Vector2[1], &m.af_Vector2[2], &m.f_Float1,      &m.f_Float2};
    for (float* f : floats) *f = AnyFloat(in);
    return m;
}

void Messages(FuzzReader& in, Scene& s)
{
    Frame(s);
    for (size_t n = 0; n < kMaxMessages && in.More(); ++n)
    {
        AI_tdst_Message m = Message(in, s);
        AI_EvalFunc_MSGSend_C(s.objects[0], &m);
        if (in.Byte() % 3 == 0) Frame(s);
    }
    Frame(s);
}

int OneInput(const uint8_t* data, size_t size)
{
    Scene s;
    AI_ResetRegisters();
    try
    {
        if (!Load(s))
        {
            std::fprintf(stderr, "==FUZZ== the kit's hero did not load\n");
            std::abort();
        }
        FuzzReader in(data, size);
        Messages(in, s);
    }
    catch (const FuzzFatalReport&)
    {
    }
    Unload(s);
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FUZZ_Init();
    AI_BuildIdToRow();
    AI_BuildCompiledFunctions();
    FUZZ_OpenContainer(Container(), Path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
