/*
 * Fills a RaceFactory with four makers and links what they build. Physics, input and history are
 * handed over as a unique_ptr while the scene's context keeps a plain pointer to them, so the
 * caller owns each part and must keep it alive as long as the race uses that context.
 */
#include "race/RaceFactory.h"

#include "client/manager/CClientManager.h"
#include "race/car/CCarPhysics.h"
#include "race/history/CHistoryBuffer.h"
#include "race/input/CInputDevice.h"
#include "race/scene/CGameScene.h"

namespace {

// The scene is made first; the later parts find it through the manager.
CGameScene* SceneOf(CClientManager& m) { return dynamic_cast<CGameScene*>(m.scene.get()); }

}  // namespace

RaceFactory MakeRaceFactory() {
    RaceFactory f;
    f.makeScene = [](CClientManager& m) -> std::unique_ptr<IGameScene> { return std::make_unique<CGameScene>(m); };
    // Without a CGameScene in the manager the part is still made, but no context points to it.
    f.makePhysics = [](CClientManager& m) -> std::unique_ptr<ICarPhysics> {
        auto p = std::make_unique<CCarPhysics>();
        if (CGameScene* s = SceneOf(m)) s->Ctx().physics = p.get();
        return p;
    };
    f.makeInput = [](CClientManager& m) -> std::unique_ptr<IInputController> {
        CGameScene* s = SceneOf(m);
        auto in = std::make_unique<CInputDevice>(m, s);
        if (s) s->Ctx().input = in.get();
        return in;
    };
    f.makeHistory = [](CClientManager& m) -> std::unique_ptr<IHistoryBuffer> {
        auto h = std::make_unique<CHistoryBuffer>();
        if (CGameScene* s = SceneOf(m)) s->Ctx().history = h.get();
        return h;
    };
    return f;
}
