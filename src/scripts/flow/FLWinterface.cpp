// The game interface manager: its sprites, its per-frame watch of the
// hero's values, its visibility and the low-life warning.

#include "scripts/flow/FLWinterface.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/Sound/SNDinterface.h"
#include "gfx/FXhud.h"
#include "scripts/companion/CompanionAliases.h"
#include "scripts/flow/FLWinterfaceVars.h"
#include "scripts/hero/HeroProcs.h"

namespace flow
{
// Optional observers of texts, sounds, slot resets and notifications; each pointer is tested
// before it is called, so none has to be set.
InterfaceTrace g_InterfaceTrace;

InterfaceVars* InterfaceOf(OBJ_tdst_GameObject* manager)
{
    return AI_VariablesAs<InterfaceVars>(manager);
}
}  // namespace flow

namespace
{
using flow::InterfaceVars;

constexpr float kNone = -1.0f;
/// The hero's words the interface copies and reads.
constexpr uint32_t kHeroSword = 27, kHeroLife = 103, kHeroColumn = 479, kHeroFilled = 491, kHeroCounter = 514,
                   kHeroMarker = 555, kHeroTankFill = 810, kHeroSlowMotion = 819, kHeroPowerStart = 839,
                   kHeroSegments = 841, kHeroMaxLife = 1150, kHeroTanks = 1163;
constexpr uint32_t kCompanionStateWord = 42;
/// The universe's word that allows the interface (b_HudEnabled).
constexpr uint32_t kHudEnabledWord = 47;
/// Sounds play on the manager.
constexpr int32_t kOnObject = 2;
constexpr uint32_t kLifeMaxSound = 0xf00e000au, kFilledSound = 0xf00e0003u, kFillSound = 0xf00e0002u,
                   kFullSound = 0xf00e0001u;
/// The effect the deactivation switches off with the sprites.
constexpr int32_t kOverlayId = 111;

// Sprite slots.
constexpr int32_t kBarSlot = 0, kLifeSlot = 1, kCapSlot = 2, kMarkerSlot = 3, kFrameSlot = 4, kFillSlot = 14,
                  kCounterSlot = 24, kHalfSlot = 25, kTankSlot = 26, kColumn = 10, kLastSlot = 35;
/// Animator flags: shown, a pulse, a rise.
constexpr uint32_t kShown = 1, kPulse = 0x10000, kRise = 0x20000;
constexpr float kRowTop = 0.141667f, kRowHeight = 0.04375f, kColumnX = 0.005f, kTankX = 0.05333f,
                kTankWidth = 0.0175f, kSegmentWidth = 0.0375f;
/// Low-life warning: the life band, pulse period, cycle and sound length.
constexpr int32_t kLowLifeMin = 1, kLowLifeMax = 24;
constexpr float kPulsePeriod = 0.75f, kWarningCycle = 30.0f, kWarningLength = 3.0f;
/// Values move by at most this many units a second when stepping.
constexpr float kStepRate = 3.0f;

// A marker stored in the track's node cursor, telling GameInterfaceManager_trk_Init that its first
// pass is over. It is compared as a value and not dereferenced there.
AI_tdst_Node* const kInitWaited = reinterpret_cast<AI_tdst_Node*>(uintptr_t(1));

float Row(int32_t i)
{
    return kRowTop + kRowHeight * float(i);
}

void Trace(const char* text)
{
    if (flow::g_InterfaceTrace.pfn_Text) flow::g_InterfaceTrace.pfn_Text(text);
}

// Null when the object has no instance or variables, or word n would end past them. IntOf and
// FloatOf turn that null into 0, so their callers need no test of their own.
const uint8_t* WordOf(OBJ_tdst_GameObject* object, uint32_t n)
{
    const AI_tdst_Instance* i = AI_InstanceOfObject(object);
    return i && i->puc_Variables && (uint64_t(n) + 1) * 4 <= i->ul_VariableSize ? i->puc_Variables + 4 * n : nullptr;
}

int32_t IntOf(OBJ_tdst_GameObject* object, uint32_t n)
{
    const uint8_t* p = WordOf(object, n);
    return p ? AI_Word(p) : 0;
}

float FloatOf(OBJ_tdst_GameObject* object, uint32_t n)
{
    float f = 0.0f;
    if (const uint8_t* p = WordOf(object, n)) std::memcpy(&f, p, 4);
    return f;
}

OBJ_tdst_GameObject* Hero()
{
    return AI_gpst_MainActors[0];
}

AI_tdst_Function* Track(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}

// A missing universe, or one too small to hold the word, counts as not enabled and keeps the
// interface hidden.
bool HudEnabled()
{
    const AI_tdst_Instance* u = AI_GlobalInstance();
    if (!u || !u->puc_Variables || (kHudEnabledWord + 1) * 4 > u->ul_VariableSize) return false;
    return AI_Word(u->puc_Variables + 4 * kHudEnabledWord) != 0;
}

/// A procedure's run on the manager: its variables, and the registers on
/// it until the scope ends.
class Target
{
public:
    // The scope is opened only when the manager has variables, and it closes with the Target. The
    // slot helpers below use m_Vars without a test, so callers check the bool first.
    explicit Target(OBJ_tdst_GameObject* manager) : m_Object(manager), m_Vars(flow::InterfaceOf(manager))
    {
        if (m_Vars) m_Scope.emplace(manager);
    }
    explicit operator bool() const { return m_Vars != nullptr; }
    InterfaceVars& V() { return *m_Vars; }
    OBJ_tdst_GameObject* O() const { return m_Object; }

