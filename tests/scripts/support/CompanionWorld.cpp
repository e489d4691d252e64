/*
 * Sets up a world with one companion character and drives her through it. Orders, levers and marks
 * are queued as word objects and known by the key each call returns. Load writes her model, action
 * kit, zones and collision files, places her and sends her start-up events; from then on tests run
 * frames, send her messages and read her variables. What she sends to the camera object is read
 * from its message box through a MessageProbe. Generated files and objects draw their keys from
 * one running counter, which keeps them apart.
 */
#include "CompanionWorld.h"

#include <algorithm>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/support/KitGaits.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

namespace companiontest
{
namespace
{
constexpr uint32_t kModelVarsKey = 0x3d2d0000u, kKitKey = 0x3e800000u;
constexpr uint32_t kWantsOverlapList = 0x100000;

/// Her zones: the body (zone 0, colliding, a sphere of radius 0.5 half a
/// metre above her feet) and the actor zone (2) allies and weapons meet.
std::vector<std::pair<uint32_t, std::string>> Zones(uint32_t descriptorKey, uint32_t setKey)
{
    const contentkit::ZoneEntry body{0x01 | 0x04, 2, 0, 0, "body", {0, 0, 0.5f, 0.5f}};
    const contentkit::ZoneEntry actor{0x04, 2, 0, 0, "actor", {0, 0, 1.0f, 0.5f}};
    contentkit::ZoneDescriptorFile d;
    // Zone numbers without an entry stay at 0xFF. The table maps a zone number to a place in the
    // zones list, so the actor zone, number 2, points to entry 1.
    d.indexTable.fill(0xFF);
    d.indexTable[0] = 0;
    d.indexTable[2] = 1;
    d.zones = {body, actor};
    contentkit::ZoneSetFile z;
    z.descriptorKey = descriptorKey;
    z.zoneCount = z.ownCount = 2;
    z.indices = {0, 1};
    z.ownZones = {body, actor};
    // One bit for each of the two own zones; it has to agree with the counts and the lists above.
    z.ownMask = 0x3;
    return {{descriptorKey, contentkit::WriteZoneDescriptorFile(d, {})}, {setKey, contentkit::WriteZoneSetFile(z, {})}};
}
/// 64 words of variables, those at the object offsets typed as objects
/// (their initial words content keys), the rest plain.
contentkit::AiVars WordVariables(const std::map<uint32_t, uint32_t>& words, std::initializer_list<uint32_t> objects)
{
    contentkit::AiVars vars;
    // Offsets missing from the map read as 0, so callers name only the words they care about.
    auto word = [&](uint32_t offset) {
        auto it = words.find(offset);
        return it == words.end() ? 0u : it->second;
    };
    // Walks the offsets 0 to 252 in steps of 4. A word given at 256 or beyond, or at an offset
    // that is not a multiple of 4, is never looked up and so has no effect.
    for (uint32_t offset = 0; offset < 256; offset += 4)
    {
        contentkit::AiVariable v;
        v.name = "w_" + std::to_string(offset);
        const bool object = std::find(objects.begin(), objects.end(), offset) != objects.end();
        v.type = object ? 0x28 : 0x21;
        v.words = {word(offset)};
        vars.variables.push_back(v);
    }
    return vars;
}
}  // namespace

// A value3 of -1 matches any value, so messages that really carry -1 cannot be counted apart. A
// probe without an object counts 0.
int MessageProbe::Count(int32_t id, int32_t value3) const
{
    int n = 0;
    for (int32_t i = 0; m_Object && i < AI_EvalFunc_MSGCount_C(m_Object); ++i)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(m_Object, i);
        n += m->l_Id == id && (value3 == -1 || m->l_Int1 == value3);
    }
    return n;
}

// Goes through the whole box and lets each match replace the one before, so the result is the
// match with the highest index, or null if there is none.
const AI_tdst_Message* MessageProbe::Last(int32_t id) const
{
    const AI_tdst_Message* last = nullptr;
    for (int32_t i = 0; m_Object && i < AI_EvalFunc_MSGCount_C(m_Object); ++i)
        if (AI_EvalFunc_MSGGet_C(m_Object, i)->l_Id == id) last = AI_EvalFunc_MSGGet_C(m_Object, i);
    return last;
}

void MessageProbe::Clear()
{
    if (m_Object) AI_EvalFunc_MSGClearAll_C(m_Object);
}

