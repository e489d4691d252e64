#pragma once
// The hero in combat in a kit room with kit enemies: the arena the fight
// tests share (the hero with the fight's actions, the managers, up to twelve
// kit enemies, a real soldier when asked, and the weapons' markers). The
// fight manager answers for each by its model: a kit enemy is of no model it
// knows, the real soldier answers by its own procedures.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/HeroWorldSoldier.h"

namespace fighttest
{
using namespace hero;
using herotest::HeroWorld;

constexpr float kFrame = 1.0f / 60.0f;
constexpr uint32_t kNoKey = 0xFFFFFFFFu, kFightManager = 0x08002717u, kActorManager = 0x080003b6u;
constexpr uint32_t kEnemyKeys[12] = {0x0d005401u, 0x0d005402u, 0x0d005403u, 0x0d005404u, 0x0d005405u, 0x0d005406u,
                                     0x0d005407u, 0x0d005408u, 0x0d005409u, 0x0d00540au, 0x0d00540bu, 0x0d00540cu};
/// A fighter's zone 2, the one weapons strike: a sphere of radius 0.5 a
/// metre above its feet, answering queries, tagged as a target.
constexpr uint8_t kTargetTag = 0x01;
inline HeroWorld::DetectionZone TargetZone(uint8_t tag = kTargetTag)
{
    return {2, {0x04, 2, 0, tag, "target", {0, 0, 1.0f, 0.5f}}};
}
/// A weapon's zone 3: a small sphere on its blade.
inline HeroWorld::DetectionZone BladeZone()
{
    return {3, {0x04, 2, 0, 0, "blade", {0, 0, 0.4f, 0.1f}}};
}
constexpr int32_t kCombo[6] = {598, 599, 600, 601, 602, 603};  ///< the setup's combo actions
constexpr uint32_t kFactoryKey = 0x7a005401u;
constexpr uint8_t kAttackFlags = 1 | 32 | 128;  ///< not to be cancelled for 0.65 s

/// A camera object in view 0 looking along (0, -1, 0), the hero's sight.
class SightCamera
{
public:
    SightCamera() : m_Object(OBJ_GameObject_Create(0))
    {
        const MATH_tdst_Vector sight{0, -1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSetSightUp_C(m_Object, &sight, &up);
        AI_EvalFunc_VIEWSetCamera_C(m_Object, 0);
    }
    ~SightCamera()
    {
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        OBJ_GameObject_Remove(m_Object, false);
    }

private:
    OBJ_tdst_GameObject* m_Object;
};

/// The hero at the origin on a floor, with the fight's actions in its kit,
/// the managers and up to twelve enemies (at the positions given, relative
/// to the hero; each with its target zone), the weapons with their blade
/// zones, after its first frame.
struct Arena
{
    std::unique_ptr<HeroWorld> w = std::make_unique<HeroWorld>();
    std::vector<OBJ_tdst_GameObject*> enemies;
    /// A real soldier (model VeshMan) of its own content, when the arena has
    /// one: its own procedures answer what the fight manager asks of it.
    struct RealSoldier
    {
        MATH_tdst_Vector at;
        std::function<void(contentkit::EnemyModel&)> content;
        /// With its body zone: it stands on the floor once it has its
        /// weight (EndCinematic), as in a level after its cinematic.
        bool body = false;
        /// Kit actions added to the soldier's own, in place of its own of
        /// the same number (the actions of behaviours its kit lacks).
        std::vector<contentkit::EnemyAction> actions = {};
    };
    std::unique_ptr<enemytest::HeroWorldSoldier> soldier;