    // The sprite set's slots.
    void Show(int32_t slot, bool on) { FX_Animator_SetFlags(m_Object, m_Vars->i_SpritesId, slot, on ? kShown : 0, kShown); }
    void Flag(int32_t slot, uint32_t flag, bool on) { FX_Animator_SetFlags(m_Object, m_Vars->i_SpritesId, slot, on ? flag : 0, flag); }
    void Reset(int32_t slot)
    {
        FX_Animator_Reset(m_Object, m_Vars->i_SpritesId, slot);
        if (flow::g_InterfaceTrace.pfn_Pulse) flow::g_InterfaceTrace.pfn_Pulse(slot);
    }
    float Value(int32_t slot) const { return FX_Animator_GetValue(m_Object, m_Vars->i_SpritesId, slot); }
    void SetValue(int32_t slot, float value) { FX_Animator_SetValue(m_Object, m_Vars->i_SpritesId, slot, value); }
    int32_t Play(uint32_t event)
    {
        const int32_t instance = AI_EvalFunc_SNDPlay_C(m_Object, kOnObject, int32_t(event));
        if (flow::g_InterfaceTrace.pfn_Sound) flow::g_InterfaceTrace.pfn_Sound(event, instance);
        return instance;
    }
    float Step(float current, float target)
    {
        // The move per call is limited by the frame time: at 1/60 s the limit is 0.05, so a bar at
        // 0.80 heading for 0.50 shows 0.75 next. The frame time is the one
        // GameInterfaceManager_trk_Main stores at its start.
        float out = target;
        fnf_StepTowards(m_Object, &out, current, target, kStepRate * m_Vars->f_FrameTime);
        return out;
    }

private:
    OBJ_tdst_GameObject* m_Object;
    InterfaceVars* m_Vars;
    std::optional<AI2C_ScopedTarget> m_Scope;
};

/// A show period of the seconds from now.
void ShowFor(InterfaceVars& v, float seconds)
{
    // Restarts the period even if one is running; the public GameInterfaceManager_fnv_ShowFor is
    // the variant that leaves a running one alone.
    v.f_ShowStart = AI_EvalFunc_TIMEGet_C();
    v.f_ShowTime = seconds;
}

/// The warning's end: its stop event, when it runs.
void EndWarning(Target& t)
{
    InterfaceVars& v = t.V();
    // -1 means no warning is running. 0 is a running warning without a sound instance and still
    // gets its stop event; writing -1 afterwards keeps the event from being repeated on the next
    // frame.
    if (v.i_WarningSound == -1) return;
    t.Play(flow::kWarningStopSound);
    v.i_WarningSound = -1;
}

bool Active(Target& t)
{
    // The interface counts as active when no deactivation is outstanding and the activating track
    // is no longer running. If that track can't be resolved, the count alone decides.
    if (t.V().i_Deactivations != 0) return false;
    AI_tdst_Function* activating = Track(flow::kInterfaceActivatingKey);
    return !activating || !AI_EvalFunc_AITrackIs_C(flow::kInterfaceSlot, activating);
}

/// The second bar's value by the bar mode.
float BarValue(const InterfaceVars& v)
{
    OBJ_tdst_GameObject* hero = Hero();
    switch (v.i_BarMode)
    {
    case 1:
    case 2:
        // The hero's word is scaled by a tenth: 7.5 fills three quarters of the bar.
        return FloatOf(hero, kHeroSlowMotion) * 0.1f;
    case 3:
        // Seconds since the hero's start time as a part of 15: a start at 100 read at 106 gives
        // 0.4. The clamp covers start times in the future and those long past.
        return std::clamp((AI_EvalFunc_TIMEGet_C() - float(IntOf(hero, kHeroPowerStart))) / 15.0f, 0.0f, 1.0f);
    default:
        return AI_EvalFunc_EVEPlayerGetTimeFraction_C();
    }
}

/// The companion when present (her presence test), else null.
OBJ_tdst_GameObject* PresentCompanion()
{
    OBJ_tdst_GameObject* c = AI_gpst_MainActors[1];
    if (!c) return nullptr;
    int32_t present = 0;
    Talwe_fnb_IsPresent(c, &present);
    return present ? c : nullptr;
}

int32_t CompanionState(OBJ_tdst_GameObject* companion)
{
    // State 4 gives 0; any other state gives the hits plus one, so a companion with no hits left
    // is still told apart. The life bars divide the result by 6.
    if (IntOf(companion, kCompanionStateWord) == 4) return 0;
    int32_t hits = 0;
    Talwe_fni_GetLife(companion, &hits);
    return hits + 1;
}

/// The segment and tank columns, the counter and the marker.
void LayOutColumn(Target& t, bool instant)
{
    InterfaceVars& v = t.V();
    if (!v.b_Column)
    {
        // Without a column, all slots from the cap to the last tank are hidden, which leaves only
        // the bar and life slots.
        for (int32_t s = kCapSlot; s <= kLastSlot; ++s) t.Show(s, false);
        return;
    }
    const OBJ_tdst_GameObject* o = t.O();
    const int32_t id = v.i_SpritesId;
    t.Show(kCapSlot, true);
    t.Show(kMarkerSlot, v.i_Marker >= 1);
    // Marker n sits at (n + 1) ninths, so 3 gives about 0.444. It steps there over several frames
    // unless the layout is instant.
    const float marker = float(v.i_Marker) * 0.111111f + 0.111111f;
    t.SetValue(kMarkerSlot, instant ? marker : t.Step(t.Value(kMarkerSlot), marker));
    // The clamp to ten rows keeps the slot sums below inside their own groups: frames 4 to 13,
    // fills 14 to 23.
    const int32_t segments = std::clamp(v.i_Segments, 0, kColumn);
    // Filling starts from the highest row index: 5 segments with 2 filled give a first filled row
    // of 3, so rows 3 and 4 are filled.
    const int32_t firstFilled = segments - std::clamp(v.i_Filled, 0, segments);
    for (int32_t i = 0; i < kColumn; ++i)
    {
        t.Show(kFrameSlot + i, i < segments);
        const bool filled = i < segments && i >= firstFilled;
        t.Show(kFillSlot + i, filled);
        if (!filled) continue;
        // The top fill, the first filled one (at the bottom), the ones between.
        const float lo = i == firstFilled && i != segments - 1 ? 0.671875f : i == segments - 1 ? 0.015625f : 0.34375f;
        // Each filled row gets one of three bands. With 5 segments and 3 filled, row 2 takes 0.67
        // to 1, row 3 the middle band and row 4 the lowest. A single filled row is both first and
        // last and takes the lowest band.
        const float hi = i == firstFilled && i != segments - 1 ? 1.0f : i == segments - 1 ? 0.34375f : 0.671875f;
        FX_Animator_SetRange(const_cast<OBJ_tdst_GameObject*>(o), id, kFillSlot + i, 0.0f, lo, 1.0f, hi);
    }
    const int32_t tanks = std::clamp(v.i_Tanks, 0, kColumn);
    // The fill counts half tanks: a fill of 5 with 4 tanks gives 2 full ones, and the odd half is
    // drawn over row 2.
    const int32_t full = std::clamp(v.i_TankFill / 2, 0, tanks);
    for (int32_t i = 0; i < kColumn; ++i)
    {
        t.Show(kTankSlot + i, i < tanks);
        if (i < tanks)
            FX_Animator_SetShape(const_cast<OBJ_tdst_GameObject*>(o), id, kTankSlot + i, kTankX, Row(i), kTankWidth,
                                 kRowHeight, i < full ? 26 : 10, 27);
    }
    // The second test drops the half when all tanks are already full, so it can't land on the row
    // after them.
    const bool half = (v.i_TankFill & 1) != 0 && full < tanks;
    t.Show(kHalfSlot, half);
    if (half)
        FX_Animator_SetShape(const_cast<OBJ_tdst_GameObject*>(o), id, kHalfSlot, kTankX, Row(full), kTankWidth,
                             kRowHeight, 26, 27);
    // The counter takes the row after the last tank. With 9 tanks that is row 9, the last one;
    // with 10 there is no row left, so it is hidden.
    const bool counter = v.i_Counter >= 1 && v.i_Tanks <= 9;
    t.Show(kCounterSlot, counter);
    if (counter)
    {
        FX_Animator_SetShape(const_cast<OBJ_tdst_GameObject*>(o), id, kCounterSlot, kTankX, Row(tanks), kTankWidth,
                             kRowHeight, 10, 10);
        FX_Animator_SetMode(const_cast<OBJ_tdst_GameObject*>(o), id, kCounterSlot, float(v.i_Counter));
    }
}

void Refresh(Target& t, int32_t instant)
{
    InterfaceVars& v = t.V();
    // These copies are the old values that Main and Notify compare with the hero's current words,
    // so Refresh has to come after both. Without a hero the previous copies stay.
    if (OBJ_tdst_GameObject* hero = Hero())
    {
        v.i_Life = IntOf(hero, kHeroLife);
        v.i_MaxLife = IntOf(hero, kHeroMaxLife);
        v.i_Counter = IntOf(hero, kHeroCounter);
        v.i_Filled = IntOf(hero, kHeroFilled);
        v.b_Column = IntOf(hero, kHeroColumn);
        v.i_Segments = IntOf(hero, kHeroSegments);
        v.i_TankFill = IntOf(hero, kHeroTankFill);
        // The hero's word counts half tanks; the copy holds whole ones, which is why the
        // comparisons elsewhere also halve the word.
        v.i_Tanks = IntOf(hero, kHeroTanks) / 2;
        v.i_Marker = IntOf(hero, kHeroMarker);
        v.b_Sword = IntOf(hero, kHeroSword);
    }
    OBJ_tdst_GameObject* companion = PresentCompanion();
    // Set before the life bars are updated, as they show or hide the companion's bar by it.
    v.o_Companion = AI_ObjectToValue(companion);
    if (companion) v.i_CompanionState = CompanionState(companion);
    GameInterfaceManager_fnv_UpdateLifeBars(t.O(), instant);
    LayOutColumn(t, instant != 0);
    const float bar = BarValue(v);
    t.Show(kBarSlot, true);
    t.SetValue(kBarSlot, instant ? bar : t.Step(t.Value(kBarSlot), bar));
}

/// The low-life warning of a frame; true in a low-life frame.
bool Warn(Target& t, int32_t life, float now)
{
    InterfaceVars& v = t.V();
    // While the event player is active, the sound is stopped directly over 0.2 s instead of
    // through the stop event. An instance of 0 has nothing to stop.
    if (AI_EvalFunc_EVEPlayerIsActive_C())
    {
        if (v.i_WarningSound > 0) SND_Stop(v.i_WarningSound, 0.2f);
        v.i_WarningSound = -1;
        v.f_WarningStart = v.f_LastPulse = kNone;
        return false;
    }
    // Leaving the band from 1 to 24 ends the warning and clears its start, so coming back into it
    // sounds a new one at once.
    if (life > kLowLifeMax || life < kLowLifeMin)
    {
        v.f_WarningStart = v.f_LastPulse = kNone;
        EndWarning(t);
        return false;
    }
    // One cycle: the sound and a first pulse at 0 s, the stop event at 3 s, further pulses at
    // least 0.75 s apart, and a fresh sound at 30 s if life is still low.
    if (v.f_WarningStart < 0.0f || now - v.f_WarningStart >= kWarningCycle)
    {
        v.f_WarningStart = v.f_LastPulse = now;
        t.Reset(kLifeSlot);
        t.Flag(kLifeSlot, kPulse, true);
        // A warning without a sound instance (the sound off) still runs: 0.
        v.i_WarningSound = std::max(t.Play(flow::kWarningSound), 0);
        return true;
    }
    // Reached on all later frames of the cycle as well; EndWarning returns early once the sound is
    // -1.
    if (now - v.f_WarningStart >= kWarningLength) EndWarning(t);
    if (now - v.f_LastPulse >= kPulsePeriod)
    {
        v.f_LastPulse = now;
        t.Reset(kLifeSlot);
        t.Flag(kLifeSlot, kPulse, true);
    }
    // True makes Main treat the frame as a change, which keeps the interface shown for as long as
    // life stays low.
    return true;
}

// Attaches one animator to each slot from 0 to 35. The frames, fills and tanks take their rows
// here; the counter and half slots start on row 0, and LayOutColumn moves them when they are
// shown.
void CreateSprites(Target& t)
{
    OBJ_tdst_GameObject* o = t.O();
    const int32_t id = t.V().i_SpritesId;
    FX_AttachAnimatorF(o, id, kBarSlot, 0, 0.04533f, 0.062f, 0.05333f, 0.06667f, 3, 3);
    FX_AttachAnimatorD(o, id, kLifeSlot, 0, 0.09866f, 0.062f, 0.10667f, 0.06667f, 1, 2);
    FX_AttachAnimatorG(o, id, kCapSlot, 0, kColumnX, 0.075f, kSegmentWidth, kRowHeight, 5, 5);
    FX_AttachAnimatorG(o, id, kMarkerSlot, 0, kColumnX, 0.18542f, kSegmentWidth, kRowHeight, 9, 9);
    for (int32_t i = 0; i < kColumn; ++i)
    {
        FX_AttachAnimatorG(o, id, kFrameSlot + i, 0, kColumnX, Row(i), kSegmentWidth, kRowHeight, 6, 6);
        FX_AttachAnimatorG(o, id, kFillSlot + i, 0, kColumnX, Row(i), kSegmentWidth, kRowHeight, 7, 7);
        FX_AttachAnimatorE(o, id, kTankSlot + i, 0, kTankX, Row(i), kTankWidth, kRowHeight, 10, 27);
    }
    FX_AttachAnimatorE(o, id, kCounterSlot, 0, kTankX, Row(0), kTankWidth, kRowHeight, 10, 10);
    FX_AttachAnimatorE(o, id, kHalfSlot, 0, kTankX, Row(0), kTankWidth, kRowHeight, 26, 27);
}
}  // namespace

