#pragma once
// The tutorial system: the manager on the tutorial display object
// (0x0b004619), which at each pass selects the best request made since the
// last one, keeps a selection on screen for its minimum time, counts down
// the remaining displays of tutorials 0 to 27 (words of the game state) and
// cross-fades the texts on its display track (4); its built-in rules on the
// hero's counters, the camera mode and the fight; the tests on the hero that
// those rules and the tutorial zones share; and the zones themselves.
//
// Every procedure takes its target first; the manager's procedures target
// the display object. Tutorial numbers outside 0 to 90 are refused (logged,
// naming the caller).

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
struct TutorialText;
constexpr uint32_t kTutorialDisplayKey = 0x0b004619u;
constexpr uint32_t kTutorialMainKey = 0x0b004622u, kTutorialBuiltInRulesKey = 0x0b004778u,
                   kTutorialClearCountersKey = 0x0b004779u, kTutorialFadeInKey = 0x0b009752u,
                   kTutorialFadeOutKey = 0x0b009753u, kTutorialZoneWaitKey = 0x0b004640u;
constexpr int32_t kTutorialDisplayTrack = 4;
/// The game interface manager the display permission asks.
constexpr uint32_t kGameInterfaceManagerKey = 0x0e00027fu;
/// The world list in which the display is permitted without the interface (letterbox off).
constexpr uint32_t kTutorialFreeListKey = 0x0e00016cu;
/// Text colours and the highlight effect.
constexpr uint32_t kShadowColour = 0xff000000u, kTextColour = 0xff5f7078u;
constexpr uint32_t kHighlightColourA = 0xff6f787cu, kHighlightColourB = 0xc04f6c74u;

/// Game-state words: the remaining-display counters (count word at 28,
/// counter i at 32 + 4 i), the display switch and the tutorials switch.
namespace tutorialstate
{
constexpr uint32_t kCounterCount = 28, kCounters = 32, kHintCounter = 180, kDisplaySwitch = 188,
                   kTutorialsOn = 192, kCurrentList = 296;
}

/// The alpha of an opacity: f × 255 rounded half up, 0 below 1, at most 255.
int32_t TutorialAlpha(float fade);
}  // namespace lvl

// ---------------------------------------------------------------- manager
int Tutorial_Manager_SetPriorities();
int Tutorial_Manager_Init();
int Tutorial_Manager_Main();
int Tutorial_Manager_BuiltInRules();
int Tutorial_Manager_ClearCounters();
int Tutorial_Manager_FadeIn();
int Tutorial_Manager_FadeOut();

/// out := 1 when tutorial n may replace the current request.
void Tutorial_Manager_fnb_CanShow(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n);
/// When CanShow(n): the request becomes n with the text.
void Tutorial_Manager_fnv_Request(OBJ_tdst_GameObject* manager, int32_t n, const lvl::TutorialText* text);
/// The selection step with request n.
void Tutorial_Manager_fnv_Select(OBJ_tdst_GameObject* manager, int32_t n);
void Tutorial_Manager_fnf_GetMinTime(OBJ_tdst_GameObject* object, float* out, int32_t n);
void Tutorial_Manager_fnb_HasHighlight(OBJ_tdst_GameObject* object, int32_t* out, int32_t n);
/// 1, 0, or -1 for an engaged hero while the fight has no fighters (counts
/// as fighting); computed once per pass, again at each call while -1.
void Tutorial_Manager_fnb_IsHeroFighting(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsArmedFight(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsSwordDrawn(OBJ_tdst_GameObject* manager, int32_t* out);

// ---------------------------------------------------------------- hero tests
void Tutorial_Manager_fni_GetHeroState5Case(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fni_GetHeroState7Case(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState8(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState9_1091(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState9_1092(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState9_1093(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState16(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState18(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroState25_2501(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroDetail1501(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroAction42(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroAction382or383(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroLifeFullOrZero(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fni_GetHeroWord1964(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fni_GetHeroWord2220(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fni_GetHeroWord3240(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fni_GetHeroWord3364(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_AreHeroCountsFull(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsType10ObjectNear(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsHeroSlowMotion(OBJ_tdst_GameObject* manager, int32_t* out);
void Tutorial_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager, int32_t* out);

// ---------------------------------------------------------------- zones
int Tutorial_Zone_OnMessage();
int Tutorial_Zone_Wait();

/// The zones' rule functions: name and content key.
#define LVL_TUTORIAL_ZONE_RULES(X)                                                                              \
    X(T28, 0x0b00463eu) X(T30, 0x0b004649u) X(T31, 0x0b004657u) X(T32, 0x0b004659u) X(T10, 0x0b00465eu)        \
    X(T33, 0x0b004663u) X(T36, 0x0b004670u) X(T37, 0x0b004675u) X(T38, 0x0b00467au) X(T39, 0x0b00467du)        \
    X(T40, 0x0b004685u) X(T41, 0x0b00468cu) X(T42, 0x0b00468fu) X(T43, 0x0b004690u) X(T44, 0x0b00469au)        \
    X(T45, 0x0b00469bu) X(T46, 0x0b00469cu) X(T50, 0x0b0046c8u) X(T51, 0x0b0046cau) X(T52, 0x0b00478bu)        \
    X(T53, 0x0b004794u) X(T54, 0x0b004796u) X(T55, 0x0b0047a8u) X(T74, 0x0b0047b6u) X(T60, 0x0b0047cau)        \
    X(T59, 0x0b0047cfu) X(T56, 0x0b0047d4u) X(T57or58, 0x0b0047d9u) X(T61, 0x0b0047e1u) X(T72, 0x8a000368u)    \
    X(T87, 0x8a0003b8u) X(T47, 0x8a0005b2u) X(T86, 0x8a0003bau) X(T88, 0x8a0005b3u) X(T90, 0x8a0005b4u)        \
    X(T89, 0x8a0005b5u) X(T57, 0x8a0018b6u) X(T48, 0x8a0006d4u) X(T73, 0x8a001875u) X(T70, 0x8a0005b6u)        \
    X(T65, 0x8a0005b8u) X(T27, 0x8a0006f3u) X(T67, 0x8a00060eu) X(ClearCounters, 0x0b0047ebu)

/// The fight lessons among them.
#define LVL_TUTORIAL_FIGHT_RULES(X)                                                                             \
    X(T11, 0x0b00477bu) X(T79, 0x0b0047b1u) X(T13, 0x0b0047bbu) X(T14, 0x0b0047bdu) X(T1to5, 0x0b0047e6u)      \
    X(T81, 0x0b0047f4u) X(T82, 0x0b0047f5u) X(T71, 0x8a000602u) X(T62, 0x8a000620u) X(T21, 0x8a000621u)

#define LVL_DECLARE_ZONE_RULE(name, key) int Tutorial_Zone_##name();
LVL_TUTORIAL_ZONE_RULES(LVL_DECLARE_ZONE_RULE)
LVL_TUTORIAL_FIGHT_RULES(LVL_DECLARE_ZONE_RULE)
#undef LVL_DECLARE_ZONE_RULE
