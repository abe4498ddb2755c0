#include "client/title/CTitleManager.h"

#include <cstring>

CTitleManager::CTitleManager() { Reset(); }

bool CTitleManager::Init(void* window, void* instance) {
    window_ = window;
    instance_ = instance;
    return true;
}

void CTitleManager::Reset() { std::memset(loginTicket_, 0, sizeof loginTicket_); }

void CTitleManager::SetLaunchValues(const char* host, int port, const char* ticket) {
    std::memset(lobbyHost_, 0, sizeof lobbyHost_);
    std::memset(loginTicket_, 0, sizeof loginTicket_);
    if (host) std::memcpy(lobbyHost_, host, strnlen(host, sizeof lobbyHost_ - 1));
    if (ticket) std::memcpy(loginTicket_, ticket, strnlen(ticket, sizeof loginTicket_ - 1));
    lobbyPort_ = port;
}

bool CTitleManager::OnPacket(u8, const u8*, u32) { return true; }
