#pragma once
// The level controller protocol. A level controller owns a block of
// sub-ids; the Sector_Manager sends it request 350 (activate) and 351
// (deactivate) as a main actor enters and leaves a sector, interactive
// objects send it request 352 (complete) through the IO_Manager, all as
// message 2 with the request in value 3 and the sub-id in value 4. Message
// 7 with value 3 = 1 is the save broadcast.
//
// Twenty-two controllers share one main, save, load, init and exit; what
// tells them apart is one description row each (ControllerDesc) and the
// bodies a built controller gives (ControllerBodies): its per-index
// activation and completion actions, its timed tasks, its restore step.
//
// Flag words: `ul_Active`, `ul_Started` and `ul_Completed` hold bit n for
// index n (n mod 32), or one 32-bit boolean per index (array form), or a
// pair of words (indexes 32 to 63 in the second). A sub-id outside the
// controller's bounds, or arriving while its gate bit of the Actor_Manager's
// flag word is clear, is dropped and sets no bit.
//
// The record: the kept words are stored as factory values 0, 1, ... of the
// record of `k_SaveKey` (-1: none), time marks as the time left.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

namespace lvl
{
constexpr int32_t kRequestActivate = 350, kRequestDeactivate = 351, kRequestComplete = 352;
constexpr int32_t kMessageRequest = 2, kMessageBroadcast = 7, kBroadcastSave = 1;

enum class WordForm : uint8_t
{
    None,
    Bits,   ///< bit n mod 32 of the word at pos
    Array,  ///< a 32-bit boolean at pos + 4n
    Pair,   ///< bit n of the word at pos (n < 32), bit n - 32 of the word at pos2
};

struct WordSpec
{
    WordForm form = WordForm::None;
    int16_t pos = -1;
    int16_t pos2 = -1;
};

enum class Registration : uint8_t
{
    Both,
    SectorOnly,
    IoOnly,
};

/// How a kept value is stored.
enum class Kept : uint8_t
{
    Word,      ///< an integer value
    Mark,      ///< a time mark, stored as the time left
    Absolute,  ///< a float stored and read back unchanged
};

struct KeptValue
{
    int16_t pos;
    Kept kind;
};

/// Option bits of a row.
enum : uint16_t
{
    kIgnoresSave = 1u << 0,        ///< id 7 is ignored (no record)
    kAnyId = 1u << 1,              ///< requests are taken whatever the message id
    kNo351 = 1u << 2,              ///< request 351 is not taken
    kRefreshCompanion = 1u << 3,   ///< the main function re-reads `o_Companion`
    kSetsGlobalFlag = 1u << 4,     ///< the init sets bit 0 of the Global's flag word
    kAnswersQuestion = 1u << 5,    ///< answers the IO_Manager's return question
    kBodiesBuilt = 1u << 6,        ///< its actions are built (ControllerBodies)
};

struct ControllerDesc
{
    const char* name;
    uint32_t modelKey;  ///< 0 when the IO_Manager does not ask it
    int32_t base;       ///< -1: the sub-id is the index
    int32_t count350;   ///< indexes of requests 350/351 (0: not taken)
    int32_t count352;   ///< indexes of request 352 (0: not taken)
    WordSpec active, started, completed;
    int32_t gateBit;     ///< -1: no gate
    int32_t restorePos;  ///< `b_Restore`, -1: none
    Registration registration;
    uint16_t options;
    int32_t saveKeyPos;  ///< `k_SaveKey`, -1: no record
    int32_t heroPos, companionPos;
    int32_t stateWord232;  ///< written into the game state's word 232 at init, -1: none
    int32_t placesPos, placesCount;  ///< objects the companion forgets at exit
    uint8_t keptCount;
    KeptValue kept[7];
};

/// The 22 rows, in the order of the controllers' Start keys.
extern const ControllerDesc kControllers[22];
/// The row of the name (null for none).
const ControllerDesc* FindController(const char* name);

struct ControllerBodies
{
    void (*activate)(OBJ_tdst_GameObject* controller, int32_t n, int32_t on) = nullptr;
    void (*complete)(OBJ_tdst_GameObject* controller, int32_t n) = nullptr;
    void (*update)(OBJ_tdst_GameObject* controller) = nullptr;
    void (*restore)(OBJ_tdst_GameObject* controller) = nullptr;
    /// Recomputes the return-pending bit before a save.
    void (*beforeSave)(OBJ_tdst_GameObject* controller) = nullptr;
    /// A second record kept beside the controller's own: stored after each
    /// save (whatever `k_SaveKey` holds) and read back after the load.
    void (*saveMore)(OBJ_tdst_GameObject* controller) = nullptr;
    void (*loadMore)(OBJ_tdst_GameObject* controller) = nullptr;
    /// Reads the values of an accepted request 352 before its completion action.
    void (*takeValues)(OBJ_tdst_GameObject* controller, const AI_tdst_Message& request) = nullptr;
    /// Sees every request before its bounds and gate are tested (a request
    /// that opens the controller's own gate).
    void (*beforeRequest)(OBJ_tdst_GameObject* controller, int32_t request, int32_t subId) = nullptr;
};

/// The index a request's sub-id names, -1 when the row does not take it.
int32_t RequestIndex(const ControllerDesc& row, int32_t request, int32_t subId);

/// Word form access (false / nothing outside the variables).
bool TestIndex(OBJ_tdst_GameObject* controller, const WordSpec& word, int32_t n);
void SetIndex(OBJ_tdst_GameObject* controller, const WordSpec& word, int32_t n, bool on);

/// The generic functions; each runs for the current object when controller is null.
void RunMain(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller);
void RunUpdate(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller);
void RunInit(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller);
void RunExit(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller);
void SaveState(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller);
void LoadState(const ControllerDesc& row, OBJ_tdst_GameObject* controller);
/// The load and the bodies' second record.
void LoadState(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller);

/// The hero and companion of a controller: its cached reference while that
/// still names an object, else main actor 0 / 1 again (stored back).
OBJ_tdst_GameObject* HeroOf(const ControllerDesc& row, OBJ_tdst_GameObject* controller);
OBJ_tdst_GameObject* CompanionOf(const ControllerDesc& row, OBJ_tdst_GameObject* controller);

/// Queues line L of voice bank B on the speaker (mode 0); a null speaker
/// queues nothing and is reported once per load generation.
void PlayLine(OBJ_tdst_GameObject* controller, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay);

/// "level %08X state %d action %d" when the level trace is on (KOO_LEVEL_TRACE).
void TraceLevel(OBJ_tdst_GameObject* object, int32_t state, int32_t action);
/// "voice bank %u line %u" when the level trace is on.
void TraceVoice(int32_t bank, int32_t line);
extern bool g_LevelTrace;
}  // namespace lvl

