// Growable tables: growth, removal marks, compaction and the registry; lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/ARRays/ARRlist.h"
#include "sdk/ARRays/ARRtable.h"

namespace
{

// Builds small tables of pointers or pointer-value pairs, changes them, and compares capacity,
// entry counts and layout with worked results; the end of the file does the same for linked lists.
// The entries point into a fixed array of 8-byte objects, so Layout can turn each address back
// into a letter and show holes as dots. A removal inside a table leaves a hole and moves nothing,
// and compaction closes the holes later. The registry is global state shared by the table tests,
// so the fixture creates it before each one and frees it afterwards. The list tests need no
// registry and run without the fixture.
class ArrTable : public ::testing::Test
{
protected:
    void SetUp() override { ARR_InitTableRegistry(); }
    void TearDown() override { ARR_FreeTableRegistry(); }

    // Distinct aligned "objects" for the tables to point at.
    alignas(8) char objects[16][8];
    // Only the addresses matter: the objects' bytes are never filled in or read. Indices stay
    // below 16.
    void* Obj(int i) { return objects[i]; }
};

// p_LastSlot points at the last usable slot, not one past it, hence the + 1.
template <class T>
uint32_t Capacity(const T& t)
{
    return static_cast<uint32_t>(t.p_LastSlot - t.p_Base) + 1;
}

// The table's entries below the end as letters (A = object 0), '.' for free.
template <class E>
std::string Layout(const ARR_tdst_TableOf<E>& t, void* first)
{
    // The walk stops at p_End, so a mark left in a dropped slot beyond it does not show.
    std::string s;
    for (const E* e = t.p_Base; e < t.p_End; ++e)
    {
        const void* p;
        if constexpr (std::is_same_v<E, void*>)
            p = *e;
        else
            p = e->p;
        // Dividing the byte offset by the object size gives the letter: Obj(2) lies 16 bytes in,
        // and 16 / 8 = 2 gives 'C'.
        s += ARR_IsFreeEntry(p) ? '.' : static_cast<char>('A' + (static_cast<const char*>(p) - static_cast<char*>(first)) / 8);
    }
    return s;
}

} // namespace

