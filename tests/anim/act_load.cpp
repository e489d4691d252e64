// Action kits, actions, bone maps and groups written by the kit and read
// through the loader's pending references; sharing, replacement and freeing.

#include "AnimTestSupport.h"

#include "anim/ACTkit.h"
#include "base/memory/Allocator.h"
#include "contentkit/ActionWriter.h"
#include "engine/OBJects/OBJgameobject.h"

#include <map>

using namespace animtest;
using contentkit::Action;
using contentkit::ActionItem;
using contentkit::ActionWriter;

namespace
{
// Each key names one file of the test container. kAction0 and kAction3 get the same bytes under
// different keys, so a test can tell sharing by key from sharing by equal content.
constexpr uint32_t kKit = 0x2C000001u, kKit2 = 0x2C000002u;
constexpr uint32_t kAction0 = 0x2C000010u, kAction1 = 0x2C000011u, kAction3 = 0x2C000013u;
constexpr uint32_t kList0 = 0x2C000020u, kList1 = 0x2C000021u;
constexpr uint32_t kMap = 0x2C000030u, kGroup = 0x2C000040u;

// One track with one key event. The duration of 40 and the event count of 1 are what the tests
// read back to see that a list arrived whole and is still alive.
std::string SmallList()
{
    return contentkit::TrackListWriter::Write(OneTrack(PlainTrack({KeyEvent(40, 0x0001, contentkit::key::Floats({0, 0, 0}))})));
}

// The action most tests load. Its first item fills every field with a value that can be recognised
// after reading; its second sets only a list and a repetition count, so it shows what absent
// fields read as.
Action TwoItems()
{
    Action a;
    a.loopItem = 9;  // past the last item: the last one loops
    ActionItem first;
    // Only slots 0 and 3 name a list. Key 0 and key 0xFFFFFFFF both leave their slot null, and
    // kList1 comes back in the second item so that the sharing of one list can be counted.
    first.lists = {kList0, 0, 0xFFFFFFFFu, kList1, 0, 0, 0, 0};
    first.frequency = 30.0f;
    first.boneMapKey = kMap;
    first.repetitions = 0;  // read as 1
    first.mode = 0x16;
    first.flags = 0x04;
    first.extra = 0x1234;
    first.extra2 = 0xB518;
    // Each entry holds the key asked for, the action to play, the flags and the blend. Looking up
    // 7 therefore gives action 3, flags 0x11 and blend 0x05.
    first.transitions = {{7, 3, 0x11, 0x05}, {2, 1, 0x10, 0x3F}, {0xFFFFFFFEu, -1, 0, 9}};
    first.kept = 0xABCD;
    ActionItem second;
    second.lists = {kList1, 0, 0, 0, 0, 0, 0, 0};
    second.repetitions = 3;
    a.items = {first, second};
    return a;
}

// Loads content through the loader's pending references. The address tables are set up first, then
// a test calls Open and after that LoadKit or its own LOA_AddPendingRef and LOA_Resolve, since
// resolving reads from the container that m_Open keeps open.
class ActLoad : public testing::Test
{
protected:
    void SetUp() override { LOA_InitAddressTables(); }
    void TearDown() override
    {
        m_Open.reset();
        LOA_ClearAddressTables();
    }
    void Open(const std::map<uint32_t, std::string>& files)
    {
        contentkit::ContainerWriter kit;
        for (const auto& [key, bytes] : files) kit.AddFile(key, bytes);
        m_Open = std::make_unique<bigtest::OpenContainer>(kit.Build());
    }
    // The common file set: two kits that both name kAction0, the actions, their lists and their
    // bone map. Changing a key or an item here changes the reference counts the tests expect.
    std::map<uint32_t, std::string> Files()
    {
        std::vector<std::array<uint8_t, 3>> map;
        // Bone i gets 100 + i as its first value and i % 3 as its mode, so bone 63 reads 163 and
        // bone 5 has mode 2.
        for (int i = 0; i < 64; i++) map.push_back({uint8_t(i), uint8_t(100 + i), uint8_t(i % 3)});
        map.push_back({0, 1, 1});  // the 65th entry is not kept
        return {{kKit, ActionWriter::Kit({kAction0, 0, 0xFFFFFFFFu, kAction3})},
                {kKit2, ActionWriter::Kit({kAction0, kAction1})},
                {kAction0, ActionWriter::Write(TwoItems())},
                {kAction1, ActionWriter::Write(Action{})},
                {kAction3, ActionWriter::Write(TwoItems())},
                {kList0, SmallList()},
                {kList1, SmallList()},
                {kMap, ActionWriter::BoneMap(map, 65)}};
    }
    // Queues the kit, resolves everything it names and takes one reference for the test, which the
    // test gives back with ACT_FreeActionKit.
    ACT_tdst_ActionKit* LoadKit(uint32_t key)
    {
        void* out = nullptr;
        LOA_AddPendingRef(key, &out, &ACT_ReadActionKit, LOA_C_MustExist);
        LOA_Resolve();
        auto* kit = static_cast<ACT_tdst_ActionKit*>(out);
        ACT_AddRefActionKit(kit);
        return kit;
    }
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};
}  // namespace

