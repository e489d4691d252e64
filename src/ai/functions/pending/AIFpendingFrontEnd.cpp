// Stand-ins for the front end's result words (see AIFpendingFrontEnd.h).

#include "ai/functions/pending/AIFpendingFrontEnd.h"

#include "ai/functions/pending/AIFpendingSound.h"

int PCMenu_PollSaveResult(bool allowMessages)
{
    AI_RecordPendingCall("PCMenu_PollSaveResult", allowMessages ? "1" : "0");
    return 0;
}

int PCMenu_PollLoadResult()
{
    AI_RecordPendingCall("PCMenu_PollLoadResult", "");
    return 0;
}
