// Arbitrary game-server messages through the race scene's dispatch, with
// race steps between them, in a race of four cars on the generated track.
// The input: frames of a type byte, a u8 length and that many bytes (cut at
// the end of the input), each handed over from a buffer of exactly its size;
// a type byte of 255 runs one race step instead. The world is built once; the
// history starts anew for every input.
#include "tests/race/RaceFixture.h"

#include <cstdlib>
#include <vector>


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static racetest::Client* w = [] {
        auto* c = new racetest::Client({0, 1, 2, 3}, 1);
        for (int k = 0; k < 4; ++k)
            for (u8& item : c->m.title->roomSlots[k].items) item = 2;
        c->Deliver(GameMessage::GameJoinResult, {0});
        return c;
    }();
    CClientManager& m = w->m;
    w->history->Reset();
    w->net->sent.clear();
    m.frameNumber = 0;
    m.waiting = 0;
    m.state = ClientState::Game;
    w->scene->resultsReceived = 0;
    m.title->gameLinkLossReason = 0;
    std::size_t i = 0;
    while (i < size) {
        const u8 type = data[i++];
        if (type == 255) {
            if (!m.waiting) m.UpdateGame(0.04f);
            continue;
        }
        std::size_t n = i < size ? data[i++] : 0;
        if (n > size - i) n = size - i;
        // A join result would build a new world: the one world serves every input.
        if (type == ToByte(GameMessage::GameJoinResult)) {
            i += n;
            continue;
        }
        std::vector<u8> payload(data + i, data + i + n);
        i += n;
        if (!w->scene->OnPacket(type, payload.data(), static_cast<u32>(payload.size()))) std::abort();
    }
    for (const SentFrame& f : w->net->sent)
        if (f.payload.size() > 4092) std::abort();
    return 0;
}
