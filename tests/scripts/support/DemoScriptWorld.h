#pragma once
// The demo data as the demo builder writes it, loaded in the test's process
// through the engine's own readers: the graphics tables, the container, the
// compiled-script registry and the demo's start list. Everything it sets up
// is taken down again when it goes out of scope (worlds, factory records,
// dynamic AI functions, the frame time, the main actors).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

namespace scrdemotest
{
class DemoScriptWorld
{
public:
    DemoScriptWorld();
    ~DemoScriptWorld();
    DemoScriptWorld(const DemoScriptWorld&) = delete;
    DemoScriptWorld& operator=(const DemoScriptWorld&) = delete;

    /// Builds the demo data (the builder's options given) and loads its start
    /// list; a failure fails the test (then World() is null).
    void Load(const std::vector<std::string>& builderOptions = {});
    WOR_tdst_World* World() const { return m_World; }
    /// The loaded object of a content key, or null.
    static OBJ_tdst_GameObject* Object(uint32_t key);

private:
    struct Opened;
    kootest::TempDir m_Dir;
    std::unique_ptr<Opened> m_Opened;
    WOR_tdst_World* m_World = nullptr;
    float m_FrameTime;
    OBJ_tdst_GameObject* m_MainActors[2];
};

/// The engine's world call on the world, n frames of 1/60 s.
void Frames(WOR_tdst_World* world, int n);
/// The events a loaded list gets from the engine's frame (initialisation and
/// registration), the one-shot mark then cleared as the frame clears it.
void Started();
/// A script's reload request as the engine's loop serves it: the worlds
/// reset, then their start events.
void Reload();
}  // namespace scrdemotest
