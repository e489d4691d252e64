#pragma once
// The demo's script: the game flow of the demo, on a room object of the
// demo world (the universe, the global instance, loads the world) or, given
// a start list, as the global instance that loads it. Its model (written
// by tools/demo/DemoAI) has integer variables and two tracks: slot 0 an
// interpreted track that adds 1 to the counter through a dynamic function of
// the model's translation table, slot 1 the compiled flow track, which logs
// the pass and the counter every 300 passes.
//
// Given a start list, the flow track's first pass changes map: the loading
// screen starts, the interstitial (when the variable names one) becomes its
// next movie, the start list is loaded synchronously, world 0 is made active,
// the interstitial is played and view 0 follows the camera object (when the
// variable names one; else the game camera takes view 0 at its start); without
// one it works on the active world. Then it
// sets the demo text, creates the effects, gives the movers of the model's
// array their physics, starts each animated object's first action and the
// demo's sounds; its second pass (the loaded objects are registered by then)
// starts the time recorder. Every pass it runs the effects' frame steps and
// casts a ray below each mover, logging the material under it when that
// changes, every pass it logs the game camera
// (LogCamera), and it logs the grid cell under the navigation blocker when
// its value changes (LogGrid).
// Everything goes through the AI function library's C functions.

#include <cstdint>

#include "ai/AIcompiled.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