// ---------------------------------------------------------------- procedures
void GameInterfaceManager_fnv_Activate(OBJ_tdst_GameObject* manager)
{
    Target t(manager);
    if (!t) return;
    InterfaceVars& v = t.V();
    Trace("GameInterfaceManager - Activated");
    // An activation without a matching deactivation is refused and the count held at 0; a negative
    // count would make Active fail.
    if (v.i_Deactivations <= 0)
    {
        Trace("WARNING: GameInterfaceManager - Activated once too much");
        v.i_Deactivations = 0;
        return;
    }
    // Deactivations nest: after two of them, the second Activate is the one that starts the
    // activating track. Its start time is cleared so that the track stamps its own first run.
    if (--v.i_Deactivations == 0)
    {
        AI_EvalFunc_AITrackChange_C(flow::kInterfaceSlot, Track(flow::kInterfaceActivatingKey));
        v.f_ActivationStart = kNone;
    }
}

void GameInterfaceManager_fnv_Deactivate(OBJ_tdst_GameObject* manager)
{
    Target t(manager);
    if (!t) return;
    InterfaceVars& v = t.V();
    Trace("GameInterfaceManager - Deactivated");
    // Only the first of nested deactivations does the switching; later ones just raise the count,
    // each needing its own Activate.
    if (v.i_Deactivations == 0)
    {
        GameInterfaceManager_fnv_UpdateVisibility(manager);
        AI_EvalFunc_SFXSetFlag_C(manager, kOverlayId, 0, 0);
        v.f_WarningStart = v.f_LastPulse = kNone;
        EndWarning(t);
        AI_EvalFunc_AITrackChange_C(flow::kInterfaceSlot, Track(flow::kInterfaceDeactivatedKey));
    }
    // Raised last, as the test above needs the count from before this call. From here on Active
    // fails, and the deactivated track's visibility updates give 0.
    ++v.i_Deactivations;
}

