/*
 * Hooks the flow's particle trace during static initialisation and appends each request to one
 * process-wide list, which carries over between worlds until cleared.
 */
#include "scripts/support/FlowParticles.h"

#include "ai/AIhandles.h"
#include "scripts/flow/FLWprocs.h"

namespace flowtest
{
namespace
{
std::vector<Call> g_Calls;

void Seen(OBJ_tdst_GameObject* global, int32_t kind, int32_t material, const MATH_tdst_Vector& pos,
          const MATH_tdst_Vector& normal)
{
    // A null Global is recorded as reference 0, so there are nine arguments either way.
    g_Calls.push_back({"Global_fn_GenerateFootStepParticles",
                       {global ? double(AI_ObjectToValue(global)) : 0.0, double(kind), double(material), pos.x, pos.y,
                        pos.z, normal.x, normal.y, normal.z}});
}

/// Installed with the test program: every world's requests are seen.
const bool g_Installed = (flow::g_FlowTrace.pfn_Particles = &Seen, true);
}  // namespace

const std::vector<Call>& ParticleCalls()
{
    (void)g_Installed;
    return g_Calls;
}

size_t ParticleCount()
{
    return ParticleCalls().size();
}

// The pointer goes into the list itself: a later request may reallocate it and clearing ends it,
// so copy what must last.
const Call* LastParticles()
{
    return ParticleCalls().empty() ? nullptr : &g_Calls.back();
}

void ClearParticles()
{
    (void)g_Installed;
    g_Calls.clear();
}
}  // namespace flowtest
