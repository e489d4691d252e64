/*
 * Gives the raw variable buffers of two script models a C++ shape, so that rules can use named
 * members instead of byte offsets. Zone code lays `TutorialZoneVars` over the current object's
 * buffer and reaches `TutorialManagerVars` through the display object. Message 110 sets
 * `b_ZoneOn`; the wait step then resets part of the zone's words and starts the function behind
 * `fn_Rule`. A stored request goes into the manager's `i_Request` and `st_RequestText`, and
 * `i_Selected` tells a rule which tutorial was picked. The order and size of the members are
 * fixed, and the assertions check them at compile time.
 */
#pragma once
// The tutorial models' variables, by byte position as their variables files
// lay them out: the tutorial display object's `Tutorial_Manager` (with the
// words of its built-in rules and the counters two zone rules keep in it)
// and the `Tutorial_Zone` instances. A text reference is the pair {text bank
// key, index} in two consecutive words.

#include <cstddef>
#include <cstdint>

namespace lvl
{
struct TutorialText
{
    uint32_t ul_Key;
    uint32_t ul_Index;
};

// Sizes `ai_Priority`: 91 words of 4 bytes make 364, so the array runs from byte 72 up to 436,
// where `i_Rule16Started` has to start. Another count fails the assertions that follow the array.
constexpr int32_t kTutorialCount = 91;     ///< tutorials 0 to 90
constexpr int32_t kCountedTutorials = 28;  ///< tutorials with a remaining-display counter

/// `Tutorial_Manager`.
struct TutorialManagerVars
{
    float f_ShowStart;
    int32_t b_Rule18Started;
    TutorialText st_Text0;
    // Occupies bytes 16 to 23; without it `i_ZoneLatch24` and the members after it would slide
    // down by 8 bytes.
    uint32_t pad_16[2];
    int32_t i_ZoneLatch24;  ///< `Tutorial_Zone_T81`: action 523 latch
    TutorialText st_Text9;
    TutorialText st_Text26;
    int32_t i_FightRises1512;
    int32_t i_Shown;
    TutorialText st_Text84;
    TutorialText st_Text23;
    uint32_t l_PriorityCount;  ///< the array's count word
    int32_t ai_Priority[kTutorialCount];
    int32_t i_Rule16Started;
    int32_t i_SavedWord3364;
    int32_t i_FightRises1120;
    TutorialText st_Text85;
    uint32_t pad_456;
    // The `ClearCounters` zone rule sets this to 1 and also zeroes counters 1, 2 and 3 itself.
    int32_t b_ClearCounters;
    TutorialText st_Text24;
    TutorialText st_Text6;
    int32_t b_FightStarted;
    float f_RuleTimer;
    int32_t i_Rule7Stage;
    int32_t b_Rule85Done;
    int32_t b_Switch496;
    TutorialText st_ShownText;
    int32_t i_ArmedFightState;
    float f_ArmedFightDelay;
    int32_t b_Latch1120;
    int32_t i_ZoneCount520;  ///< `Tutorial_Zone_T81`: count of action 521
    TutorialText st_Text8;
    int32_t b_Rule84Seen;
    // `Zone::Store` writes this together with `st_RequestText`, although they lie 84 bytes apart
    // (536 and 620). Writing the number alone would pair it with the text of an earlier request.
    int32_t i_Request;
    TutorialText st_Text25;
    uint32_t pad_548[2];
    TutorialText st_Text16;
    int32_t i_FightState;
    float f_ArmedFightStart;
    int32_t b_Rule24Started;
    int32_t b_Rule25Started;
    int32_t b_Rule17Done;
    int32_t i_ZoneCount584;  ///< `Tutorial_Zone_T81`: count of action 523
    int32_t i_PrevArmedFightState;
    TutorialText st_Text17;
    TutorialText st_Text15;
    float f_MaxTime;
    int32_t b_Rule23Started;
    int32_t b_Rule85Started;
    TutorialText st_RequestText;
    float f_Fade;
    TutorialText st_Text7;
    float f_MinTime;
    int32_t i_PrevFightState;
    int32_t b_Latch1512;
    int32_t i_ZoneLatch652;  ///< `Tutorial_Zone_T81`: action 521 latch
    TutorialText st_Text4;
    TutorialText st_Text18;
    // Read through `Zone::Last`. Rules 28, 33 and 50 compare it with their own number to learn
    // that their tutorial was selected.
    int32_t i_Selected;
    int32_t b_Rule84Done;
    int32_t b_Rule15Armed;
    int32_t b_BuiltInRules;
};
static_assert(offsetof(TutorialManagerVars, b_Rule18Started) == 4);
static_assert(offsetof(TutorialManagerVars, i_ZoneLatch24) == 24);
static_assert(offsetof(TutorialManagerVars, st_Text9) == 28);
static_assert(offsetof(TutorialManagerVars, i_FightRises1512) == 44);
static_assert(offsetof(TutorialManagerVars, i_Shown) == 48);
static_assert(offsetof(TutorialManagerVars, st_Text23) == 60);
static_assert(offsetof(TutorialManagerVars, ai_Priority) == 72);
static_assert(offsetof(TutorialManagerVars, i_Rule16Started) == 436);
static_assert(offsetof(TutorialManagerVars, st_Text85) == 448);
static_assert(offsetof(TutorialManagerVars, b_ClearCounters) == 460);
static_assert(offsetof(TutorialManagerVars, st_Text6) == 472);
static_assert(offsetof(TutorialManagerVars, b_FightStarted) == 480);
static_assert(offsetof(TutorialManagerVars, f_RuleTimer) == 484);
static_assert(offsetof(TutorialManagerVars, b_Switch496) == 496);
static_assert(offsetof(TutorialManagerVars, st_ShownText) == 500);
static_assert(offsetof(TutorialManagerVars, i_ArmedFightState) == 508);
static_assert(offsetof(TutorialManagerVars, i_ZoneCount520) == 520);
static_assert(offsetof(TutorialManagerVars, st_Text8) == 524);
static_assert(offsetof(TutorialManagerVars, i_Request) == 536);
static_assert(offsetof(TutorialManagerVars, st_Text25) == 540);
static_assert(offsetof(TutorialManagerVars, st_Text16) == 556);
static_assert(offsetof(TutorialManagerVars, i_FightState) == 564);
static_assert(offsetof(TutorialManagerVars, b_Rule24Started) == 572);
static_assert(offsetof(TutorialManagerVars, i_ZoneCount584) == 584);
static_assert(offsetof(TutorialManagerVars, st_Text17) == 592);
static_assert(offsetof(TutorialManagerVars, f_MaxTime) == 608);
static_assert(offsetof(TutorialManagerVars, st_RequestText) == 620);
static_assert(offsetof(TutorialManagerVars, f_Fade) == 628);
static_assert(offsetof(TutorialManagerVars, st_Text7) == 632);
static_assert(offsetof(TutorialManagerVars, f_MinTime) == 640);
static_assert(offsetof(TutorialManagerVars, i_ZoneLatch652) == 652);
static_assert(offsetof(TutorialManagerVars, st_Text4) == 656);
static_assert(offsetof(TutorialManagerVars, i_Selected) == 672);
static_assert(offsetof(TutorialManagerVars, b_Rule15Armed) == 680);
static_assert(offsetof(TutorialManagerVars, b_BuiltInRules) == 684);
static_assert(sizeof(TutorialManagerVars) == 688);

/// `Tutorial_Zone`.
struct TutorialZoneVars
{
    // The wait step does not reset this word, `i_Rule4`, `f_Timer2` or `f_Timer3`, so a rule that
    // uses them has to set its own start value.
    int32_t i_Rule0;
    int32_t i_Rule4;
    float f_Timer3;
    // Zeroed whenever the wait step starts a rule. `StartOnce` takes it as its "already started"
    // mark, so a rule calling that must not set it beforehand for another purpose.
    int32_t i_Stage;
    // Stays 1 when a rule merely goes back to waiting, so the zone can start again without a new
    // message; rule 50 zeroes it to prevent that.
    int32_t b_ZoneOn;
    int32_t i_Rule20;
    uint32_t pad_24;
    int32_t i_Rule28;
    int32_t i_Rule32;
    // Held as a 32-bit word, since a 64-bit pointer would push `st_TextA` off byte 40.
    uint32_t fn_Rule;  ///< function handle (resolved from the rule's key)
    TutorialText st_TextA;
    TutorialText st_TextB;
    TutorialText st_TextC;
    TutorialText st_TextD;
    int32_t b_NeedsHero;
    float f_Timer;
    float f_Timer2;
};
static_assert(offsetof(TutorialZoneVars, i_Stage) == 12);
static_assert(offsetof(TutorialZoneVars, b_ZoneOn) == 16);
static_assert(offsetof(TutorialZoneVars, i_Rule28) == 28);
static_assert(offsetof(TutorialZoneVars, fn_Rule) == 36);
static_assert(offsetof(TutorialZoneVars, st_TextA) == 40);
static_assert(offsetof(TutorialZoneVars, st_TextD) == 64);
static_assert(offsetof(TutorialZoneVars, b_NeedsHero) == 72);
static_assert(offsetof(TutorialZoneVars, f_Timer2) == 80);
static_assert(sizeof(TutorialZoneVars) == 84);
}  // namespace lvl