void GameInterfaceManager_fnb_IsActive(OBJ_tdst_GameObject* manager, int32_t* out)
{
    Target t(manager);
    // Without a manager nothing holds the interface off.
    *out = !t || Active(t) ? 1 : 0;
}

void GameInterfaceManager_fnv_Refresh(OBJ_tdst_GameObject* manager, int32_t instant)
{
    Target t(manager);
    if (t) Refresh(t, instant);
}

// Works out one opacity from 0 to 1. A fade-in supplies the starting value, then the first
// matching rule may replace it: letterbox, inactive or disabled gives 0; sword or a change gives
// 1; a running show period gives 1 and then fades. If none applies, the fade-in value stands, or 0
// without one.
void GameInterfaceManager_fnv_UpdateVisibility(OBJ_tdst_GameObject* manager)
{
    Target t(manager);
    if (!t) return;
    InterfaceVars& v = t.V();
    const float now = AI_EvalFunc_TIMEGet_C();
    float shown = 0.0f;
    if (v.f_FadeInStart >= 0.0f)
    {
        const float since = now - v.f_FadeInStart;
        shown = v.f_FadeInTime > 0.0f ? since / v.f_FadeInTime : 1.0f;
        // The finished fade-in hands over to a 2 s show period, unless one is already running;
        // without it the opacity would drop to 0 on the next update.
        if (since >= v.f_FadeInTime)
        {
            v.f_FadeInStart = kNone;
            shown = 1.0f;
            if (v.f_ShowStart < 0.0f) ShowFor(v, 2.0f);
        }
    }
    if (v.i_Letterbox == 1 || !Active(t) || !HudEnabled())
    {
        // Clearing the start cancels the period, so it does not resume when the interface is
        // allowed again. The sword and change rule cancels it too, and Main starts a new period
        // when those end.
        shown = 0.0f;
        v.f_ShowStart = kNone;
    }
    else if (v.b_Sword || v.b_Changed)
    {
        shown = 1.0f;
        v.f_ShowStart = kNone;
    }
    else if (v.f_ShowStart >= 0.0f)
    {
        // Negative while the period still holds. With a 2 s period and a 0.5 s fade-out, 2.25 s
        // after the start this is 0.25 and the opacity is 0.5.
        const float fading = now - v.f_ShowStart - v.f_ShowTime;
        if (fading <= 0.0f)
            shown = 1.0f;
        else if (v.f_FadeOutTime <= 0.0f || fading >= v.f_FadeOutTime)
        {
            // Also taken for a fade-out time of 0 or less, which avoids the division below and
            // hides at once.
            shown = 0.0f;
            v.f_ShowStart = kNone;
        }
        else
            shown = 1.0f - fading / v.f_FadeOutTime;
    }
    shown = std::clamp(shown, 0.0f, 1.0f);
    AI_EvalFunc_SFXSetFloat_C(manager, v.i_SpritesId, 24001, shown);
    AI_EvalFunc_SFXSetFloat_C(manager, v.i_BackdropId, 23005, shown);
    AI_EvalFunc_SFXSetFlag_C(manager, v.i_SpritesId, 0, shown > 0.0f ? 1 : 0);
    // State 2 means the interface has not been visible since Init or the last letterbox. The first
    // visible update clears it, and Main then stops using a fade-in for the bar.
    if (shown > 0.0f && v.i_Letterbox == 2) v.i_Letterbox = 0;
}