namespace scrdemo
{
constexpr uint32_t kInstanceKey = 0x00D0A000u;
constexpr uint32_t kModelKey = 0x00D0A001u;
constexpr uint32_t kVarsKey = 0x00D0A002u;
constexpr uint32_t kCounterTrackKey = 0x00D0A003u;
constexpr uint32_t kFlowTrackKey = 0x00D0A004u;
constexpr uint32_t kTableKey = 0x00D0A005u;
/// The demo room's object that runs the script (tools/demo).
constexpr uint32_t kRoomObjectKey = 0x00D0A006u;
/// ID of the dynamic function that adds 1 to the counter.
constexpr int32_t kAddOneId = 100;

/// Offsets of the variables in the instance's buffer, in the order the model
/// declares them.
constexpr uint32_t kStartListOffset = 0;
constexpr uint32_t kCameraOffset = 4;
constexpr uint32_t kInterstitialOffset = 8;
constexpr uint32_t kCounterOffset = 12;
constexpr uint32_t kVariableBytes = 16;
/// The sound variables after them: the ambient's and the hum's event editor
/// ids and the content key of the object the hum plays on.
constexpr uint32_t kAmbientOffset = 16;
constexpr uint32_t kHumOffset = 20;
constexpr uint32_t kHumObjectOffset = 24;
constexpr uint32_t kSoundVariableBytes = 28;
/// Then the flow track's pass count (0 before its first pass) and the
/// movers: an integer array of content keys (its dimension word, then the
/// keys).
constexpr uint32_t kPassesOffset = 28;
constexpr uint32_t kFlowVariableBytes = 32;
constexpr uint32_t kMoversOffset = 32;
/// The most movers the script looks after.
constexpr uint32_t kMaxMovers = 8;

/// The demo data's start list (tools/demo).
constexpr uint32_t kDemoListKey = 0x00D00001u;

/// Passes between two log lines of the flow track.
constexpr uint32_t kLogPeriod = 300;
/// The game camera and its zones in the demo data (tools/demo/DemoCamera.h).
constexpr uint32_t kDemoGameCameraKey = 0xcc000403u;
constexpr uint32_t kDemoZoneKeys[] = {0x00D0C300u, 0x00D0C301u};
/// Passes between two camera lines.
constexpr uint32_t kCameraLogPeriod = 1;
/// The demo's navigation blocker (tools/demo/DemoCamera.h).
constexpr uint32_t kDemoNavBlockerKey = 0x00D0C400u;

/// The instance ids of the demo's sounds (-1: not started).
struct Sounds
{
    int32_t ambient;
    int32_t hum;
};
/// Plays the ambient (category 0, no object) and the hum (category 2, on
/// humObject) through the AI sound functions, as the flow track's first pass
/// does, and logs "AI demo: ambient instance %d, hum instance %d".
Sounds StartSounds(uint32_t ambient, uint32_t hum, OBJ_tdst_GameObject* humObject);

/// The demo's music (a theme, played as music slot 0) and the voice line the
/// script queues at its start, 5 s ahead (event editor ids of tools/demo).
constexpr uint32_t kMusicEvent = 0x00D0C010u, kVoiceLineEvent = 0x00D0C020u;
constexpr float kVoiceLineDelay = 5.0f;
/// Sets and asks for music slot 0 and queues the voice line (mode 0: after
/// the lines before it) through the AI sound functions; logs "AI demo: music
/// slot 0 instance %d".
int32_t StartMusic(uint32_t music, uint32_t voiceLine, float delay);

/// The loaded game object of a content key, or null.
OBJ_tdst_GameObject* LoadedObject(uint32_t key);
/// The change-map of the flow track's first pass (see above); answers the
/// active world, or null when listKey is 0.
WOR_tdst_World* ChangeMap(uint32_t listKey, uint32_t cameraKey, uint32_t interstitial);
/// The demo text on the demo's text object (nothing without it).
void SetDemoText();
/// Action 0 on every animated object of the world that has actions, plays
/// none and has no AI of its own; answers how many.
uint32_t StartActions(WOR_tdst_World* world);
/// The physics the flow gives a mover: active dynamics with forces and
/// slope response, gravity (0, 0, -10), no drag, sliding without bounce;
/// one with collision objects of its own (identity 0x100) is pushable, any
/// other starts at 3 units a second along its sight. False for an object
/// without dynamics.
bool SetUpPhysics(OBJ_tdst_GameObject* mover);
/// The movers the frame steps watch: those of keys (at most kMaxMovers) that
/// are loaded, given their physics; answers how many.
uint32_t SetUpMovers(const uint32_t* keys, uint32_t count);
/// Logs "Demo camera: frame <pass> point <x y z> camera <x y z> sight <x y
/// z> focale <f> zone <key> trajpos <t>": the point the game camera follows
/// (its tracked actor plus its target offset), its position and sight, view
/// 0's focale, its current zone's key (0 for none, FFFFFFFF for a zone not
/// of the demo) and its mf_TrajPos: on every kCameraLogPeriod-th pass, on
/// a pass whose zone differs from the zone of the pass before (once the
/// camera had one) and on the pass after that one. Without the camera, on those periodic passes, one line
/// naming its key when it goes missing and on a run's first camera pass.
void LogCamera(uint32_t pass);
/// Logs "Demo grid: frame <pass> value <v>": the value of the grid cell
/// under the demo's navigation blocker, on the first pass that reads it
/// and on every pass it differs from the value logged last. Nothing without
/// the blocker or a grid under it.
void LogGrid(uint32_t pass);
/// The spawner of the demo's soldier (tools/demo/DemoEnemies.h) and the
/// hero's distance to it at which the script starts it.
constexpr uint32_t kDemoSoldierSpawnerKey = 0x00D09001u;
constexpr float kDemoSoldierSpawnRadius = 5.0f;
/// The demo soldier model's events (its event list in the demo content):
/// the registration with the actor and fight managers, and the body reset
/// that gives the soldier its weight and its collision.
constexpr int32_t kDemoSoldierRegistrationEvent = 9, kDemoSoldierBodyEvent = 10;
/// Sends the soldier's spawner its start (message 110) on the first pass
/// that finds main actor 0 within kDemoSoldierSpawnRadius of it, while it
/// has generated nothing and holds no start yet; logs "AI demo: soldier
/// spawner started". Once the spawner holds a copy, starts the copy's
/// registration and body events on the first pass that finds it
/// unregistered (it has no event registration of its own yet) and logs
/// "AI demo: soldier copy registered". Nothing without the spawner or the hero.
void WatchSoldierSpawner();
/// Casts a ray 2 units down from each watched mover (type 1, objects with
/// collision sets) and logs "AI demo: material %d under mover %08X" when
/// the hit's material id (-1: none) differs from the last one logged.
void WatchMovers();
}  // namespace scrdemo

/// The demo group's table of compiled scripts.
extern const AI_tdst_CompiledTable SCR_gst_DemoTable;
