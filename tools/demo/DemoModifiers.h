#pragma once
// The demo's objects that carry modifiers: a waving banner, a breathing lamp,
// a sign that faces the camera, a crate with a shadow, a mirrored urn and
// an unseen sound zone at the door (its object stands aside).

#include <vector>

#include "contentkit/WorldWriter.h"

namespace demo
{
/// Copies of an object that shows a geometry, placed around the room, each
/// with its modifier list and extended data.
std::vector<contentkit::Gao> ModifierObjects(const contentkit::Gao& shown);
}  // namespace demo
