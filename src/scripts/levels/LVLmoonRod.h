#pragma once
// The moon-rod puzzle: four rods that sit in holders on a platform (A) or
// beside it (B), two rotating levers that lift the platform through its
// levels and turn it, buttons that slide a rod between its aligned holders,
// and the sequences around it (demonstration, sinking, the light beams of
// the solved puzzle, the speaker's actions, the skip watcher and the hint
// voices). Its state is kept in a factory record. Registered functions run
// for the current object; procedures take the puzzle first.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
/// The variable buffer of model `MoonRod_Puzzle`: object words are
/// references, keys are content keys (0 or -1 for none).
struct MoonRodVars
{
    float f_TurnProgress;  ///< angle already turned in the current quarter turn
    int32_t i_Reset4;
    int32_t b_LeverLineSaid;  ///< line 5 said
    float f_BeamLength;  ///< length of the growing beams
    int32_t b_LeverMoving;  ///< a lift or turn motion runs
    int32_t ul_ZoneMask;  ///< AND of the zone tags under the rods; -1 before the first
    int32_t i_RodsInA;
    int32_t b_WrongLineSaid;  ///< line 22 said
    int32_t i_HintCount;
    int32_t i_Level;  ///< platform level 0, 1, 2, 3 or 5
    int32_t b_HintLatch;
    float f_Delay;  ///< wait after f_TimeMark
    int32_t i_State;
    uint32_t pad_52;
    int32_t ai_Place[4];  ///< per rod: 0 holder A, 1 holder B, 2 sunk
    int32_t i_SpeakerStep;
    float f_TimeMark;
    int32_t b_Idle;  ///< a 250 query may be answered at once
    int32_t b_HintSaid2;  ///< rod 2 hint line said
    float f_Const88;
    float f_BeamTarget;
    int32_t b_BeamsShown;
    int32_t b_HintSaid3;  ///< rod 3 hint line said
    int32_t i_SelectedRod;
    uint32_t pad_108;
    int32_t b_Line10Said;
    int32_t b_HintSaid1;  ///< rod 1 hint line said
    float f_Progress;  ///< distance or time of the running slide or lift; also a mark
    uint32_t pad_124[5];
    int32_t b_Line28Said;
    int32_t b_LeverHeld;
    int32_t i_Step;
    uint32_t l_SinkDepthDim;
    float af_SinkDepth[4];  ///< depth each rod has sunk
    int32_t b_Line21Said;
    int32_t b_HintSaid0;  ///< rod 0 hint line said
    int32_t b_QueryPending;
    int32_t i_ReceiverGlowStart;
    int32_t i_GlowOn;
    uint32_t o_OnEnd1;
    int32_t k_LowerStart;
    uint32_t o_Relay1;
    uint32_t o_Receivers;  ///< object whose bones 10-13 are the receivers
    uint32_t o_Zone2a;
    int32_t k_LowerEnd;
    int32_t i_Relay1Glow;
    uint32_t o_Carried224;
    uint32_t o_First2;
    uint32_t o_HolderA0;
    uint32_t o_Speaker;
    uint32_t o_Ignored240;
    uint32_t o_Second2;
    uint32_t o_Rod1;
    uint32_t o_First3;
    uint32_t o_HolderB3;
    uint32_t o_Signal;
    uint32_t o_DemoActor;
    uint32_t pad_268;
    uint32_t o_Dust;
    int32_t k_SlideStart;
    uint32_t o_Relay3;
    uint32_t o_Carried284;
    uint32_t o_GenStart2;
    uint32_t o_Receiver2;
    int32_t i_SourceGlowStart;
    uint32_t o_OnSolved;
    uint32_t o_OnFinal;
    float f_EndWait;
    uint32_t o_Indicator;
    uint32_t o_Button2;
    uint32_t o_GenEnd2;
    int32_t i_SourceGlowFull;
    uint32_t o_LiftedWith;  ///< lifted with the platform
    uint32_t o_Carried332;
    uint32_t o_Carried336;
    uint32_t o_HolderB2;
    uint32_t o_Zone2b;
    float f_DustTime;
    uint32_t o_Carried352;
    uint32_t o_Second0;
    uint32_t o_HolderB1;
    uint32_t o_Receiver1;
    uint32_t o_LiftLever;
    uint32_t o_Zone2c;
    float f_SinkStagger;
    int32_t i_IndicatorGlowStart;
    int32_t k_LiftStart;
    uint32_t o_Button1;
    uint32_t o_Carried392;
    uint32_t o_TurnLever;
    uint32_t o_Zone3;
    uint32_t o_Stage;  ///< plays actions 0, 1 and 3
    int32_t k_LiftEnd;
    int32_t k_SlideEnd;
    uint32_t o_GenStart1;
    uint32_t o_HolderB0;
    uint32_t o_Zone1;
    uint32_t o_Chatter;
    MATH_tdst_Vector v_PlatformSight;
    int32_t i_IndicatorGlowSunk;
    int32_t k_TurnStart;
    int32_t k_TurnEnd;
    uint32_t o_Second3;
    uint32_t o_GenEnd1;
    uint32_t o_First1;
    uint32_t o_Receiver0;
    uint32_t o_Zone0;
    uint32_t pad_476[18];
    uint32_t o_Platform;
    int32_t i_MotionSound;
    int32_t k_FinalSound;
    uint32_t o_Button0;
    uint32_t o_Second1;
    uint32_t o_Rod3;
    uint32_t o_Carried572;
    uint32_t o_FinalHint;
    int32_t k_SaveKey;
    int32_t k_BeamsEndSound;
    uint32_t o_HolderA3;
    float f_SourceGlowRate;
    uint32_t pad_596;
    int32_t ai_Beam[13];  ///< effect ids: falling beam, source to relays 1-4, relays to buttons, holders A to receivers
    int32_t k_LandSound;
    uint32_t o_Relay4;
    uint32_t o_GenStart0;
    uint32_t o_GenStart3;
    uint32_t o_Source;
    uint32_t o_OnDemoStart;
    float f_SinkWait;
    uint32_t o_Hero;
    uint32_t o_Relay2;
    int32_t i_GlowOff;
    uint32_t o_Carried692;
    uint32_t o_Rod0;
    uint32_t o_Rod2;
    uint32_t o_GenEnd0;
    uint32_t o_GenEnd3;
    uint32_t o_Receiver3;
    uint32_t o_Button3;
    uint32_t o_First0;
    uint32_t o_HolderA1;
    uint32_t o_HolderA2;
    uint32_t o_OnEnd2;
};
static_assert(offsetof(MoonRodVars, f_TurnProgress) == 0);
static_assert(offsetof(MoonRodVars, b_HintLatch) == 40);
static_assert(offsetof(MoonRodVars, i_State) == 48);
static_assert(offsetof(MoonRodVars, ai_Place) == 56);
static_assert(offsetof(MoonRodVars, b_Idle) == 80);
static_assert(offsetof(MoonRodVars, f_Progress) == 120);
static_assert(offsetof(MoonRodVars, af_SinkDepth) == 160);
static_assert(offsetof(MoonRodVars, k_LowerStart) == 200);
static_assert(offsetof(MoonRodVars, o_Ignored240) == 240);
static_assert(offsetof(MoonRodVars, o_Rod1) == 248);
static_assert(offsetof(MoonRodVars, o_Relay3) == 280);
static_assert(offsetof(MoonRodVars, o_GenEnd2) == 320);
static_assert(offsetof(MoonRodVars, o_HolderB1) == 360);
static_assert(offsetof(MoonRodVars, o_Zone3) == 400);
static_assert(offsetof(MoonRodVars, v_PlatformSight) == 432);
static_assert(offsetof(MoonRodVars, o_Button0) == 560);
static_assert(offsetof(MoonRodVars, o_Rod3) == 568);
static_assert(offsetof(MoonRodVars, k_SaveKey) == 580);
static_assert(offsetof(MoonRodVars, ai_Beam) == 600);
static_assert(offsetof(MoonRodVars, o_Hero) == 680);
static_assert(offsetof(MoonRodVars, o_Rod0) == 696);
static_assert(offsetof(MoonRodVars, o_Rod2) == 700);
static_assert(offsetof(MoonRodVars, o_First0) == 720);
static_assert(sizeof(MoonRodVars) == 736);

