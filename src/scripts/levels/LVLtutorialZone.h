#pragma once
// Inside this folder: what a tutorial zone's rule works with (the zone's
// variables, the display object, the hero) and the steps the rules share.

#include <cstdint>

#include "scripts/levels/LVLtutorialVars.h"

struct OBJ_tdst_GameObject;

namespace lvl::zone
{
/// The zone's variables; null without a buffer that long.
TutorialZoneVars* Vars(OBJ_tdst_GameObject* object);

struct Zone
{
    Zone(OBJ_tdst_GameObject* self, TutorialZoneVars& v);
    bool Can(int32_t n) const;
    /// CanShow(n), then the request.
    void Req(int32_t n, const TutorialText& text) const;
    /// The request stored without a test.
    void Store(int32_t n, const TutorialText& text) const;
    bool Touch() const;
    void ToWait() const;
    /// Back to waiting when the zone no longer touches the hero (true then).
    bool Leave() const;
    void Clear() const;
    int32_t Test(void (*test)(OBJ_tdst_GameObject*, int32_t*)) const;
    /// The tutorial of the display's last selection step.
    int32_t Last() const;
    int32_t Counter(int32_t k) const;
    void SetCounter(int32_t k, int32_t value) const;
    void Start(float& timer) const;
    /// Starts the timer unless `i_Stage` says it was started.
    void StartOnce(float& timer);
    /// The timer's seconds have not elapsed.
    bool Before(float timer, float seconds) const;
    int32_t Action() const;
    int32_t HeroWord(uint32_t offset) const;
    float SightX() const;

    OBJ_tdst_GameObject* self;
    TutorialZoneVars& v;
    OBJ_tdst_GameObject* display;
    OBJ_tdst_GameObject* hero;
};

/// Runs the rule for the current object.
int RunRule(void (*rule)(Zone&));
}  // namespace lvl::zone
