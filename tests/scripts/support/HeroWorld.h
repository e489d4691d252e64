#pragma once
// A kit world with the hero: the hero object (0xcc000431) and the ray caster
// (0x330057fd) written with the content kit, read back through the object
// reader, the hero's AI instance loaded from the kit's model through the AI
// loader and given to the object, the object added to the world and
// activated (event 5, which runs the object setup). Frames run the world's
// AI pass at a fixed frame time.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/HeroWriter.h"
#include "HeroPad.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Instance;

namespace bigtest
{
class OpenContainer;
}

namespace herotest
{
class HeroWorld
{
public:
    explicit HeroWorld(const contentkit::HeroModel& model = {});
    ~HeroWorld();

    /// Writes, loads and activates everything.
    void Load();
    /// One frame: the clock moves by the frame time, the pad's state is read
    /// into the action mask, then the AI pass.
    void Frame(float seconds = 1.0f / 60.0f);

    /// The player's pad, read every frame (centred, nothing held unless a
    /// test scripts it).
    HeroPad pad;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* caster = nullptr;
    /// Other AI objects of the world: an object of the key whose model (of
    /// the model key) has 64 plain words of variables (more when a word lies
    /// beyond), these set.
    struct WordObject
    {
        uint32_t key, modelKey;
        std::map<uint32_t, uint32_t> words;
        OBJ_tdst_GameObject* object = nullptr;  ///< set by Load
    };
    std::vector<WordObject> wordObjects;
    /// The loaded object of the key among wordObjects; null when none.
    OBJ_tdst_GameObject* Other(uint32_t key) const;
    AI_tdst_Instance* instance = nullptr;
    hero::Vars Vars() const { return hero::Vars(instance); }
    WOR_tdst_World world{};
    contentkit::HeroModel model;

private:
    contentkit::ContainerWriter m_Kit;
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};
}  // namespace herotest
