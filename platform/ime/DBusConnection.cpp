#include "platform/ime/DBusConnection.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>

namespace plat::ime {

namespace {

std::string ErrorText(DBusError& e) {
    std::string s = e.message ? e.message : (e.name ? e.name : "unknown error");
    dbus_error_free(&e);
    return s;
}

// Reads of the socket a Next may make (each a few kilobytes): a message of a
// megabyte comes in over several steps, never in one.
constexpr int kServicesPerNext = 64;

}  // namespace

std::unique_ptr<Bus> Bus::Open(const std::string& address, std::string& why) {
    // Only local sockets: libdbus connects a TCP address (or starts a bus,
    // for "autolaunch:") before it returns, which a distant or absent peer
    // would make a wait of the main thread.
    for (std::size_t at = 0; at <= address.size();) {
        const std::size_t end = std::min(address.find(';', at), address.size());
        if (end > at && address.compare(at, 5, "unix:") != 0) {
            why = "not a local address: " + address;
            return nullptr;
        }
        at = end + 1;
    }
    // SDL's own D-Bus use may run on other threads of the process.
    dbus_threads_init_default();
    DBusError e;
    dbus_error_init(&e);
    // A local socket: connected at once, or refused at once. What follows
    // (the authentication, the Hello) is read as it comes.
    ::DBusConnection* c = dbus_connection_open_private(address.c_str(), &e);
    if (!c) {
        why = ErrorText(e);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    std::unique_ptr<Bus> bus(new Bus(c));
    bus->hello_ = bus->Send(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                         "Hello"));
    if (!bus->hello_) {
        why = "the bus took no Hello";
        return nullptr;
    }
    return bus;
}

std::unique_ptr<Bus> Bus::Session(std::string& why) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return Open(address, why);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    if (runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return Open("unix:path=" + socket, why);
    }
    why = "no session bus";
    return nullptr;
}

Bus::~Bus() {
    dbus_connection_close(c_);
    dbus_connection_unref(c_);
}

u32 Bus::Send(DBusMessage* message) {
    if (!message) return 0;
    // Never the bus's start of an input method the desktop did not start
    // (fcitx5 installs a service file that would).
    dbus_message_set_auto_start(message, FALSE);
    dbus_uint32_t serial = 0;
    // Queued, and written as far as the socket takes it now; never flushed
    // (a peer that reads nothing would hold the flush).
    const bool sent = dbus_connection_get_is_connected(c_) && dbus_connection_send(c_, message, &serial);
    dbus_message_unref(message);
    return sent ? serial : 0;
}

void Bus::AddMatch(const std::string& rule) {
    // Not waited for: the bus applies it before anything sent after it.
    dbus_bus_add_match(c_, rule.c_str(), nullptr);
}

bool Bus::Service() {
    int fd = -1;
    if (!dbus_connection_get_is_connected(c_) || !dbus_connection_get_socket(c_, &fd) || fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (dbus_connection_has_messages_to_send(c_)) p.events |= POLLOUT;
    if (poll(&p, 1, 0) <= 0 || p.revents == 0) return false;
    dbus_connection_read_write(c_, 0);
    return true;
}

DBusMessagePtr Bus::Next() {
    for (int i = 0;; ++i) {
        while (DBusMessage* m = dbus_connection_pop_message(c_)) {
            if (!registered_ && hello_ && dbus_message_get_reply_serial(m) == hello_) {
                // The bus's name for this connection; libdbus wants to know it.
                const char* name = nullptr;
                if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                    dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) && name) {
                    dbus_bus_set_unique_name(c_, name);
                    registered_ = true;
                    dbus_message_unref(m);
                    continue;
                }
            }
            return DBusMessagePtr(m);
        }
        if (i >= kServicesPerNext || !Service()) return nullptr;
    }
}

bool Bus::Connected() const { return dbus_connection_get_is_connected(c_); }

// ---- BusLink

BusLink::BusLink(std::unique_ptr<Bus> bus, std::uint32_t connectMs)
    : bus_(std::move(bus)), startedMs_(NowMs()), connectMs_(connectMs) {}

