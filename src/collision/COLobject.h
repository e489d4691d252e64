#pragma once
// The collision record of a game object as a whole: its creation, the
// report buffer, its release and its part of an object's reset.

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;

/// The object's collision record; with create, made (zeroed) when missing.
/// Null without an extended record, or when missing and not created.
COL_tdst_ObjectCollision* COL_GetObjectCollision(OBJ_tdst_GameObject* object, bool create);
/// Gives the object an empty overlap list (its report buffer), with the extended
/// record (identity 0x2000) and the collision record when missing. Nothing
/// when it has one.
void COL_CreateReportBuffer(OBJ_tdst_GameObject* object);
/// Frees the record's report buffer; clears the slot.
void COL_FreeReportBuffer(COL_tdst_ObjectCollision* collision);
/// Frees the report buffer, zone set and collision set, then the record.
void COL_FreeObjectCollision(OBJ_tdst_GameObject* object);
/// Collision part of an object's reset: out of the current world's broad
/// phase, report count 0, zone set and collision set back to their initial
/// state (saved points restored over the points).
void COL_ResetObjectCollision(OBJ_tdst_GameObject* object);
/// Collision part of an object's removal: its reports leave the report
/// tables and it leaves the broad phase of its own world and of the current
/// world (only a table whose slot holds it).
void COL_ForgetRemovedObject(OBJ_tdst_GameObject* object);
