/*
 * Turns a level model into the list of AI variables that fills its script's block word by word.
 * Each layout has a table of rows sorted by byte offset; LayoutOf pairs it with the block's size,
 * and LevelVariables walks it once, writing filler integers where the table skips bytes and after
 * its last row. Initial words come from the model's map by byte offset, except an AI array's
 * dimension word, which the table gives. Variables get no offset here, so a variable's place
 * follows only from the sizes before it: rows must ascend, not overlap, and start on whole words.
 */
#include "contentkit/LevelWriter.h"

#include <algorithm>
#include <string>

#include "scripts/encounters/groups/ActorGroupVars.h"
#include "scripts/levels/LVLprops.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/levels/LVLcontroller0to34.h"
#include "scripts/levels/LVLcontroller2200.h"
#include "scripts/levels/LVLcontroller2400.h"
#include "scripts/levels/LVLcontroller2500.h"
#include "scripts/levels/LVLmoonRod.h"
#include "scripts/levels/LVLforges.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/levels/LVLmirrors.h"
#include "scripts/levels/LVLteleportPuzzle.h"
#include "scripts/levels/LVLchoicePrompt.h"
#include "scripts/levels/LVLplacementTool.h"
#include "scripts/levels/LVLrooms.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/levels/LVLcontrollersLateVars.h"
#include "scripts/levels/LVLtutorialVars.h"