    /// savedGauges: the gauges of a saved state the hero loads (charges and
    /// their maximum, units and their maximum); none: the setup's. actions:
    /// kit actions in place of the arena's own of the same number.
    /// models: the AI models of the enemies in order (0 or none: the
    /// arena's own). dress: more content of the world, before it loads.
    explicit Arena(std::vector<MATH_tdst_Vector> at, std::vector<HeroWorld::RoomBox> walls = {},
                   const int32_t* savedGauges = nullptr, const std::vector<contentkit::HeroAction>& actions = {},
                   const std::vector<uint32_t>& models = {}, const std::function<void(HeroWorld&)>& dress = {},
                   const std::optional<RealSoldier>& real = std::nullopt)
    {
        // The three weapon objects the setup finds by key.
        for (uint32_t key : {0x057cc7ffu, 0x057cc800u, 0x33000a12u}) w->markers.push_back({key, nullptr, {BladeZone()}});
        auto& words = w->model.initWords;
        words[mb_Active.offset] = 1;
        words[mb_InputEnabled.offset] = 1;
        words[mk_FactoryKey.offset] = savedGauges ? kFactoryKey : kNoKey;
        for (uint32_t key : {0x057ccb4du, 0x0a000529u, 0x33000166u, 0x33000f22u, 0x33000f7eu})
            w->model.functionKeys.push_back(key);
        for (uint16_t a : {450, 451, 452, 453, 454, 455, 526, 580, 581, 582, 583}) w->model.actions.push_back({a});
        for (uint16_t a : {460, 466, 469, 474, 479}) w->model.actions.push_back({a, 60, 1});  // jumps: not interrupted
        for (uint16_t a : {484, 485, 486, 487}) w->model.actions.push_back({a});
        // The sheathe and draw secondary actions, half a second each: while
        // the draw plays, the fight holds its attack choice back for 0.3 s,
        // so the press that drew the sword is not taken for an attack.
        for (uint16_t a : {437, 440}) w->model.actions.push_back({a, 30, 0, 0, false});
        for (uint16_t a : {536, 547, 557, 561, 565, 569, 573, 597, 598, 599, 600, 601, 602, 603, 604, 605, 606, 609, 610,
                           611, 615})
            w->model.actions.push_back({a, 60, kAttackFlags});
        // The hurt, block, counter and death actions and their behaviours.
        for (uint16_t a : {73, 346, 399, 402, 409, 411, 413, 415, 417, 418, 419, 423, 424, 425, 426})
            w->model.actions.push_back({a});
        for (uint16_t a : {444, 445, 446, 447, 448, 449, 584, 585, 586, 587, 588, 589, 590, 591})
            w->model.actions.push_back({a, 60, 1});  // blocks and counters are not interrupted
        for (uint32_t key : {0x330008c2u, 0x330008d9u, 0xbb000017u}) w->model.functionKeys.push_back(key);
        for (const contentkit::HeroAction& a : actions)
        {
            auto& kit = w->model.actions;
            kit.erase(std::remove_if(kit.begin(), kit.end(), [&](const auto& b) { return b.number == a.number; }),
                      kit.end());
            kit.push_back(a);
        }
        w->model.freeRoot = true;  // the hero stays where the fight puts it
        w->room = {{{0, 0, 0}, {-20, -20, -0.2f, 20, 20, 0}}};
        for (const auto& b : walls) w->room.push_back(b);
        w->wordObjects.push_back(enemytest::FightManagerWordObject(0x0d00f001u));
        w->wordObjects.push_back(enemytest::ActorManagerWordObject(0x0d00f002u));
        w->wordObjects.push_back({0xcc00008eu, 0x0d00f003u, {{172, 3}}});  // game state: power and sword
        for (size_t i = 0; i < at.size(); ++i)
        {
            const uint32_t model = i < models.size() && models[i] ? models[i] : 0x0d00f010u + uint32_t(i);
            HeroWorld::WordObject o{kEnemyKeys[i], model, {}};
            o.position = at[i];
            o.zones = {TargetZone()};
            o.typeFlags = 1;  // a fighter: weapons sweep objects of bits 0 or 1
            // It keeps the messages it is sent (the blows the fight manager
            // delivers); its empty model never takes them.
            o.identity = OBJ_C_IdentityFlag_Msg;
            // A body the searches' sight rays meet, of the actors' material
            // 54, whose filter bit 0x20 tells the hero it is no wall.
            o.box = {-0.3f, -0.3f, 0.0f, 0.3f, 0.3f, 1.8f};
            o.boxMaterial = 54;
            o.boxMaterialFlags = 0x20;
            w->wordObjects.push_back(o);
        }
        w->markers.push_back({0xbb0000ddu});
        if (dress) dress(*w);
        // Its body of the fighters' material, as theirs.
        if (real)
            soldier = std::make_unique<enemytest::HeroWorldSoldier>(
                *w, real->at,
                [content = real->content, more = real->actions](contentkit::EnemyModel& m,
                                                                 std::vector<contentkit::EnemyAction>& kit) {
                    if (content) content(m);
                    for (const contentkit::EnemyAction& a : more)
                    {
                        std::erase_if(kit, [&](const contentkit::EnemyAction& b) { return b.number == a.number; });
                        kit.push_back(a);
                    }
                },
                enemytest::SoldierBody{54, 0x20, real->body});
        w->Load();
        for (size_t i = 0; i < at.size(); ++i) enemies.push_back(w->Other(kEnemyKeys[i]));
        enemytest::StartActorManager(w->Other(kActorManager));
        if (savedGauges) LoadGauges(savedGauges);
        w->Frame(kFrame);
        // Its start-up, registration, arming and link to its spawner.
        if (soldier) soldier->Start([this] { w->Frame(kFrame); });
        // With a body it takes its weight and lands on the floor.
        if (soldier && real->body)
        {
            soldier->EndCinematic();
            Frames(2);
        }
    }
    OBJ_tdst_GameObject* Soldier() const { return soldier ? soldier->Soldier() : nullptr; }