// Follows one kit from its file down to its actions, items, lists, transitions and bone map, with
// the empty and out-of-range cases beside the filled ones. The expected values come from TwoItems
// and Files.
TEST_F(ActLoad, KitActionsItemsTransitionsAndBoneMapsAreRead)
{
    Open(Files());
    ACT_tdst_ActionKit* kit = LoadKit(kKit);
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->uw_NbActions, 4);
    EXPECT_EQ(kit->apst_Actions[1], nullptr) << "key 0";
    EXPECT_EQ(kit->apst_Actions[2], nullptr) << "key -1";
    ACT_tdst_Action* a = kit->apst_Actions[0];
    ASSERT_NE(a, nullptr);
    EXPECT_NE(kit->apst_Actions[3], a) << "another key, another action";
    EXPECT_EQ(a->w_NbRefs, 1);
    ASSERT_EQ(a->uc_NbItems, 2);
    EXPECT_EQ(a->uc_LoopItem, 1) << "a loop item past the last item is clamped";
    const ACT_tdst_ActionItem& item = a->pst_Items[0];
    ASSERT_NE(item.apst_TrackList[0], nullptr);
    EXPECT_EQ(item.apst_TrackList[1], nullptr);
    EXPECT_EQ(item.apst_TrackList[2], nullptr);
    ASSERT_NE(item.apst_TrackList[3], nullptr);
    EXPECT_EQ(item.apst_TrackList[0]->pst_AllTracks[0].pst_AllEvents[0].uw_Duration, 40);
    EXPECT_EQ(a->pst_Items[1].apst_TrackList[0], item.apst_TrackList[3]) << "one key, one shared list";
    // Each of the two actions names kList1 twice, in slot 3 of its first item and slot 0 of its
    // second: 2 x 2 = 4 references on one list record.
    EXPECT_EQ(item.apst_TrackList[3]->l_NbRefs, 4) << "two items of two actions hold it";
    EXPECT_EQ(item.f_Frequency, 30.0f);
    EXPECT_EQ(item.uc_Repetitions, 1) << "0 is read as 1";
    EXPECT_EQ(a->pst_Items[1].uc_Repetitions, 3);
    EXPECT_EQ(item.uc_Mode, 0x16);
    EXPECT_EQ(item.uc_Flags, 0x04);
    // The two key fields, each whole; an item without them reads 0.
    EXPECT_EQ(item.uw_Extra, 0x1234);
    EXPECT_EQ(item.uw_Extra2, 0xB518);
    EXPECT_EQ(a->pst_Items[1].uw_Extra, 0);
    EXPECT_EQ(a->pst_Items[1].uw_Extra2, 0);
    ASSERT_NE(item.pst_Transitions, nullptr);
    EXPECT_EQ(a->pst_Items[1].pst_Transitions, nullptr);
    EXPECT_EQ(item.pst_Transitions->ul_Kept, 0xABCDu);
    // The arguments are the kit, the action's index in it, the item's index and the key asked for.
    // A negative action, an empty action slot, an item past the end and an item without a table
    // all answer null, like a key that is not found.
    ACT_tdst_Transition* t = ACT_FindTransition(kit, 0, 0, 7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->w_Action, 3);
    EXPECT_EQ(t->uc_Flags, 0x11);
    EXPECT_EQ(t->uc_Blend, 0x05);
    ASSERT_NE(ACT_FindTransition(kit, 0, 0, 0xFFFFFFFEu), nullptr) << "the secondary fade-in key";
    EXPECT_EQ(ACT_FindTransition(kit, 0, 0, 0xFFFFFFFEu)->uc_Blend, 9);
    EXPECT_EQ(ACT_FindTransition(kit, 0, 0, 5), nullptr);
    EXPECT_EQ(ACT_FindTransition(kit, 0, 1, 7), nullptr) << "no table";
    EXPECT_EQ(ACT_FindTransition(kit, 0, 2, 7), nullptr) << "item out of range";
    EXPECT_EQ(ACT_FindTransition(kit, -1, 0, 7), nullptr);
    EXPECT_EQ(ACT_FindTransition(kit, 1, 0, 7), nullptr) << "missing action";

    ANI_tdst_BoneMap* map = item.pst_BoneMap;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->uw_Count, 64) << "65 entries keep 64";
    EXPECT_EQ(map->auc_First[0], 100) << "the 65th entry does not overwrite bone 0";
    EXPECT_EQ(map->auc_First[63], 163);
    EXPECT_EQ(map->auc_Mode[5], 2);
    ACT_FreeActionKit(&kit, false);
    EXPECT_EQ(kit, nullptr);
}

