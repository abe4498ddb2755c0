#include "lobbyui/CRaceRoomLink.h"

#include "client/frame/CMainFrame.h"
#include "client/manager/CClientManager.h"
#include "client/title/CTitleManager.h"
#include "lobbyui/CGameRoomScreen.h"
#include "lobbyui/CRaceScreen.h"
#include "lobbyui/controls/CPlayerSlot.h"
#include "race/scene/CGameScene.h"

#include <memory>

CRaceScreen* CRaceRoomLink::RacePage() const {
    return frame_ ? dynamic_cast<CRaceScreen*>(frame_->GetPage(Page::Race)) : nullptr;
}

CPlayerSlot* CRaceRoomLink::Place(int slot) const {
    auto* room = frame_ ? dynamic_cast<CGameRoomScreen*>(frame_->GetPage(Page::GameRoom)) : nullptr;
    return room && slot >= 0 && slot < CGameRoomScreen::kSlots ? &room->Slot(slot) : nullptr;
}

const PlayerInfo* CRaceRoomLink::SlotRecord(int slot) {
    if (slot < 0 || slot >= 8) return nullptr;
    // A place shows the title manager's record of its slot; an empty place
    // reads that record too, which then holds nobody.
    CPlayerSlot* place = Place(slot);
    if (place && place->m_pPlayer) return place->m_pPlayer;
    return title_ ? &title_->roomSlots[slot] : nullptr;
}

KSprite* CRaceRoomLink::SlotCarSprite(int slot) {
    CPlayerSlot* place = Place(slot);
    return place ? place->CarSprite() : nullptr;
}

const char* CRaceRoomLink::ChatText() {
    CRaceScreen* page = RacePage();
    return page ? page->GetChatText() : "";
}

const char* CRaceRoomLink::ChatComposition() {
    CRaceScreen* page = RacePage();
    return page ? page->ChatEdit().Composition().c_str() : "";
}

void CRaceRoomLink::ClearChat() {
    if (CRaceScreen* page = RacePage()) page->ChatEdit().Clear();
}

void CRaceRoomLink::FocusChat() {
    if (CRaceScreen* page = RacePage()) page->ChatEdit().SetFocus();
}

void CRaceRoomLink::ReleaseChat() {
    // The page itself takes the focus: no edit has it, so no text is wanted
    // and the input method gets no key.
    CRaceScreen* page = RacePage();
    if (page && page->ChatEdit().HasFocus()) page->SetFocus();
}

RaceFactory WithRaceRoom(RaceFactory factory) {
    auto makeScene = factory.makeScene;
    if (!makeScene) return factory;
    factory.makeScene = [makeScene, link = std::shared_ptr<CRaceRoomLink>()](CClientManager& m) mutable {
        std::unique_ptr<IGameScene> scene = makeScene(m);
        if (auto* s = dynamic_cast<CGameScene*>(scene.get())) {
            // The main frame is attached before the devices are made.
            link = std::make_shared<CRaceRoomLink>(dynamic_cast<CMainFrame*>(m.frame), m.title.get());
            s->Ctx().room = link.get();
        }
        return scene;
    };
    return factory;
}