namespace contentkit
{
namespace
{
// One variable of a block. The tables are written by hand against the blocks' byte offsets: a
// field inserted in the middle of a block means moving each later row by the same number of bytes,
// while one added at the end only lengthens the last filler until it gets a row.
struct Row
{
    const char* name;
    // Bytes from the start of the block, a multiple of 4. For an AI array this is the place of the
    // dimension word: element k starts at offset + 4 + 4k, or at offset + 4 + 12k for vectors.
    uint32_t offset;
    uint16_t type;   ///< 0x21 integer, 0x22 float, 0x25 vector, 0x28 object
    uint32_t count;  ///< elements of an AI array; 0 for one value (kPlainWords: no dimension word)
};
/// A count flag: that many plain words in a row, without a dimension word.
constexpr uint32_t kPlainWords = 0x80000000u;

// An array of ten floats takes 44 bytes, the dimension word and 40 bytes of elements:
// af_PulseStrength covers 4 to 47, so b_SwitchRequest follows at 48 without filler. An initial
// strength for entry k goes under 8 + 4k in the model's words.
constexpr Row kManagerRows[] = {
    {"i_PulseCount", 0, 0x21, 0},      {"af_PulseStrength", 4, 0x22, 10}, {"b_SwitchRequest", 48, 0x21, 0},
    {"af_PulseOverlap", 52, 0x22, 10}, {"i_LevelMode", 96, 0x21, 0},      {"f_SwitchTimer", 100, 0x22, 0},
    {"i_Cleared104", 104, 0x21, 0},    {"o_Marker", 108, 0x28, 0},        {"i_OtherMode", 112, 0x21, 0},
    {"i_LevelSum", 116, 0x21, 0},      {"af_PulseTime", 120, 0x22, 10},
};
// v_LastHeroPos takes three words, 8 to 19. Nothing is named at 32 and 56, so the walk writes
// pad_32 and pad_56 there, one word each; an initial word for either offset still lands in the
// block.
constexpr Row kZoneRows[] = {
    {"i_LastSwitch", 0, 0x21, 0},     {"i_EdgeLevel", 4, 0x21, 0},     {"v_LastHeroPos", 8, 0x25, 0},
    {"ul_StartMessage", 20, 0x21, 0}, {"f_Phase", 24, 0x22, 0},        {"ul_StopMessage", 28, 0x21, 0},
    {"b_StartOn", 36, 0x21, 0},       {"f_Radius", 40, 0x22, 0},       {"i_LastLevel", 44, 0x21, 0},
    {"i_ZoneMode", 48, 0x21, 0},      {"i_ZoneOutput", 52, 0x21, 0},   {"i_CentreLevel", 60, 0x21, 0},
};

constexpr Row k1500Rows[] = {
    {"ul_Completed", 0, 0x21, 0}, {"k_SaveKey", 8, 0x21, 0}, {"o_Hero", 12, 0x28, 0}, {"o_Companion", 20, 0x28, 0},
};
// k_SaveKey ends at 16 and o_Hero starts at 28, so the walk puts a single filler of three words,
// pad_16, between them: a longer gap gives a longer filler, not more of them.
constexpr Row k1300Rows[] = {
    {"ul_Active", 0, 0x21, 0}, {"ul_Pending", 4, 0x21, 0}, {"ul_Started", 8, 0x21, 0},
    {"k_SaveKey", 12, 0x21, 0}, {"o_Hero", 28, 0x28, 0},
};
// The first row starts at 4, so the block opens with pad_0. The two runs of seven flags are 32
// bytes apart, with pad_32 between them: flag n is at 4 + 4n in the active run and at 36 + 4n in
// the started one.
constexpr Row k4000Rows[] = {
    {"b_Active0", 4, 0x21, 0},   {"b_Active1", 8, 0x21, 0},   {"b_Active2", 12, 0x21, 0},  {"b_Active3", 16, 0x21, 0},
    {"b_Active4", 20, 0x21, 0},  {"b_Active5", 24, 0x21, 0},  {"b_Active6", 28, 0x21, 0},  {"b_Started0", 36, 0x21, 0},
    {"b_Started1", 40, 0x21, 0}, {"b_Started2", 44, 0x21, 0}, {"b_Started3", 48, 0x21, 0}, {"b_Started4", 52, 0x21, 0},
    {"b_Started5", 56, 0x21, 0}, {"b_Started6", 60, 0x21, 0}, {"o_Hero", 64, 0x28, 0},
};
// Three words side by side without a gap. The save key is at 4 here but at 8 in k1500Rows and 12
// in k1300Rows, so initial words written for one controller don't fit another.
constexpr Row k200Rows[] = {
    {"ul_Completed", 0, 0x21, 0}, {"k_SaveKey", 4, 0x21, 0}, {"o_Hero", 8, 0x28, 0},
};
// Each spot is a row of its own with no dimension word before the first: spot n is at 52 + 4n, and
// the unnamed word at 52 becomes pad_52.
constexpr Row k3500Rows[] = {
    {"ul_Completed", 0, 0x21, 0},    {"ul_Active", 4, 0x21, 0},     {"ul_Behaviours", 8, 0x21, 0},
    {"ul_Tasks", 12, 0x21, 0},       {"ul_States", 16, 0x21, 0},    {"f_TimeMark", 20, 0x22, 0},
    {"ul_Started", 24, 0x21, 0},     {"f_DialogueTime", 28, 0x22, 0}, {"f_RemarkDraw", 32, 0x22, 0},
    {"o_Receiver1", 36, 0x28, 0},    {"f_RemarkDelay", 40, 0x22, 0}, {"k_SaveKey", 44, 0x21, 0},
    {"b_Restore", 48, 0x21, 0},      {"o_Spot1", 56, 0x28, 0},      {"o_Spot2", 60, 0x28, 0},
    {"o_Spot3", 64, 0x28, 0},        {"o_Spot4", 68, 0x28, 0},      {"o_Spot5", 72, 0x28, 0},
    {"o_Hero", 76, 0x28, 0},         {"o_Companion", 80, 0x28, 0},  {"o_Receiver2", 84, 0x28, 0},
};
// Spot n is at 80 + 4n: o_Spot1 at 84 after the filler pad_80, o_Spot30 at 200, then o_Hero at
// 204. The High words don't all sit beside their namesakes: ul_TasksHigh is at 12 but ul_Tasks at
// 36, so each is set by its own offset.
constexpr Row k2500Rows[] = {
    {"f_TimeMark4", 0, 0x22, 0},
    {"f_TimeMark3", 4, 0x22, 0},
    {"ul_BehavioursHigh", 8, 0x21, 0},
    {"ul_TasksHigh", 12, 0x21, 0},
    {"ul_CompletedHigh", 16, 0x21, 0},
    {"ul_Completed", 20, 0x21, 0},
    {"ul_ActiveHigh", 24, 0x21, 0},
    {"ul_Active", 28, 0x21, 0},
    {"ul_Behaviours", 32, 0x21, 0},
    {"ul_Tasks", 36, 0x21, 0},
    {"ul_StartedHigh", 40, 0x21, 0},
    {"ul_StatesHigh", 44, 0x21, 0},
    {"ul_States", 48, 0x21, 0},
    {"f_TimeMark", 52, 0x22, 0},
    {"ul_Started", 56, 0x21, 0},
    {"f_TimeMark2", 60, 0x22, 0},
    {"o_SaveKeeper", 64, 0x28, 0},
    {"o_Receiver1", 68, 0x28, 0},
    {"k_SaveKey", 72, 0x21, 0},
    {"b_Restore", 76, 0x21, 0},
    {"o_Spot1", 84, 0x28, 0},
    {"o_Spot2", 88, 0x28, 0},
    {"o_Spot3", 92, 0x28, 0},
    {"o_Spot4", 96, 0x28, 0},
    {"o_Spot5", 100, 0x28, 0},
    {"o_Spot6", 104, 0x28, 0},
    {"o_Spot7", 108, 0x28, 0},
    {"o_Spot8", 112, 0x28, 0},
    {"o_Spot9", 116, 0x28, 0},
    {"o_Spot10", 120, 0x28, 0},
    {"o_Spot11", 124, 0x28, 0},
    {"o_Spot12", 128, 0x28, 0},
    {"o_Spot13", 132, 0x28, 0},
    {"o_Spot14", 136, 0x28, 0},
    {"o_Spot15", 140, 0x28, 0},
    {"o_Spot16", 144, 0x28, 0},
    {"o_Spot17", 148, 0x28, 0},
    {"o_Spot18", 152, 0x28, 0},
    {"o_Spot19", 156, 0x28, 0},
    {"o_Spot20", 160, 0x28, 0},
    {"o_Spot21", 164, 0x28, 0},
    {"o_Spot22", 168, 0x28, 0},
    {"o_Spot23", 172, 0x28, 0},
    {"o_Spot24", 176, 0x28, 0},
    {"o_Spot25", 180, 0x28, 0},
    {"o_Spot26", 184, 0x28, 0},
    {"o_Spot27", 188, 0x28, 0},
    {"o_Spot28", 192, 0x28, 0},
    {"o_Spot29", 196, 0x28, 0},
    {"o_Spot30", 200, 0x28, 0},
    {"o_Hero", 204, 0x28, 0},
    {"o_Companion", 208, 0x28, 0},
    {"o_Receiver2", 212, 0x28, 0},
};
// Two fillers of one word, pad_40 before the save key and pad_52 before the spots. Spot n is at 52
// + 4n, up to o_Spot20 at 132, which puts o_Hero at 136.
constexpr Row k2400Rows[] = {
    {"i_Action593Count", 0, 0x21, 0},
    {"ul_Completed", 4, 0x21, 0},
    {"ul_Active", 8, 0x21, 0},
    {"i_Action88Count", 12, 0x21, 0},
    {"ul_Behaviours", 16, 0x21, 0},
    {"ul_Tasks", 20, 0x21, 0},
    {"ul_States", 24, 0x21, 0},
    {"f_TimeMark", 28, 0x22, 0},
    {"ul_Started", 32, 0x21, 0},
    {"f_TimeMark2", 36, 0x22, 0},
    {"k_SaveKey", 44, 0x21, 0},
    {"b_Restore", 48, 0x21, 0},
    {"o_Spot1", 56, 0x28, 0},
    {"o_Spot2", 60, 0x28, 0},
    {"o_Spot3", 64, 0x28, 0},
    {"o_Spot4", 68, 0x28, 0},
    {"o_Spot5", 72, 0x28, 0},
    {"o_Spot6", 76, 0x28, 0},
    {"o_Spot7", 80, 0x28, 0},
    {"o_Spot8", 84, 0x28, 0},
    {"o_Spot9", 88, 0x28, 0},
    {"o_Spot10", 92, 0x28, 0},
    {"o_Spot11", 96, 0x28, 0},
    {"o_Spot12", 100, 0x28, 0},
    {"o_Spot13", 104, 0x28, 0},
    {"o_Spot14", 108, 0x28, 0},
    {"o_Spot15", 112, 0x28, 0},
    {"o_Spot16", 116, 0x28, 0},
    {"o_Spot17", 120, 0x28, 0},
    {"o_Spot18", 124, 0x28, 0},
    {"o_Spot19", 128, 0x28, 0},
    {"o_Spot20", 132, 0x28, 0},
    {"o_Hero", 136, 0x28, 0},
    {"o_Companion", 140, 0x28, 0},
};
// The fifteen spots are one AI array here, not separate rows as in k2400Rows: the dimension word
// 15 is at 64, the spots are at 68 to 124, and 64 + 4 + 60 gives o_Hero its 128. The initial word
// of spot k, counted from 0, goes under 68 + 4k.
constexpr Row k2200Rows[] = {
    {"i_HintCount", 0, 0x21, 0},
    {"f_FullTime", 4, 0x22, 0},
    {"i_DropCount", 8, 0x21, 0},
    {"ul_Completed", 12, 0x21, 0},
    {"f_RequestValue", 16, 0x22, 0},
    {"ul_Active", 20, 0x21, 0},
    {"ul_RequestData", 24, 0x21, 0},
    {"ul_Behaviours", 28, 0x21, 0},
    {"ul_Tasks", 32, 0x21, 0},
    {"ul_States", 36, 0x21, 0},
    {"f_TimeMark", 40, 0x22, 0},
    {"ul_Started", 44, 0x21, 0},
    {"f_TimeMark2", 48, 0x22, 0},
    {"o_Receiver", 52, 0x28, 0},
    {"k_SaveKey", 56, 0x21, 0},
    {"b_Restore", 60, 0x21, 0},
    {"ao_Spots", 64, 0x28, 15},
    {"o_Hero", 128, 0x28, 0},
    {"o_Companion", 132, 0x28, 0},
};
// One word is the whole block: LayoutOf ends it at 4, so no filler follows.
constexpr Row kKeeperRows[] = {{"k_RecordKey", 0, 0x21, 0}};
// The block opens with pad_0, and pad_48 stands before the places. Place n is at 48 + 4n, so
// o_Place11 at 92 ends exactly where o_Hero starts.
constexpr Row k6100Rows[] = {
    {"f_SkipMark", 4, 0x22, 0},    {"ul_Completed", 8, 0x21, 0},  {"ul_Active", 12, 0x21, 0},
    {"ul_Remarks", 16, 0x21, 0},   {"ul_Tasks", 20, 0x21, 0},     {"ul_States", 24, 0x21, 0},
    {"f_TimeMark", 28, 0x22, 0},   {"ul_Started", 32, 0x21, 0},   {"f_RemarkMark", 36, 0x22, 0},
    {"k_SaveKey", 40, 0x21, 0},    {"b_Restore", 44, 0x21, 0},    {"o_Place1", 52, 0x28, 0},
    {"o_Place2", 56, 0x28, 0},     {"o_Place3", 60, 0x28, 0},     {"o_Place4", 64, 0x28, 0},
    {"o_Place5", 68, 0x28, 0},     {"o_Place6", 72, 0x28, 0},     {"o_Place7", 76, 0x28, 0},
    {"o_Place8", 80, 0x28, 0},     {"o_Place9", 84, 0x28, 0},     {"o_Place10", 88, 0x28, 0},
    {"o_Place11", 92, 0x28, 0},    {"o_Hero", 96, 0x28, 0},       {"o_Companion", 100, 0x28, 0},
};
// The words at 12 and 48 have no row and become fillers. For the same reason, leaving a row out
// doesn't move its neighbours: the gap gets a filler of the same size, and only the name and type
// are lost.
constexpr Row k3100Rows[] = {
    {"f_TaskMark0", 0, 0x22, 0},  {"ul_Completed", 4, 0x21, 0}, {"ul_Active", 8, 0x21, 0},
    {"ul_Tasks", 16, 0x21, 0},    {"ul_States", 20, 0x21, 0},   {"f_TaskMark1", 24, 0x22, 0},
    {"ul_Started", 28, 0x21, 0},  {"f_TaskMark2", 32, 0x22, 0}, {"b_Prompt", 36, 0x21, 0},
    {"o_Receiver", 40, 0x28, 0},  {"k_SaveKey", 44, 0x21, 0},   {"o_Place1", 52, 0x28, 0},
    {"o_Place2", 56, 0x28, 0},    {"o_Place3", 60, 0x28, 0},    {"o_Place4", 64, 0x28, 0},
    {"o_Place5", 68, 0x28, 0},    {"o_Place6", 72, 0x28, 0},    {"o_Hero", 76, 0x28, 0},
    {"o_Companion", 80, 0x28, 0},
};
// The word at 36 is the one gap between the rows. The word at 12 has a row here, while k3100Rows
// leaves it to a filler.
constexpr Row k7400Rows[] = {
    {"f_ReminderCount", 0, 0x22, 0}, {"ul_Completed", 4, 0x21, 0}, {"ul_Active", 8, 0x21, 0},
    {"ul_Kept12", 12, 0x21, 0},      {"ul_Tasks", 16, 0x21, 0},    {"ul_States", 20, 0x21, 0},
    {"f_TimeMark", 24, 0x22, 0},     {"ul_Started", 28, 0x21, 0},  {"k_SaveKey", 32, 0x21, 0},
    {"o_Place1", 40, 0x28, 0},       {"o_Hero", 44, 0x28, 0},      {"o_Companion", 48, 0x28, 0},
};
// Three words stay unnamed, at 0, 32 and 40. Place n is at 40 + 4n, up to o_Place10 at 80.
constexpr Row k1100Rows[] = {
    {"ul_Completed", 4, 0x21, 0}, {"ul_Active", 8, 0x21, 0},    {"ul_Tasks", 12, 0x21, 0},
    {"ul_States", 16, 0x21, 0},   {"f_TimeMark", 20, 0x22, 0},  {"ul_Started", 24, 0x21, 0},
    {"f_TimeMark2", 28, 0x22, 0}, {"k_SaveKey", 36, 0x21, 0},   {"o_Place1", 44, 0x28, 0},
    {"o_Place2", 48, 0x28, 0},    {"o_Place3", 52, 0x28, 0},    {"o_Place4", 56, 0x28, 0},
    {"o_Place5", 60, 0x28, 0},    {"o_Place6", 64, 0x28, 0},    {"o_Place7", 68, 0x28, 0},
    {"o_Place8", 72, 0x28, 0},    {"o_Place9", 76, 0x28, 0},    {"o_Place10", 80, 0x28, 0},
    {"o_Hero", 84, 0x28, 0},      {"o_Companion", 88, 0x28, 0},
};
// Fillers stand at 8 and 32; spot n is at 32 + 4n, so the fifth ends at 56, where o_Hero starts.
constexpr Row k7300Rows[] = {
    {"ul_Completed", 0, 0x21, 0}, {"ul_Active", 4, 0x21, 0},  {"ul_Tasks", 12, 0x21, 0},
    {"ul_States", 16, 0x21, 0},   {"f_TimeMark", 20, 0x22, 0}, {"ul_Started", 24, 0x21, 0},
    {"k_SaveKey", 28, 0x21, 0},   {"o_Spot1", 36, 0x28, 0},   {"o_Spot2", 40, 0x28, 0},
    {"o_Spot3", 44, 0x28, 0},     {"o_Spot4", 48, 0x28, 0},   {"o_Spot5", 52, 0x28, 0},
    {"o_Hero", 56, 0x28, 0},      {"o_Companion", 60, 0x28, 0},
};
// There is no row for a states word, and the tasks follow the active word directly at 8, so
// ul_Started is at 12 here against 24 in k7300Rows. The word at 24 is filler, and spot n is at 24
// + 4n.
constexpr Row k0to9Rows[] = {
    {"ul_Completed", 0, 0x21, 0}, {"ul_Active", 4, 0x21, 0}, {"ul_Tasks", 8, 0x21, 0},
    {"ul_Started", 12, 0x21, 0},  {"f_TimeMark", 16, 0x22, 0}, {"k_SaveKey", 20, 0x21, 0},
    {"o_Spot1", 28, 0x28, 0},     {"o_Spot2", 32, 0x28, 0},  {"o_Spot3", 36, 0x28, 0},
    {"o_Spot4", 40, 0x28, 0},     {"o_Spot5", 44, 0x28, 0},  {"o_Hero", 48, 0x28, 0},
    {"o_Companion", 52, 0x28, 0},
};
// Each flag of the ab_ arrays takes a whole word: ab_Active has its dimension word at 0, eight
// flags at 4 to 32, and ends at 36. After b_EscortRunning, pad_40 covers four words up to
// af_FirstRequest, which ends at 56 + 4 + 52 = 112, where ab_Completed starts.
constexpr Row k2600Rows[] = {
    {"ab_Active", 0, 0x21, 8},        {"b_EscortRunning", 36, 0x21, 0}, {"af_FirstRequest", 56, 0x22, 13},
    {"ab_Completed", 112, 0x21, 13},  {"ab_Started", 168, 0x21, 6},     {"b_Interacting", 196, 0x21, 0},
    {"f_TimeMark", 200, 0x22, 0},     {"o_Spot1", 208, 0x28, 0},        {"o_Spot2", 212, 0x28, 0},
    {"o_Spot3", 216, 0x28, 0},        {"o_Spot4", 220, 0x28, 0},        {"o_Spot5", 224, 0x28, 0},
    {"o_Spot6", 228, 0x28, 0},        {"o_Hero", 232, 0x28, 0},         {"o_Companion", 236, 0x28, 0},
    {"b_EscortStep", 240, 0x21, 0},
};
// The save key ends at 20 and the spots start at 24, which leaves pad_20 as the one filler between
// rows.
constexpr Row k7200Rows[] = {
    {"ul_Completed", 0, 0x21, 0}, {"ul_Active", 4, 0x21, 0}, {"ul_States", 8, 0x21, 0},
    {"ul_Started", 12, 0x21, 0},  {"k_SaveKey", 16, 0x21, 0}, {"o_Spot1", 24, 0x28, 0},
    {"o_Spot2", 28, 0x28, 0},     {"o_Spot3", 32, 0x28, 0},  {"o_Hero", 36, 0x28, 0},
    {"o_Companion", 40, 0x28, 0},
};
// Seven words without a gap. k1200Rows names the same seven, but the tasks come first here and
// third there.
constexpr Row k6200Rows[] = {
    {"ul_Tasks", 0, 0x21, 0},   {"ul_Completed", 4, 0x21, 0}, {"ul_Active", 8, 0x21, 0}, {"f_TimeMark", 12, 0x22, 0},
    {"ul_Started", 16, 0x21, 0}, {"k_SaveKey", 20, 0x21, 0},  {"o_Hero", 24, 0x28, 0},
};
// From f_TimeMark at 12 on, the offsets are those of k6200Rows. The first three differ: an initial
// word for offset 0 sets the completed word here and the tasks word there.
constexpr Row k1200Rows[] = {
    {"ul_Completed", 0, 0x21, 0}, {"ul_Active", 4, 0x21, 0}, {"ul_Tasks", 8, 0x21, 0}, {"f_TimeMark", 12, 0x22, 0},
    {"ul_Started", 16, 0x21, 0},  {"k_SaveKey", 20, 0x21, 0}, {"o_Hero", 24, 0x28, 0},
};
// The receivers are split: 1 to 3 are at 28 to 36, 4 is at 176 and 5 at 184, with o_Companion
// between those two at 180. Spot n is at 48 + 4n, from 52 after pad_48 up to 168.
constexpr Row k5100Rows[] = {
    {"f_TimeMark", 0, 0x22, 0},    {"ul_Completed", 4, 0x21, 0}, {"ul_Active", 8, 0x21, 0},
    {"ul_Behaviours", 12, 0x21, 0}, {"ul_Tasks", 16, 0x21, 0},   {"ul_States", 20, 0x21, 0},
    {"ul_Started", 24, 0x21, 0},   {"o_Receiver1", 28, 0x28, 0}, {"o_Receiver2", 32, 0x28, 0},
    {"o_Receiver3", 36, 0x28, 0},  {"k_SaveKey", 40, 0x21, 0},   {"b_Restore", 44, 0x21, 0},
    {"o_Spot1", 52, 0x28, 0},
    {"o_Spot2", 56, 0x28, 0},
    {"o_Spot3", 60, 0x28, 0},
    {"o_Spot4", 64, 0x28, 0},
    {"o_Spot5", 68, 0x28, 0},
    {"o_Spot6", 72, 0x28, 0},
    {"o_Spot7", 76, 0x28, 0},
    {"o_Spot8", 80, 0x28, 0},
    {"o_Spot9", 84, 0x28, 0},
    {"o_Spot10", 88, 0x28, 0},
    {"o_Spot11", 92, 0x28, 0},
    {"o_Spot12", 96, 0x28, 0},
    {"o_Spot13", 100, 0x28, 0},
    {"o_Spot14", 104, 0x28, 0},
    {"o_Spot15", 108, 0x28, 0},
    {"o_Spot16", 112, 0x28, 0},
    {"o_Spot17", 116, 0x28, 0},
    {"o_Spot18", 120, 0x28, 0},
    {"o_Spot19", 124, 0x28, 0},
    {"o_Spot20", 128, 0x28, 0},
    {"o_Spot21", 132, 0x28, 0},
    {"o_Spot22", 136, 0x28, 0},
    {"o_Spot23", 140, 0x28, 0},
    {"o_Spot24", 144, 0x28, 0},
    {"o_Spot25", 148, 0x28, 0},
    {"o_Spot26", 152, 0x28, 0},
    {"o_Spot27", 156, 0x28, 0},
    {"o_Spot28", 160, 0x28, 0},
    {"o_Spot29", 164, 0x28, 0},
    {"o_Spot30", 168, 0x28, 0},
    {"o_Hero", 172, 0x28, 0},      {"o_Receiver4", 176, 0x28, 0}, {"o_Companion", 180, 0x28, 0},
    {"o_Receiver5", 184, 0x28, 0},
};
// The seventeen spots stand between two gaps of two words each, pad_64 and pad_140. Spot n is at
// 68 + 4n, so o_Spot17 ends at 140, while o_Hero starts only at 148.
constexpr Row k0to34Rows[] = {
    {"f_Behaviour13Time", 0, 0x22, 0}, {"f_Behaviour15Time", 4, 0x22, 0}, {"ul_Completed", 8, 0x21, 0},
    {"f_Task9Time", 12, 0x22, 0},      {"ul_Active", 16, 0x21, 0},         {"f_Task13Time", 20, 0x22, 0},
    {"f_Task24Time", 24, 0x22, 0},     {"ul_Behaviours", 28, 0x21, 0},     {"ul_Tasks", 32, 0x21, 0},
    {"f_TimeMark2", 36, 0x22, 0},      {"f_TimeMark", 40, 0x22, 0},        {"f_Index29Time", 44, 0x22, 0},
    {"ul_States", 48, 0x21, 0},        {"ul_Started", 52, 0x21, 0},        {"o_Receiver", 56, 0x28, 0},
    {"k_SaveKey", 60, 0x21, 0},        {"o_Spot1", 72, 0x28, 0},           {"o_Spot2", 76, 0x28, 0},
    {"o_Spot3", 80, 0x28, 0},          {"o_Spot4", 84, 0x28, 0},           {"o_Spot5", 88, 0x28, 0},
    {"o_Spot6", 92, 0x28, 0},          {"o_Spot7", 96, 0x28, 0},           {"o_Spot8", 100, 0x28, 0},
    {"o_Spot9", 104, 0x28, 0},         {"o_Spot10", 108, 0x28, 0},         {"o_Spot11", 112, 0x28, 0},
    {"o_Spot12", 116, 0x28, 0},        {"o_Spot13", 120, 0x28, 0},         {"o_Spot14", 124, 0x28, 0},
    {"o_Spot15", 128, 0x28, 0},        {"o_Spot16", 132, 0x28, 0},         {"o_Spot17", 136, 0x28, 0},
    {"o_Hero", 148, 0x28, 0},          {"o_Companion", 152, 0x28, 0},
};
// k_OwnerKey is at 8 here but at 12 in kToggleRows, where a second trigger word comes before it; a
// model has to use the offset of its own layout.
constexpr Row kTwoStepRows[] = {{"i_State", 0, 0x21, 0}, {"ul_Trigger", 4, 0x21, 0}, {"k_OwnerKey", 8, 0x21, 0}};
constexpr Row kToggleRows[] = {
    {"i_State", 0, 0x21, 0}, {"ul_TriggerBack", 4, 0x21, 0}, {"ul_TriggerForth", 8, 0x21, 0}, {"k_OwnerKey", 12, 0x21, 0},
};
// The array's length comes from lvl::kRegistrarLines, so the elements and the dimension word both
// follow a change of that constant. The dimension word is at 4 and event k, counted from 0, at 8 +
// 4k.
constexpr Row kRegistrarRows[] = {{"i_VoiceBank", 0, 0x21, 0}, {"a_VoiceEvents", 4, 0x21, lvl::kRegistrarLines}};
// Each pair is an AI array of 12 bytes: ao_Lever takes 4 to 15, ai_Bone 16 to 27 and ao_Attached
// 36 to 47. The elements start one word in, the levers at 8 and the bones at 20.
constexpr Row kLeverLockRows[] = {
    {"o_Skeleton", 0, 0x28, 0}, {"ao_Lever", 4, 0x28, 2},   {"ai_Bone", 16, 0x21, 2},
    {"o_Turned", 28, 0x28, 0},  {"o_Notified", 32, 0x28, 0}, {"ao_Attached", 36, 0x28, 2},
};
// ai_Place and ai_Beam are runs of plain words, so their first elements are at the row's own
// offset: places at 56 to 68, beams at 600 to 648, then k_LandSound at 652. af_SinkDepth is an AI
// array, with its dimension word at 156 and its depths at 160 to 172. The longest gap, from 476 to
// o_Platform at 548, becomes one filler of 18 words. Numbered objects don't lie in number order
// (o_Rod1 is at 248, o_Rod0 at 696), so none can be reached by counting on from another.
constexpr Row kMoonRodRows[] = {
    {"f_TurnProgress", 0, 0x22, 0},
    {"i_Reset4", 4, 0x21, 0},
    {"b_LeverLineSaid", 8, 0x21, 0},
    {"f_BeamLength", 12, 0x22, 0},
    {"b_LeverMoving", 16, 0x21, 0},
    {"ul_ZoneMask", 20, 0x21, 0},
    {"i_RodsInA", 24, 0x21, 0},
    {"b_WrongLineSaid", 28, 0x21, 0},
    {"i_HintCount", 32, 0x21, 0},
    {"i_Level", 36, 0x21, 0},
    {"b_HintLatch", 40, 0x21, 0},
    {"f_Delay", 44, 0x22, 0},
    {"i_State", 48, 0x21, 0},
    {"ai_Place", 56, 0x21, kPlainWords | 4},
    {"i_SpeakerStep", 72, 0x21, 0},
    {"f_TimeMark", 76, 0x22, 0},
    {"b_Idle", 80, 0x21, 0},
    {"b_HintSaid2", 84, 0x21, 0},
    {"f_Const88", 88, 0x22, 0},
    {"f_BeamTarget", 92, 0x22, 0},
    {"b_BeamsShown", 96, 0x21, 0},
    {"b_HintSaid3", 100, 0x21, 0},
    {"i_SelectedRod", 104, 0x21, 0},
    {"b_Line10Said", 112, 0x21, 0},
    {"b_HintSaid1", 116, 0x21, 0},
    {"f_Progress", 120, 0x22, 0},
    {"b_Line28Said", 144, 0x21, 0},
    {"b_LeverHeld", 148, 0x21, 0},
    {"i_Step", 152, 0x21, 0},
    {"af_SinkDepth", 156, 0x22, 4},
    {"b_Line21Said", 176, 0x21, 0},
    {"b_HintSaid0", 180, 0x21, 0},
    {"b_QueryPending", 184, 0x21, 0},
    {"i_ReceiverGlowStart", 188, 0x21, 0},
    {"i_GlowOn", 192, 0x21, 0},
    {"o_OnEnd1", 196, 0x28, 0},
    {"k_LowerStart", 200, 0x21, 0},
    {"o_Relay1", 204, 0x28, 0},
    {"o_Receivers", 208, 0x28, 0},
    {"o_Zone2a", 212, 0x28, 0},
    {"k_LowerEnd", 216, 0x21, 0},
    {"i_Relay1Glow", 220, 0x21, 0},
    {"o_Carried224", 224, 0x28, 0},
    {"o_First2", 228, 0x28, 0},
    {"o_HolderA0", 232, 0x28, 0},
    {"o_Speaker", 236, 0x28, 0},
    {"o_Ignored240", 240, 0x28, 0},
    {"o_Second2", 244, 0x28, 0},
    {"o_Rod1", 248, 0x28, 0},
    {"o_First3", 252, 0x28, 0},
    {"o_HolderB3", 256, 0x28, 0},
    {"o_Signal", 260, 0x28, 0},
    {"o_DemoActor", 264, 0x28, 0},
    {"o_Dust", 272, 0x28, 0},
    {"k_SlideStart", 276, 0x21, 0},
    {"o_Relay3", 280, 0x28, 0},
    {"o_Carried284", 284, 0x28, 0},
    {"o_GenStart2", 288, 0x28, 0},
    {"o_Receiver2", 292, 0x28, 0},
    {"i_SourceGlowStart", 296, 0x21, 0},
    {"o_OnSolved", 300, 0x28, 0},
    {"o_OnFinal", 304, 0x28, 0},
    {"f_EndWait", 308, 0x22, 0},
    {"o_Indicator", 312, 0x28, 0},
    {"o_Button2", 316, 0x28, 0},
    {"o_GenEnd2", 320, 0x28, 0},
    {"i_SourceGlowFull", 324, 0x21, 0},
    {"o_LiftedWith", 328, 0x28, 0},
    {"o_Carried332", 332, 0x28, 0},
    {"o_Carried336", 336, 0x28, 0},
    {"o_HolderB2", 340, 0x28, 0},
    {"o_Zone2b", 344, 0x28, 0},
    {"f_DustTime", 348, 0x22, 0},
    {"o_Carried352", 352, 0x28, 0},
    {"o_Second0", 356, 0x28, 0},
    {"o_HolderB1", 360, 0x28, 0},
    {"o_Receiver1", 364, 0x28, 0},
    {"o_LiftLever", 368, 0x28, 0},
    {"o_Zone2c", 372, 0x28, 0},
    {"f_SinkStagger", 376, 0x22, 0},
    {"i_IndicatorGlowStart", 380, 0x21, 0},
    {"k_LiftStart", 384, 0x21, 0},
    {"o_Button1", 388, 0x28, 0},
    {"o_Carried392", 392, 0x28, 0},
    {"o_TurnLever", 396, 0x28, 0},
    {"o_Zone3", 400, 0x28, 0},
    {"o_Stage", 404, 0x28, 0},
    {"k_LiftEnd", 408, 0x21, 0},
    {"k_SlideEnd", 412, 0x21, 0},
    {"o_GenStart1", 416, 0x28, 0},
    {"o_HolderB0", 420, 0x28, 0},
    {"o_Zone1", 424, 0x28, 0},
    {"o_Chatter", 428, 0x28, 0},
    {"v_PlatformSight", 432, 0x25, 0},
    {"i_IndicatorGlowSunk", 444, 0x21, 0},
    {"k_TurnStart", 448, 0x21, 0},
    {"k_TurnEnd", 452, 0x21, 0},
    {"o_Second3", 456, 0x28, 0},
    {"o_GenEnd1", 460, 0x28, 0},
    {"o_First1", 464, 0x28, 0},
    {"o_Receiver0", 468, 0x28, 0},
    {"o_Zone0", 472, 0x28, 0},
    {"o_Platform", 548, 0x28, 0},
    {"i_MotionSound", 552, 0x21, 0},
    {"k_FinalSound", 556, 0x21, 0},
    {"o_Button0", 560, 0x28, 0},
    {"o_Second1", 564, 0x28, 0},
    {"o_Rod3", 568, 0x28, 0},
    {"o_Carried572", 572, 0x28, 0},
    {"o_FinalHint", 576, 0x28, 0},
    {"k_SaveKey", 580, 0x21, 0},
    {"k_BeamsEndSound", 584, 0x21, 0},
    {"o_HolderA3", 588, 0x28, 0},
    {"f_SourceGlowRate", 592, 0x22, 0},
    {"ai_Beam", 600, 0x21, kPlainWords | 13},
    {"k_LandSound", 652, 0x21, 0},
    {"o_Relay4", 656, 0x28, 0},
    {"o_GenStart0", 660, 0x28, 0},
    {"o_GenStart3", 664, 0x28, 0},
    {"o_Source", 668, 0x28, 0},
    {"o_OnDemoStart", 672, 0x28, 0},
    {"f_SinkWait", 676, 0x22, 0},
    {"o_Hero", 680, 0x28, 0},
    {"o_Relay2", 684, 0x28, 0},
    {"i_GlowOff", 688, 0x21, 0},
    {"o_Carried692", 692, 0x28, 0},
    {"o_Rod0", 696, 0x28, 0},
    {"o_Rod2", 700, 0x28, 0},
    {"o_GenEnd0", 704, 0x28, 0},
    {"o_GenEnd3", 708, 0x28, 0},
    {"o_Receiver3", 712, 0x28, 0},
    {"o_Button3", 716, 0x28, 0},
    {"o_First0", 720, 0x28, 0},
    {"o_HolderA1", 724, 0x28, 0},
    {"o_HolderA2", 728, 0x28, 0},
    {"o_OnEnd2", 732, 0x28, 0},
};
// The five sounds are an AI array with elements from 28 on, but the five kinds are separate
// integers without a dimension word, behind the two-word pad_56. Sound k is at 28 + 4k and kind k
// at 64 + 4k.
constexpr Row kTeleporterRows[] = {
    {"o_Arrival", 0, 0x28, 0},        {"o_Notify", 4, 0x28, 0},          {"i_HeroValue", 8, 0x21, 0},
    {"f_MessageTime", 12, 0x22, 0},   {"i_EventId", 16, 0x21, 0},        {"o_Switch", 20, 0x28, 0},
    {"ak_Sounds", 24, 0x21, 5},       {"o_Departure", 48, 0x28, 0},      {"i_ArrivalWorld", 52, 0x21, 0},
    {"ai_SoundKinds0", 64, 0x21, 0},  {"ai_SoundKinds1", 68, 0x21, 0},   {"ai_SoundKinds2", 72, 0x21, 0},
    {"ai_SoundKinds3", 76, 0x21, 0},  {"ai_SoundKinds4", 80, 0x21, 0},
};
// The kinds come before the sounds here, after pad_0: kind k is at 4 + 4k and sound k at 24 + 4k,
// with the sounds' dimension word between the two runs at 20.
constexpr Row kSoundTriggerRows[] = {
    {"ai_SoundKinds0", 4, 0x21, 0},  {"ai_SoundKinds1", 8, 0x21, 0}, {"ai_SoundKinds2", 12, 0x21, 0},
    {"ai_SoundKinds3", 16, 0x21, 0}, {"ak_Sounds", 20, 0x21, 4},
};
// The two sound keys are at opposite ends of the five words: k_RepeatSound at 0, k_StartSound at
// 16.
constexpr Row kRepeaterRows[] = {
    {"k_RepeatSound", 0, 0x21, 0}, {"b_On", 4, 0x21, 0}, {"f_LastPlay", 8, 0x22, 0},
    {"o_Speaker", 12, 0x28, 0},    {"k_StartSound", 16, 0x21, 0},
};
// Two named words give at least four variables: pad_0, b_LastOnePlayed, pad_8 with two words, and
// k_Spawner, then a last filler if the struct runs past 20.
constexpr Row kCueRows[] = {{"b_LastOnePlayed", 4, 0x21, 0}, {"k_Spawner", 16, 0x21, 0}};
// Much of this block has no row and becomes filler, for example the eleven words of pad_4 between
// f_ShowStart and i_Shown. ai_Priority has its dimension word 91 at 68 and entry k at 72 + 4k, so
// the last entry is at 432 and the array ends at 436.
constexpr Row kTutorialManagerRows[] = {
    {"f_ShowStart", 0, 0x22, 0},         {"i_Shown", 48, 0x21, 0},           {"ai_Priority", 68, 0x21, 91},
    {"b_ClearCounters", 460, 0x21, 0},   {"b_FightStarted", 480, 0x21, 0},   {"f_RuleTimer", 484, 0x22, 0},
    {"b_Switch496", 496, 0x21, 0},       {"i_ArmedFightState", 508, 0x21, 0}, {"i_Request", 536, 0x21, 0},
    {"i_FightState", 564, 0x21, 0},      {"f_ArmedFightStart", 568, 0x22, 0}, {"f_MaxTime", 608, 0x22, 0},
    {"f_Fade", 628, 0x22, 0},            {"f_MinTime", 640, 0x22, 0},        {"i_Selected", 672, 0x21, 0},
    {"b_BuiltInRules", 684, 0x21, 0},
};
// fn_Rule has type 0x27, which is not among the four types listed at Row; the walk makes one word
// of it, as of any type but the vector. The gaps become pad_0, pad_20 and pad_40, with two, four
// and eight words.
constexpr Row kTutorialZoneRows[] = {
    {"f_Timer3", 8, 0x22, 0},   {"i_Stage", 12, 0x21, 0},     {"b_ZoneOn", 16, 0x21, 0}, {"fn_Rule", 36, 0x27, 0},
    {"b_NeedsHero", 72, 0x21, 0}, {"f_Timer", 76, 0x22, 0},   {"f_Timer2", 80, 0x22, 0},
};

// The count of a vector array is in vectors, not words: av_HeldSide takes 4 + 2 * 12 = 28 bytes,
// 12 to 39. For holding slot k, counted from 0, the object is at 4 + 4k, side, sight and up at 16,
// 44 and 72 + 12k, and the bone at 100 + 4k.
constexpr Row kBoneHolderRows[] = {
    {"ao_Held", 0, 0x28, 2},       {"av_HeldSide", 12, 0x25, 2}, {"av_HeldSight", 40, 0x25, 2},
    {"av_HeldUp", 68, 0x25, 2},    {"ai_HeldBone", 96, 0x21, 2},
};
// Eight words without a gap. The on and off settings are mixed: the on message is at 0 and the off
// message at 24, the on modifiers at 4 and the off modifiers at 20.
constexpr Row kToggleObjectRows[] = {
    {"ul_OnMessage", 0, 0x21, 0}, {"i_OnModifiersOff", 4, 0x21, 0},  {"b_OffActive", 8, 0x21, 0},
    {"b_StartOff", 12, 0x21, 0},  {"b_OnActive", 16, 0x21, 0},       {"i_OffModifiersOff", 20, 0x21, 0},
    {"ul_OffMessage", 24, 0x21, 0}, {"i_ModifierType", 28, 0x21, 0},
};
// ai_Bone ends at 4 + 4 + 12 = 20, so pad_20 stands before the index at 24.
constexpr Row kSparkBoneRows[] = {
    {"o_SparkBone", 0, 0x28, 0}, {"ai_Bone", 4, 0x21, 3}, {"i_SparkBoneIndex", 24, 0x21, 0},
};
// The pins are at 4 to 16. Offset 0 is their dimension word, which the table's count fills, so an
// initial word given for offset 0 has no effect in this layout.
constexpr Row kParticlePinsRows[] = {{"ao_Pins", 0, 0x28, 4}};
// Values and times go in pairs of equal length, three for the fade and five for the scale, and
// their counts have to change together. av_ScaleKey shows the vector sizes: 56 + 4 + 5 * 12 = 120,
// where af_ScaleTime starts.
constexpr Row kFlashEffectRows[] = {
    {"i_FadeKey", 0, 0x21, 0},     {"i_ScaleKey", 4, 0x21, 0},      {"b_ScaleDone", 8, 0x21, 0},
    {"f_DoneTime", 12, 0x22, 0},   {"b_FadeDone", 16, 0x21, 0},     {"f_Age", 20, 0x22, 0},
    {"o_Second", 24, 0x28, 0},     {"o_Shell", 28, 0x28, 0},        {"ai_FadeValue", 32, 0x21, 3},
    {"av_ScaleKey", 56, 0x25, 5},  {"af_ScaleTime", 120, 0x22, 5},  {"af_FadeTime", 144, 0x22, 3},
};
constexpr Row kFadeObjectRows[] = {{"f_Life", 0, 0x22, 0}, {"f_Grow", 4, 0x22, 0}};
// Offsets and lengths come from lvl::sector_actors, but the walk takes the rows in the order
// written here: if those constants change their order, the rows must be sorted again. The lists
// are plain runs, so entry k is at the list's offset + 4k.
constexpr Row kSectorActorsRows[] = {
    {"ao_ListA", lvl::sector_actors::kListA, 0x28, kPlainWords | lvl::sector_actors::kListAEntries},
    {"i_ClearedA", lvl::sector_actors::kClearedA, 0x21, 0},
    {"ao_Slots", lvl::sector_actors::kSlots, 0x28, kPlainWords | lvl::sector_actors::kSlotEntries},
    {"i_ActorCount", lvl::sector_actors::kCount, 0x21, 0},
    {"i_ClearedB", lvl::sector_actors::kClearedB, 0x21, 0},
    {"ao_ListB", lvl::sector_actors::kListB, 0x28, kPlainWords | lvl::sector_actors::kListBEntries},
};

// The rows join without a gap up to 264. The three four-entry arrays of positions have entry k at
// 68 + 4k (current), 100 + 4k (solution) and 228 + 4k (previous). TimedPipes is an AI array like
// the rest, 116 + 4 + 40 = 160.
constexpr Row kForgeRows[] = {
    {"o_Pipe3", 0, 0x28, 0},           {"ao_StateEffect", 4, 0x28, 9},    {"f_LastTurnTime", 44, 0x22, 0},
    {"o_Pipe0", 48, 0x28, 0},          {"o_Pipe1", 52, 0x28, 0},          {"i_State", 56, 0x21, 0},
    {"o_SolvedReceiver1", 60, 0x28, 0}, {"ai_Position", 64, 0x21, 4},     {"o_Flow0b", 84, 0x28, 0},
    {"o_Partner0", 88, 0x28, 0},       {"o_Flow1b", 92, 0x28, 0},         {"ai_Solution", 96, 0x21, 4},
    {"TimedPipes", 116, 0x28, 10},     {"o_Partner1", 160, 0x28, 0},      {"o_Pipe2", 164, 0x28, 0},
    {"o_Flow2b", 168, 0x28, 0},        {"o_Partner2", 172, 0x28, 0},      {"o_Pipe4", 176, 0x28, 0},
    {"o_Flow3b", 180, 0x28, 0},        {"o_Partner3", 184, 0x28, 0},      {"o_Pipe6", 188, 0x28, 0},
    {"o_Pipe8", 192, 0x28, 0},         {"i_PendingFlows", 196, 0x21, 0},  {"o_SolvedReceiver2", 200, 0x28, 0},
    {"o_Valve0", 204, 0x28, 0},        {"o_Valve1", 208, 0x28, 0},        {"o_Flow3c", 212, 0x28, 0},
    {"o_Valve2", 216, 0x28, 0},        {"o_Flow2c", 220, 0x28, 0},        {"ai_PrevPosition", 224, 0x21, 4},
    {"o_Valve3", 244, 0x28, 0},        {"o_Flow1c", 248, 0x28, 0},        {"o_Pipe7", 252, 0x28, 0},
    {"o_Flow0c", 256, 0x28, 0},        {"o_Pipe5", 260, 0x28, 0},
};
// The carriers' table has two dimension words (rows, columns): written as
// plain words, the test or content giving them.
constexpr Row kCarrierRows[] = {
    {"ai_BeamEffect", 0, 0x21, 9},     {"f_BeamTime", 44, 0x22, 0},       {"b_NoMessages", 52, 0x21, 0},
    {"b_BeamsShown", 60, 0x21, 0},     {"ai_CarrierState", 104, 0x21, 4}, {"l_CarriersDims", 152, 0x21, kPlainWords | 2},
    {"ao_Carriers", 160, 0x28, kPlainWords | 16}, {"k_OwnerKey", 300, 0x21, 0}, {"i_ActionState", 308, 0x21, 0},
    {"i_TrackSet", 312, 0x21, 0},      {"o_BeamCentre", 320, 0x28, 0},    {"o_Animated", 324, 0x28, 0},
};
// The words at 0 and 56 are fillers. The two targets are not neighbours: o_TargetYes is at 4 and
// o_TargetNo at 36.
constexpr Row kChoicePromptRows[] = {
    {"o_TargetYes", 4, 0x28, 0},       {"o_Watched", 8, 0x28, 0},         {"o_Receiver1", 12, 0x28, 0},
    {"o_Receiver2", 16, 0x28, 0},      {"o_Receiver3", 20, 0x28, 0},      {"f_Countdown", 24, 0x22, 0},
    {"i_PressCount", 28, 0x21, 0},     {"o_Dial", 32, 0x28, 0},           {"o_TargetNo", 36, 0x28, 0},
    {"o_NoticeSource", 40, 0x28, 0},   {"i_MessageBox", 44, 0x21, 0},     {"o_NoticeReceiver", 48, 0x28, 0},
    {"f_NoticeDelay", 52, 0x22, 0},    {"b_WatchedReady", 60, 0x21, 0},
};
// The places and their next objects alternate, two words a selection.
constexpr Row kPlacementToolRows[] = {
    {"o_Interact3", 4, 0x28, 0},       {"o_Interact4", 8, 0x28, 0},       {"o_Interact5", 12, 0x28, 0},
    {"o_Interact6", 16, 0x28, 0},      {"b_Enabled", 20, 0x21, 0},        {"i_Selection", 24, 0x21, 0},
    {"ao_Place", 32, 0x28, kPlainWords | 18}, {"o_Hero", 104, 0x28, 0},   {"o_Companion", 108, 0x28, 0},
};

// The 2-D arrays' dimension words are written as plain words, the test or
// content giving them.
constexpr Row kMirrorRows[] = {
    {"ab_Lit", 0, 0x21, 14},           {"ab_ReceiverOn", 60, 0x21, 4},    {"av_Incoming", 80, 0x25, 14},
    {"b_Running", 252, 0x21, 0},       {"av_Normal", 256, 0x25, 14},      {"b_Stopped", 428, 0x21, 0},
    {"af_LastHit", 432, 0x22, 4},      {"af_FadeStart", 452, 0x22, 4},    {"ab_ReceiverHit", 472, 0x21, 4},
    {"ai_FadeState", 492, 0x21, 4},    {"ai_Target", 512, 0x21, 14},
    {"l_MessageDelayDims", 572, 0x21, kPlainWords | 2}, {"af_MessageDelay", 580, 0x22, kPlainWords | 32},
    {"ao_Emitter", 708, 0x28, 14},
    {"l_TargetDims", 768, 0x21, kPlainWords | 2},       {"ao_Target", 776, 0x28, kPlainWords | 32},
    {"ab_AutoOff", 904, 0x21, 4},
    {"l_MessageKindDims", 924, 0x21, kPlainWords | 2},  {"ai_MessageKind", 932, 0x21, kPlainWords | 32},
    {"ai_LitMaterial", 1060, 0x21, 14}, {"ai_EventId", 1120, 0x21, 4},   {"ab_SendOn", 1140, 0x21, 4},
    {"b_StartRunning", 1160, 0x21, 0}, {"ab_TiltAboutX", 1164, 0x21, 14}, {"af_Tilt", 1224, 0x22, 14},
    {"f_BeamWidth", 1284, 0x22, 0},    {"o_Source", 1288, 0x28, 0},       {"k_SaveKey", 1292, 0x21, 0},
    {"ao_Receiver", 1296, 0x28, 4},
    {"l_ReceiverMaterialDims", 1316, 0x21, kPlainWords | 2}, {"ai_ReceiverMaterial", 1324, 0x21, kPlainWords | 8},
    {"ai_BeamId", 1356, 0x21, 14},     {"av_BeamOffset", 1416, 0x25, 14},
};

// The two words of l_StationsDims, at 28 and 32, come from the model and are 0 unless it gives
// them; the table reserves 85 station cells, 36 to 372, whatever they say. ai_StationOfStep has
// nine entries and ai_DestinationOfStep eight, and both get their dimension words from the table.
constexpr Row kTeleportPuzzleRows[] = {
    {"i_StepIndex", 0, 0x21, 0},       {"b_Arrived", 4, 0x21, 0},         {"b_Finished", 8, 0x21, 0},
    {"i_SceneIndex", 12, 0x21, 0},     {"b_FirstRound", 16, 0x21, 0},     {"i_ChantIndex", 20, 0x21, 0},
    {"f_ChantMark", 24, 0x22, 0},      {"l_StationsDims", 28, 0x21, kPlainWords | 2},
    {"ao_Stations", 36, 0x28, kPlainWords | 85},                          {"ai_StationOfStep", 376, 0x21, 9},
    {"k_LoopSound", 416, 0x21, 0},     {"o_RestartLook", 420, 0x28, 0},   {"b_LoopSoundOn", 424, 0x21, 0},
    {"k_TransferSound", 428, 0x21, 0}, {"i_RestartStep", 432, 0x21, 0},   {"k_DoneSound", 440, 0x21, 0},
    {"o_FirstPoint", 444, 0x28, 0},    {"o_ExitTarget", 448, 0x28, 0},    {"ai_DestinationOfStep", 452, 0x21, 8},
    {"o_ExitTrigger", 492, 0x28, 0},   {"i_LoopSoundHandle", 496, 0x21, 0}, {"o_RestartPoint", 500, 0x28, 0},
    {"o_StartTrigger", 504, 0x28, 0},  {"o_FirstLook", 508, 0x28, 0},     {"o_Hero", 512, 0x28, 0},
};

// The o_ prefix doesn't tell an array from a single object here; the count does. o_Portal,
// o_ShowRoom, o_ExtraPortal and o_HideRoom hold twenty objects each, 84 bytes with the dimension
// word, so o_Portal runs from 4 to 87. The twenty slots are written in full, 0 where the model
// gives no word.
constexpr Row kRoomVisibilityRows[] = {
    {"i_HideVotes", 0, 0x21, 0},    {"o_Portal", 4, 0x28, 20},      {"b_ForceVisible", 88, 0x21, 0},
    {"o_Group", 92, 0x28, 0},       {"f_MaxDistance", 96, 0x22, 0}, {"i_ListSlot", 100, 0x21, 0},
    {"b_PortalCull", 104, 0x21, 0}, {"o_Visitor", 108, 0x28, 0},    {"o_ShowRoom", 112, 0x28, 20},
    {"o_ExtraPortal", 196, 0x28, 20}, {"o_HideRoom", 280, 0x28, 20},
};
// i_BoneCount is an initial word like any other and does not size the array: ten distances are
// written whatever it says, at 8 to 44.
constexpr Row kBoneDistanceLODRows[] = {{"i_BoneCount", 0, 0x21, 0}, {"af_LodDistance", 4, 0x22, 10}};
// i_GateCount, which the model sets, is apart from the gate array's dimension word at 4, which is
// 20 whatever the count says. Gate k is at 8 + 4k.
constexpr Row kSideActivatorRows[] = {
    {"i_GateCount", 0, 0x21, 0},    {"o_Gate", 4, 0x28, 20},           {"b_InGate", 88, 0x21, 0},
    {"o_LastGate", 92, 0x28, 0},    {"o_ActivateZone", 96, 0x28, 0},   {"b_StartActive", 100, 0x21, 0},
    {"o_DeactivateZone", 104, 0x28, 0},
};

// A table, its length and its block's size. It only points at the rows, which holds because the
// tables have static storage.
struct Layout
{
    const Row* rows;
    size_t count;
    // The block's size in bytes; LevelVariables fills from the last row up to here.
    uint32_t end;
};

// Takes the number of rows from the array's type, so a row added to a table counts without a
// number to keep in step.
template <size_t N>
constexpr Layout Of(const Row (&rows)[N], uint32_t end)
{
    return {rows, N, end};
}

// Pairs a layout with its table and block size. Most sizes are the sizeof of the script's
// variables struct, so the filler after the last row grows with the struct; the rows themselves
// don't follow it and have to be kept right by hand.
Layout LayoutOf(LevelLayout layout)
{
    switch (layout)
    {
    case LevelLayout::PulseZone: return Of(kZoneRows, sizeof(lvl::PulseZoneVars));
    case LevelLayout::Controller1500: return Of(k1500Rows, sizeof(lvl::LC1500Vars));
    case LevelLayout::Controller1300: return Of(k1300Rows, sizeof(lvl::LC1300Vars));
    case LevelLayout::Controller4000: return Of(k4000Rows, sizeof(lvl::LC4000Vars));
    case LevelLayout::Controller200: return Of(k200Rows, sizeof(lvl::LC200Vars));
    case LevelLayout::Controller3500: return Of(k3500Rows, sizeof(lvl::LC3500Vars));
    case LevelLayout::TwoStep: return Of(kTwoStepRows, sizeof(lvl::TwoStepVars));
    case LevelLayout::Toggle: return Of(kToggleRows, sizeof(lvl::ToggleVars));
    case LevelLayout::Registrar: return Of(kRegistrarRows, sizeof(lvl::RegistrarVars));
    case LevelLayout::Repeater: return Of(kRepeaterRows, sizeof(lvl::RepeaterVars));
    case LevelLayout::SpawnerCue: return Of(kCueRows, sizeof(lvl::SpawnerCueVars));
    case LevelLayout::LeverLock: return Of(kLeverLockRows, sizeof(lvl::LeverLockVars));
    case LevelLayout::MoonRod: return Of(kMoonRodRows, sizeof(lvl::MoonRodVars));
    case LevelLayout::Teleporter: return Of(kTeleporterRows, sizeof(lvl::TeleporterVars));
    case LevelLayout::SoundTrigger: return Of(kSoundTriggerRows, sizeof(lvl::SoundTriggerVars));
    // Without rows the loop in LevelVariables doesn't run, and the block becomes one filler,
    // pad_0, of 256 / 4 = 64 integers. The model's initial words still reach it by their offsets.
    case LevelLayout::PlainController: return {nullptr, 0, 256};
    case LevelLayout::Controller2500: return Of(k2500Rows, sizeof(lvl::LC2500Vars));
    case LevelLayout::Controller2400: return Of(k2400Rows, sizeof(lvl::LC2400Vars));
    case LevelLayout::Controller2200: return Of(k2200Rows, sizeof(lvl::LC2200Vars));
    case LevelLayout::Keeper: return Of(kKeeperRows, 4);
    case LevelLayout::Controller6100: return Of(k6100Rows, sizeof(lvl::LC6100Vars));
    case LevelLayout::Controller3100: return Of(k3100Rows, sizeof(lvl::LC3100Vars));
    case LevelLayout::Controller7400: return Of(k7400Rows, sizeof(lvl::LC7400Vars));
    case LevelLayout::Controller1100: return Of(k1100Rows, sizeof(lvl::LC1100Vars));
    case LevelLayout::Controller7300: return Of(k7300Rows, sizeof(lvl::LC7300Vars));
    case LevelLayout::Controller0to9: return Of(k0to9Rows, sizeof(lvl::LC0to9Vars));
    case LevelLayout::Controller2600: return Of(k2600Rows, sizeof(lvl::LC2600Vars));
    case LevelLayout::Controller7200: return Of(k7200Rows, sizeof(lvl::LC7200Vars));
    case LevelLayout::Controller6200: return Of(k6200Rows, sizeof(lvl::LC6200Vars));
    case LevelLayout::Controller1200: return Of(k1200Rows, sizeof(lvl::LC1200Vars));
    case LevelLayout::Controller5100: return Of(k5100Rows, sizeof(lvl::LC5100Vars));
    case LevelLayout::TutorialManager: return Of(kTutorialManagerRows, sizeof(lvl::TutorialManagerVars));
    case LevelLayout::TutorialZone: return Of(kTutorialZoneRows, sizeof(lvl::TutorialZoneVars));
    case LevelLayout::BoneHolder: return Of(kBoneHolderRows, sizeof(lvl::BoneHolderVars));
    case LevelLayout::ToggleObject: return Of(kToggleObjectRows, sizeof(lvl::ToggleObjectVars));
    case LevelLayout::SparkBone: return Of(kSparkBoneRows, sizeof(lvl::SparkBoneVars));
    case LevelLayout::ParticlePins: return Of(kParticlePinsRows, sizeof(lvl::ParticlePinsVars));
    case LevelLayout::FlashEffect: return Of(kFlashEffectRows, sizeof(lvl::FlashEffectVars));
    case LevelLayout::FadeObject: return Of(kFadeObjectRows, sizeof(lvl::FadeObjectVars));
    // The sector's block reaches its anchor word (316) and beyond.
    // The sector is an encounter group: its block is the group's.
    case LevelLayout::SectorActors: return Of(kSectorActorsRows, encounters::groups::kBufferSize);
    case LevelLayout::Controller0to34: return Of(k0to34Rows, sizeof(lvl::LC0to34Vars));
    case LevelLayout::Forge: return Of(kForgeRows, sizeof(lvl::ForgeVars));
    case LevelLayout::CarrierMechanism: return Of(kCarrierRows, sizeof(lvl::CarrierVars));
    case LevelLayout::MirrorPuzzle: return Of(kMirrorRows, sizeof(lvl::MirrorVars));
    case LevelLayout::TeleportPuzzle: return Of(kTeleportPuzzleRows, sizeof(lvl::TeleportPuzzleVars));
    case LevelLayout::ChoicePrompt: return Of(kChoicePromptRows, sizeof(lvl::ChoicePromptVars));
    case LevelLayout::PlacementTool: return Of(kPlacementToolRows, sizeof(lvl::PlacementToolVars));
    case LevelLayout::RoomVisibility: return Of(kRoomVisibilityRows, sizeof(lvl::RoomVisibilityVars));
    case LevelLayout::BoneDistanceLOD: return Of(kBoneDistanceLODRows, sizeof(lvl::BoneDistanceLODVars));
    case LevelLayout::SideActivator: return Of(kSideActivatorRows, sizeof(lvl::SideActivatorVars));
    // A layout without a case above gets the pulse manager's table and size, so a new enumerator
    // needs a case of its own to be laid out differently.
    default: return Of(kManagerRows, sizeof(lvl::PulseManagerVars));
    }
}

// The model's initial word for a byte offset, 0 when it gives none. The key has to be the exact
// offset of a word: an entry between two words is not picked up.
uint32_t Word(const LevelModel& model, uint32_t offset)
{
    auto it = model.initWords.find(offset);
    return it == model.initWords.end() ? 0 : it->second;
}

// Makes one variable of the given number of words, word k being the initial word at offset + 4k.
// It serves single values and fillers as it is; for arrays LevelVariables corrects the element
// word afterwards.
AiVariable Plain(std::string name, uint16_t type, uint32_t offset, uint32_t words, const LevelModel& model)
{
    AiVariable v;
    v.name = std::move(name);
    v.type = type;
    // A vector is one element though it has three words. For other types the words are the
    // elements: 1 for a single value, 3 for a filler of three words.
    v.elementWord = type == 0x25 ? 1 : words;
    for (uint32_t k = 0; k < words; ++k) v.words.push_back(Word(model, offset + 4 * k));
    return v;
}
}  // namespace

// Walks the layout's rows in order and keeps the first byte not yet written in at. Each row first
// gets the gap before it filled, then its variable, and at moves behind it; in kZoneRows,
// v_LastHeroPos takes at from 8 to 20. The block is then filled up to its end, and the tracks and
// event procedures are taken over from the model.
AiVars LevelVariables(const LevelModel& model)
{
    const Layout layout = LayoutOf(model.layout);
    const Row* rows = layout.rows;
    const size_t n = layout.count;
    const uint32_t end = layout.end;
    AiVars vars;
    uint32_t at = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Row& row = rows[i];
        // The filler keeps the later variables on their offsets; without it they would slide down
        // by the gap. Its name carries its own offset, so no two fillers of a block share one. A
        // row that starts before at gets no filler and would push everything after it up, hence
        // the sorted tables.
        if (row.offset > at)
            vars.variables.push_back(Plain("pad_" + std::to_string(at), 0x21, at, (row.offset - at) / 4, model));
        const uint32_t perElement = row.type == 0x25 ? 3 : 1;
        // Tested before the AI array case because the flag alone makes the count non-zero:
        // kPlainWords | 4 would otherwise be taken for an array of 2147483652 elements.
        if (row.count & kPlainWords)
        {
            const uint32_t count = row.count & ~kPlainWords;
            AiVariable v = Plain(row.name, row.type, row.offset, count * perElement, model);
            // Plain has already set this for types of one word; for a run of vectors it would have
            // left 1.
            v.elementWord = count;
            vars.variables.push_back(v);
            at = row.offset + 4 * count * perElement;
        }
        else if (row.count)
        {
            // The elements begin one word after the row's offset, behind the dimension word: for
            // af_LodDistance at 4 the ten words are read from 8 to 44.
            AiVariable v = Plain(row.name, row.type, row.offset + 4, row.count * perElement, model);
            // The shift binds before the or, so this is the count with bit 30 set, 0x4000000A for
            // ten elements. A plain run's element word has the count without that bit, which keeps
            // the two kinds of row apart.
            v.elementWord = row.count | 1u << 30;
            // Put in front only after the elements are read, so it is the table's count and not
            // the model's word for that offset.
            v.words.insert(v.words.begin(), row.count);
            vars.variables.push_back(v);
            // The dimension word adds 4 bytes to the elements: for ao_Spots of kind 2200, 64 + 4 +
            // 4 * 15 * 1 = 128.
            at = row.offset + 4 + 4 * row.count * perElement;
        }
        else
        {
            const uint32_t words = row.type == 0x25 ? 3 : 1;
            vars.variables.push_back(Plain(row.name, row.type, row.offset, words, model));
            at = row.offset + 4 * words;
        }
    }
    // Fills the block behind the last row; nothing is added when the rows already reach the end.
    // The size has to be in whole words, since the division drops a remainder.
    if (end > at) vars.variables.push_back(Plain("pad_" + std::to_string(at), 0x21, at, (end - at) / 4, model));
    // Five keys are copied, one for each initial track slot; a slot the model leaves alone passes
    // on its default.
    std::copy(model.initTracks, model.initTracks + 5, vars.initTracks);
    // The flag follows from the list: a model without event procedures leaves it false, and one
    // with procedures sets it even where single entries are 0.
    vars.events = !model.eventProcs.empty();
    vars.eventProcs = model.eventProcs;
    return vars;
}
}  // namespace contentkit