// Index 64 is the first one past the bones a map keeps. Of the three entries only the one for bone
// 3 may leave a trace, and a bone that no entry names reads 0xFF.
TEST_F(ActLoad, BoneIndicesOf64AndMoreAreSkipped)
{
    Open({{kMap, ActionWriter::BoneMap({{3, 1, 2}, {64, 9, 9}, {200, 9, 9}})}});
    void* out = nullptr;
    LOA_AddPendingRef(kMap, &out, &ANI_ReadBoneMap, LOA_C_MustExist);
    LOA_Resolve();
    auto* map = static_cast<ANI_tdst_BoneMap*>(out);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->auc_First[3], 1);
    for (int i = 0; i < 64; i++)
    {
        EXPECT_EQ(map->auc_First[i], i == 3 ? 1 : 0xFF) << "bone " << i;
    }
    ANI_ReleaseBoneMap(map);
}

// Kit and group files count whole entries (bytes after the last one are not
// read), and a bone map announcing more than 64 entries needs only the 64 it
// reads.
TEST_F(ActLoad, PartEntriesAreNotReadAndBoneMapsNeedOnlyTheirFirst64)
{
    std::string kitFile = ActionWriter::Kit({kAction1, kAction1});
    // Four bytes off an eight-byte entry leave one and a half entries, so the kit must count 1 and
    // not look for a second action.
    kitFile.resize(kitFile.size() - 4);  // the second entry cut in half
    std::string groupFile = ActionWriter::Group({0x2C000050u});
    groupFile.append(5, '\x01');
    std::vector<std::array<uint8_t, 3>> entries;
    // The bones run backwards, entry i naming bone 63 - i, so values stored by position instead of
    // by bone index would show: bone 0 must read 63 and bone 63 must read 0.
    for (int i = 0; i < 64; i++) entries.push_back({uint8_t(63 - i), uint8_t(i), 1});
    Open({{kKit, kitFile},
          {kAction1, ActionWriter::Write(Action{})},
          {kGroup, groupFile},
          {0x2C000050u, "a"},
          {kMap, ActionWriter::BoneMap(entries, 200)}});
    // Static because a lambda without captures can name it only then. The test uses it just as an
    // address to compare with what the group holds.
    static char s_Object[8];
    GRP_SetGameObjectResolver([](uint32_t) -> void* { return s_Object; });
    void* kit = nullptr;
    void* group = nullptr;
    void* map = nullptr;
    LOA_AddPendingRef(kKit, &kit, &ACT_ReadActionKit, LOA_C_MustExist);
    LOA_AddPendingRef(kGroup, &group, &GRP_ReadGroup, LOA_C_MustExist);
    LOA_AddPendingRef(kMap, &map, &ANI_ReadBoneMap, LOA_C_MustExist);
    LOA_Resolve();
    // The resolver is set for the whole process, so it is taken out again once LOA_Resolve has
    // made its calls; otherwise later tests would get this object too.
    GRP_SetGameObjectResolver(nullptr);
    auto* k = static_cast<ACT_tdst_ActionKit*>(kit);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->uw_NbActions, 1);
    EXPECT_NE(k->apst_Actions[0], nullptr);
    auto* g = static_cast<GRP_tdst_Group*>(group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->l_Count, 1);
    EXPECT_EQ(GRP_GetObject(g, 0), reinterpret_cast<OBJ_tdst_GameObject*>(s_Object));
    auto* m = static_cast<ANI_tdst_BoneMap*>(map);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->uw_Count, 64);
    EXPECT_EQ(m->auc_First[0], 63);
    EXPECT_EQ(m->auc_First[63], 0);
    // The kit gets a reference before it is freed, as LoadKit does it, while the group and the
    // bone map are released just as they were read.
    ACT_AddRefActionKit(k);
    ACT_FreeActionKit(&k, false);
    GRP_Release(g);
    ANI_ReleaseBoneMap(m);
}

