#pragma once
// An action kit whose items move their owner's root and play the content
// kit's figure motions on the bones of a skeleton of the hero's build (the
// demo hero and the demo companion): one action a move, one item each (two
// for a move followed by another's list).

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/FigureMotion.h"
#include "contentkit/FigureWriter.h"
#include "contentkit/HeroWriter.h"

namespace demo
{
/// One action of a figure kit: its number, frames at 60 a second, the distance
/// its root moves forward over them and up at the start, and what the
/// figure's bones play.
struct FigureMove
{
    uint16_t number;
    uint16_t frames;
    float forward;
    bool loops;
    contentkit::FigureClip clip;
    float rise = 0.0f;  ///< a jump: the root rises this high in a tenth of the item and comes back down
    float frequency = 60.0f;
    /// Frames at which the action opens and closes the sword's hit window
    /// (events 213 and 214 sent to the owner); 0 for none.
    uint16_t hitOpen = 0, hitClose = 0;
    /// A U-turn: the root turns half a turn about the up axis over the item,
    /// which plays to its end before the ground movement chooses the gait
    /// again and without its facing step (item flags 2 and 0x10).
    bool uTurn = false;
    /// The item's root-motion mode (6: the move goes to the owner's dynamics).
    uint8_t rootMode = 0;
    /// Further item flags, read by the owner's scripts.
    uint8_t itemFlags = 0;
    /// The item's two key fields, read by the owner's scripts (a soldier's
    /// attack descriptor).
    uint16_t itemKey = 0, itemKey2 = 0;
    /// The root's track carries keys even when the root stays: the action
    /// player sees an item end only at its root track's last key, so an
    /// action that does not loop and must end (an attack, a reaction) needs
    /// them.
    bool keyedRoot = false;
    /// Frames at which the action runs the function of content key callKey
    /// of its owner's model as the owner (none while callKey is 0).
    uint32_t callKey = 0;
    std::vector<uint16_t> callFrames{};
    /// A second item that plays the list of the move of this number (the
    /// landing of a reaction that throws its owner, whose item the owner's
    /// scripts wait for); 0 for none.
    uint16_t thenMove = 0;
    /// Further events (message 2 of the number and value) sent to the owner
    /// at their frames, in frame order.
    struct Event
    {
        uint16_t frame;
        int32_t number, value;
    };
    std::vector<Event> events{};
};

/// The kit's key, its first action's and first track list's (one each a move,
/// in order).
struct FigureKitKeys
{
    uint32_t kit, firstAction, firstList;
};

/// Writes the kit of the moves; the figure's joints rest at the body's
/// proportions and are the skeleton's group entries given.
void AddFigureKit(contentkit::ContainerWriter& container, const std::vector<FigureMove>& moves, const FigureKitKeys& keys,
                  const contentkit::FigureBody& body,
                  const contentkit::FigureEntries& entries = contentkit::HeroFigureEntries());
}  // namespace demo
