#pragma once
// The game interface manager's variables (model `GameInterfaceManager`, one
// instance on the object 0x0e00027f): word n at byte 4 n. Times are AI
// times in seconds (-1.0: none); object words are the runtime's 32-bit
// object handles.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace flow
{
constexpr uint32_t kInterfaceKey = 0x0e00027fu;
/// The interface's registered functions.
constexpr uint32_t kInterfaceInitKey = 0x0e00024eu, kInterfaceMainKey = 0x0e00024fu,
                   kInterfaceMessagesKey = 0x32001f60u, kInterfaceActivatingKey = 0x0b01ff24u,
                   kInterfaceDeactivatedKey = 0x0b00431fu;
/// The slot that runs the main track, the activation delay and the
/// deactivated track.
constexpr int32_t kInterfaceSlot = 2;
/// Effect ids: the sprite set (type 24) and the companion indicator (type 23).
constexpr int32_t kSpriteSetId = 20, kBackdropId = 21;
/// The low-life warning's sounds: its loop and the event that ends it.
constexpr uint32_t kWarningSound = 0xf0060062u, kWarningStopSound = 0xf0060064u;

struct InterfaceVars
{
    int32_t i_BackdropId;      ///< the companion indicator's effect id
    int32_t i_Deactivations;   ///< 0: active
    int32_t i_Life;            ///< hero word 103
    int32_t i_BarMode;         ///< 1, 2 slow motion; 3 power; other: the event-track player's time
    int32_t i_MaxLife;         ///< hero word 1150
    int32_t i_Counter;         ///< hero word 514
    float f_FadeInTime;        ///< seconds
    int32_t i_Filled;          ///< hero word 491: filled segments
    int32_t i_Letterbox;       ///< 0 none, 1 letterboxed (hidden), 2 just returned
    int32_t b_Column;          ///< hero word 479: the column is shown
    int32_t i_Segments;        ///< hero word 841
    uint32_t pad_11;
    float f_ActivationStart;   ///< start of the activation delay
    int32_t i_WarningSound;    ///< the warning's sound instance while it runs (0: no instance); -1 none
    float f_ShowTime;          ///< seconds shown after f_ShowStart
    int32_t i_TankFill;        ///< hero word 810, in half tanks
    float f_ShowStart;         ///< start of the show period
    int32_t i_Tanks;           ///< hero word 1163 / 2
    float f_FadeOutTime;       ///< seconds
    float f_WarningStart;      ///< start of the warning cycle
    int32_t i_Marker;          ///< hero word 555
    int32_t b_Changed;         ///< a value changed in the previous frame
    float f_FadeInStart;       ///< start of the fade-in
    float f_LastPulse;         ///< the last warning pulse
    uint32_t o_Companion;      ///< the companion while present, else 0
    float f_FrameTime;         ///< this frame's frame time
    int32_t i_CompanionState;  ///< 0 when her word 42 is 4, else her remaining hits + 1
    int32_t i_SpritesId;       ///< the sprite set's effect id
    int32_t b_Sword;           ///< hero word 27: keeps the interface shown while not 0
};
static_assert(offsetof(InterfaceVars, i_Deactivations) == 1 * 4);
static_assert(offsetof(InterfaceVars, i_BarMode) == 3 * 4);
static_assert(offsetof(InterfaceVars, f_FadeInTime) == 6 * 4);
static_assert(offsetof(InterfaceVars, i_Letterbox) == 8 * 4);
static_assert(offsetof(InterfaceVars, f_ActivationStart) == 12 * 4);
static_assert(offsetof(InterfaceVars, i_WarningSound) == 13 * 4);
static_assert(offsetof(InterfaceVars, f_ShowStart) == 16 * 4);
static_assert(offsetof(InterfaceVars, f_FadeOutTime) == 18 * 4);
static_assert(offsetof(InterfaceVars, f_WarningStart) == 19 * 4);
static_assert(offsetof(InterfaceVars, f_FadeInStart) == 22 * 4);
static_assert(offsetof(InterfaceVars, o_Companion) == 24 * 4);
static_assert(offsetof(InterfaceVars, i_SpritesId) == 27 * 4);
static_assert(sizeof(InterfaceVars) == 29 * 4);

/// The manager's variables; null without an instance whose buffer holds
/// the layout.
InterfaceVars* InterfaceOf(OBJ_tdst_GameObject* manager);

/// What the interface does that a player hears or sees flash, for the
/// game's trace hooks (null: nothing): every sound it plays (the instance
/// id it got), every animator reset (a pulse) of a sprite slot, its trace
/// texts, and every kind it is told of (GameInterfaceManager_fnv_Notify).
struct InterfaceTrace
{
    void (*pfn_Sound)(uint32_t event, int32_t instance) = nullptr;
    void (*pfn_Pulse)(int32_t slot) = nullptr;
    void (*pfn_Text)(const char* text) = nullptr;
    void (*pfn_Notify)(int32_t kind) = nullptr;
};
extern InterfaceTrace g_InterfaceTrace;
}  // namespace flow