// Two kits share action 0; the first replaces its action 3 and is freed:
// the replacement goes, the shared action stays for the second kit.
TEST_F(ActLoad, ReplacedActionsAndSharedActionsSurviveTheirHolders)
{
    Open(Files());
    ACT_tdst_ActionKit* kit = LoadKit(kKit);
    ACT_tdst_ActionKit* other = LoadKit(kKit2);
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(other, nullptr);
    ACT_tdst_Action* shared = kit->apst_Actions[0];
    EXPECT_EQ(other->apst_Actions[0], shared);
    EXPECT_EQ(shared->w_NbRefs, 2);
    EVE_tdst_TrackListData* list = shared->pst_Items[0].apst_TrackList[0];
    // References on an action count on its lists as well: action 0 is held by two kits and action
    // 3 by one, and both name kList0, which makes 2 + 1 = 3.
    EXPECT_EQ(list->l_NbRefs, 3) << "action 0 twice, action 3 once";

    // The replacement is action 1 of the other kit, with a reference of its own.
    ACT_tdst_Action* replacement = other->apst_Actions[1];
    // The kit takes over this reference and drops it when it is freed. Without it the count would
    // fall to 0 at that point, although the other kit still points to the action.
    ACT_AddRefAction(replacement);
    ACT_tdst_Action* original3 = kit->apst_Actions[3];
    // The first replacement keeps a copy of the kit's original action table, and the copy holds
    // references of its own. Action 3 thus loses the kit's reference and gains the copy's, staying
    // at 1, while the shared action goes from 2 to 3.
    ACT_ReplaceAction(kit, 3, replacement);
    ASSERT_NE(kit->apst_InitialActions, nullptr);
    EXPECT_EQ(kit->apst_InitialActions[3], original3);
    EXPECT_EQ(original3->w_NbRefs, 1) << "the copy holds it";
    EXPECT_EQ(shared->w_NbRefs, 3) << "the copy holds one more";
    // Freeing drops both the current table and the copy, so the shared action goes from 3 to 1.
    // The checks below read through the other kit to show that its action and list are still
    // there.
    ACT_FreeActionKit(&kit, false);
    EXPECT_EQ(shared->w_NbRefs, 1) << "the other kit's reference stays";
    EXPECT_EQ(replacement->w_NbRefs, 1);
    EXPECT_EQ(list->l_NbRefs, 1);
    EXPECT_EQ(other->apst_Actions[0]->pst_Items[0].apst_TrackList[0]->pst_AllTracks[0].uw_NumEvents, 1);
    ACT_FreeActionKit(&other, false);
}

