#pragma once
// The AI save buffer: the whole data of a saved game. Scripts copy the
// global instance's saved variables into it, the factory records keep their
// stored copies in it, and the save-game module writes it to disk and reads
// it back as it stands (native byte order, 36,220 bytes).

#include <cstdint>

#include "pc/PCProfile.h"

constexpr uint32_t AI_Cul_SaveVersion = 0x000500C8u;     ///< word 12 of every buffer this build writes
constexpr uint32_t AI_Cul_SaveVariableBytes = 200;       ///< room of the saved variables
constexpr uint32_t AI_Cul_FactoryRecordBytes = 36;       ///< one stored factory record
constexpr uint32_t AI_Cul_MaxFactoryRecords = 1000;

struct AI_tdst_SaveBuffer
{
    uint32_t ul_SavePoint;   ///< save-point code given to the save
    uint32_t ul_PlayTime;    ///< play time in whole seconds at the save
    uint32_t ul_Value;       ///< third argument of the save; never read back
    uint32_t ul_Version;     ///< AI_Cul_SaveVersion
    uint8_t auc_Variables[AI_Cul_SaveVariableBytes];  ///< the flagged variables, packed
    uint32_t ul_FactorySize; ///< bytes of stored factory records (count x 36), written before a save
    /// Stored factory records in creation order: u32 key, seven 32-bit
    /// values, flag byte, 3 spare bytes.
    uint8_t auc_Factory[AI_Cul_MaxFactoryRecords * AI_Cul_FactoryRecordBytes];
};
static_assert(sizeof(AI_tdst_SaveBuffer) == PCHD_SAVE_DATA_SIZE);

/// Main thread only; zeroed by AI_InitModule.
extern AI_tdst_SaveBuffer AI_gst_SaveBuffer;

void AI_ClearSaveBuffer();
