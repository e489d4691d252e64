#pragma once
// The view pool (model IO_ViewPool): up to five groups, each of up to five
// pooled objects and up to twenty spots. Every frame a pooled object that
// has left the main camera's view (object 0xcc000403) is switched off and
// freed, and a spot that has come into view gets a free pooled object, or
// the group's farthest one when it is farther from the camera than the spot.

/// Row 930: 110 or 2/206 starts the update, 111 or 2/207 ends it for good.
int IO_ViewPool_MessageTrack();
/// Row 931: counts the groups, their pooled objects and spots.
int IO_ViewPool_Init();
/// Row 932, slot 4 while running: the view update.
int IO_ViewPool_Update();
