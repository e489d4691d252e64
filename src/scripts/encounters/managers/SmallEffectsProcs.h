#pragma once
// Small placed-object models, each a few registered tracks: a screen flash
// centred on its object, a block of frame counters, an attachment made on a
// bone, a registration with the actor manager, a back-and-forth mover and a
// soldier watch.

/// Row 302: while the object carries identity flag 0x20000, centres post
/// effect 17 on it; else clears the track.
int Screen_Flash_trk_Follow();
/// Row 304: the flash fades over 0.15 s, the object's layer over 0.5 s;
/// then the track becomes row 303.
int Screen_Flash_trk_Fade();
/// Row 303: destroys the object.
int Screen_Flash_trk_Destroy();
/// Row 305: every counter + 1.
int Frame_Counters_trk_Count();
/// Row 306: a copy of the attachment object on bone 20, then the track clears.
int Bone_Attachment_trk_Attach();
/// Row 307: the object joins category 1 of the actor manager.
int Actor_Registration_trk_Register();
/// Row 308: the first leg along the sight; row 309 on the object's event 2.
int PingPong_Mover_trk_Start();
/// Row 309: past the leg's length from its start, the legs swap.
int PingPong_Mover_trk_OnFrame();
/// Rows 324 and 325.
int Soldier_Watch_trk_Clear();
int Soldier_Watch_trk_Check();
