#pragma once
// The proximity opener (ProximityOpener): a stationary creature, closed
// while nobody is near, that opens when the hero or a second watched object
// comes close, stays open until both have gone, and closes again; a hit
// while it opens or closes sends it through a stunned sequence before it
// opens again. Each phase is one action, started and then waited for.

// ---------------------------------------------------------------- registered functions
int ProximityOpener_Trk_Messages();   ///< 0x70001ae9
int ProximityOpener_Init();           ///< 0x70001af3
int ProximityOpener_InitWatched();    ///< 0x70001b04
int ProximityOpener_Trk_Closed();     ///< 0x70001af7
int ProximityOpener_Trk_Opening();    ///< 0x70001aef
int ProximityOpener_Trk_Open();       ///< 0x70001af8
int ProximityOpener_Trk_Closing();    ///< 0x70001af0
int ProximityOpener_Trk_Hit();        ///< 0x70001af1
int ProximityOpener_Trk_Stunned();    ///< 0x70001af9
int ProximityOpener_Trk_StunnedAlt(); ///< 0x70001b02
int ProximityOpener_Trk_Recovery();   ///< 0x70001af2
