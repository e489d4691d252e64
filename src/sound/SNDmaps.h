#pragma once
// The maps module of project load mode MAP: the map and map-fix slots (plain
// and localised) whose blocks hold event and resource tables. Reading maps
// files is not built yet: the slots stay empty, so lookups find nothing.

#include <cstdint>

struct SND_tdst_BinRes;

bool InitMaps();
bool CloseMaps();
void ReloadMaps();
bool SND_AreMapsInitialised();
uint8_t* FindMapEvent(uint32_t editorId);
/// Bit 31 map fix, bit 30 localised, low 16 bits the index.
uint8_t* GetMapEventByRef(int32_t reference);
SND_tdst_BinRes* GetMapResourceByRef(int32_t reference);