namespace moonrod
{
constexpr uint32_t kInitKey = 0x700001e0u, kMainKey = 0x700001e7u, kDemonstrationKey = 0x700001ebu,
                   kSinkKey = 0x700001fdu, kSolvedKey = 0x700001feu, kMechanismKey = 0x7000020cu,
                   kSpeakerKey = 0x70000439u, kInitLinksKey = 0x70000507u, kSkipWatchKey = 0x70000509u,
                   kHintKey = 0x70005013u, kStopSoundKey = 0x70005daau, kDeleteBeamsKey = 0x70005dadu;
constexpr uint32_t kVoiceBank = 130101;
/// States of `i_State`.
enum State : int32_t
{
    kWaiting = 0,
    kDemonstration = 1,
    kPlaying = 2,
    kSinking = 3,
    kSunk = 4,
    kSolved = 5,
};
/// Places of a rod.
enum Place : int32_t
{
    kInA = 0,
    kInB = 1,
    kSunkPlace = 2,
};
constexpr float kQuarterTurn = 1.570796f;
/// Where the rods stand on their receivers (x, y; rods 0 to 3).
constexpr float kOnReceiver[4][2] = {{46.8571f, 55.8715f}, {46.8409f, 32.1747f}, {23.1621f, 32.1481f},
                                     {23.2077f, 55.8905f}};
constexpr MATH_tdst_Vector kSkipPlatformAt{35.0f, 44.0f, -86.6422f};
constexpr int32_t kReceiverBones[4] = {10, 11, 12, 13};
constexpr int32_t kButtonSubMaterial[4] = {60, 52, 59, 58};
}  // namespace moonrod
}  // namespace lvl

