#pragma once
// One private D-Bus connection (libdbus), read message by message in the
// order the messages arrived, on the thread that owns it: the input-method
// links read their answers and signals this way, interleaved exactly as
// the input method sent them, with no thread of their own.
#include "platform/Types.h"
#include "platform/ime/ImeLink.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace plat::ime {

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using DBusMessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

class Bus {
public:
    // A bus at that address, registered with it (Hello). Null when it cannot
    // be reached; why says so.
    static std::unique_ptr<Bus> Open(const std::string& address, std::string& why);
    // The session bus: DBUS_SESSION_BUS_ADDRESS, else the user bus at
    // $XDG_RUNTIME_DIR/bus. Never one started for the purpose (libdbus's
    // autolaunch would start a bus of its own).
    static std::unique_ptr<Bus> Session(std::string& why);
    ~Bus();

    // Sends the message; its serial, 0 when it could not be sent.
    u32 Send(DBusMessage* message);
    // Sends and waits for the answer, for the set-up calls only: what else
    // arrives meanwhile stays queued for Next. Null on an error or time-out
    // (why says which).
    DBusMessagePtr Call(DBusMessage* message, int timeoutMs, std::string& why);
    void AddMatch(const std::string& rule);
    // The next message that arrived, waiting at most waitMs for one; null
    // when none came in that time, or the connection is closed (Connected
    // false then).
    DBusMessagePtr Next(std::uint32_t waitMs);
    bool Connected() const;
    // The bus's name for this connection.
    std::string UniqueName() const;

private:
    explicit Bus(DBusConnection* c) : c_(c) {}
    DBusConnection* c_;
};

// A link over one bus: its messages, read in arrival order, become the
// link's messages (Translate: false for one that means nothing to it); a
// closed connection is Gone.
class BusLink : public Link {
public:
    explicit BusLink(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
    bool Next(Message& out, std::uint32_t waitMs) override;

protected:
    virtual bool Translate(DBusMessage* m, Message& out) = 0;
    // The reply and error messages, the same for every link.
    static bool TranslateAnswer(DBusMessage* m, Message& out);
    // Sends a call that takes the caret's rectangle (x, y, width, height) and
    // wants no answer; m may be null (it could not be made).
    void SendRect(DBusMessage* m, const Rect& r);
    std::unique_ptr<Bus> bus_;
    bool gone_ = false;
};

// A message's arguments read in order; a read of the wrong type yields the
// type's zero and marks the reader bad.
class ArgReader {
public:
    explicit ArgReader(DBusMessage* m) { ok_ = m && dbus_message_iter_init(m, &it_); }
    bool Ok() const { return ok_; }
    u32 Uint32();
    bool Bool();
    std::string String();
    // Enters a variant, struct or array; the reader then reads inside it.
    ArgReader Enter();
    int Type() { return ok_ ? dbus_message_iter_get_arg_type(&it_) : DBUS_TYPE_INVALID; }
    void Skip();

private:
    ArgReader() = default;
    bool Expect(int type);
    DBusMessageIter it_{};
    bool ok_ = false;
};

}  // namespace plat::ime
