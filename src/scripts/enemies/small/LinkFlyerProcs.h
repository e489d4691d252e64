#pragma once
// The link-network flyer: a creature that flies from node to node of a link
// set with smoothed, banked steering, woken and stopped by messages, and
// slowed down in time while its slow flag is on.

// ---------------------------------------------------------------- registered functions
int LinkFlyer_Trk_Main();    ///< 0x6c000303
int LinkFlyer_Init();        ///< 0x6c000305
int LinkFlyer_Trk_Flight();  ///< 0x6c000306
