#include "platform/ime/DBusConnection.h"

#include "platform/Clock.h"

#include <cstdlib>
#include <sys/stat.h>

namespace plat::ime {

namespace {

std::string ErrorText(DBusError& e) {
    std::string s = e.message ? e.message : (e.name ? e.name : "unknown error");
    dbus_error_free(&e);
    return s;
}

}  // namespace

std::unique_ptr<Bus> Bus::Open(const std::string& address, std::string& why) {
    // SDL's own D-Bus use may run on other threads of the process.
    dbus_threads_init_default();
    DBusError e;
    dbus_error_init(&e);
    ::DBusConnection* c = dbus_connection_open_private(address.c_str(), &e);
    if (!c) {
        why = ErrorText(e);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    if (!dbus_bus_register(c, &e)) {
        why = ErrorText(e);
        dbus_connection_close(c);
        dbus_connection_unref(c);
        return nullptr;
    }
    return std::unique_ptr<Bus>(new Bus(c));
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
    const bool sent = dbus_connection_get_is_connected(c_) && dbus_connection_send(c_, message, &serial);
    dbus_message_unref(message);
    if (!sent) return 0;
    dbus_connection_flush(c_);
    return serial;
}

DBusMessagePtr Bus::Call(DBusMessage* message, int timeoutMs, std::string& why) {
    if (!message) {
        why = "out of memory";
        return nullptr;
    }
    dbus_message_set_auto_start(message, FALSE);
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c_, message, timeoutMs, &e);
    dbus_message_unref(message);
    if (!reply) why = ErrorText(e);
    return DBusMessagePtr(reply);
}

void Bus::AddMatch(const std::string& rule) {
    // Not waited for: the bus applies it before anything sent after it.
    dbus_bus_add_match(c_, rule.c_str(), nullptr);
    dbus_connection_flush(c_);
}

DBusMessagePtr Bus::Next(std::uint32_t waitMs) {
    const std::uint32_t start = NowMs();
    for (;;) {
        if (DBusMessage* m = dbus_connection_pop_message(c_)) return DBusMessagePtr(m);
        const std::uint32_t spent = NowMs() - start;
        if (!dbus_connection_get_is_connected(c_)) return nullptr;
        if (spent >= waitMs) {
            // Whatever has come in already, without waiting.
            if (waitMs == 0 && dbus_connection_read_write(c_, 0))
                if (DBusMessage* m = dbus_connection_pop_message(c_)) return DBusMessagePtr(m);
            return nullptr;
        }
        if (!dbus_connection_read_write(c_, static_cast<int>(waitMs - spent))) {
            // Closed: what it queued before closing (its Disconnected notice
            // last) is still read.
            if (DBusMessage* m = dbus_connection_pop_message(c_)) return DBusMessagePtr(m);
            return nullptr;
        }
    }
}

bool Bus::Connected() const { return dbus_connection_get_is_connected(c_); }

std::string Bus::UniqueName() const {
    const char* n = dbus_bus_get_unique_name(c_);
    return n ? n : "";
}

// ---- BusLink

bool BusLink::Next(Message& out, std::uint32_t waitMs) {
    const std::uint32_t start = NowMs();
    while (!gone_) {
        const std::uint32_t spent = NowMs() - start;
        DBusMessagePtr m = bus_->Next(spent < waitMs ? waitMs - spent : 0);
        if (!m) {
            if (bus_->Connected()) return false;
            gone_ = true;
            out = Message{};
            out.kind = Message::Kind::Gone;
            return true;
        }
        out = Message{};
        if (dbus_message_is_signal(m.get(), DBUS_INTERFACE_LOCAL, "Disconnected")) {
            gone_ = true;
            out.kind = Message::Kind::Gone;
            return true;
        }
        if (TranslateAnswer(m.get(), out) || Translate(m.get(), out)) return true;
    }
    return false;
}

void BusLink::SendRect(DBusMessage* m, const Rect& r) {
    dbus_int32_t x = r.left, y = r.top, w = r.Width(), h = r.Height();
    if (m) {
        dbus_message_set_no_reply(m, TRUE);
        dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INT32, &w, DBUS_TYPE_INT32,
                                 &h, DBUS_TYPE_INVALID);
    }
    bus_->Send(m);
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
