#pragma once
// The hero model's AI files: the variables file laid out by the hero's
// variable table (fillers put each variable on its offset), with the
// initial tracks and the event procedures of the model, and the model file
// naming the hero's function keys; and the hero's action kit.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contentkit/ActionWriter.h"
#include "contentkit/AiWriter.h"
#include "contentkit/FigureMotion.h"
#include "contentkit/FigureWriter.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/WorldWriter.h"

namespace contentkit
{
/// A further item of an action: its length in frames and its flag byte.
struct HeroItem
{
    uint16_t frames = 60;
    uint8_t flags = 0;
};

/// One action of the hero's kit: an item of still tracks lasting frames at
/// 60 frames a second, with its flag byte and next-item word (and the
/// further items after it, when given).
struct HeroAction
{
    uint16_t number;
    uint16_t frames = 60;
    uint8_t flags = 0;
    uint16_t nextKey = 0;
    bool loops = true;
    std::vector<HeroItem> moreItems{};
    /// The first item's transitions (requested action, started action,
    /// flags, blend).
    std::vector<ActionTransition> transitions{};
    /// AI code (nodes as stored, the end node included) that the first
    /// item's track list runs once, codeFrame frames into the item, as the
    /// hero: an action's event sent from its own animation. An action with
    /// code has a list of its own.
    std::vector<TrackEvent::Node> code{};
    uint16_t codeFrame = 0;
    /// More code run once lateCodeFrame frames into the item (after
    /// codeFrame; only with code): an action's second event, as a swipe
    /// that opens its blade and closes it later.
    std::vector<TrackEvent::Node> lateCode{};
    uint16_t lateCodeFrame = 0;
    /// The first item also plays its tracks on blend channel 1 (the hero
    /// object then has the eight channels).
    bool blendChannel = false;
    /// Not zero: the first item moves the hero from where it starts by this
    /// offset, in the hero's own axes at the item's start, over the item's
    /// frames (a list of its own whatever freeRoot says).
    std::array<float, 3> rootTravel{0, 0, 0};
    /// With the skeleton, the first item holds the body bone (the hips) this
    /// much above its rest: an action with a lift has a list of its own.
    float bodyLift = 0.0f;
    /// With the skeleton: the first item's bones play this motion of the
    /// hero's figure instead of resting (a list of its own; the lift is
    /// then the motion's).
    std::optional<FigureClip> clip{};
    /// The first item's mode byte (the player's root-motion mode).
    uint8_t mode = 0;
    /// The first item's second key field (beside nextKey, its first).
    uint16_t nextKey2 = 0;
};

struct HeroModel
{
    uint32_t varsKey = 0x3d00b001u;
    uint32_t initTracks[5] = {0xbb000011u, 0, 0, 0, 0x330001bbu};
    uint32_t setupKey = 0x0a000420u;  ///< event 5
    /// Not 0: event 7's procedure (sent while time rewinds); its key must be
    /// among the function keys.
    uint32_t rewindKey = 0;
    std::vector<uint32_t> functionKeys = {0xbb000011u, 0x0a000420u, 0xbb000030u, 0x330001bbu, 0xbb000020u,
                                          0x33000819u, 0xbb00002fu, 0xbb000013u, 0x33001341u};
    /// Initial words by byte offset (the rest are 0; AI arrays get their
    /// dimension words).
    std::map<uint32_t, uint32_t> initWords;
    /// Variables moved by this many bytes, for bad models.
    std::map<std::string, int32_t> moved;
    /// The action kit (no kit when empty): the standing action 1 Init
    /// starts, 0, the fall 59 and the attacks 523 and 524.
    uint32_t kitKey = 0x3d0a0000u;
    std::vector<HeroAction> actions = {{0}, {1}, {59}, {523}, {524}};
    /// The actions' tracks only wait (no position key): the hero stays where
    /// the game puts it instead of at its root's key.
    bool freeRoot = false;
    /// The hero has the skeleton of HeroSkeletonFiles (its files go into the
    /// container beside the hero's), and every action poses its bones at
    /// rest.
    bool skeleton = false;
};

/// The entries of the hero's skeleton group that its scripts use: the body
/// (hips), the feet and hands (each the end of a type-25 chain of two bones),
/// the flash bones (a type-23 modifier each, with the body), the bones that
/// show a weapon's visuals and the first of the eight bones with a type-0
/// deformer, and the two effect bones the setup keeps (standing apart, beside
/// the hips); the head, and the skin bone that shows the hero's figure. The
/// other entries up to Count - 1 are plain bones on the root.
namespace herobone
{
inline constexpr int32_t Root = 0, Chest = 1, Body = 3, FootA = 5, FootB = 6, HandA = 10, HandB = 20;
inline constexpr int32_t EffectB = 13, EffectA = 14;
inline constexpr int32_t FlashA = 16, FlashB = 17, FlashC = 21, VisualA = 22, VisualB = 23;
inline constexpr int32_t ThighA = 24, ShinA = 25, ThighB = 26, ShinB = 27;
inline constexpr int32_t UpperArmA = 28, ForearmA = 29, UpperArmB = 30, ForearmB = 31;
inline constexpr int32_t Head = 32, Skin = 33;
inline constexpr int32_t FirstDeformed = 50, Count = 58;
}  // namespace herobone

/// The hero's figure: its proportions (the skeleton's rest), its colours,
/// and where its joints are in the hero's skeleton.
FigureLook HeroFigureLook();
FigureEntries HeroFigureEntries();

/// The skeleton group and bone keys (bone of entry e: kBoneKeys + e).
inline constexpr uint32_t kHeroSkeletonKey = 0x3d110000u, kHeroBoneKeys = 0x3d110100u;
/// A bone's rest offset from its father (the hero for the root); every bone
/// rests unturned.
struct HeroBoneRest
{
    int32_t entry, father;  ///< father -1: the hero
    float offset[3];
};
/// The bones of the skeleton in entry order: the figure's joints at their
/// rest offsets (HeroFigureLook), the others as told above. The figure's
/// motions turn its bones from their own rest axes (FigureRestAxes), keys
/// setting every joint's turn and offset.
std::vector<HeroBoneRest> HeroSkeletonBones(const FigureBody& body = HeroFigureLook().body);
/// Where a skeleton of the hero's build goes: its group key, its bones' keys
/// (bone of entry e: bones + e), the figure proportions its joints rest at.
struct SkeletonPlace
{
    uint32_t group = kHeroSkeletonKey, bones = kHeroBoneKeys;
    FigureBody body = HeroFigureLook().body;
};
/// {key, bytes} of the skeleton group and its bones; with a figure, the skin
/// bone is a member of its group (FigureFiles writes the rest). With an
/// owner key the root bone hangs from the owner on its origin; without one
/// it has no father, and the skeleton's attachment places it where it stands
/// relative to the owner then (the rest pose only for an owner standing on
/// the world's origin).
std::vector<std::pair<uint32_t, std::string>> HeroSkeletonFiles(const FigureKeys* figure = nullptr,
                                                                uint32_t ownerKey = 0xFFFFFFFFu,
                                                                const SkeletonPlace& place = {});

/// The variables of the hero model.
AiVars HeroVariables(const HeroModel& model);
/// {key, bytes} of the model, its variables and one file per function key.
std::vector<std::pair<uint32_t, std::string>> HeroModelFiles(const HeroModel& model, uint32_t modelKey,
                                                             const AiWriter& writer);
/// An object at the origin with a box volume of half size 1 and these
/// identity flags besides the base and extended ones.
Gao PlacedGao(uint32_t identity);
/// The hero's object: an AI object of the instance key with dynamics, its
/// actions and positions recorded, animated with the model's kit when the
/// model has actions.
Gao HeroGao(const HeroModel& model, uint32_t instanceKey);
/// {key, bytes} of the action kit, its actions and their track lists; the
/// kit has an entry per number up to the highest action, empty between.
std::vector<std::pair<uint32_t, std::string>> HeroActionKitFiles(const HeroModel& model);
}  // namespace contentkit
