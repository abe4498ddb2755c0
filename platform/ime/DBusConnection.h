#pragma once
// One private D-Bus connection (libdbus), serviced without ever blocking:
// calls are queued and written as the socket takes them, and the messages
// that came are read in the order they arrived, on the thread that owns
// it. The input-method links read their answers and signals this way,
// interleaved exactly as the input method sent them, with no thread of
// their own. Even the bus's Hello is only sent: its answer is read as any
// other.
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
    // A connection to the bus at that address (local sockets only: "unix:"),
    // its Hello sent. Null when the address cannot be reached at all; why
    // says so.
    static std::unique_ptr<Bus> Open(const std::string& address, std::string& why);
    // The session bus: DBUS_SESSION_BUS_ADDRESS, else the user bus at
    // $XDG_RUNTIME_DIR/bus. Never one started for the purpose (libdbus's
    // autolaunch would start a bus of its own).
    static std::unique_ptr<Bus> Session(std::string& why);
    ~Bus();

    // Queues the message; its serial, 0 when it could not be queued.
    u32 Send(DBusMessage* message);
    void AddMatch(const std::string& rule);
    // The next message that came, without waiting: what the socket holds is
    // read (for at most a few milliseconds; the rest on the next call), what
    // is queued written as far as the socket takes it. Null when none has
    // come, or the connection is closed (Connected false then).
    DBusMessagePtr Next();
    bool Connected() const;
    // The bus has answered the Hello.
    bool Registered() const { return registered_; }

private:
    explicit Bus(DBusConnection* c) : c_(c) {}
    // Reads or writes what the socket allows now; false when it allows nothing.
    bool Service();
    DBusConnection* c_;
    u32 hello_ = 0;
    bool registered_ = false;
};

// A link over one bus: the input context is asked for as the connection is
// made (Create), and the link is Ready when it is given (Created); its
// messages, read in arrival order, become the link's messages (Translate:
// false for one that means nothing to it). A closed connection, a refused
// context, or none given within connectMs, is Gone.
class BusLink : public Link {
public:
    BusLink(std::unique_ptr<Bus> bus, std::uint32_t connectMs);
    bool Ready() const override { return ready_; }
    bool Next(Message& out) override;

protected:
    // Starts the making of the input context: the serial of the call, 0
    // when it could not be sent. Called by the link's maker.
    virtual u32 Create() = 0;
    // The context is given (the answer to Create); false when it is unusable.
    virtual bool Created(DBusMessage* reply) = 0;
    virtual bool Translate(DBusMessage* m, Message& out) = 0;
    // The reply and error messages, the same for every link.
    static bool TranslateAnswer(DBusMessage* m, Message& out);
    // Sends a call that takes the caret's rectangle (x, y, width, height) and
    // wants no answer; m may be null (it could not be made).
    void SendRect(DBusMessage* m, const Rect& r);
    // A call that wants no answer.
    u32 SendNoReply(DBusMessage* m);

    std::unique_ptr<Bus> bus_;
    bool gone_ = false;
    bool ready_ = false;
    u32 create_ = 0;

private:
    bool End(Message& out);
    std::uint32_t startedMs_;
    std::uint32_t connectMs_;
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
