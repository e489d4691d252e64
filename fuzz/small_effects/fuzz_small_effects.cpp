// The small placed-object models in the encounter kit world: a screen flash,
// frame counters, a bone attachment without its bone, an actor registration,
// a back-and-forth mover, a soldier watch, the action grant (its removal
// after its merge when the input says), the weapon grant, the burst flash and
// the shock wave, whose content (the mover's leg and speed, the wave's
// scales, the weapon's kind word) comes from the input. The input then reads
// steps: frames of a few lengths, copies of the flash or of the wave made in
// play (the copies run, the placed objects stay idle), the burst triggered,
// and messages of any id and words to any of the models. After every frame:
// the counters counted every frame, the hero's actions at the grant's
// indexes are the grant's (or empty after its removal), the burst's scale is
// finite and at least 0.001 with its grey at most 150, and each running
// wave's rings are live objects or none. The fatal report is an accepted end
// of an input.

#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/SmallEffectsWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "scripts/encounters/managers/SmallEffectsVars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EncounterWorld.h"

namespace
{
using encountertest::EncounterWorld;
using encountertest::V;

constexpr size_t kMaxSteps = 96, kMaxCopies = 6;
constexpr uint32_t kPlainModel = 0x3d6b0b23u, kWeaponKey = 0x3d6c2c00u, kListenerKey = 0x3d6c2c01u;
constexpr uint32_t kUnmergeKey = 0x7b00142fu, kWatchClearKey = 0x3202a4fbu, kWatchCheckKey = 0x3202a4fcu;
constexpr float kFrames[] = {1.0f / 60.0f, 1.0f / 60.0f, 0.05f, 0.5f, 0.0f};

struct Scene
{
    EncounterWorld w;
    OBJ_tdst_GameObject *flash = nullptr, *counters = nullptr, *grant = nullptr, *burst = nullptr, *rings = nullptr;
    std::vector<OBJ_tdst_GameObject*> models;
    std::vector<uint32_t> copies;  ///< handles of the copies made in play
    bool removal = false;
    int32_t frames = 0;
};

void Build(Scene& s, FuzzReader& in)
{
    EncounterWorld& w = s.w;
    w.e.world.worldTable = true;
    const int32_t kind = in.Byte() % 4 == 0 ? in.Word() : int32_t(in.Byte() % 6);
    const std::pair<uint32_t, uint32_t> plain[] = {
        {contentkit::kShockRingKey, 0}, {contentkit::kShockCoreKey, 0}, {kWeaponKey, uint32_t(kind)}, {kListenerKey, 0}};
    for (const auto& [key, kindWord] : plain)
    {
        herotest::HeroWorld::WordObject o{key, kPlainModel, {{0x1c, kindWord}}};
        if (key == kListenerKey) o.identity = OBJ_C_IdentityFlag_Msg;
        w.e.world.wordObjects.push_back(o);
    }
    const float distance = FUZZ_AnyFloat(in), speed = FUZZ_AnyFloat(in), core = FUZZ_AnyFloat(in);
    float scales[5];
    for (float& f : scales) f = FUZZ_AnyFloat(in);
    s.removal = in.Byte() % 2 == 1;
    contentkit::EnemyModel grant = contentkit::ActionGrantModel();
    if (s.removal) grant.initTracks[1] = kUnmergeKey;
    contentkit::EnemyModel watch = contentkit::SoldierWatchModel();
    watch.initTracks[0] = kWatchClearKey;
    watch.initTracks[1] = kWatchCheckKey;
    contentkit::EnemyModel burst = contentkit::BurstFlashModel();
    burst.Set(encounters::burst::b_Trigger, in.Byte() % 2);
    const std::vector<contentkit::EnemyAction> granted = {{3, true, 30}, {5, false, 20}};
    const size_t flash = w.e.AddOther(contentkit::ScreenFlashModel(), contentkit::kScreenFlashModelKey, {2, 0, 0});
    const size_t counters =
        w.e.AddOther(contentkit::FrameCountersModel(), contentkit::kFrameCountersModelKey, {3, 0, 0});
    const size_t attach =
        w.e.AddOther(contentkit::BoneAttachmentModel(), contentkit::kBoneAttachmentModelKey, {4, 0, 0});
    const size_t reg =
        w.e.AddOther(contentkit::ActorRegistrationModel(), contentkit::kActorRegistrationModelKey, {5, 0, 0});
    const size_t mover = w.e.AddOther(contentkit::PingPongMoverModel(distance, speed),
                                      contentkit::kPingPongMoverModelKey, {2, 2, 0});
    const size_t watcher = w.e.AddOther(watch, contentkit::kSoldierWatchModelKey, {3, 2, 0});
    const size_t granter = w.e.AddOther(grant, contentkit::kActionGrantModelKey, {4, 2, 0}, 0.5f, granted);
    const size_t weapon =
        w.e.AddOther(contentkit::WeaponGrantModel(kWeaponKey), contentkit::kWeaponGrantModelKey, {5, 2, 0});
    const size_t bursts = w.e.AddOther(burst, contentkit::kBurstFlashModelKey, {2, -2, 0});
    const size_t wave = w.e.AddOther(contentkit::ShockRingsModel(core, scales), contentkit::kShockRingsModelKey,
                                     {3, -2, 0});
    w.Load();
    s.frames = 1;
    for (size_t i : {flash, counters, attach, reg, mover, watcher, granter, weapon, bursts, wave})
        s.models.push_back(w.e.others.at(i));
    s.flash = w.e.others.at(flash);
    s.counters = w.e.others.at(counters);
    s.grant = w.e.others.at(granter);
    s.burst = w.e.others.at(bursts);
    s.rings = w.e.others.at(wave);
}

float Float(FuzzReader& in)
{
    return in.Byte() % 2 ? FUZZ_AnyFloat(in) : 0.0f;
}

/// A message of a small id or any word, words and sender any, to one of the
/// models or a copy.
void Send(FuzzReader& in, Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte();
    m.l_Id = id < 200 ? int32_t(id % 8) : in.Word();
    m.l_Int1 = in.Byte() % 2 ? 0x200002 : in.Word();
    m.l_Int2 = in.Word();
    const uint8_t sender = in.Byte();
    m.ul_Sender = sender < 128 ? AI_ObjectToValue(s.models[sender % s.models.size()]) : uint32_t(in.Word());
    m.f_Float1 = Float(in);
    m.f_Float2 = Float(in);
    for (float& f : m.af_Vector1) f = Float(in);
    const uint8_t to = in.Byte();
    OBJ_tdst_GameObject* receiver = s.models[to % s.models.size()];
    if (to >= 200 && !s.copies.empty())
        if (OBJ_tdst_GameObject* copy = AI_ValueToObject(s.copies[to % s.copies.size()])) receiver = copy;
    AI_EvalFunc_MSGSend_C(receiver, &m);
}

void Check(Scene& s)
{
    const encounters::counters::Vars c(AI_InstanceOfObject(s.counters));
    for (int32_t i = 0; i < encounters::counters::kCounters; ++i)
        if (c.Get(encounters::counters::ai_Counters, i) != s.frames)
            FUZZ_Fail("a frame counter", c.Get(encounters::counters::ai_Counters, i));
    const ACT_tdst_ActionKit* hero = ANI_GetAnim(s.w.Hero())->pst_ActionKit;
    const ACT_tdst_ActionKit* from = ANI_GetAnim(s.grant)->pst_ActionKit;
    if (!hero || !from) FUZZ_Fail("the hero's or the grant's kit", 0);
    for (uint32_t i = 0; i < from->uw_NbActions && i < hero->uw_NbActions; ++i)
        if (from->apst_Actions[i] && hero->apst_Actions[i] != (s.removal ? nullptr : from->apst_Actions[i]))
            FUZZ_Fail("the hero's action at a granted index", i);
    const encounters::burst::Vars b(AI_InstanceOfObject(s.burst));
    const float scale = b.Get(encounters::burst::f_Scale);
    if (!std::isfinite(scale) || (scale != 0.0f && scale < 0.001f)) FUZZ_Fail("the burst's scale", scale);
    if (b.Get(encounters::burst::i_Alpha) > 150) FUZZ_Fail("the burst's grey", b.Get(encounters::burst::i_Alpha));
    for (uint32_t h : s.copies)
    {
        OBJ_tdst_GameObject* copy = AI_ValueToObject(h);
        if (!copy || !AI_InstanceOfObject(copy)) continue;
        const AI_tdst_Instance* instance = AI_InstanceOfObject(copy);
        if (instance->pst_Model != AI_InstanceOfObject(s.rings)->pst_Model) continue;
        const encounters::rings::Vars r(AI_InstanceOfObject(copy));
        for (const auto ring : {encounters::rings::o_Ring2, encounters::rings::o_Ring3, encounters::rings::o_Ring4,
                                encounters::rings::o_Ring5})
            if (const uint32_t v = r.Get(ring); v != 0 && !AI_ValueToObject(v)) FUZZ_Fail("a wave's ring", v);
    }
}

void Frame(Scene& s, float seconds)
{
    s.w.Frame(seconds);
    ++s.frames;
    Check(s);
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        Scene s;
        Build(s, in);
        Check(s);
        FUZZ_Steps(
            in, kMaxSteps,
            [&] {
                const uint8_t what = in.Byte() % 8;
                if (what < 3) Frame(s, kFrames[in.Byte() % std::size(kFrames)]);
                else if (what == 3 && s.copies.size() < kMaxCopies)
                {
                    OBJ_tdst_GameObject* source = in.Byte() % 2 ? s.rings : s.flash;
                    const V at{Float(in), Float(in), 0.0f};
                    if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &at, source))
                        s.copies.push_back(AI_ObjectToValue(copy));
                }
                else if (what == 4)
                    encounters::burst::Vars(AI_InstanceOfObject(s.burst)).Set(encounters::burst::b_Trigger, 1);
                else
                    Send(in, s);
            },
            [&] { Frame(s, 1.0f / 60.0f); });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
