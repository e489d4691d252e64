#pragma once
// A kit soldier (model VeshMan) and a spawner of its own in a world of the
// hero that is not an enemy world (the camera's, the hero's arenas): the
// soldier's model, instance, action kit, zones and box written with the
// content kit before Load; after Load its start-up events, its first frame
// and its registration, then its content event arms and engages it and the
// spawner link puts it in the fight, as in the enemy world; free ground of
// the navigation grid under it.

#include <cstdint>
#include <functional>
#include <vector>

#include "HeroWorld.h"
#include "contentkit/EnemyWriter.h"

namespace enemytest
{
/// The game material of a soldier's body box (1 and no flags: a plain body).
struct SoldierBody
{
    uint32_t material = 1, materialFlags = 0;
    /// With a body zone it moves by its zones and stands on the ground it
    /// touches once it has its weight (gravity, which a cinematic's end gives
    /// it); without, it stays where it is put.
    bool zone = false;
};

class HeroWorldSoldier
{
public:
    /// Adds the files and objects to the world (before its Load); content,
    /// when given, changes the soldier's model values and action kit before
    /// they are written. One per world (its keys are fixed).
    HeroWorldSoldier(herotest::HeroWorld& world, MATH_tdst_Vector at,
                     const std::function<void(contentkit::EnemyModel&, std::vector<contentkit::EnemyAction>&)>&
                         content = {},
                     SoldierBody body = {});
    /// After the world's Load: the start-up events 5 and 4, the first frame
    /// (run by frame), the registration, then armed, engaged and linked to
    /// its spawner (taken on a second frame).
    void Start(const std::function<void()>& frame);
    /// Starts the behaviour of the registered action; answers the combat
    /// status the fight manager then gives for it.
    int32_t Plays(int32_t id);
    /// The end of a cinematic, as the game sends it to every actor: the
    /// soldier takes its weight and its zones back.
    void EndCinematic();
    OBJ_tdst_GameObject* Soldier() const { return m_Soldier; }

private:
    herotest::HeroWorld& m_World;
    size_t m_SoldierIndex = 0, m_SpawnerIndex = 0;
    OBJ_tdst_GameObject* m_Soldier = nullptr;
    OBJ_tdst_GameObject* m_Spawner = nullptr;
};
}  // namespace enemytest