herotest::HeroWorld::WordObject CompanionWordObject(uint32_t key, const contentkit::EnemyModel& model)
{
    herotest::HeroWorld::WordObject o{key, contentkit::kTalweModelKey, {}};
    o.vars = contentkit::EnemyVariables(model);
    // Clearing the tracks and dropping the event functions leaves an object with her variables,
    // function keys and message box that starts no script by itself.
    std::fill(o.vars->initTracks, o.vars->initTracks + 5, 0u);
    o.vars->events = false;
    o.vars->eventProcs.clear();
    o.functionKeys = model.functionKeys;
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}

std::vector<contentkit::HeroAction> CompanionActions()
{
    // Stand, walk and run loop and leave the choice and the steering to her
    // track; every other action plays once (half a second), holds the
    // choice (item flag 0x1) and turns her itself (0x2).
    std::vector<contentkit::HeroAction> actions;
    for (uint16_t n : {1, 2, 3, 4, 5}) actions.push_back({n});
    for (uint16_t n : {6,  7,  18, 20, 22,  24,  25,  28,  33,  34,  35,  40,  42,  48,  71,  72,  73,  75,
                       79, 84, 85, 86, 89,  91,  92,  93,  94,  95,  102, 103, 104, 105, 107, 108, 114, 115,
                       116, 117, 118, 119, 125, 126, 21,  23,  37,  38,  39,  41,  43,  44,  45,  46,
                       47,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  109})
    {
        // 0x3 joins the two item flags described above, 0x1 for holding the choice and 0x2 for
        // turning her.
        contentkit::HeroAction a{n, 30, 0x3};
        a.loops = false;
        actions.push_back(a);
    }
    return actions;
}

CompanionWorld::CompanionWorld()
{
    e.gameStateWords[talwe::gamestate::kActorManager] = 1;
}

uint32_t CompanionWorld::AddOrder(V position, std::map<uint32_t, uint32_t> words)
{
    // Each order its own model: a model's variables file holds its initial words.
    const uint32_t key = m_NextKey++, model = m_NextKey++;
    herotest::HeroWorld::WordObject o{key, model, {}};
    // The order's object and target are typed as object references, so the words given for them
    // must be content keys; the other words go in as plain numbers.
    o.vars = WordVariables(words, {talwe::order::o_OrderObject.offset, talwe::order::o_OrderTarget.offset});
    o.position = position;
    e.world.wordObjects.push_back(o);
    return key;
}

uint32_t CompanionWorld::AddLever(V position, float turn, int32_t variant, uint32_t secondHandle, uint32_t receiver,
                                  float delay)
{
    const uint32_t key = m_NextKey++;
    uint32_t delayBits;
    // The variables file takes words, so the delay goes in as its float bits: 0.5 becomes
    // 0x3F000000.
    std::memcpy(&delayBits, &delay, 4);
    herotest::HeroWorld::WordObject o{key, talwe::kLeverModelKey, {}};
    using namespace talwe::leverword;
    o.vars = WordVariables({{o_SecondHandle.offset, secondHandle},
                            {i_Variant.offset, uint32_t(variant)},
                            {o_Receiver.offset, receiver},
                            {f_Delay.offset, delayBits}},
                           {o_SecondHandle.offset, o_Receiver.offset});
    o.position = position;
    o.turn = turn;
    o.identity = OBJ_C_IdentityFlag_Msg;
    e.world.wordObjects.push_back(o);
    return key;
}

uint32_t CompanionWorld::AddMark(V position, uint32_t modelKey, uint32_t key)
{
    // A key of 0 asks for the next free one; passing a key lets a test place an object that
    // scripts look up by a fixed key.
    if (!key) key = m_NextKey++;
    // A model of its own unless one is asked for: the kit's word objects of
    // one model share its instance.
    herotest::HeroWorld::WordObject o{key, modelKey ? modelKey : m_NextKey++, {}};
    o.position = position;
    e.world.wordObjects.push_back(o);
    return key;
}