// Reacts to a rise of a watched value. It must run before Refresh: the hero's words already hold
// the new value and the manager's copies the old one, and the loops cover the slots in between.
// Kinds 3 and 7, sent on a fall, reach only the hook.
void GameInterfaceManager_fnv_Notify(OBJ_tdst_GameObject* manager, int32_t kind)
{
    Target t(manager);
    if (!t) return;
    InterfaceVars& v = t.V();
    if (flow::g_InterfaceTrace.pfn_Notify) flow::g_InterfaceTrace.pfn_Notify(kind);
    OBJ_tdst_GameObject* hero = Hero();
    switch (kind)
    {
    case 0:
        t.Play(kLifeMaxSound);
        break;
    case 1:
        t.Reset(kMarkerSlot);
        break;
    case 2:
        // From 3 segments to 5, this resets the frames of rows 4 and 3, the two that are new.
        for (int32_t i = IntOf(hero, kHeroSegments) - 1; i >= v.i_Segments; --i)
            if (i >= 0 && i < kColumn) t.Reset(kFrameSlot + i);
        break;
    case 4:
    {
        t.Play(kFilledSound);
        const int32_t segments = std::clamp(IntOf(hero, kHeroSegments), 0, kColumn);
        for (int32_t k = v.i_Filled; k < IntOf(hero, kHeroFilled); ++k)
        {
            // Mirrors the filling order of LayOutColumn: with 5 segments, going from 1 filled to 3
            // resets rows 3 and 2.
            const int32_t i = segments - 1 - k;
            if (i >= 0 && i < kColumn) t.Reset(kFillSlot + i);
        }
        break;
    }
    case 5:
        t.Reset(kCounterSlot);
        break;
    case 6:
        // From 2 tanks to 4, slots 29 and 28 are reset and pulse. The bound check inside drops
        // slots past the tenth tank.
        for (int32_t s = IntOf(hero, kHeroTanks) / 2 + kTankSlot - 1; s >= v.i_Tanks + kTankSlot; --s)
            if (s <= kLastSlot)
            {
                t.Reset(s);
                t.Flag(s, kPulse, true);
            }
        break;
    case 8:
    {
        const int32_t fill = IntOf(hero, kHeroTankFill);
        // The fill is compared with the capacity in halves: at 4 tanks, 7 plays the fill sound and
        // 8 the full one.
        t.Play(fill < 2 * (IntOf(hero, kHeroTanks) / 2) ? kFillSound : kFullSound);
        // Resets the tanks that have become full: a fill going from 3 to 6 covers slots 28 and 27,
        // the latter having been the half tank.
        for (int32_t s = fill / 2 + kTankSlot - 1; s >= v.i_TankFill / 2 + kTankSlot; --s)
            if (s <= kLastSlot)
            {
                t.Reset(s);
                t.Flag(s, kPulse, false);
            }
        // An odd new fill leaves a half tank at the end, which has its own slot.
        if (fill > v.i_TankFill && (fill & 1)) t.Reset(kHalfSlot);
        break;
    }
    default:
        break;
    }
}

