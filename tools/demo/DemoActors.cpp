/*
 * Adds the actor manager to a container: its model files, an instance of that model and a placed
 * object that runs the instance, whose key is returned.
 */
#include "DemoActors.h"

#include "contentkit/AiWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kModelKey = 0x00D0C008u, kVarsKey = 0x00D0C108u, kInstanceKey = 0x00D0C208u;
constexpr uint32_t kAI = 0x20, kMsg = 0x8000;
}  // namespace

uint32_t AddActorManager(contentkit::ContainerWriter& c)
{
    const contentkit::AiWriter writer;
    // The model and variable keys are passed in, so the instance below can refer to the same model
    // key.
    for (const auto& [key, bytes] :
         contentkit::EnemyModelFiles(contentkit::ActorManagerModel(), kModelKey, kVarsKey, writer))
        c.AddFile(key, bytes);
    c.AddFile(kInstanceKey, writer.Instance(kModelKey, 0));
    contentkit::Gao manager = contentkit::PlacedGao(kAI | kMsg);
    manager.ext.aiKey = kInstanceKey;
    c.AddFile(contentkit::kActorManagerKey, contentkit::WriteGao(manager, false));
    return contentkit::kActorManagerKey;
}
}  // namespace demo
