/*
 * Builds a kit world in two phases: content is queued as word objects on the enemies' world, then
 * Load adds the two managers, loads it all and looks up their objects. From then on Frame drives
 * the engine's global clock, the AI pass and the recorder, while Record feeds the recorder alone.
 * Objects and listeners are kept as content keys, so an index handed out before Load still finds
 * its object afterwards.
 */
#include "ObjectsWorld.h"

#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/TrapWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"

namespace objectstest
{
namespace
{
constexpr uint16_t kAIOnly = 0x0800;

herotest::HeroWorld::WordObject Manager(uint32_t key, uint32_t modelKey, const contentkit::EnemyModel& model)
{
    herotest::HeroWorld::WordObject o{key, modelKey, {}};
    o.vars = contentkit::EnemyVariables(model);
    o.functionKeys = model.functionKeys;
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}
}  // namespace

void AddManagers(herotest::HeroWorld& w)
{
    w.wordObjects.push_back(Manager(kIoManagerKey, contentkit::kIoManagerModelKey, contentkit::IoManagerModel()));
    herotest::HeroWorld::WordObject v = Manager(kVcrKey, contentkit::kVcrManagerModelKey, contentkit::VcrManagerModel());
    // Only the rewind manager gets this flag; the registry keeps the default record flags.
    v.recordFlags = kAIOnly;
    w.wordObjects.push_back(v);
}

herotest::HeroWorld::WordObject BreakableWordObject(uint32_t key, uint32_t modelKey, V at, float half)
{
    const contentkit::EnemyModel model = contentkit::BreakableModel();
    herotest::HeroWorld::WordObject o{key, modelKey, {}};
    o.vars = contentkit::EnemyVariables(model);
    o.functionKeys = model.functionKeys;
    o.identity = OBJ_C_IdentityFlag_Msg;
    o.position = at;
    o.box = {-half, -half, -half, half, half, half};
    return o;
}

objects::io::Vars IoOf(const herotest::HeroWorld& w)
{
    return objects::io::Vars(AI_InstanceOfObject(w.Other(kIoManagerKey)));
}

encounters::vcr::Vars VcrOf(const herotest::HeroWorld& w)
{
    return encounters::vcr::Vars(AI_InstanceOfObject(w.Other(kVcrKey)));
}

ObjectsWorld::ObjectsWorld() : m_FrameUs(TIM_gull_FrameTimeUs), m_TimeUs(TIM_gull_TimeUs) {}

ObjectsWorld::~ObjectsWorld()
{
    TIM_gull_FrameTimeUs = m_FrameUs;
    TIM_gull_TimeUs = m_TimeUs;
}

// Plain objects and breakables share one index sequence: a breakable added after two plain objects
// has index 2.
size_t ObjectsWorld::AddObject(V at, std::map<uint32_t, uint32_t> words, float half)
{
    // A model of its own: objects of one model share its instance.
    herotest::HeroWorld::WordObject o{m_NextKey++, kKitObjectModelKey + uint32_t(m_Objects.size()), std::move(words)};
    o.position = at;
    o.box = {-half, -half, -half, half, half, half};
    o.identity = OBJ_C_IdentityFlag_Msg;
    e.world.wordObjects.push_back(o);
    m_Objects.push_back(o.key);
    return m_Objects.size() - 1;
}

size_t ObjectsWorld::AddBreakable(V at, float half)
{
    // The offset 0x100 keeps breakables' model keys apart from plain objects' while fewer than 256
    // are added. With two objects present the key is 0x3d6b0110 + 0x100 + 2 = 0x3d6b0212.
    e.world.wordObjects.push_back(
        BreakableWordObject(m_NextKey++, kKitObjectModelKey + 0x100u + uint32_t(m_Objects.size()), at, half));
    m_Objects.push_back(e.world.wordObjects.back().key);
    return m_Objects.size() - 1;
}

size_t ObjectsWorld::AddListener(uint32_t modelKey, std::map<uint32_t, uint32_t> words)
{
    herotest::HeroWorld::WordObject o{m_NextKey++, modelKey, std::move(words)};
    o.identity = OBJ_C_IdentityFlag_Msg;
    e.world.wordObjects.push_back(o);
    m_Listeners.push_back(o.key);
    return m_Listeners.size() - 1;
}

void ObjectsWorld::Load(bool firstFrame)
{
    AddManagers(e.world);
    e.Load();
    // Looked up only now, since Io and Vcr read their variables through these pointers and so need
    // Load to have run.
    io = e.world.Other(kIoManagerKey);
    vcr = e.world.Other(kVcrKey);
    if (firstFrame) Frame();
}

void ObjectsWorld::Frame(float seconds)
{
    TIM_gf_FrameTime = seconds;
    // Adding 0.5 before the cast rounds to the nearest microsecond instead of cutting off: 0.02 s
    // gives 20000 even if the float product falls just short.
    TIM_gull_FrameTimeUs = uint64_t(seconds * 1000000.0f + 0.5f);
    TIM_gf_Time += seconds;
    TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
    e.world.pad.Update();
    CTimeRecorder& r = Recorder();
    // A rewinding frame still advances the clock and the pad, but returns before the normal AI
    // pass and the recorder's update.
    if (r.IsRewinding())
    {
        r.RewindStep();
        return;
    }
    // The AI runs before the recorder's update, so what is recorded is the state this frame's AI
    // left.
    AI_RunWorld(&e.world.world);
    r.Update();
}

void ObjectsWorld::Record(float seconds, float frame)
{
    CTimeRecorder& r = Recorder();
    if (!r.IsRecording()) r.Start();
    TIM_gull_FrameTimeUs = uint64_t(frame * 1000000.0f + 0.5f);
    // Half a frame of slack absorbs float drift in t: 0.1 s at 0.02 s stops at 0.09, giving five
    // updates, not a sixth when the sum lands just under 0.1.
    for (float t = 0.0f; t < seconds - frame * 0.5f; t += frame)
    {
        TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
        r.Update();
    }
}

// An index that was never handed out throws std::out_of_range from at().
OBJ_tdst_GameObject* ObjectsWorld::Object(size_t i) const
{
    return e.world.Other(m_Objects.at(i));
}

OBJ_tdst_GameObject* ObjectsWorld::Listener(size_t i) const
{
    return e.world.Other(m_Listeners.at(i));
}

uint32_t ObjectsWorld::ObjectKey(size_t i) const
{
    return m_Objects.at(i);
}

objects::io::Vars ObjectsWorld::Io() const
{
    return objects::io::Vars(AI_InstanceOfObject(io));
}

encounters::vcr::Vars ObjectsWorld::Vcr() const
{
    return encounters::vcr::Vars(AI_InstanceOfObject(vcr));
}
}  // namespace objectstest
