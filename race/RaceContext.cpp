/*
 * Answers the race's questions about the client by looking through the client manager at each call
 * and keeping nothing itself. The plain getters hand back what the manager holds at that moment,
 * which can be null, so their callers have to test it. Text, the sends and the effect calls make
 * that test themselves, so race code can call them in a scene that has no such devices.
 */
#include "race/RaceContext.h"

#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/sound/KSoundManager.h"
#include "engine/text/KStringTable.h"

CNetworkDevice* RaceContext::Network() const { return manager.network.get(); }
KSoundManager* RaceContext::Sound() const { return manager.sound.get(); }
KStringTable* RaceContext::Strings() const { return manager.strings.get(); }
CTitleManager* RaceContext::Title() const { return manager.title.get(); }
KResourceManager* RaceContext::Resources() const { return manager.resources.get(); }
KViewport* RaceContext::Viewport() const { return manager.viewport; }
KSprite* RaceContext::UiSprites() const { return manager.uiArchive; }
KSprite* RaceContext::EffectSprites() const { return manager.effectArchive; }
KSprite* RaceContext::ObserverSprites() const { return manager.objectArchive; }

const char* RaceContext::Text(const char* key) const {
    KStringTable* s = Strings();
    return s ? s->GetString(key) : "";
}

// Slots run from 0 to 7, and any other number gives null before an array is touched. A linked room
// decides alone: when it answers null, the title manager's slot is not tried instead.
const PlayerInfo* RaceContext::SlotRecord(int slot) const {
    if (slot < 0 || slot >= 8) return nullptr;
    if (room) return room->SlotRecord(slot);
    CTitleManager* t = Title();
    return t ? &t->roomSlots[slot] : nullptr;
}

const PlayerInfo* RaceContext::OwnRecord() const {
    CTitleManager* t = Title();
    return t ? t->ownInfo : nullptr;
}

void RaceContext::SendToGame(u8 type, const void* payload, u32 length) const {
    if (CNetworkDevice* n = Network()) n->SendToGame(type, payload, length, 0);
}

void RaceContext::SendToLobby(u8 type, const void* payload, u32 length) const {
    if (CNetworkDevice* n = Network()) n->SendToLobby(type, payload, length, 0);
}

void RaceContext::PlayEffect(const char* name, const char* file, u8 loop, float volume) const {
    if (KSoundManager* s = Sound()) s->PlayEffect(name, file, loop, 0, volume);
}

void RaceContext::StopEffect(const char* name) const {
    if (KSoundManager* s = Sound()) s->StopEffect(name);
}
