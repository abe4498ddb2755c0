// The title manager and a screen's view, wired by hand as a screen does it:
// no global, no client manager, only the services a message needs.
#include "client/title/CStandInViews.h"
#include "client/title/CTitleManager.h"
#include "tests/client/TitleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using titletest::ChannelList;
using titletest::Log;

// The channel screen as the lobby messages see it.
class RecordingChannelView : public IChannelView {
public:
    void ClearChannels() override { calls.push_back("clear"); }
    void AddChannel(const ChannelInfo& c) override {
        calls.push_back("add " + std::to_string(c.channel) + " " + c.name);
    }
    std::vector<std::string> calls;
};

class RecordingLobbyView : public ILobbyView {
public:
    void AddRoomRow(const RoomInfo& r) override { calls.push_back("room " + std::to_string(r.number) + " " + r.name); }
    std::vector<std::string> calls;
};

bool Deliver(CTitleManager& title, LobbyMessage type, const std::string& payload) {
    std::vector<u8> exact(payload.begin(), payload.end());
    return title.OnPacket(ToByte(type), exact.data(), static_cast<u32>(exact.size()));
}

TEST(LobbyViews, AChannelListReachesTheChannelViewThatRegisteredItself) {
    Log log;
    titletest::FakeFrame frame(log);
    auto title = std::make_unique<CTitleManager>();
    TitleServices services;
    services.frame = &frame;
    title->SetServices(services);
    RecordingChannelView channel;
    title->Views().channel = &channel;

    // A channel outside the table of 15 gets no row; every other view is
    // absent and does nothing.
    EXPECT_TRUE(Deliver(*title, LobbyMessage::ChannelList,
                        ChannelList({{1, "Alpha", 3, 300, 0, 5}, {20, "Beyond", 1, 1, 0, 21}, {3, "Beta", 7, 100, 6, 21}})));
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"clear", "add 1 Alpha", "add 3 Beta"}));
    EXPECT_EQ(title->channelCount, 2);
    // From the login page to the channel list: the login road's time-out ends.
    EXPECT_EQ(log, (Log{"stop-timeout", "page 2"}));
}

TEST(LobbyViews, AScreenThatRegistersReplacesOnlyItsOwnStandIn) {
    auto title = std::make_unique<CTitleManager>();
    CStandInViews standIns;
    standIns.Fill(title->Views());
    IGameRoomView* roomStandIn = title->Views().gameRoom;
    RecordingLobbyView lobby;
    title->Views().lobby = &lobby;

    // RoomUpdated of a new room: a row of the lobby's list.
    fixtures::Bytes b;
    b.U8(0).U16(77).U16(12).Str8("Fast lane").U8(1).U8(8).U8(0).U8(1).U8(0).U8(0).U8(0);
    for (int i = 0; i < 14; ++i) b.U8(0);
    b.U32(5);
    EXPECT_TRUE(Deliver(*title, LobbyMessage::RoomUpdated, b.str()));
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"room 12 Fast lane"}));
    EXPECT_EQ(title->Views().gameRoom, roomStandIn);
    EXPECT_NE(title->Views().lobbyChat, nullptr);
}

}  // namespace
