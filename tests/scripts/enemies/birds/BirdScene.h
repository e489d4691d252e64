#pragma once
// A kit world of flying creatures (model VeshBird, the kit's bird content
// over the model's) with their action kit, kit actors, path networks and a
// sector, the messages its owner and its attackers send a bird, and what
// the tests read of a bird: its variables and the track in its slot 2.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "scripts/support/ObjectsWorld.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/HeroWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/support/EnemyWorld.h"

namespace birdtest
{
using V = MATH_tdst_Vector;
using enemytest::EnemyWorld;

/// The bird's actions: every one it plays, of half a second; only the
/// perched idle pose (0) loops.
inline std::vector<contentkit::EnemyAction> BirdActions()
{
    std::vector<contentkit::EnemyAction> actions;
    for (uint16_t a = 0; a <= 37; ++a) actions.emplace_back(a, a == 0, 30);
    return actions;
}

inline constexpr uint32_t kSectorModelKey = 0x6c00016du, kSectorKey = 0x3c5a0011u;


struct BirdScene
{
    /// Birds with their body (their rays cast through its overlap list) and
    /// the time-rewind manager they offer time to.
    BirdScene()
    {
        w.otherHitBodies = true;
        objectstest::AddManagers(w.world);
    }
    /// A bird at the position, its content changed by the function.
    size_t AddBird(V at, const std::function<void(contentkit::EnemyModel&)>& content = {})
    {
        contentkit::EnemyModel m = contentkit::BirdModel();
        if (content) content(m);
        return w.AddOther(m, contentkit::kBirdModelKey, at, 0.5f, BirdActions());
    }
    /// A sector (an encounter group: the words its attackers use): its
    /// anchor the hero, its offset vector, and more words by byte offset.
    void AddSector(V offset, const std::map<uint32_t, uint32_t>& words = {})
    {
        herotest::HeroWorld::WordObject s;
        s.key = kSectorKey;
        s.modelKey = kSectorModelKey;
        s.wordCount = 96;
        s.words[316] = 1;  // the anchor: main actor 1, the hero
        s.words[180] = Bits(offset.x), s.words[184] = Bits(offset.y), s.words[188] = Bits(offset.z);
        for (const auto& [at, word] : words) s.words[at] = word;
        w.world.wordObjects.push_back(s);
    }
    OBJ_tdst_GameObject* Sector() const { return w.world.Other(kSectorKey); }
    /// How the bones of a skeleton show: their visual's draw mask and
    /// display byte, and their display level.
    struct BoneLook
    {
        uint32_t drawMask;
        uint8_t displayByte, displayLevel;
    };
    /// The object added last animated with a skeleton of the bone count
    /// (bones with a visual of the look, grouped as a skeleton's bones are),
    /// attached with the world's load before the start events.
    void SkeletonOnLast(int32_t bones, BoneLook look)
    {
        const uint32_t groupKey = m_NextSkeletonKey;
        m_NextSkeletonKey += 0x100u;
        std::vector<uint32_t> keys;
        for (int32_t b = 0; b < bones; ++b)
        {
            contentkit::Gao g = contentkit::PlacedGao(OBJ_C_IdentityFlag_Visu);
            g.visual.drawMask = look.drawMask;
            g.visual.displayByte2 = look.displayByte;
            g.displayLevel = look.displayLevel;
            keys.push_back(groupKey + 1 + uint32_t(b));
            w.world.extraFiles.push_back({keys.back(), contentkit::WriteGao(g, false)});
        }
        w.world.extraFiles.push_back({groupKey, contentkit::ActionWriter::Group(keys)});
        w.world.plainObjects.back().animWords[2] = groupKey;
    }
    void Load()
    {
        w.Load();
        w.Frame();
    }

    OBJ_tdst_GameObject* B(size_t i = 0) const { return w.others.at(i); }
    enemy::bird::Vars Bv(size_t i = 0) const { return enemy::bird::Vars(AI_InstanceOfObject(B(i))); }
    /// The key of the function in the bird's track slot 2 (0 for none).
    uint32_t Slot2(size_t i = 0) const
    {
        const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(B(i))->aul_TrackFunctions[2]);
        return f ? f->ul_Key : 0;
    }

    /// A hurt message (id 1) of the attack word and strength.
    void Hurt(size_t bird, int32_t word, float strength, int32_t value4 = 0, OBJ_tdst_GameObject* sender = nullptr)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(sender);
        m.f_Float1 = strength;
        m.l_Int1 = word;
        m.l_Int2 = value4;
        m.l_Id = 1;
        AI_EvalFunc_MSGSend_C(B(bird), &m);
    }
    /// The owner's command (message 2, sub-id 550) with the node.
    void Command(size_t bird, float command, OBJ_tdst_GameObject* node, OBJ_tdst_GameObject* sender)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(sender);
        m.ul_Object2 = AI_ObjectToValue(node);
        m.f_Float1 = command;
        m.l_Int1 = 550;
        m.l_Id = 2;
        AI_EvalFunc_MSGSend_C(B(bird), &m);
    }
    /// Hurt messages waiting in the kit actor's box (the box emptied).
    int Hurts(size_t actor)
    {
        OBJ_tdst_GameObject* a = w.actors.at(actor);
        int n = 0;
        while (AI_EvalFunc_MSGCount_C(a) > 0)
            if (AI_EvalFunc_MSGTakeLast_C(a)->l_Id == 1) ++n;
        return n;
    }
    static uint32_t Bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }

    EnemyWorld w;

private:
    uint32_t m_NextSkeletonKey = 0x3d5e0000u;
};

inline V PosOf(OBJ_tdst_GameObject* o)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

inline float Len(const V& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
}  // namespace birdtest
