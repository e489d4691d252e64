#pragma once
// The small interactive models' registered functions and procedures: the
// proximity glow, the curve preview, the tilting post, the motion sound,
// the glow fade, the pose follower, the message relay, the hover follower,
// the chance set, the recorder query, the paired animator and the world
// portal.

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- proximity glow
/// Row 771: the layer's level follows the hero's distance (255 within 2 m,
/// 0 at 10 m); beyond 10 m it goes off and the slot returns to row 773.
int IO_ProximityGlow_GlowTrack();
/// Row 772: the object's own copy of its material.
int IO_ProximityGlow_Init();
/// Row 773: one frame in eleven, a hero within 10 m holding the matching
/// value lights the layer and switches the slot to row 771.
int IO_ProximityGlow_IdleTrack();

// ---------------------------------------------------------------- curve preview
/// Row 809: AI order 255; slot 4 = row 810 when asked to show the curve,
/// else the running slot is emptied.
int IO_CurvePreview_Start();
/// Row 810: the curve's points at t = 0, 0.05, ... below 1, and the control
/// points, in world space; the drawing they feed is compiled out.
int IO_CurvePreview_DrawTrack();

// ---------------------------------------------------------------- tilting post
/// Row 854 (slot 2): leans to the table's angle for the quarter.
int IO_TiltingPost_LeanTrack();
/// Row 855 (slot 2): straightens, then wobbles.
int IO_TiltingPost_StraightenTrack();
/// Row 856: messages on, AI order 210, lean entries 2 and 3 exchanged,
/// state 0, slot 0 = the message handler.
int IO_TiltingPost_Init();
/// Row 857 (slot 2): the smooth quarter turn of message 209.
int IO_TiltingPost_TurnTrack();
/// Row 858 (slot 0): messages 208 to 212.
int IO_TiltingPost_MessageTrack();
/// Row 859 (slot 2): the wobble about random targets, smaller the higher
/// the actor stands.
int IO_TiltingPost_WobbleTrack();
/// out = the z of (actor - post) in the post's axes.
void IO_TiltingPost_fnv_ActorHeight(OBJ_tdst_GameObject* post, float* out, OBJ_tdst_GameObject* actor);

// ---------------------------------------------------------------- motion sound
/// Row 864 (slot 2): one sound per contact of the type-18 modifier, while
/// the object moves faster than the threshold and the last sound is over.
int IO_MotionSound_FrameTrack();
/// Row 865: no sound yet, no contact; slot 2 = row 864.
int IO_MotionSound_Setup();

// ---------------------------------------------------------------- rows 893-945
/// Row 893 (slot 0): 2/206 lights the glowing object's layer and starts the
/// fade (31 a second from its level, stopping below 40).
int IO_GlowFade_MessageTrack();
/// Row 894: messages on; the layer at 245 and off; slot 0 = row 893.
int IO_GlowFade_Init();
/// Row 895: each follower takes its source's position and sight, up (0, 0, 1).
int IO_PoseFollower_Update();
/// Row 924: 207 from input i gives 111 to output i; 239 and 240 give 110.
int IO_MessageRelay_MessageTrack();
/// Row 937: asks whether the time recorder ran out of stored time; no effect.
int IO_RecorderQuery();
/// Row 943: trigger puts row 945 on slot 4, stop empties slot 4.
int IO_HoverFollower_MessageTrack();
/// Row 944: the members counted (the object itself without any), their
/// percentages and values brought into range.
int IO_ChanceSet_Init();
/// Row 945 (slot 4): 5 units above the anchor.
int IO_HoverFollower_Update();

// ---------------------------------------------------------------- paired animator
/// Row 900 (slot 0): 110 starts, 111 asks the stop, 7/2 and 7/3 drop the box.
int IO_PairedAnimator_MessageTrack();
/// Row 902: with run-from-start both objects play action 0 and the run
/// starts; slot 0 = row 900.
int IO_PairedAnimator_Init();
/// Row 903 (slot 2): a new random action each time the leader's ends, the
/// rest action at the first item change after a stop request.
int IO_PairedAnimator_Run();

// ---------------------------------------------------------------- world portal
/// Row 946: messages on, the state restored; open re-adds the portal,
/// closed removes any.
int IO_WorldPortal_Init();
/// Row 947 (slot 0): 110 or 2/206 opens, 7/1 stores.
int IO_WorldPortal_MessageTrack();
/// Row 948: stores the state; removes the portal when it was not open at
/// initialisation.
int IO_WorldPortal_SaveTrack();
void IO_WorldPortal_fnv_RestoreState(OBJ_tdst_GameObject* portal);
void IO_WorldPortal_fnv_Open(OBJ_tdst_GameObject* portal);
void IO_WorldPortal_fnv_SaveState(OBJ_tdst_GameObject* portal);
