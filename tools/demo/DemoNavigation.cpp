#include "DemoNavigation.h"

#include "contentkit/GridWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kGroup = 0x00D00400u, kGrid = 0x00D00401u, kCells = 0x00D00402u, kSets = 0x00D00403u,
                   kLoop = 0x00D00404u, kFirstWaypoint = 0x00D00410u, kFirstTable = 0x00D00420u;
constexpr int kWaypoints = 4;
/// Waypoints around the box at (1, 2), at floor height.
constexpr float kWaypointXY[kWaypoints][2] = {{-2.5f, -1.5f}, {4.5f, -1.5f}, {4.5f, 4.5f}, {-2.5f, 4.5f}};

/// 16 x 16 cells from (-8, -8): the room's walls on x and y = -6 and 6 are
/// wall cells, outside them too, and the box's cell costs a detour.
std::vector<uint8_t> FloorCells()
{
    std::vector<uint8_t> cells(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int wx = x - 8, wy = y - 8;  // the cell's lower corner in world units
            if (wx < -6 || wx >= 6 || wy < -6 || wy >= 6) cells[size_t(y * 16 + x)] = 0x20;
            else if (wx == 1 && wy == 2) cells[size_t(y * 16 + x)] = 0x20;
        }
    return cells;
}
}  // namespace

Navigation AddNavigation(contentkit::ContainerWriter& container)
{
    contentkit::GridFile grid;
    grid.cellDataKey = kCells;
    grid.groupsX = grid.groupsY = 2;
    grid.windowW = grid.windowH = 2;
    grid.groupSize = 8;
    grid.originX = grid.windowOriginX = -8.0f;
    grid.originY = grid.windowOriginY = -8.0f;
    const std::string cells = contentkit::BuildCellData(grid, FloorCells());
    container.AddFile(kGroup, contentkit::GridGroupFile({{kGrid, ".gri"}}));
    container.AddFile(kGrid, contentkit::WriteGridFile(grid));
    container.AddFile(kCells, cells);

    // Each waypoint links to the next round the loop (weight 1) and back to
    // the previous one (weight 2).
    Navigation nav{kGroup, kSets, {}};
    for (int i = 0; i < kWaypoints; ++i)
    {
        contentkit::Gao g;
        g.name = "Waypoint";
        g.identity = 0x1000 | 0x2000 | 0x40000;  // base, extended, links
        g.matrix.t[0] = kWaypointXY[i][0];
        g.matrix.t[1] = kWaypointXY[i][1];
        g.matrix.type = 2;
        g.ext.linksKey = kFirstTable + uint32_t(i);
        const uint32_t key = kFirstWaypoint + uint32_t(i);
        container.AddFile(key, contentkit::WriteGao(g, false));
        nav.objectKeys.push_back(key);
        const uint32_t next = kFirstWaypoint + uint32_t((i + 1) % kWaypoints);
        const uint32_t previous = kFirstWaypoint + uint32_t((i + kWaypoints - 1) % kWaypoints);
        container.AddFile(kFirstTable + uint32_t(i),
                          contentkit::WriteLinkTable({{kLoop, {{1, next, 1, 0}, {1, previous, 2, 0}}}}));
    }
    container.AddFile(kLoop, contentkit::WriteLinkSet(kFirstWaypoint, 0));
    container.AddFile(kSets, contentkit::WriteWorldLinkSets({kLoop}, false));
    return nav;
}

}  // namespace demo