TEST_F(ArrTable, FreeEntriesAreNullOrLowBitsOne)
{
    // An entry is free when it is null or its low two bits are exactly 01, so 2 and 3 are not
    // free. The last word has an all-zero low half but is not null, which catches a test that
    // looks at 32 bits only.
    const struct
    {
        uintptr_t word;
        bool free;
    } cases[] = {{0, true}, {1, true}, {5, true}, {0x1001, true}, {0xFFFF'FFFF'FFFF'FFF1, true},
                 {4, false}, {8, false}, {2, false}, {3, false}, {0x7FFF'0000'0000'0000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.free, ARR_IsFreeEntry(reinterpret_cast<void*>(c.word))) << std::hex << c.word;
}

TEST_F(ArrTable, InitAndResizeCapacities)
{
    const struct
    {
        // A change of less than 50 slots, up or down, ends as growth by 50: 100 to 120 and 100 to
        // 60 both give 150, and 2 to 0 gives 52. Larger changes are taken as asked: 200, or 40.
        // The first two rows show that the smallest capacity is 2.
        uint32_t init, resize, expected;
    } cases[] = {{0, 0, 2}, {1, 1, 2}, {100, 120, 150}, {100, 200, 200}, {100, 60, 150}, {100, 40, 40}, {2, 0, 52}};
    for (const auto& c : cases)
    {
        ARR_tdst_PtrTable t;
        ARR_PtrTable_Init(&t, c.init, ARR_Cf_NoCompaction);
        // These rows check what the init alone gives, so no resize is made.
        if (c.init == c.resize && c.init < 2)
        {
            EXPECT_EQ(c.expected, Capacity(t)) << "init " << c.init;
        }
        else
        {
            ARR_PtrTable_Resize(&t, c.resize);
            EXPECT_EQ(c.expected, Capacity(t)) << "init " << c.init << " resize " << c.resize;
        }
        ARR_Table_Free(&t);
        EXPECT_EQ(nullptr, t.p_Base);
    }
}

TEST_F(ArrTable, ResizeKeepsEntriesAndNeverDropsWrittenOnes)
{
    ARR_tdst_PtrValueTable t;
    ARR_PtrValueTable_Init(&t, 100, ARR_Cf_NoCompaction);
    for (uint32_t i = 0; i < 80; ++i) ARR_PtrValueTable_Add(&t, Obj(i % 16), i);
    // 10 is 90 below the capacity, so this counts as a real shrink, but it stops at the 80 entries
    // in use. The keys repeat every 16 entries, so the values are what tell the entries apart.
    ARR_PtrValueTable_Resize(&t, 10);
    EXPECT_EQ(80u, Capacity(t)) << "a shrink stops at the entries written";
    EXPECT_EQ(80, t.p_End - t.p_Base);
    for (uint32_t i = 0; i < 80; ++i) ASSERT_EQ(i, t.p_Base[i].ul_Value);
    ARR_Table_Free(&t);
}

TEST_F(ArrTable, AddGrowsAFullTableByTenPercentButAtLeastFifty)
{
    ARR_tdst_PtrValueTable t;
    ARR_PtrValueTable_Init(&t, 10, ARR_Cf_NoCompaction);
    for (int i = 0; i < 10; ++i) ARR_PtrValueTable_Add(&t, Obj(i), i);
    EXPECT_EQ(10u, Capacity(t));
    // The table is full, so this add must grow it first. Ten percent of 10 is far less than the
    // minimum step of 50, which gives 10 + 50 = 60.
    ARR_tdst_PtrValueEntry* after = ARR_PtrValueTable_Add(&t, Obj(10), 10);
    EXPECT_EQ(60u, Capacity(t));
    // Add returns the new end, one past the entry it wrote. The base is read again here because
    // growth may have moved the storage.
    EXPECT_EQ(t.p_Base + 11, after);
    EXPECT_EQ(11u, t.ul_NbUsed);
    for (int i = 0; i < 11; ++i) ASSERT_EQ(Obj(i), t.p_Base[i].p);

    // 600 written entries: 661 asked for, more than 50 above the capacity.
    ARR_PtrValueTable_Resize(&t, 600);
    while (t.p_End <= t.p_LastSlot) ARR_PtrValueTable_Add(&t, Obj(1), 0);
    // The loop above left p_End one past p_LastSlot, so this add finds the table full: 600 + 60
    // (ten percent) + 1 = 661.
    ARR_PtrValueTable_Add(&t, Obj(2), 0);
    EXPECT_EQ(661u, Capacity(t));
    ARR_Table_Free(&t);
}

TEST_F(ArrTable, RemovalMarksFreeOrShortens)
{
    ARR_tdst_PtrValueTable t;
    ARR_PtrValueTable_Init(&t, 8, ARR_Cf_NoCompaction);
    for (int i = 0; i < 5; ++i) ARR_PtrValueTable_Add(&t, Obj(i), 100 + i);

    // The last entry needs no hole: the end moves back by one and the free count stays 0.
    ARR_PtrValueTable_RemoveKey(&t, Obj(4));
    EXPECT_EQ("ABCD", Layout(t, Obj(0)));
    EXPECT_EQ(4u, t.ul_NbUsed);
    EXPECT_EQ(0u, t.ul_NbFree);
    EXPECT_EQ(ARR_p_FreeMark(), t.p_Base[4].p) << "the pair form marks the dropped last entry";

    // An entry with others behind it becomes a hole and its value is cleared. C and D keep their
    // indices, so FindIndex still gives 2 for C.
    ARR_PtrValueTable_RemoveAt(&t, &t.p_Base[1]);
    EXPECT_EQ("A.CD", Layout(t, Obj(0)));
    EXPECT_EQ(0u, t.p_Base[1].ul_Value);
    EXPECT_EQ(1u, t.ul_NbFree);
    EXPECT_EQ(3u, t.ul_NbUsed);
    EXPECT_EQ(nullptr, ARR_PtrValueTable_Find(&t, Obj(1)));
    EXPECT_EQ(-1, ARR_PtrValueTable_FindIndex(&t, Obj(1)));
    EXPECT_EQ(2, ARR_PtrValueTable_FindIndex(&t, Obj(2)));

    ARR_PtrValueTable_RemoveAt(&t, &t.p_Base[1]);
    EXPECT_EQ(1u, t.ul_NbFree) << "removing a free entry changes nothing";
    ARR_PtrValueTable_RemoveKey(&t, Obj(9));
    EXPECT_EQ(3u, t.ul_NbUsed) << "an absent key changes nothing";

    // A free entry at the end is dropped with the free count.
    ARR_PtrValueTable_RemoveAt(&t, &t.p_Base[2]);
    ARR_PtrValueTable_RemoveAt(&t, &t.p_Base[3]);
    // Removing C gives "A..D" and removing D gives "A..", since shortening takes off one entry and
    // not the holes before it. This call drops one trailing hole, leaving "A." with one free and
    // one used.
    ARR_PtrValueTable_RemoveAt(&t, &t.p_Base[2]);
    EXPECT_EQ("A.", Layout(t, Obj(0)));
    EXPECT_EQ(1u, t.ul_NbFree);
    EXPECT_EQ(1u, t.ul_NbUsed);
    ARR_Table_Free(&t);
}

TEST_F(ArrTable, CompactionKeepsOrder)
{
    ARR_tdst_PtrTable t;
    ARR_PtrTable_Init(&t, 8, ARR_Cf_NoCompaction);
    const char* layouts[] = {"A.B.C", "..ABC", "AB...C", "A", "....A", "ABC"};
    for (const char* layout : layouts)
    {
        // Each layout is written from p_End onwards, so the table has to be empty first. The
        // longest has 6 entries and fits the 8 slots.
        ARR_Table_Clear(&t);
        std::string want;
        for (const char* c = layout; *c; ++c)
        {
            // Holes alternate between null at even positions and the free mark at odd ones, so
            // compaction meets both forms. Writing past Add means keeping both counts by hand.
            if (*c == '.')
            {
                *t.p_End++ = (c - layout) % 2 ? ARR_p_FreeMark() : nullptr;
                t.ul_NbFree++;
            }
            else
            {
                *t.p_End++ = Obj(*c - 'A');
                t.ul_NbUsed++;
                want += *c;
            }
        }
        ARR_PtrTable_Compact(&t);
        EXPECT_EQ(want, Layout(t, Obj(0))) << "from " << layout;
        EXPECT_EQ(0u, t.ul_NbFree);
        EXPECT_EQ(want.size(), size_t(t.p_End - t.p_Base));
    }
    ARR_Table_Free(&t);
}

TEST_F(ArrTable, PairCompactionMovesValuesWithTheirPointers)
{
    ARR_tdst_PtrValueTable t;
    ARR_PtrValueTable_Init(&t, 8, ARR_Cf_NoCompaction);
    for (int i = 0; i < 5; ++i) ARR_PtrValueTable_Add(&t, Obj(i), 10 * i);
    // Neither B nor D is the last entry, so both leave holes: "A.C.E" with values 0, 20 and 40
    // still in use.
    ARR_PtrValueTable_RemoveKey(&t, Obj(1));
    ARR_PtrValueTable_RemoveKey(&t, Obj(3));
    ARR_PtrValueTable_Compact(&t);
    EXPECT_EQ("ACE", Layout(t, Obj(0)));
    EXPECT_EQ(20u, t.p_Base[1].ul_Value);
    EXPECT_EQ(40u, t.p_Base[2].ul_Value);
    ARR_Table_Free(&t);
}

TEST_F(ArrTable, RegistryCompactsTablesPastTheirThreshold)
{
    // With a threshold of 0.5 a table is compacted when its free entries exceed half its used
    // ones, not half of all entries: 3 is more than 2, while 2 of 4 only reaches the limit. With
    // nothing used, a single hole is enough.
    const struct
    {
        int used, free;
        bool compacted;
    } cases[] = {{4, 3, true}, {4, 2, false}, {0, 1, true}, {0, 0, false}};
    // Sized once up front, because the registry reaches these tables through their addresses and
    // the vector must not move them.
    std::vector<ARR_tdst_PtrTable> tables(std::size(cases));
    ARR_tdst_PtrValueTable pairs;
    ARR_PtrValueTable_Init(&pairs, 4, 0.5f);
    ARR_PtrValueTable_Add(&pairs, Obj(0), 0);
    ARR_PtrValueTable_Add(&pairs, Obj(1), 0);
    ARR_PtrValueTable_RemoveKey(&pairs, Obj(0));
    ARR_tdst_PtrTable never;
    ARR_PtrTable_Init(&never, 4, ARR_Cf_NoCompaction);
    *never.p_End++ = nullptr;
    // One hole and nothing used would be past a threshold if this table were registered, so its
    // unchanged count proves that it is not.
    never.ul_NbFree = 1;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ARR_PtrTable_Init(&tables[i], 16, 0.5f);
        for (int k = 0; k < cases[i].free; ++k, tables[i].ul_NbFree++) *tables[i].p_End++ = ARR_p_FreeMark();
        for (int k = 0; k < cases[i].used; ++k, tables[i].ul_NbUsed++) *tables[i].p_End++ = Obj(k);
    }
    EXPECT_EQ(std::size(cases) + 1, ARR_gst_TableRegistry.ul_NbNodes) << "a threshold of 1.0 stays out";
    ARR_CompactAllTables();
    // A table that began without holes also has a free count of 0, so the second condition keeps
    // it from passing as compacted.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].compacted, tables[i].ul_NbFree == 0 && cases[i].free > 0)
            << "used " << cases[i].used << " free " << cases[i].free;
    EXPECT_EQ("B", Layout(pairs, Obj(0)));
    EXPECT_EQ(1u, never.ul_NbFree);

    // Freeing a table also takes it out of the registry: the five registered tables become four.
    ARR_Table_Free(&tables[1]);
    EXPECT_EQ(std::size(cases), ARR_gst_TableRegistry.ul_NbNodes);
    for (size_t i = 0; i < std::size(cases); ++i)
        if (i != 1) ARR_Table_Free(&tables[i]);
    ARR_Table_Free(&pairs);
    ARR_Table_Free(&never);
    EXPECT_EQ(0u, ARR_gst_TableRegistry.ul_NbNodes);
    EXPECT_EQ(nullptr, ARR_gst_TableRegistry.p_Head);
    EXPECT_EQ(nullptr, ARR_gst_TableRegistry.p_Tail);
}

namespace
{

// A negative result sorts n before e. The difference is cut to an int, so the values must lie
// close together, as these small numbers do.
int Ascending(const ARR_tdst_ListNode* n, const ARR_tdst_ListNode* e)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(n->p_Value) - reinterpret_cast<intptr_t>(e->p_Value));
}

std::vector<intptr_t> Values(const ARR_tdst_List& l)
{
    std::vector<intptr_t> v;
    for (const ARR_tdst_ListNode* n = l.p_Head; n; n = n->p_Next) v.push_back(reinterpret_cast<intptr_t>(n->p_Value));
    return v;
}

// Small integers stand in for pointers and are never dereferenced.
void* Val(intptr_t v) { return reinterpret_cast<void*>(v); }

} // namespace

