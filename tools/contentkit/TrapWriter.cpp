#include "contentkit/TrapWriter.h"

#include "scripts/encounters/objects/BreakableVars.h"

namespace contentkit
{
EnemyModel SwingPoleModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::SwingPole;
    m.eventProcs = {0, 0, 0, 0, 0, 0x33000f8du};
    m.functionKeys = {0x33000f8du, 0x33000f9bu};
    return m;
}

EnemyModel BreakableModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Breakable;
    m.initTracks[0] = 0x0800146bu;
    m.eventProcs = {0, 0, 0, 0, 0, 0, 0x32001165u};
    m.functionKeys = {0x0800146au, 0x0800146bu, 0x3200c22cu, 0x3300015fu, 0x32001165u, 0x32034339u};
    m.Set(objects::breakable::mk_owner, -1);
    return m;
}
}  // namespace contentkit