// A key of 0 keeps its place in the group as a null object, so three keys give a count of 3 but
// only two resolver calls, and the third slot holds the second object.
TEST_F(ActLoad, GroupFilesQueueTheirObjects)
{
    static std::vector<uint32_t> s_Reads;
    static char s_Objects[4][8];
    // The vector is static and keeps its contents if the test runs again in one process. Old
    // entries would shift the index that the resolver derives from its size, beyond the four
    // objects in the end.
    s_Reads.clear();
    GRP_SetGameObjectResolver([](uint32_t pos) -> void* {
        s_Reads.push_back(pos);
        // The position is recorded first, so the size counts this call too: call 1 answers object
        // 0 and call 2 answers object 1.
        return s_Objects[s_Reads.size() - 1];
    });
    Open({{kGroup, ActionWriter::Group({0x2C000050u, 0, 0x2C000051u})}, {0x2C000050u, "a"}, {0x2C000051u, "b"}});
    void* out = nullptr;
    LOA_AddPendingRef(kGroup, &out, &GRP_ReadGroup, LOA_C_MustExist);
    LOA_Resolve();
    GRP_SetGameObjectResolver(nullptr);
    auto* g = static_cast<GRP_tdst_Group*>(out);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->l_Count, 3);
    EXPECT_EQ(s_Reads.size(), 2u);
    EXPECT_EQ(GRP_GetObject(g, 0), reinterpret_cast<OBJ_tdst_GameObject*>(s_Objects[0]));
    EXPECT_EQ(GRP_GetObject(g, 1), nullptr);
    EXPECT_EQ(GRP_GetObject(g, 2), reinterpret_cast<OBJ_tdst_GameObject*>(s_Objects[1]));
    EXPECT_EQ(GRP_GetObject(g, 3), nullptr);
    // Null objects are counted like others, so 3 + 30 gives 33 entries, and the capacity must have
    // grown to hold them.
    for (int i = 0; i < 30; i++) GRP_AddObject(g, nullptr);
    EXPECT_EQ(g->l_Count, 33);
    EXPECT_GE(g->l_Capacity, 33);
    GRP_Release(g);
}

TEST(ActLoadBad, CountsPastTheFileAreReportedWithTheKey)
{
    // One broken file: the key it is stored and asked under, the reader that must refuse it and a
    // part of the report expected. The key is also looked for in the report.
    struct Case
    {
        const char* what;
        uint32_t key;
        std::string bytes;
        LOA_tdpfn_Resolve reader;
        const char* text;
    };
    Action tooMany = TwoItems();
    // The file announces five items but holds two; itemCount overrides the number the writer would
    // take from the items themselves.
    tooMany.itemCount = 5;
    Action entries = TwoItems();
    entries.items[0].entryCount = 1000;
    Action noMap = TwoItems();  // the table word, not the bone-map key, says a table follows
    noMap.items[0].boneMapKey = 0;
    noMap.items[0].entryCount = 0x0FFFFFFF;
    Action negative = TwoItems();
    // Compared as a signed number, -2 lies below every limit, so this case needs a check that a
    // merely too large count does not.
    negative.items[0].entryCount = 0xFFFFFFFEll;  // -2 as stored
    std::string cut = ActionWriter::Write(TwoItems());
    cut.resize(cut.size() - 1);
    // The last case announces two bone entries and holds one. Being under 64, the count must be
    // present in full, unlike the map above that announces 200 and needs only its first 64.
    const Case cases[] = {
        {"item count", kAction0, ActionWriter::Write(tooMany), &ACT_ReadAction, "Action item count exceeds its file"},
        {"entry count", kAction0, ActionWriter::Write(entries), &ACT_ReadAction, "transition entry count exceeds"},
        {"entry count of an item without bone map", kAction0, ActionWriter::Write(noMap), &ACT_ReadAction,
         "transition entry count exceeds"},
        {"negative entry count", kAction0, ActionWriter::Write(negative), &ACT_ReadAction, "transition entry count exceeds"},
        {"cut action", kAction0, cut, &ACT_ReadAction, "Action transition"},
        {"short action", kAction0, std::string("\x01", 1), &ACT_ReadAction, "Action corrupt"},
        {"bone map count", kMap, ActionWriter::BoneMap({{1, 2, 3}}, 2), &ANI_ReadBoneMap, "Bone map entry count"},
    };
    for (const Case& c : cases)
    {
        // The whole load runs in a child process because the fatal report ends it; the address
        // tables and the container are therefore made in there, and the parent only examines the
        // text.
        std::string out = bigtest::FatalOutput([&c] {
            LOA_InitAddressTables();
            contentkit::ContainerWriter kit;
            kit.AddFile(c.key, c.bytes);
            // The lists and the bone map that the actions name are supplied as well, so that a
            // missing file is not what ends the child.
            kit.AddFile(kList0, SmallList());
            kit.AddFile(kList1, SmallList());
            kit.AddFile(kMap, ActionWriter::BoneMap({}));
            bigtest::OpenContainer open(kit.Build());
            void* result = nullptr;
            LOA_AddPendingRef(c.key, &result, c.reader, LOA_C_MustExist);
            LOA_Resolve();
        });
        EXPECT_NE(out.find(c.text), std::string::npos) << c.what << ": " << out;
        char key[16];
        // Eight lower-case hex digits without a prefix, the form looked for in the report:
        // kAction0 becomes 2c000010.
        std::snprintf(key, sizeof(key), "%08x", c.key);
        EXPECT_NE(out.find(key), std::string::npos) << c.what << " names the key: " << out;
    }
}

