/*
 * Lets a test run CClientManager against objects that note each call they care about and answer
 * from plain fields. The manager takes the network, input, scene and history as owning pointers,
 * so a test keeps a raw pointer to read them after a step; the frame is only lent by address.
 * Nothing here empties a recorded list, so counts run from construction unless the test clears
 * them.
 */
#pragma once
// Recording fakes of the devices the client manager drives.
#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/FrameServices.h"
#include "client/services/RaceServices.h"

#include <string>
#include <vector>

struct SentFrame {
    u8 type;
    std::vector<u8> payload;
    // True for SendToGame, false for SendToLobby. Both kinds share one list, so a check on the
    // type number has to look at this too.
    bool game = false;
};

// The network device's owner: its state, keep-alive clock, observer flag,
// own location, word filter, texts and race scene as fields.
class FakeOwner : public INetworkOwner {
public:
    ClientState State() const override { return state; }
    void ResetKeepAliveClock() override { keepAliveClock = 0.0f; }
    bool Observer() const override { return observer; }
    void OwnLocation(u8& c, u16& r, u8& s) const override {
        c = channel;
        r = room;
        s = slot;
    }
    bool FilterCatches(const char*) override { return catches; }
    // The key is ignored. The pointer is valid only until text is next changed.
    const char* Text(const char*) const override { return text.c_str(); }
    IGameScene* Scene() override { return scene; }

    ClientState state = ClientState::Title;
    float keepAliveClock = 0.0f;
    bool observer = false;
    u8 channel = 0, slot = 0;
    u16 room = 0xFFFF;
    bool catches = false;
    std::string text;
    // Borrowed, not owned; null until a test sets it.
    IGameScene* scene = nullptr;
};

class RecordingNetwork : public CNetworkDevice {
public:
    using CNetworkDevice::CNetworkDevice;
    // Copies the payload, so the record outlives the caller's buffer. The result is the payload
    // size plus 4: 30 bytes give 34.
    int SendToLobby(u8 type, const void* p, std::size_t n, int) override {
        sent.push_back({type, std::vector<u8>(static_cast<const u8*>(p), static_cast<const u8*>(p) + n), false});
        return static_cast<int>(n + 4);
    }
    int SendToGame(u8 type, const void* p, std::size_t n, int) override {
        sent.push_back({type, std::vector<u8>(static_cast<const u8*>(p), static_cast<const u8*>(p) + n), true});
        return static_cast<int>(n + 4);
    }
    int Poll() override {
        // Counted before the hook runs, so a hook that tests for polls == 2 acts during the second
        // poll. pollResult is read after the hook, which can therefore change the answer of its
        // own poll.
        ++polls;
        if (onPoll) onPoll();
        return pollResult;
    }
    // Counts lobby frames only; a frame of the same type sent to the game server is left out.
    int Count(u8 type) const {
        int n = 0;
        for (auto& f : sent) n += f.type == type && !f.game;
        return n;
    }
    std::vector<SentFrame> sent;
    int pollResult = 1;
    int polls = 0;
    std::function<void()> onPoll;
};

class FakeFrame : public IMainFrame {
public:
    bool StartUITimer() override { uiTimer = true; return true; }
    void StopUITimer() override { uiTimer = false; }
    bool StartLoginTimeout() override { return true; }
    void StopLoginTimeout() override {}
    Page CurrentPage() const override { return static_cast<Page>(page); }
    void SetPage(Page p) override { page = ToInt(p); }
    bool IsMessageBoxShown() const override { return boxShown; }
    void ShowMessageBox(const char* text, MessageBoxKind kind) override {
        // Nothing here sets this back to false; a test that wants the box gone must clear it.
        boxShown = true;
        // A null text is stored as an empty string, because a std::string cannot be built from
        // null.
        boxes.push_back({text ? text : "", kind});
    }
    void Close() override { ++closes; }

    u32 page = 0;  // the page number
    bool uiTimer = false;
    bool boxShown = false;
    int closes = 0;
    std::vector<std::pair<std::string, MessageBoxKind>> boxes;
};

class CountingInput : public IInputController {
public:
    bool Init(KDirectInput*) override { return true; }
    // One entry per step, so the size is the number of steps and the values are their lengths.
    void Poll(u32 stepMs) override { steps.push_back(stepMs); }
    void Reset() override {}
    std::vector<u32> steps;
};

class FakeScene : public IGameScene {
public:
    KPacketListener* Listener() override { return nullptr; }
    void Update(float) override { ++updates; }
    void Render(KViewport*) override { ++renders; }
    void Reset() override {}
    void ComputeRanks() override {}
    void OnPlayerLeft(u8, const char*) override {}
    bool HasDisplay() const override { return display; }
    int DisplayLineCount() const override { return static_cast<int>(lines.size()); }
    void AddChatLine(const ChatLine& l) override { lines.push_back(l); }
    bool display = true;
    int updates = 0;
    int renders = 0;
    std::vector<ChatLine> lines;
};

class FixedHistory : public IHistoryBuffer {
public:
    bool SetListener(IGameScene*) override { return true; }
    void Reset() override {}
    void Advance(u32) override {}
    bool GetCarEntry(u32, u8 car, HistoryCarEntry& out) const override {
        // Cars 0 to 7 exist. For any other number out is left untouched; the first argument plays
        // no part.
        if (car >= 8) return false;
        out = cars[car];
        return true;
    }
    HistoryCarEntry cars[8];
};
