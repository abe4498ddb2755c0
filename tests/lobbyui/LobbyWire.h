#pragma once
// A lobby connection of a network device to a listener on the loopback, so
// that a test reads back the exact requests the device sends.
#include "client/net/CNetworkDevice.h"
#include "engine/network/KConnection.h"
#include "engine/network/PacketKeyTable.h"
#include "platform/Net.h"
#include "platform/ServerIni.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lobbytest {

// The frames of the device's lobby connection, read back unscrambled.
struct Wire {
    explicit Wire(CNetworkDevice& device) : net(device) {
        std::string error;
        EXPECT_TRUE(LoadWireSettings(error, PD_SOURCE_DIR "/config")) << error;
        EXPECT_TRUE(listener.Listen());
        lobby.Init(1024);
        game.Init(0);
        net.Attach(&lobby, &game);
        EXPECT_TRUE(net.ConnectLobby("127.0.0.1", listener.Port()));
        peer = listener.Accept();
    }
    // The device forgets the connections, which go with the wire.
    ~Wire() {
        net.CloseAll();
        net.Attach(nullptr, nullptr);
    }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;
    // The next frame's type and payload.
    std::vector<u8> Next() {
        std::vector<u8> head(4);
        if (!Read(head.data(), 4)) return {};
        const std::size_t length = head[0] | (head[1] << 8);
        std::vector<u8> rest(length - 4);
        if (!Read(rest.data(), rest.size())) return {};
        const u8 key = head[2];
        std::vector<u8> out{static_cast<u8>(head[3] ^ PacketKeyTable::Key(key))};
        for (u8 b : rest) out.push_back(static_cast<u8>(b ^ PacketKeyTable::Key(key)));
        return out;
    }
    bool Read(u8* to, std::size_t n) {
        std::size_t got = 0;
        while (got < n && peer.WaitReadable(2000)) {
            const long k = peer.Recv(to + got, n - got);
            if (k <= 0) return false;
            got += static_cast<std::size_t>(k);
        }
        return got == n;
    }
    bool Quiet() { return !peer.WaitReadable(50); }
    plat::net::TcpListener listener;
    KConnection lobby, game;
    CNetworkDevice& net;
    plat::net::TcpSocket peer;
};

}  // namespace lobbytest
