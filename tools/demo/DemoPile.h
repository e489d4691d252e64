#pragma once
// A pile of pushable spheres in a box: 50 spheres of radius 0.3 dropped into
// a 4 m square box (a floor and four 2 m walls, one mesh of 384 triangles).
// Each sphere has a dynamics record, a colliding sphere zone and a sphere
// collision object of its radius, so the spheres push each other. The content
// is written with the kit; PileWorld reads it back through the object reader,
// gives the spheres their physics as the play pass does, and steps it with
// the world call's physics passes. Keys 0x00D00Axx.

#include <array>
#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

namespace demo
{
constexpr int kPileSpheres = 50;
constexpr float kPileRadius = 0.3f;
constexpr float kPileHalf = 2.0f;        // the box spans [-2, 2] on x and y
constexpr float kPileWallHeight = 2.0f;  // from the floor at z = 0

using PilePoint = std::array<float, 3>;
using PileTriangle = std::array<uint16_t, 3>;

/// The start centres of the spheres (every side that builds the pile uses
/// these): apart by at least 0.65, inside the box, 0.4 to 3.4 above the floor.
std::vector<PilePoint> PileStarts();
/// The box's mesh: points and triangles, counter-clockwise seen from inside.
void PileMesh(std::vector<PilePoint>* points, std::vector<PileTriangle>* triangles);
/// Writes the box and a sphere at each start (at most 64); answers the
/// object keys, the box first.
std::vector<uint32_t> AddPile(contentkit::ContainerWriter& container, const std::vector<PilePoint>& starts = PileStarts());

/// The pile read from the open container (written by AddPile) into a world
/// of its own; the spheres get their physics as the play pass gives them.
class PileWorld
{
public:
    explicit PileWorld(const std::vector<uint32_t>& keys);
    ~PileWorld();
    PileWorld(const PileWorld&) = delete;
    PileWorld& operator=(const PileWorld&) = delete;

    /// One frame of the world call's physics: dynamics, the two collision
    /// passes, the responses.
    void Frame(float dt);
    bool Loaded() const { return m_Loaded; }
    OBJ_tdst_GameObject* Sphere(int i) const { return m_Objects[size_t(i) + 1]; }
    OBJ_tdst_GameObject* Box() const { return m_Objects[0]; }
    WOR_tdst_World* World() { return &m_World; }

private:
    WOR_tdst_World m_World{};
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    bool m_Loaded = false;
};
}  // namespace demo
