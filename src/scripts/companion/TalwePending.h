#pragma once
// The companion's bow combat track, which later work builds: a recorded
// stand-in (scr::pending), so that her combat entry runs.

/// The registered track of row 700 (the bow combat):
/// records "Talwe_trk_Pending" and the function's key, ends the frame.
int Talwe_trk_Pending();