TEST(ArrList, SortedInsertGoesBeforeEqualValues)
{
    ARR_tdst_List l;
    ARR_List_Init(&l, Ascending);
    for (intptr_t v : {5, 3, 3, 9}) ARR_List_Insert(&l, Val(v));
    EXPECT_EQ((std::vector<intptr_t>{3, 3, 5, 9}), Values(l));
    // The second 3 went in front of the first: it is the head node now.
    ARR_tdst_ListNode* firstThree = l.p_Head->p_Next;
    // Removal takes out the first match only, which here is the 3 inserted last.
    ARR_List_Remove(&l, Val(3));
    EXPECT_EQ(firstThree, l.p_Head);
    EXPECT_EQ(3u, l.ul_NbNodes);
    ARR_List_Remove(&l, Val(9));
    EXPECT_EQ(5, reinterpret_cast<intptr_t>(l.p_Tail->p_Value)) << "the tail follows a removed last node";
    // Insert returns the new node count: 2 nodes were left, and 7 makes 3.
    EXPECT_EQ(3u, ARR_List_Insert(&l, Val(7)));
    EXPECT_EQ((std::vector<intptr_t>{3, 5, 7}), Values(l));
    ARR_List_Remove(&l, Val(42));
    EXPECT_EQ(3u, l.ul_NbNodes);
    ARR_List_Free(&l);
    EXPECT_EQ(nullptr, l.p_Head);
    EXPECT_EQ(0u, l.ul_NbNodes);
}

TEST(ArrList, UnsortedListAppends)
{
    ARR_tdst_List l;
    ARR_List_Init(&l, nullptr);
    for (intptr_t v : {5, 3, 9, 1}) ARR_List_Insert(&l, Val(v));
    EXPECT_EQ((std::vector<intptr_t>{5, 3, 9, 1}), Values(l));
    // Removing the first and then the last node makes both p_Head and p_Tail move.
    ARR_List_Remove(&l, Val(5));
    ARR_List_Remove(&l, Val(1));
    EXPECT_EQ((std::vector<intptr_t>{3, 9}), Values(l));
    EXPECT_EQ(9, reinterpret_cast<intptr_t>(l.p_Tail->p_Value));
    ARR_List_Free(&l);
}
