/*
 * Defines the two-slot table of main actors, both null at start.
 */
#include "engine/OBJects/OBJsubrecords.h"

#include "engine/OBJects/OBJmemory.h"

OBJ_tdst_GameObject* AI_gpst_MainActors[2];
