#include "DemoNavigation.h"

#include "contentkit/GridWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/ModifierWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kGroup = 0x00D00400u, kGrid = 0x00D00401u, kCells = 0x00D00402u, kSets = 0x00D00403u,
                   kLoop = kRoomLoopKey, kFirstWaypoint = kFirstWaypointKey, kFirstTable = 0x00D00420u;
constexpr int kWaypoints = 4;
/// Waypoints around the box at (1, 2), at floor height.
constexpr float kWaypointXY[kWaypoints][2] = {{-2.5f, -1.5f}, {4.5f, -1.5f}, {4.5f, 4.5f}, {-2.5f, 4.5f}};

constexpr int kRows = 24;
/// 16 x 24 cells from (-8, -8): the room's walls on x and y = -6 and 6 are
/// wall cells, outside them too, but the doorway's two cells (x -1 to 1 on
/// the row y 6 to 7, which the door marks while it is closed) lead into
/// the north room, open from y 7 to 12; the box's cell costs a detour.
std::vector<uint8_t> FloorCells()
{
    std::vector<uint8_t> cells(16 * kRows, 0);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int wx = x - 8, wy = y - 8;  // the cell's lower corner in world units
            const bool room = wx >= -6 && wx < 6 && wy >= -6 && wy < 6;
            const bool doorway = (wx == -1 || wx == 0) && wy == 6;
            const bool northRoom = wx >= -6 && wx < 6 && wy >= 7 && wy < 12;
            if (!room && !doorway && !northRoom) cells[size_t(y * 16 + x)] = 0x20;
            else if (wx == 1 && wy == 2) cells[size_t(y * 16 + x)] = 0x20;
        }
    return cells;
}
}  // namespace

Navigation AddNavigation(contentkit::ContainerWriter& container)
{
    contentkit::GridFile grid;
    grid.cellDataKey = kCells;
    grid.groupsX = 2;
    grid.groupsY = kRows / 8;
    grid.windowW = 2;
    grid.windowH = kRows / 8;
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


uint32_t AddSectors(contentkit::ContainerWriter& container, uint32_t roomWorldKey, std::vector<uint32_t>& roomKeys)
{
    using namespace contentkit;
    constexpr uint32_t kStoreWorld = 0x00D00F40u, kStoreList = 0x00D00F41u,
                       kStoreSector = 0x00D00F43u, kRoomSector = 0x00D00F44u, kDoor = 0x00D00F45u;
    constexpr uint32_t kBase = 0x1000, kExtended = 0x2000;
    const ModifierForm f{};
    // An object without a visual whose box (offsets from its position) is
    // the sector's or the portal's volume.
    auto volume = [&](float x, float y, float z, const float half[3], uint32_t kind, uint32_t a, uint32_t b) {
        Gao g;
        g.identity = kBase | kExtended;
        g.name = kind == 0 ? "sector" : "door portal";
        g.matrix.t[0] = x;
        g.matrix.t[1] = y;
        g.matrix.t[2] = z;
        g.matrix.type = 2;
        for (int i = 0; i < 3; ++i)
        {
            g.bv[i] = -half[i];
            g.bv[3 + i] = half[i];
        }
        g.ext.modifierList = ModifierList({{36, 0, PortalBlock(true, kind, a, b, 0, f)}}, f);
        return WriteGao(g, false);
    };
    const float room[3] = {6.0f, 6.0f, 3.0f}, store[3] = {6.0f, 3.0f, 3.0f}, door[3] = {1.0f, 0.3f, 1.2f};
    container.AddFile(kRoomSector, volume(0.0f, 0.0f, 1.5f, room, 0, roomWorldKey, 0));
    container.AddFile(kDoor, volume(0.0f, 6.0f, 1.2f, door, 1, roomWorldKey, kStoreWorld));
    roomKeys.push_back(kRoomSector);
    roomKeys.push_back(kDoor);

    // The store room holds its sector alone.
    container.AddFile(kStoreSector, volume(0.0f, 9.2f, 1.5f, store, 0, kStoreWorld, 0));
    Wow wow;
    wow.name = "Store room";
    wow.capacity = 8;
    wow.objectListKey = kStoreList;
    container.AddFile(kStoreWorld, WriteWow(wow, false));
    container.AddFile(kStoreList, WriteObjectList({kStoreSector}, false));
    return kStoreWorld;
}
}  // namespace demo