void GameInterfaceManager_fnv_Update(OBJ_tdst_GameObject* manager, int32_t kind)
{
    GameInterfaceManager_fnv_Notify(manager, kind);
}

void GameInterfaceManager_fnv_ShowEvent(OBJ_tdst_GameObject* manager, int32_t kind)
{
    GameInterfaceManager_fnv_Notify(manager, kind);
}

void GameInterfaceManager_fnv_SetPowerState(OBJ_tdst_GameObject* manager, int32_t mode)
{
    // Changes only the mode; the bar follows at the next Refresh, which asks BarValue.
    if (InterfaceVars* v = flow::InterfaceOf(manager)) v->i_BarMode = mode;
}

void GameInterfaceManager_fnv_SetDisplayState(OBJ_tdst_GameObject* manager, int32_t mode)
{
    GameInterfaceManager_fnv_SetPowerState(manager, mode);
}

void GameInterfaceManager_fnv_ShowFor(OBJ_tdst_GameObject* manager, float seconds)
{
    InterfaceVars* v = flow::InterfaceOf(manager);
    // A running period is neither extended nor cut short by this call.
    if (v && v->f_ShowStart < 0.0f) ShowFor(*v, seconds);
}

void GameInterfaceManager_fnv_StartFadeIn(OBJ_tdst_GameObject* manager, float seconds)
{
    InterfaceVars* v = flow::InterfaceOf(manager);
    // A running fade-in is left alone, so repeated calls don't hold the opacity near 0.
    if (!v || v->f_FadeInStart >= 0.0f) return;
    v->f_FadeInStart = AI_EvalFunc_TIMEGet_C();
    v->f_FadeInTime = seconds;
}

// The life slot is spared. The bar slot is hidden here too, but the Refresh that ends the same
// Main frame shows it again.
void GameInterfaceManager_fnv_HideAll(OBJ_tdst_GameObject* manager)
{
    Target t(manager);
    if (!t) return;
    for (int32_t s = 0; s <= kLastSlot; ++s)
        if (s != kLifeSlot) t.Show(s, false);
}

// Called by Main when the column appears. The life slot is left out, as are the marker, counter
// and half slots, which Notify resets on their own events.
void GameInterfaceManager_fnv_ResetAll(OBJ_tdst_GameObject* manager)
{
    Target t(manager);
    if (!t) return;
    for (int32_t s = 0; s <= kLastSlot; ++s)
        if (s != kLifeSlot && s != kMarkerSlot && s != kCounterSlot && s != kHalfSlot) t.Reset(s);
}

void GameInterfaceManager_fnv_UpdateLifeBars(OBJ_tdst_GameObject* manager, int32_t instant)
{
    Target t(manager);
    if (!t) return;
    InterfaceVars& v = t.V();
    // Life from 1 to 3 is drawn as 0.04, the same as 4, so a small piece of the bar stays visible;
    // 0 gives an empty bar.
    const float life = v.i_Life >= 1 && v.i_Life <= 3 ? 0.04f : float(v.i_Life) / 100.0f;
    const float maxLife = float(v.i_MaxLife) / 100.0f;
    float value = life, second = maxLife;
    if (!instant)
    {
        const float current = t.Value(kLifeSlot);
        // The reset repeats on each frame in which the shown value still differs from the target,
        // and the rise flag follows the direction: on when life is above the shown value, off when
        // it is below.
        if (current != life)
        {
            t.Reset(kLifeSlot);
            t.Flag(kLifeSlot, kRise, current < life);
        }
        value = t.Step(current, life);
        // The life slot carries two values: life through SetValue, and the maximum through
        // SetMode, read back here. Both step on their own.
        const float currentSecond = FX_Animator_Evaluate(manager, v.i_SpritesId, kLifeSlot);
        if (currentSecond != maxLife)
        {
            t.Reset(kLifeSlot);
            t.Flag(kLifeSlot, kPulse, currentSecond < maxLife);
        }
        second = t.Step(currentSecond, maxLife);
    }
    t.SetValue(kLifeSlot, value);
    FX_Animator_SetMode(manager, v.i_SpritesId, kLifeSlot, second);
    t.Show(kLifeSlot, true);
    if (v.o_Companion != 0)
    {
        // A state of 6, meaning 5 hits, fills the companion's bar; 0 hits gives one sixth.
        float c = float(v.i_CompanionState) / 6.0f;
        if (!instant) c = t.Step(AI_EvalFunc_SFXGetFloat_C(manager, v.i_BackdropId, 23004), c);
        AI_EvalFunc_SFXSetFloat_C(manager, v.i_BackdropId, 23004, c);
        AI_EvalFunc_SFXSetFlag_C(manager, v.i_BackdropId, 0, 1);
    }
    else
        AI_EvalFunc_SFXSetFlag_C(manager, v.i_BackdropId, 0, 0);
}