    /// A real soldier that stands on the floor and takes blows: no guard
    /// rhythm (it blocks only after 99 hits), no life lost, desintegrating on
    /// death, so that a freezing blow holds it (five seconds); its kit has
    /// the staggers (89, 124, 125) too.
    static RealSoldier OpenSoldier(MATH_tdst_Vector at)
    {
        using namespace enemy::soldier;
        return {at,
                [](contentkit::EnemyModel& m) {
                    m.Set(f_BlockBase, 0.0f);
                    m.Set(i_BlockOnHits, 99);
                    m.Set(b_NoLifeLoss, 1);
                    m.Set(f_DesintegrateOnDeath, 1.0f);
                    m.Set(f_FreezeTime, 5.0f);
                },
                true,
                {{89}, {124}, {125}}};
    }
    /// What the real soldier is doing when the hero meets it, each state
    /// reached by the soldier's own procedures.
    enum class Foe
    {
        Idle,        ///< standing in its fight (status 8192)
        Frozen,      ///< a freezing blow taken: frozen with its time steps
        Shattering,  ///< frozen, in its shatter (status 256)
        Weak,        ///< in its shatter without a freeze: weak (2), finishable
        Staggered,   ///< in its stagger (status 1)
    };
    /// Puts the real soldier in the state: the freeze is a freezing blow
    /// the fight manager delivers from the hero, the behaviours are the
    /// soldier's own behaviour changes of their registered actions.
    void Put(Foe foe)
    {
        OBJ_tdst_GameObject* s = Soldier();
        ASSERT_NE(s, nullptr);
        if (foe == Foe::Frozen || foe == Foe::Shattering)
        {
            AI_tdst_Message blow{};
            blow.l_Id = 1;
            blow.ul_Sender = AI_ObjectToValue(w->hero);
            blow.f_Float1 = 10.0f;
            blow.l_Int1 = 6 | 1 << 4 | 3 << 12;  // kind 6 (freeze), from the hero, from ahead
            ASSERT_EQ(Fight_Manager_fni_DeliverHit(w->Other(kFightManager), s, blow), 1) << "the freezing blow";
            ASSERT_EQ(enemy::soldier::Vars(AI_InstanceOfObject(s)).Get(enemy::soldier::b_Frozen), 1);
        }
        const int32_t status = foe == Foe::Shattering || foe == Foe::Weak ? soldier->Plays(95)
                               : foe == Foe::Staggered                     ? soldier->Plays(89)
                                                                           : Fight_Manager_fni_GetActorCombatStatus(
                                                                                 w->Other(kFightManager), s);
        const int32_t expected[] = {8192, -1, 256, 2, 1};
        if (expected[int(foe)] != -1)
        {
            ASSERT_EQ(status, expected[int(foe)]) << "the soldier's status";
        }
    }