int MoonRod_Puzzle_Init();
int MoonRod_Puzzle_Main();
int MoonRod_Puzzle_Demonstration();
int MoonRod_Puzzle_SinkRods();
int MoonRod_Puzzle_SolvedSequence();
int MoonRod_Puzzle_Mechanism();
int MoonRod_Puzzle_SpeakerActions();
int MoonRod_Puzzle_InitLinks();
int MoonRod_Puzzle_SkipWatch();
int MoonRod_Puzzle_HintVoices();
int MoonRod_Puzzle_StopMotionSound();
int MoonRod_Puzzle_DeleteBeams();

/// A lever that notifies its targets without messages reached a limit or
/// ended a turn: the lever is no longer held; a running motion locks both
/// levers, else the aligned rod's button is lit. Nothing (logged) for an
/// object that is not a moon-rod puzzle.
void MoonRod_Puzzle_fnv_LeverReleased(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* caller);
/// The rotating lever's puzzle step: the same as MoonRod_Puzzle_fnv_LeverReleased.
void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* lever);
void MoonRod_Puzzle_fnv_LockLevers(OBJ_tdst_GameObject* puzzle, int32_t on);
/// Heights within 1.0 and sights equal within 0.1 per component; false
/// when either object is missing.
void MoonRod_Puzzle_fnb_AreAligned(OBJ_tdst_GameObject* puzzle, int32_t* out, OBJ_tdst_GameObject* a,
                                   OBJ_tdst_GameObject* b);
void MoonRod_Puzzle_fnv_UpdateLeverLimits(OBJ_tdst_GameObject* puzzle);
void MoonRod_Puzzle_fnv_LightAlignedButton(OBJ_tdst_GameObject* puzzle);
void MoonRod_Puzzle_fnv_SaveState(OBJ_tdst_GameObject* puzzle);
void MoonRod_Puzzle_fnv_LoadState(OBJ_tdst_GameObject* puzzle);
