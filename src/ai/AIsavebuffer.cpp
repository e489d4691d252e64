// The AI save buffer (see AIsavebuffer.h).

#include "ai/AIsavebuffer.h"

#include <cstring>

AI_tdst_SaveBuffer AI_gst_SaveBuffer;

void AI_ClearSaveBuffer()
{
    std::memset(&AI_gst_SaveBuffer, 0, sizeof AI_gst_SaveBuffer);
}
