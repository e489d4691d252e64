// The player's settings in the universe's packed settings word: stored from
// the live state (volumes, axes, camera insert frequency, pad option,
// tutorials, language) and applied back from it.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFinput.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"

namespace flow::settings
{
namespace
{
using flow::UWord;
using flow::UGet;
using flow::USet;
/// 10^(96 / 20): the linear gain of 0 dB over the -96 dB floor.
constexpr float kFullGain = 63095.734375f;
constexpr float kFloor = -96.0f;
}  // namespace

float LevelToVolume(int32_t level)
{
    if (level <= 0) return kFloor;
    if (level >= 9) return 0.0f;
    return 20.0f * std::log10(kFullGain * float(level) / 9.0f) + kFloor;
}

int32_t VolumeToLevel(float decibels)
{
    const float level = std::pow(10.0f, (decibels - kFloor) / 20.0f) / kFullGain * 9.0f + 0.4f;
    if (!(level >= 0.0f)) return 0;
    return std::min(int32_t(level), 9);
}
}  // namespace flow::settings

namespace
{
using namespace flow::settings;
namespace word = flow::menuword;

void Trace(const char* text)
{
    if (flow::g_MenusTrace) flow::g_MenusTrace(text);
}


/// The settings word with the bits of mask replaced by bits.
void Put(uint32_t mask, uint32_t bits)
{
    const uint32_t s = uint32_t(UGet(word::ul_Settings));
    USet(word::ul_Settings, int32_t((s & ~mask) | (bits & mask)));
}

uint32_t Settings()
{
    return uint32_t(UGet(word::ul_Settings));
}
}  // namespace

void Menus_fnv_StoreVolumes(OBJ_tdst_GameObject*)
{
    for (int32_t c = 0; c < 3; ++c)
        Put(0xFu << VolumeShift(c), uint32_t(VolumeToLevel(SND_GetCategoryVolume(c))) << VolumeShift(c));
}

void Menus_fnv_StoreAxis(OBJ_tdst_GameObject*)
{
    int32_t frequency = UGet(word::i_CameraInsertFrequency);
    if (frequency < 0 || frequency > 3)
    {
        Trace("Camera insert frequency out of range");
        frequency = std::clamp(frequency, 0, 3);
        USet(word::i_CameraInsertFrequency, frequency);
    }
    const uint32_t bits = uint32_t(frequency) | (UGet(word::b_FreeLookInverted) ? kFreeLookBit : 0u) |
                          (UGet(word::b_NavInverted) ? kNavBit : 0u);
    Put(kCameraMask | kFreeLookBit | kNavBit, bits);
}

void Menus_fnv_StorePad(OBJ_tdst_GameObject*)
{
    Put(kPadBit, AI_EvalFunc_INOGetPadOption_C() ? kPadBit : 0u);
}

void Menus_fnv_StoreTutorials(OBJ_tdst_GameObject*)
{
    Put(kTutorialsOffBit, UGet(word::b_Tutorials) ? 0u : kTutorialsOffBit);
}

void Menus_fnv_StoreLanguage(OBJ_tdst_GameObject*)
{
    int32_t language = TEXT_GetLanguage();
    if (language < 0 || language >= TEXT_GetLanguageCount())
    {
        Trace("Language not valid");
        language = 0;
    }
    Put(kLanguageMask, uint32_t(language) << kLanguageShift);
}

void Menus_fnv_StoreSettings(OBJ_tdst_GameObject* menus)
{
    Menus_fnv_StoreVolumes(menus);
    Menus_fnv_StoreAxis(menus);
    Menus_fnv_StorePad(menus);
    Menus_fnv_StoreTutorials(menus);
    Menus_fnv_StoreLanguage(menus);
    USet(word::ul_Settings, int32_t(Settings() | (uint32_t(UGet(word::ul_SaveExtra)) & kExtraMask)));
}

void Menus_fnv_SetCameraInsertFrequency(OBJ_tdst_GameObject*, int32_t n)
{
    USet(word::i_CameraInsertFrequency, n);
}

void Menus_fnv_ApplyVolumes(OBJ_tdst_GameObject*)
{
    const uint32_t s = Settings();
    for (int32_t c = 0; c < 3; ++c) SND_SetCategoryVolume(c, LevelToVolume(int32_t((s >> VolumeShift(c)) & 0xFu)));
}

void Menus_fnv_ApplyAxis(OBJ_tdst_GameObject* menus)
{
    const uint32_t s = Settings();
    USet(word::b_FreeLookInverted, s & kFreeLookBit ? 1 : 0);
    USet(word::b_NavInverted, s & kNavBit ? 1 : 0);
    Menus_fnv_SetCameraInsertFrequency(menus, int32_t(s & kCameraMask));
}

void Menus_fnv_ApplySettings(OBJ_tdst_GameObject* menus)
{
    // The PC settings give everything but the language, the pad option and
    // the saved extra bits, which stay as the word has them.
    constexpr uint32_t kKept = kLanguageMask | kPadBit | kExtraMask;
    const uint32_t pc = uint32_t(AI_EvalFunc_PCGetSettingsWord_C());
    uint32_t s = (pc & ~kKept) | (Settings() & kKept);
    // A word read from a saved game may name a language the game lacks.
    if (int32_t((s & kLanguageMask) >> kLanguageShift) >= TEXT_GetLanguageCount())
    {
        Trace("Language not valid");
        s &= ~kLanguageMask;
    }
    USet(word::ul_Settings, int32_t(s));
    Menus_fnv_ApplyVolumes(menus);
    Menus_fnv_ApplyAxis(menus);
    AI_EvalFunc_INOSetPadOption_C(s & kPadBit ? 1 : 0);
    USet(word::b_Tutorials, s & kTutorialsOffBit ? 0 : 1);
}