/// A controller's track that runs one protocol step for the current object
/// (Level_Controller_<name>_<track>), and one state procedure other models
/// call (Level_Controller_<name>_fnv_SaveState / _fnv_LoadState). A
/// controller with a step of its own writes that entry point out instead.
#define LVL_CONTROLLER_TRACK(name, track, step, row, bodies) \
    int Level_Controller_##name##_##track()                  \
    {                                                        \
        lvl::step(row, bodies, nullptr);                     \
        return AI_Cl_CompiledDone;                           \
    }
#define LVL_CONTROLLER_STATE(name, which, row, bodies)                                 \
    void Level_Controller_##name##_fnv_##which##State(OBJ_tdst_GameObject* controller) \
    {                                                                                  \
        lvl::which##State(row, bodies, controller);                                    \
    }
/// Main, Update, Init and Exit as the protocol runs them.
#define LVL_CONTROLLER_TRACKS(name, row, bodies)                \
    LVL_CONTROLLER_TRACK(name, Main, RunMain, row, bodies)      \
    LVL_CONTROLLER_TRACK(name, Update, RunUpdate, row, bodies)  \
    LVL_CONTROLLER_TRACK(name, Init, RunInit, row, bodies)      \
    LVL_CONTROLLER_TRACK(name, Exit, RunExit, row, bodies)
