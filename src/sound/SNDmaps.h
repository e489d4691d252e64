#pragma once
// The maps of project load mode MAP: "MAPS.SM0" holds the map blocks of the
// whole game (and "MAPS.LM0", in the language directory, their localised
// twins). A map brings its events and resident resources; its submaps bring
// sound data while current. One current map and one map fix may be loaded,
// each with its submap fix (id -1) and at most one further current submap.
// Four slots hold them: map and map fix, plain and localised.

#include <cstdint>

struct SND_tdst_BinRes;

enum : uint32_t
{
    SND_C_MapDescriptorBytes = 52,
    SND_C_MapBlockHeaderBytes = 36,
    SND_C_SubMapBytes = 20,
    SND_C_MapResRefBytes = 8,
    SND_C_MapSubBlockBytes = 16,
};

bool InitMaps();
bool CloseMaps();
/// Loads a map or the map fix with its submap fix. block/localisedBlock: kept
/// memory to load into (null: allocated), used only when its size equals the
/// descriptor's block size.
bool LoadMap(const char* name, uint8_t* block, uint32_t blockSize, uint8_t* localisedBlock, uint32_t localisedSize);
bool UnloadCurrentMap();
bool UnloadMapFix();
bool ChangeSubMap(int32_t id);
void ReloadMaps();
bool SND_AreMapsInitialised();
uint8_t* FindMapEvent(uint32_t editorId);
/// Bit 31 map fix, bit 30 localised, low 16 bits the index.
uint8_t* GetMapEventByRef(int32_t reference);
SND_tdst_BinRes* GetMapResourceByRef(int32_t reference);

// Inspection (diagnostics and tests).
/// slot: 0 map, 1 map localised, 2 map fix, 3 map fix localised.
int32_t SND_GetMapSlotId(int32_t slot);
int32_t SND_GetMapSlotSubMap(int32_t slot);
bool SND_IsMapSlotSubMapFixLoaded(int32_t slot);
