// Animated objects for the action and animation function tests.

#include "AIAnimObjects.h"

#include "anim/ANIplayer.h"
#include "anim/EVEtrack.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/TrackListWriter.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace kootest
{
namespace
{
constexpr uint32_t kKitA = 0x2E000001u, kKitB = 0x2E000002u;
// The digits in each name are the frame count passed to MovingTrackList below. At 60 frames a
// second, kL30 lasts half a second and kL600 ten seconds.
constexpr uint32_t kL30 = 0x2E000020u, kL60 = 0x2E000021u, kL120 = 0x2E000022u, kL600 = 0x2E000023u;

// Builds an action with a single item that uses only the first of its eight track list slots. With
// loop 0 the action goes back to item 0, the only one; with the default 255 it ends after the
// item.
contentkit::Action OneItem(uint32_t list, uint8_t loop = 255, uint8_t flags = 0, uint16_t word = 0, uint8_t mode = 0)
{
    contentkit::Action a;
    a.loopItem = loop;
    contentkit::ActionItem i;
    i.lists = {list, 0, 0, 0, 0, 0, 0, 0};
    i.flags = flags;
    i.extra = word;
    i.mode = mode;
    a.items = {i};
    return a;
}

// Builds the whole container in memory. Kits name actions by key and actions name track lists by
// key, so each key used in a kit or an item needs its own AddFile here, or the reference has
// nothing to resolve to.
std::string Container()
{
    // Both items play the same 120-frame list. Only the copy's repetition count is changed, so a
    // test can tell the second item from the first by how long it runs.
    contentkit::Action two = OneItem(kL120);
    two.items.push_back(two.items[0]);
    two.items[1].repetitions = 2;
    const uint32_t a[4] = {0x2E000010u, 0x2E000011u, 0x2E000012u, 0x2E000013u};
    const uint32_t b1 = 0x2E000014u, b3 = 0x2E000015u;
    contentkit::ContainerWriter w;
    w.AddFile(kKitA, contentkit::ActionWriter::Kit({a[0], a[1], a[2], a[3]}));
    // A zero key leaves the slot empty while keeping the later ones in place, so b1 stays action 1
    // and b3 stays action 3.
    w.AddFile(kKitB, contentkit::ActionWriter::Kit({0, b1, 0, b3}));
    w.AddFile(a[0], contentkit::ActionWriter::Write(OneItem(kL60, 0, 0x35, 0x1234)));
    w.AddFile(a[1], contentkit::ActionWriter::Write(OneItem(kL60, 255, 0, 0, 3)));
    w.AddFile(a[2], contentkit::ActionWriter::Write(two));
    w.AddFile(a[3], contentkit::ActionWriter::Write(OneItem(kL600, 255, 0x41, 0xBEEF, 2)));
    w.AddFile(b1, contentkit::ActionWriter::Write(OneItem(kL120)));
    w.AddFile(b3, contentkit::ActionWriter::Write(OneItem(kL30)));
    w.AddFile(kL30, contentkit::MovingTrackList(30, 30.0f));
    w.AddFile(kL60, contentkit::MovingTrackList(60, 60.0f));
    w.AddFile(kL120, contentkit::MovingTrackList(120, 120.0f));
    w.AddFile(kL600, contentkit::MovingTrackList(600, 600.0f));
    return w.Build();
}
}  // namespace

// The order matters: the address tables must exist before references are queued, and the container
// must be open when LOA_Resolve reads the kits and fills in the two members. A failed assertion
// ends the set-up before m_Runner is made.
void AIAnimTest::SetUp()
{
    AIObjectTest::SetUp();
    LOA_InitAddressTables();
    m_Open = std::make_unique<bigtest::OpenContainer>(Container());
    LOA_AddPendingRef(kKitA, &m_KitA, &ACT_ReadActionKit, LOA_C_MustExist);
    LOA_AddPendingRef(kKitB, &m_KitB, &ACT_ReadActionKit, LOA_C_MustExist);
    LOA_Resolve();
    ASSERT_NE(m_KitA, nullptr);
    ASSERT_NE(m_KitB, nullptr);
    m_Runner = Actor();
    RunAs(m_Runner);
}

// The base tear-down removes the objects that were given a kit first; only then are the container
// closed and the tables cleared.
void AIAnimTest::TearDown()
{
    AIObjectTest::TearDown();
    m_Open.reset();
    LOA_ClearAddressTables();
}

// The object enters the world without animation, and the identity change then adds it. The kit is
// set last, because it belongs to the animation data that the change brings.
OBJ_tdst_GameObject* AIAnimTest::Animated(bool kitB, uint32_t extraIdentity)
{
    OBJ_tdst_GameObject* o = InWorld(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims | extraIdentity, 0xFFFFFFFFu);
    ANI_SetActionKit(o, static_cast<ACT_tdst_ActionKit*>(kitB ? m_KitB : m_KitA));
    return o;
}

ANI_tdst_Anim* AIAnimTest::Anim(OBJ_tdst_GameObject* object)
{
    return ANI_GetAnim(object);
}

void AIAnimTest::Step(OBJ_tdst_GameObject* object, float dt)
{
    ANI_StepObject(object, ANI_GetAnim(object), dt, nullptr);
}

// Needs an object from Animated: the animation, player 0 and its channel 0 are followed without a
// null check.
float AIAnimTest::Elapsed(OBJ_tdst_GameObject* object)
{
    float e = 0.0f;
    EVE_GetTrackTime(&ANI_GetAnim(object)->apst_Players[0]->st_Player.pst_Channels[0].st_List, 0, &e, nullptr);
    return e;
}

// m_Runner stays the running actor while the function acts on object. The arguments are pushed
// first, then the handle, the CallOn key and the function node.
void AIAnimTest::CallOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
{
    AINodeAssembler a;
    AIPushArgs(a, args);
    a.Const(int32_t(AI_ObjectToValue(object)), ai::Object).Key(ai::CallOn).Func(id);
    RunToEnd(a.Finish());
}

// A depth of 1 shows that the call used up its arguments and left one result. The check is an
// EXPECT because an ASSERT can't be used in a function that returns a value.
int32_t AIAnimTest::IntOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
{
    CallOn(object, id, args);
    EXPECT_EQ(AI_gi_StackDepth, 1) << std::hex << id;
    return AI_TakeInt();
}

float AIAnimTest::FloatOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
{
    CallOn(object, id, args);
    EXPECT_EQ(AI_gi_StackDepth, 1) << std::hex << id;
    return AI_TakeFloat();
}

OBJ_tdst_GameObject* AIAnimTest::ObjectOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
{
    CallOn(object, id, args);
    EXPECT_EQ(AI_gi_StackDepth, 1) << std::hex << id;
    return AI_TakeObject();
}
}  // namespace kootest
