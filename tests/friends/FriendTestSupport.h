#pragma once
// What the friend-list tests share: a messenger peer on the loopback that
// reads the frames the manager sends, and the notices a manager holds.
#include "friends/CFriendManager.h"
#include "friends/CMessengerConnection.h"
#include "friends/CNoticeQueue.h"
#include "platform/Cp949.h"
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace friendtest {

// A frame as the messenger server would read it.
struct Frame {
    u16 opcode = 0;
    std::vector<u8> payload;
    std::string Name(std::size_t at, std::size_t field) const {
        std::string s(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + field));
        return s.substr(0, s.find('\0'));
    }
};

class MessengerPeer {
public:
    // Connects the manager's request socket to a listener of its own.
    bool Attach(CMessengerConnection& messenger) {
        if (!listener_.Listen(0)) return false;
        if (!messenger.Socket(1)->Connect("127.0.0.1", listener_.Port(), 10000, 0)) return false;
        peer_ = listener_.Accept(2000);
        return peer_.IsOpen();
    }
    // The frames that arrived so far (waiting briefly for the first).
    std::vector<Frame> Frames(int waitMs = 200) {
        std::vector<Frame> out;
        while (peer_.WaitReadable(out.empty() ? waitMs : 20)) {
            u8 buf[4096];
            const long n = peer_.Recv(buf, sizeof buf);
            if (n <= 0) break;
            pending_.insert(pending_.end(), buf, buf + n);
            while (pending_.size() >= 8) {
                const std::size_t total = pending_[0] | (pending_[1] << 8);
                if (total < 8 || pending_.size() < total) break;
                Frame f;
                f.opcode = static_cast<u16>(pending_[4] | (pending_[5] << 8));
                f.payload.assign(pending_.begin() + 8, pending_.begin() + static_cast<long>(total));
                out.push_back(std::move(f));
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(total));
            }
        }
        return out;
    }

private:
    plat::net::TcpListener listener_;
    plat::net::TcpSocket peer_;
    std::vector<u8> pending_;
};

// The texts of the pending notices, oldest first (UTF-8), without removing them.
inline std::vector<std::string> NoticeTexts(const CNoticeQueue& q) {
    std::vector<std::string> out;
    CNoticeQueue copy = q;
    Notice n;
    while (copy.Peek(n) > 0) {
        out.push_back(plat::Cp949ToUtf8(n.text));
        copy.DropOldest();
    }
    return out;
}

}  // namespace friendtest
