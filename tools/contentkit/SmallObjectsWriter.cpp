/*
 * Builds the starting content of small interactive objects, and a material for them to show. Each
 * model function starts from Model, which sets the layout and the registered functions, then binds
 * events through OnEvent or tracks through initTracks, and last writes its variables. Object
 * references go through SetKey and plain values through Set. GlowMaterialFiles returns the
 * material's files by key, and ShowMaterial points an object at a material key.
 */
#include "contentkit/SmallObjectsWriter.h"

#include "contentkit/GraphicWriter.h"
#include "scripts/encounters/objects/SmallObjectsVars.h"
#include "scripts/objects/MovieTriggerVars.h"

namespace contentkit
{
namespace
{
// The function list is taken by value and moved into the model, so callers can pass a braced list
// without a second copy.
EnemyModel Model(EnemyLayout layout, std::vector<uint32_t> functions)
{
    EnemyModel m;
    m.layout = layout;
    m.functionKeys = std::move(functions);
    return m;
}

// Grows the table only when the event lies past its end, filling the gap with 0 for unbound, so
// earlier bindings survive: binding 6 after 5 keeps entry 5. A second call for the same event
// replaces the first. The event must not be negative, as it is converted to an unsigned index.
void OnEvent(EnemyModel& m, int32_t event, uint32_t key)
{
    if (m.eventProcs.size() <= size_t(event)) m.eventProcs.resize(size_t(event) + 1, 0);
    m.eventProcs[size_t(event)] = key;
}
}  // namespace

EnemyModel ProximityGlowModel(int32_t matchValue)
{
    EnemyModel m = Model(EnemyLayout::ProximityGlow, {0x33000ffau, 0x33001003u, 0x33000ffdu});
    OnEvent(m, 5, 0x33001003u);
    m.initTracks[0] = 0x33000ffdu;
    m.Set(objects::glow::mi_MatchValue, matchValue);
    return m;
}

EnemyModel CurvePreviewModel(Vec3 p0, Vec3 p1, Vec3 p2, bool show)
{
    using namespace objects::curve;
    EnemyModel m = Model(EnemyLayout::CurvePreview, {0x0a000443u, 0x0a000447u});
    m.initTracks[4] = 0x0a000443u;
    m.Set(mv_CurveP0, p0);
    m.Set(mv_CurveP1, p1);
    m.Set(mv_CurveP2, p2);
    // The flag is stored as the integer 1 or 0.
    m.Set(mb_ShowCurve, show ? 1 : 0);
    return m;
}

EnemyModel TiltingPostModel(const float (&leanDegrees)[4])
{
    EnemyModel m = Model(EnemyLayout::TiltingPost,
                         {0x057cca7eu, 0x057cca7fu, 0x057cca80u, 0x057cca81u, 0x057cca82u, 0x057cca9fu});
    OnEvent(m, 5, 0x057cca80u);
    // The angles are stored in degrees, unconverted, in the caller's order: leanDegrees[2] goes to
    // element 2.
    for (int32_t i = 0; i < 4; ++i) m.Set(objects::post::maf_LeanAngle, i, leanDegrees[i]);
    return m;
}

EnemyModel MotionSoundModel(int32_t sound, float threshold)
{
    using namespace objects::motionsound;
    EnemyModel m = Model(EnemyLayout::MotionSound, {0x060015dcu, 0x060015ddu});
    OnEvent(m, 5, 0x060015ddu);
    m.Set(mk_Sound, sound);
    m.Set(mf_MotionThreshold, threshold);
    return m;
}

EnemyModel GlowFadeModel(uint32_t glowingKey)
{
    EnemyModel m = Model(EnemyLayout::GlowFade, {0x330057eeu, 0x330057f1u});
    OnEvent(m, 5, 0x330057f1u);
    // Key 0 means no object, and the reference is then left unset.
    if (glowingKey) m.SetKey(objects::glowfade::mo_Glowing, glowingKey);
    return m;
}

EnemyModel PoseFollowerModel(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
{
    using namespace objects::posefollow;
    EnemyModel m = Model(EnemyLayout::PoseFollower, {0x330011f3u});
    m.initTracks[0] = 0x330011f3u;
    // Pairs beyond the fixed and extra places together are ignored, which keeps the indices below
    // within both sets of arrays.
    for (size_t i = 0; i < pairs.size() && i < size_t(kFixedPairs + kExtraPairs); ++i)
    {
        const int32_t n = int32_t(i);
        if (n < kFixedPairs)
        {
            m.SetKey(mao_Source, n, pairs[i].first);
            m.SetKey(mao_Follower, n, pairs[i].second);
        }
        else
        {
            // The extra arrays count from 0 again, so the pair at index kFixedPairs lands in their
            // element 0.
            m.SetKey(mao_SourceExtra, n - kFixedPairs, pairs[i].first);
            m.SetKey(mao_FollowerExtra, n - kFixedPairs, pairs[i].second);
        }
    }
    return m;
}

EnemyModel MessageRelayModel(const uint32_t (&outputs)[2], const uint32_t (&inputs)[2])
{
    using namespace objects::relay;
    EnemyModel m = Model(EnemyLayout::MessageRelay, {0x700003d7u});
    m.initTracks[0] = 0x700003d7u;
    for (int32_t i = 0; i < 2; ++i)
    {
        // An absent entry is skipped without closing the gap: outputs of 0 and K leave place 0
        // unset and put K in place 1.
        if (outputs[i]) m.SetKey(mao_Output, i, outputs[i]);
        if (inputs[i]) m.SetKey(mao_Input, i, inputs[i]);
    }
    return m;
}

EnemyModel HoverFollowerModel(uint32_t anchorKey)
{
    EnemyModel m = Model(EnemyLayout::HoverFollower, {0x700000f9u, 0x700000fbu});
    m.initTracks[0] = 0x700000f9u;
    // The anchor is written without a test for 0, so a caller should pass a real object key.
    m.SetKey(objects::hover::mo_Anchor, anchorKey);
    return m;
}

EnemyModel ChanceSetModel(const uint32_t (&members)[5], const int32_t (&values)[5], const int32_t (&percents)[5],
                          int32_t amount)
{
    using namespace objects::chance;
    EnemyModel m = Model(EnemyLayout::ChanceSet, {0x700000fau});
    OnEvent(m, 5, 0x700000fau);
    // The arguments hold five entries each, so kMembers must not exceed 5.
    for (int32_t i = 0; i < kMembers; ++i)
    {
        if (members[i]) m.SetKey(mao_Member, i, members[i]);
        // Value and percentage are written even for an absent member, so the places of all three
        // arrays stay aligned.
        m.Set(mai_Value, i, values[i]);
        m.Set(mai_Percent, i, percents[i]);
    }
    m.Set(mi_Amount, amount);
    return m;
}

EnemyModel PairedAnimatorModel(uint32_t leaderKey, uint32_t secondKey, bool runFromStart)
{
    using namespace objects::paired;
    EnemyModel m = Model(EnemyLayout::PairedAnimator, {0x32002b5au, 0x32002b55u, 0x32002b5cu});
    OnEvent(m, 5, 0x32002b55u);
    m.SetKey(mo_Leader, leaderKey);
    m.SetKey(mo_Second, secondKey);
    m.Set(mb_RunFromStart, runFromStart ? 1 : 0);
    m.Set(mi_LastItem, -1);
    return m;
}

EnemyModel WorldPortalModel(uint32_t worldListKey, uint32_t destWorldKey, int32_t loaderFlag, int32_t ownerKey)
{
    using namespace objects::portal;
    EnemyModel m = Model(EnemyLayout::WorldPortal, {0x03001e43u, 0x2b014dc3u, 0x32014ba7u});
    OnEvent(m, 5, 0x03001e43u);
    // This second binding extends the event table by one entry and leaves event 5 as bound above.
    OnEvent(m, 6, 0x32014ba7u);
    m.initTracks[0] = 0x2b014dc3u;
    // The world keys are held in integer variables, so they are cast and stored with Set, not as
    // object references with SetKey.
    m.Set(mk_WorldList, int32_t(worldListKey));
    m.Set(mk_DestWorld, int32_t(destWorldKey));
    m.Set(mi_LoaderFlag, loaderFlag);
    m.Set(mk_owner, ownerKey);
    return m;
}

EnemyModel MovieTriggerModel(int32_t kind, int32_t number, int32_t awaited, int32_t toSend,
                              const uint32_t (&receivers)[2])
{
    using namespace objects::movie;
    EnemyModel m = Model(EnemyLayout::MovieTrigger, {0x320036c3u, 0x320036c6u, 0x320036c7u});
    OnEvent(m, 5, 0x320036c6u);
    m.initTracks[0] = 0x320036c7u;
    m.Set(i_MovieKind, kind);
    m.Set(i_MovieNumber, number);
    // Both messages arrive already packed and are stored unchanged: id 901 with value 3 is 3 *
    // 65536 + 901 = 197509.
    m.Set(i_AwaitedMessage, awaited);
    m.Set(i_MessageToSend, toSend);
    for (int32_t i = 0; i < 2; ++i)
        if (receivers[i]) m.SetKey(ao_Receivers, i, receivers[i]);
    return m;
}

// The multi-material refers to its two sub-materials by key, so multiKey + 1 and multiKey + 2 must
// be free for them. For 0x100 the files are 0x100, 0x101 and 0x102.
std::vector<std::pair<uint32_t, std::string>> GlowMaterialFiles(uint32_t multiKey)
{
    std::vector<std::pair<uint32_t, std::string>> files;
    LayeredMaterial sub;
    sub.layers.resize(1);
    sub.layers[0].flags = 0x800;
    files.emplace_back(multiKey, WriteMultiMaterial({multiKey + 1, multiKey + 2}));
    // Both sub-materials are written from the same description, so they differ only in their keys.
    files.emplace_back(multiKey + 1, WriteLayeredMaterial(sub, 4));
    files.emplace_back(multiKey + 2, WriteLayeredMaterial(sub, 4));
    return files;
}

void ShowMaterial(Gao& gao, uint32_t materialKey)
{
    constexpr uint32_t kVisual = 0x4000;
    // The bit is added with OR so that the object's other identity bits are kept.
    gao.identity |= kVisual;
    gao.visual.materialKey = materialKey;
}
}  // namespace contentkit