// ---------------------------------------------------------------- registered functions
int GameInterfaceManager_trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Target t(self);
    if (!t) return AI_Cl_CompiledDone;
    InterfaceVars& v = t.V();
    AI_tdst_Node** cursor = AI_gppst_CurrentNode;
    // The second pass must be caught before the creation below, or the effects and sprites would
    // be made twice.
    if (cursor && *cursor == kInitWaited)
    {
        AI_EvalFunc_AITrackCurChange_C(Track(flow::kInterfaceMainKey));
        return AI_Cl_CompiledDone;
    }
    AI_EvalFunc_MSGEnable_C(self);
    v.i_SpritesId = AI_EvalFunc_SFXCreate_C(self, 24, flow::kSpriteSetId);
    AI_EvalFunc_SFXSetFloat_C(self, v.i_SpritesId, 24000, 1.4f);
    AI_EvalFunc_SFXSetFloat_C(self, v.i_SpritesId, 24001, 0.0f);
    const MATH_tdst_Vector offset{0.015625f, 0.02083f, 80.0f};
    AI_EvalFunc_SFXSetVector_C(self, v.i_SpritesId, 24200, &offset);
    AI_EvalFunc_SFXSetFlag_C(self, v.i_SpritesId, 8, 1);
    AI_EvalFunc_SFXSetFlag_C(self, v.i_SpritesId, 0, 0);
    v.i_BackdropId = AI_EvalFunc_SFXCreate_C(self, 23, flow::kBackdropId);
    AI_EvalFunc_SFXSetInt_C(self, v.i_BackdropId, 23100, 28);
    AI_EvalFunc_SFXSetInt_C(self, v.i_BackdropId, 23101, 29);
    AI_EvalFunc_SFXSetFloat_C(self, v.i_BackdropId, 23000, 0.875f);
    AI_EvalFunc_SFXSetFloat_C(self, v.i_BackdropId, 23001, 0.075f);
    AI_EvalFunc_SFXSetFloat_C(self, v.i_BackdropId, 23002, 0.05f);
    AI_EvalFunc_SFXSetFloat_C(self, v.i_BackdropId, 23003, 0.266667f);
    CreateSprites(t);
    // An instant refresh sets the bars to their values without stepping, which would need a frame
    // time that Main has not stored yet.
    Refresh(t, 1);
    GameInterfaceManager_fnv_UpdateVisibility(self);
    // The visibility update may have switched the sprites on; they are put off again for the wait
    // before Main takes over.
    AI_EvalFunc_SFXSetFlag_C(self, v.i_SpritesId, 0, 0);
    // Lets the first rise of the bar in Main start a fade-in instead of showing the interface at
    // once.
    v.i_Letterbox = 2;
    if (!cursor) return AI_Cl_CompiledDone;
    *cursor = kInitWaited;
    // The marker is in place before the yield, so the pass after the 2 s wait goes straight to the
    // Main track. Without a cursor there is nowhere to keep it, and the function is done after one
    // pass.
    AI_EvalFunc_TIMEWait_C(2.0f);
    return AI_Cl_Yield;
}