    /// The timed power's button is also the input track's time power, which
    /// slows time: the scale goes back for the tests after.
    ~Arena() { AI_EvalFunc_TIMESetScale_C(1.0f); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    /// A saved state of the hero's record with these gauges (and weapon
    /// kind), loaded as the setup loads it.
    void LoadGauges(const int32_t* g, int32_t weaponKind = 0)
    {
        {
            AI2C_ScopedTarget scope(w->hero);
            AI_EvalFunc_FACTInitKey_C(int32_t(kFactoryKey));
            AI_EvalFunc_FACTSetValue_C(0, 100);
            AI_EvalFunc_FACTSetValue_C(1, 100);
            AI_EvalFunc_FACTSetValue_C(2, g[0] << 3 | g[1] << 7 | g[2] << 11 | g[3] << 16 | weaponKind << 29);
            AI_EvalFunc_FACTSetValue_C(3, 0);
        }
        Kaelor_fn_LoadSavedValues(w->hero);
    }
    Vars V() const { return w->Vars(); }
    /// Frames as the engine runs them: the animation step (actions and
    /// secondary actions play on and end), the AI pass, the collision steps.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
            w->Collide();
        }
    }
    /// Presses the input action for one frame (with its animation step) and
    /// lets it go.
    void Press(int32_t action)
    {
        w->pad.Button(action, true);
        w->Animate();
        w->Frame(kFrame);
        w->pad.Button(action, false);
    }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    /// The action a transition leads to, else the action.
    int32_t Leading() const
    {
        const int32_t target = AI_EvalFunc_ACTGetTargetAction_C(w->hero);
        return target == 65535 ? Action() : target;
    }
    OBJ_tdst_GameObject* Opponent() const { return V().Object(mo_NearEnemy); }
    /// The enemies the actor manager lists from now on, in this order (its
    /// searches then find them where they look); the real soldier, which its
    /// registration listed, only when named.
    void List(std::initializer_list<OBJ_tdst_GameObject*> listed) const
    {
        OBJ_tdst_GameObject* manager = w->Other(kActorManager);
        for (OBJ_tdst_GameObject* e : enemies) Actor_Manager_fnv_RemoveActor(manager, 1, e);
        if (soldier) Actor_Manager_fnv_RemoveActor(manager, 1, Soldier());
        for (OBJ_tdst_GameObject* e : listed)
            if (e) Actor_Manager_fnv_AddActor(manager, 1, e);
    }
    /// The enemy the searches are to find: when the manager does not list
    /// o, it lists o alone (none for null).
    void Nearest(OBJ_tdst_GameObject* o) const
    {
        const std::vector<OBJ_tdst_GameObject*> listed = enemytest::ListedBy(w->Other(kActorManager), 1);
        if (!o || std::find(listed.begin(), listed.end(), o) == listed.end()) List({o});
    }
    void Best(OBJ_tdst_GameObject* o) const { Nearest(o); }
    /// Combat entered as the ground behaviour enters it: the sword drawn
    /// with input 2 and the opponent found by the check of the drawn sword
    /// (without one, the attack start's stance 450 with the sword drawn);
    /// the lockouts of drawing are over (0.6 s).
    void EnterCombat(OBJ_tdst_GameObject* opponent)
    {
        Nearest(opponent);
        Press(2);
        Frames(5);
        if (TrackKey(2) != 0x057ccb4du) Kaelor_fnv_StartAttack(w->hero, 450);
        Frames(30);
    }
    uint32_t TrackKey(int32_t slot) const
    {
        const AI_tdst_Function* f = AI_ValueToFunction(w->instance->aul_TrackFunctions[slot]);
        return f ? f->ul_Key : 0u;
    }
};

/// The blows the fight manager delivered to a kit fighter, in order: the
/// hurts (1) waiting in its messages.
inline std::vector<AI_tdst_Message> HurtsOn(OBJ_tdst_GameObject* actor)
{
    std::vector<AI_tdst_Message> hurts;
    for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(actor); ++i)
        if (AI_EvalFunc_MSGGet_C(actor, i)->l_Id == 1) hurts.push_back(*AI_EvalFunc_MSGGet_C(actor, i));
    return hurts;
}

/// Forgets the messages the arena's kit fighters hold.
inline void ClearHurts(const Arena& a)
{
    for (OBJ_tdst_GameObject* e : a.enemies) AI_EvalFunc_MSGClearAll_C(e);
}

inline MATH_tdst_Vector Ahead(float metres)
{
    return {0, -metres, 0};
}
}  // namespace fighttest
