#include "lobbyui/CRaceRoomLink.h"

#include "client/frame/CMainFrame.h"
#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "lobbyui/CRaceScreen.h"
#include "lobbyui/controls/CPlayerSlot.h"
#include "race/scene/CGameScene.h"

#include <memory>

CRaceScreen* CRaceRoomLink::RacePage() const {
    auto* frame = dynamic_cast<CMainFrame*>(manager_.frame);
    return frame ? dynamic_cast<CRaceScreen*>(frame->GetPage(Page::Race)) : nullptr;
}

CPlayerSlot* CRaceRoomLink::Place(int slot) const {
    auto* frame = dynamic_cast<CMainFrame*>(manager_.frame);
    auto* room = frame ? dynamic_cast<IRoomPlayerSlots*>(frame->GetPage(Page::GameRoom)) : nullptr;
    return room && slot >= 0 && slot < 8 ? room->PlayerSlot(slot) : nullptr;
}

const PlayerInfo* CRaceRoomLink::SlotRecord(int slot) {
    if (slot < 0 || slot >= 8) return nullptr;
    if (CPlayerSlot* place = Place(slot)) return place->m_pPlayer;
    CTitleManager* title = manager_.title.get();
    return title ? &title->roomSlots[slot] : nullptr;
}

KSprite* CRaceRoomLink::SlotCarSprite(int slot) {
    CPlayerSlot* place = Place(slot);
    return place ? place->CarSprite() : nullptr;
}

const char* CRaceRoomLink::ChatText() {
    CRaceScreen* page = RacePage();
    return page ? page->GetChatText() : "";
}

void CRaceRoomLink::ClearChat() {
    if (CRaceScreen* page = RacePage()) page->ChatEdit().Clear();
}

void CRaceRoomLink::FocusChat() {
    if (CRaceScreen* page = RacePage()) page->ChatEdit().SetFocus();
}

RaceFactory WithRaceRoom(RaceFactory factory) {
    auto makeScene = factory.makeScene;
    if (!makeScene) return factory;
    factory.makeScene = [makeScene, link = std::shared_ptr<CRaceRoomLink>()](CClientManager& m) mutable {
        std::unique_ptr<IGameScene> scene = makeScene(m);
        if (auto* s = dynamic_cast<CGameScene*>(scene.get())) {
            link = std::make_shared<CRaceRoomLink>(m);
            s->Ctx().room = link.get();
        }
        return scene;
    };
    return factory;
}
