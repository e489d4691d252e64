#pragma once
// Small placed-object models, each a few registered tracks: a screen flash
// centred on its object, a block of frame counters, an attachment made on a
// bone, a registration with the actor manager, a back-and-forth mover, a
// soldier watch, the hero's action and weapon grants, a burst flash and a
// shock wave of rings.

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

/// Rows 351 and 352: the running object's actions into the hero's kit, and
/// back out of it.
int Hero_ActionGrant_trk_Merge();
int Hero_ActionGrant_trk_Unmerge();
/// Row 353: main actor 0 takes the grant's weapon.
int Hero_WeaponGrant_trk_Equip();
/// Rows 354 and 355: the burst waits for its trigger, then grows and fades
/// over a second.
int Burst_Flash_trk_Wait();
int Burst_Flash_trk_Run();
/// Rows 356 to 358: the shock wave's rings, their run and their end.
int Shock_Rings_trk_Start();
int Shock_Rings_trk_Run();
int Shock_Rings_trk_End();
/// The shock wave's lens parameter 5 at the time t of its run; NaN where no
/// rule applies.
float ShockWaveLens(float t);