bool BusLink::End(Message& out) {
    gone_ = true;
    ready_ = false;
    out = Message{};
    out.kind = Message::Kind::Gone;
    return true;
}

bool BusLink::Next(Message& out) {
    while (!gone_) {
        if (!ready_ && NowMs() - startedMs_ >= connectMs_) return End(out);
        DBusMessagePtr m = bus_->Next();
        if (!m) {
            if (bus_->Connected()) return false;
            return End(out);
        }
        out = Message{};
        if (dbus_message_is_signal(m.get(), DBUS_INTERFACE_LOCAL, "Disconnected")) return End(out);
        if (!ready_) {
            // Until the context is given, only its answer counts.
            if (!create_ || dbus_message_get_reply_serial(m.get()) != create_) continue;
            if (dbus_message_get_type(m.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN || !Created(m.get()))
                return End(out);
            ready_ = true;
            out.kind = Message::Kind::Ready;
            return true;
        }
        if (TranslateAnswer(m.get(), out) || Translate(m.get(), out)) return true;
    }
    return false;
}

u32 BusLink::SendNoReply(DBusMessage* m) {
    if (m) dbus_message_set_no_reply(m, TRUE);
    return bus_->Send(m);
}

void BusLink::SendRect(DBusMessage* m, const Rect& r) {
    dbus_int32_t x = r.left, y = r.top, w = r.Width(), h = r.Height();
    if (m) dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INT32, &w, DBUS_TYPE_INT32,
                                    &h, DBUS_TYPE_INVALID);
    SendNoReply(m);
}

bool BusLink::TranslateAnswer(DBusMessage* m, Message& out) {
    switch (dbus_message_get_type(m)) {
    case DBUS_MESSAGE_TYPE_METHOD_RETURN: {
        out.kind = Message::Kind::Reply;
        out.serial = dbus_message_get_reply_serial(m);
        ArgReader args(m);
        out.handled = args.Type() == DBUS_TYPE_BOOLEAN && args.Bool();
        return true;
    }
    case DBUS_MESSAGE_TYPE_ERROR:
        out.kind = Message::Kind::Failed;
        out.serial = dbus_message_get_reply_serial(m);
        return true;
    default: return false;
    }
}

// ---- ArgReader

bool ArgReader::Expect(int type) {
    if (!ok_ || dbus_message_iter_get_arg_type(&it_) != type) {
        ok_ = false;
        return false;
    }
    return true;
}

void ArgReader::Skip() {
    if (ok_) dbus_message_iter_next(&it_);
}

u32 ArgReader::Uint32() {
    dbus_uint32_t v = 0;
    if (!Expect(DBUS_TYPE_UINT32)) return 0;
    dbus_message_iter_get_basic(&it_, &v);
    dbus_message_iter_next(&it_);
    return v;
}

bool ArgReader::Bool() {
    dbus_bool_t v = 0;
    if (!Expect(DBUS_TYPE_BOOLEAN)) return false;
    dbus_message_iter_get_basic(&it_, &v);
    dbus_message_iter_next(&it_);
    return v != 0;
}

std::string ArgReader::String() {
    const char* v = nullptr;
    const int t = ok_ ? dbus_message_iter_get_arg_type(&it_) : DBUS_TYPE_INVALID;
    if (t != DBUS_TYPE_STRING && t != DBUS_TYPE_OBJECT_PATH) {
        ok_ = false;
        return {};
    }
    dbus_message_iter_get_basic(&it_, &v);
    dbus_message_iter_next(&it_);
    return v ? v : "";
}

ArgReader ArgReader::Enter() {
    ArgReader inner;
    const int t = ok_ ? dbus_message_iter_get_arg_type(&it_) : DBUS_TYPE_INVALID;
    if (t != DBUS_TYPE_VARIANT && t != DBUS_TYPE_STRUCT && t != DBUS_TYPE_ARRAY) {
        ok_ = false;
        return inner;
    }
    dbus_message_iter_recurse(&it_, &inner.it_);
    inner.ok_ = true;
    dbus_message_iter_next(&it_);
    return inner;
}

}  // namespace plat::ime