void CompanionWorld::Load()
{
    contentkit::AiWriter w;
    const uint32_t instanceKey = m_NextKey++, varsKey = m_NextKey++;
    for (auto& f : contentkit::EnemyModelFiles(model, contentkit::kTalweModelKey, kModelVarsKey, w))
        e.world.extraFiles.push_back(f);
    // Her instance gets a variables file of its own, built from companion and not from model.
    // Start tracks and event functions are removed from this copy only; the model's files written
    // above keep theirs.
    contentkit::AiVars own = contentkit::EnemyVariables(companion);
    for (uint32_t& t : own.initTracks) t = 0;
    own.events = false;
    own.eventProcs.clear();
    e.world.extraFiles.push_back({varsKey, w.Vars(own)});
    e.world.extraFiles.push_back({instanceKey, w.Instance(contentkit::kTalweModelKey, varsKey)});
    contentkit::HeroModel kit;
    kit.kitKey = kKitKey;
    kit.freeRoot = true;
    kit.actions = CompanionActions();
    if (walks)
        for (contentkit::HeroAction& a : kit.actions)
            if (a.number >= 3 && a.number <= 5)
                a = a.number == 5 ? herotest::RootGait(5, 1.33f, 4) : herotest::RootGait(a.number, 0.5f, 12);
    for (auto& f : contentkit::HeroActionKitFiles(kit)) e.world.extraFiles.push_back(f);
    const uint32_t zoneDescriptor = m_NextKey++, zoneSet = m_NextKey++, material = m_NextKey++, cob = m_NextKey++,
                   set = m_NextKey++;
    for (auto& f : Zones(zoneDescriptor, zoneSet)) e.world.extraFiles.push_back(f);
    const float box[6] = {-0.3f, -0.3f, 0.0f, 0.3f, 0.3f, 1.8f};
    for (auto& f : contentkit::BoxCollisionFiles(material, cob, set, box)) e.world.extraFiles.push_back(f);
    // Her index is noted just before she is queued. The loaded plain objects are read with the
    // same index after e.Load, so objects queued earlier do not get mixed up with her.
    m_Placed = uint32_t(e.world.plainObjects.size());
    contentkit::Gao gao = contentkit::ActorGao(instanceKey, kKitKey, zoneSet, set, {at.x, at.y, at.z}, 0);
    // She stands on the floor with her body zone, as the hero does.
    gao.identity |= OBJ_C_IdentityFlag_ZDM;
    gao.controlFlags |= kWantsOverlapList;
    if (skeletonBones > 0)
    {
        // The animation word and the skeleton files must start from the same key, so the counter
        // moves on only after both have used it. Ten bones reserve eleven keys.
        gao.animWords[2] = m_NextKey;
        for (auto& f : enemytest::PlainSkeletonFiles(m_NextKey, skeletonBones)) e.world.extraFiles.push_back(f);
        m_NextKey += uint32_t(skeletonBones) + 1;
    }
    e.world.plainObjects.push_back(gao);
    herotest::HeroWorld::WordObject cam{kCameraKey, 0x3d2d0003u, {}};
    cam.identity = OBJ_C_IdentityFlag_Msg;
    e.world.wordObjects.push_back(cam);
    if (arrowTemplate)
    {
        herotest::HeroWorld::WordObject arrow{talwe::kArrowTemplateKey, m_NextKey++, {}};
        arrow.identity = OBJ_C_IdentityFlag_Msg;
        // Kept 50 units below the origin, away from the floor where the test takes place.
        arrow.position = {0, 0, -50};
        e.world.wordObjects.push_back(arrow);
    }
    e.Load();
    c = e.world.plain.at(m_Placed);
    camera = MessageProbe(e.world.Other(kCameraKey));
    // The camera's message box is enabled before her start-up events, so that messages she sends
    // while starting are kept for the probe too.
    AI_EvalFunc_MSGEnable_C(e.world.Other(kCameraKey));
    for (int event : {5, 4}) AI_TriggerEvent(c, event);
}

void CompanionWorld::Restart()
{
    // Resets the loaded object and sends the same two events again, in the same order as Load. The
    // object pointer and the camera probe stay in use, and no files are read again.
    OBJ_Reinit(c, 15);
    for (int event : {5, 4}) AI_TriggerEvent(c, event);
}

void CompanionWorld::Frame(float seconds)
{
    e.Frame(seconds);
}

void CompanionWorld::Run(float seconds, float frame)
{
    e.Run(seconds, frame);
}

void CompanionWorld::Send(int32_t id, int32_t value3, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* second,
                          V vector1, float value1, int32_t value4)
{
    // The second vector and the second float of the message are fixed at zero; tests can set only
    // the first of each.
    const V zero{0, 0, 0};
    // Without a sender the message comes from no object (the runtime names
    // the current object as the sender of a message that has none).
    OBJ_tdst_GameObject* current = AI_gpst_CurrentGameObject;
    if (!sender) AI_gpst_CurrentGameObject = nullptr;
    AI_EvalFunc_MSGSendFull_C(c, id, sender, second, &vector1, &zero, value1, 0.0f, value3, value4);
    // The current object is put back right after the send, because code that runs later relies on
    // the same global.
    AI_gpst_CurrentGameObject = current;
}

talwe::Vars CompanionWorld::Vars() const
{
    // Made anew from her instance on each call, so she must have been loaded first.
    return talwe::Vars(AI_InstanceOfObject(c));
}
}  // namespace companiontest
