// The recorded stand-in of the companion's bow combat track.

#include "scripts/companion/TalwePending.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

// Records the current object and the key of the function in track slot 2, then returns done.
int Talwe_trk_Pending()
{
    const AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    // Without an instance or a function in the slot, the recorded key is 0.
    const AI_tdst_Function* f = instance ? AI_ValueToFunction(instance->aul_TrackFunctions[2]) : nullptr;
    Record("Talwe_trk_Pending", {Ref(AI_gpst_CurrentGameObject), f ? double(f->ul_Key) : 0.0});
    return AI_Cl_CompiledDone;
}