int GameInterfaceManager_trk_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Target t(self);
    if (!t) return AI_Cl_CompiledDone;
    InterfaceVars& v = t.V();
    OBJ_tdst_GameObject* hero = Hero();
    const float now = AI_EvalFunc_TIMEGet_C();
    // Stored before anything steps, since Target::Step scales its limit by it.
    v.f_FrameTime = AI_EvalFunc_TIMEGetFrameTime_C();
    const int32_t life = IntOf(hero, kHeroLife);
    bool changed = life != v.i_Life;
    if (Warn(t, life, now)) changed = true;

    // The watched values: a change counts, a rise is told.
    const auto watch = [&](int32_t now_, int32_t copy, int32_t rise, int32_t fall) {
        // Equal values do nothing. Any difference marks the frame as changed, and a kind of -1
        // keeps that direction from being notified.
        if (now_ == copy) return;
        changed = true;
        const int32_t kind = now_ > copy ? rise : fall;
        if (kind >= 0) GameInterfaceManager_fnv_Notify(self, kind);
    };
    watch(IntOf(hero, kHeroMaxLife), v.i_MaxLife, 0, -1);
    const int32_t column = IntOf(hero, kHeroColumn);
    // With the column off these words are not compared, so they neither show the interface nor
    // play sounds.
    if (column != 0)
    {
        watch(IntOf(hero, kHeroSegments), v.i_Segments, 2, -1);
        watch(IntOf(hero, kHeroFilled), v.i_Filled, 4, 3);
        watch(IntOf(hero, kHeroMarker), v.i_Marker, 1, -1);
        watch(IntOf(hero, kHeroTanks) / 2, v.i_Tanks, 6, -1);
        watch(IntOf(hero, kHeroTankFill), v.i_TankFill, 8, 7);
        watch(IntOf(hero, kHeroCounter), v.i_Counter, 5, -1);
    }
    int32_t probe = 0;
    Kaelor_fnb_HudProbe(hero, &probe);
    // Starts the period anew on every frame the probe answers, so it runs out 2 s after the last
    // one.
    if (probe) ShowFor(v, 2.0f);
    // The stored b_Column is still last frame's value, so each switch of the column is handled
    // once, before Refresh copies the new one.
    if (column != 0 && v.b_Column == 0)
    {
        GameInterfaceManager_fnv_ResetAll(self);
        changed = true;
    }
    else if (column == 0 && v.b_Column != 0)
    {
        GameInterfaceManager_fnv_HideAll(self);
        changed = true;
    }
    const float bar = BarValue(v), shownBar = t.Value(kBarSlot);
    if (v.i_BarMode == 0)
    {
        // In mode 0 only a rise shows the bar: through a fade-in if the interface has not been
        // visible since Init or a letterbox, otherwise through a 2 s period. A fall just steps the
        // bar down. In the other modes any difference counts as a change.
        if (bar > shownBar)
        {
            t.Reset(kBarSlot);
            if (v.f_FadeInStart < 0.0f && v.i_Letterbox == 2)
                GameInterfaceManager_fnv_StartFadeIn(self, v.f_FadeInTime);
            else if (v.f_FadeInStart < 0.0f)
                ShowFor(v, 2.0f);
        }
    }
    else if (bar != shownBar)
        changed = true;
    // The sword has just been put away. Refresh clears the copy before the visibility update, so
    // the 5 s period takes effect in this same frame.
    if (IntOf(hero, kHeroSword) == 0 && v.b_Sword != 0) ShowFor(v, 5.0f);

    OBJ_tdst_GameObject* companion = PresentCompanion();
    if (companion && CompanionState(companion) != v.i_CompanionState)
    {
        // The frame ends early with the change mark set. Refresh stores the new state, so a next
        // frame without changes finds the mark and starts the 10 s period.
        v.b_Changed = 1;
        Refresh(t, 0);
        GameInterfaceManager_fnv_UpdateVisibility(self);
        return AI_Cl_CompiledDone;
    }
    if (AI_ObjectToValue(companion) != v.o_Companion) changed = true;
    // The first quiet frame after a change starts a 10 s period, replacing any shorter one started
    // above. It needs last frame's mark, so it comes before the mark is rewritten.
    if (!changed && v.b_Changed) ShowFor(v, 10.0f);
    v.b_Changed = changed ? 1 : 0;
    Refresh(t, 0);
    GameInterfaceManager_fnv_UpdateVisibility(self);
    return AI_Cl_CompiledDone;
}

int GameInterfaceManager_trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    InterfaceVars* v = flow::InterfaceOf(self);
    if (!v) return AI_Cl_CompiledDone;
    // Empties the queue without reading the messages; a failed take ends the loop, which otherwise
    // would not stop while the count stays above 0.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
        if (!AI_EvalFunc_MSGTakeLast_C(self)) break;
    const float letterbox = AI_EvalFunc_WORGetLetterbox_C();
    if (letterbox > 0.0f && v->i_Letterbox != 1)
    {
        // Set before the call, so the visibility update inside a first Deactivate already sees the
        // letterbox and hides the sprites. It also makes the following frames skip this branch,
        // giving one deactivation per letterbox.
        v->i_Letterbox = 1;
        GameInterfaceManager_fnv_Deactivate(self);
    }
    else if (letterbox <= 0.0f && v->i_Letterbox == 1)
    {
        // Balances the deactivation made when the letterbox came up. The old show period is
        // dropped, so the interface waits for a new reason to appear and can then fade in.
        v->i_Letterbox = 2;
        v->f_ShowStart = kNone;
        v->f_ShowTime = 0.0f;
        GameInterfaceManager_fnv_Activate(self);
    }
    return AI_Cl_CompiledDone;
}

int GameInterfaceManager_trk_Activating()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    InterfaceVars* v = flow::InterfaceOf(self);
    if (!v) return AI_Cl_CompiledDone;
    const float now = AI_EvalFunc_TIMEGet_C();
    // Stamped on the track's first run, since Activate cleared it. While the track runs, Active is
    // false and the opacity is held at 0; after half a second Main takes over.
    if (v->f_ActivationStart < 0.0f) v->f_ActivationStart = now;
    GameInterfaceManager_fnv_UpdateVisibility(self);
    if (now - v->f_ActivationStart >= 0.5f)
    {
        v->f_ActivationStart = kNone;
        AI_EvalFunc_AITrackCurChange_C(Track(flow::kInterfaceMainKey));
    }
    return AI_Cl_CompiledDone;
}

int GameInterfaceManager_trk_Deactivated()
{
    // Repeated while the interface is off: the outstanding count makes Active false, so each
    // update writes opacity 0 and cancels any period that ShowFor started meanwhile.
    GameInterfaceManager_fnv_UpdateVisibility(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