// A file naming one key as two kinds of content (here an action naming its
// own key as a track list, and a track list as its bone map): the loader hands
// each key only to readers of the kind that read it first, the others get
// none, and nothing ends the process.
TEST(ActLoadBad, OneKeyAsTwoKindsOfContentIsNotHandedOn)
{
    kootest::ChildResult child = kootest::RunInChild([] {
        LOA_InitAddressTables();
        Action self = TwoItems();
        // The action's own key stands where a track list is expected, and on the next line a
        // list's key stands where a bone map is expected. The second item still names a proper
        // list.
        self.items[0].lists = {kAction0, 0, 0, 0, 0, 0, 0, 0};
        self.items[0].boneMapKey = kList0;
        contentkit::ContainerWriter kit;
        kit.AddFile(kAction0, ActionWriter::Write(self));
        kit.AddFile(kList0, SmallList());
        kit.AddFile(kList1, SmallList());
        kit.AddFile(kMap, ActionWriter::BoneMap({}));
        bigtest::OpenContainer open(kit.Build());
        void* result = nullptr;
        void* list = nullptr;
        LOA_AddPendingRef(kAction0, &result, &ACT_ReadAction, LOA_C_MustExist);
        // The list is asked for directly too, so kList0 is wanted as two kinds of content at once.
        LOA_AddPendingRef(kList0, &list, &EVE_ul_CallbackLoadTrackList, LOA_C_MustExist);
        LOA_Resolve();
        auto* action = static_cast<ACT_tdst_Action*>(result);
        ACT_AddRefAction(action);
        const ACT_tdst_ActionItem& item = action->pst_Items[0];
        std::fprintf(stderr, "own key as list: %s\n", item.apst_TrackList[0] ? "kept" : "none");
        // The two null checks are compared for being different: exactly one of the bone map and
        // the list may have been filled, whichever kind was read first. Both or neither prints no.
        std::fprintf(stderr, "list read once: %s\n", (item.pst_BoneMap != nullptr) != (list != nullptr) ? "yes" : "no");
        // _Exit runs no destructors and need not flush streams, so the output is flushed by hand
        // first. Exit code 0 then means that the child reached this point.
        std::fflush(stderr);
        std::_Exit(0);
    });
    const std::string& out = child.output;
    EXPECT_EQ(child.exitCode, 0) << out;
    EXPECT_NE(out.find("own key as list: none"), std::string::npos) << out;
    EXPECT_NE(out.find("list read once: yes"), std::string::npos) << out;
}
