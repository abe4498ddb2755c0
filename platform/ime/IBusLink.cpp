// IBus over the daemon's own bus (see ImeLinks.h). Its keycodes are the
// kernel's (the X keycode - 8); its texts are IBusText structures.
#include "platform/ime/DBusConnection.h"
#include "platform/ime/ImeLinks.h"

#include <ibus.h>

namespace plat::ime {

namespace {

constexpr const char* kService = "org.freedesktop.IBus";
constexpr const char* kPath = "/org/freedesktop/IBus";
constexpr const char* kContext = "org.freedesktop.IBus.InputContext";
constexpr u32 kReleaseMask = 1u << 30;
// A daemon that does not give a context within this is tried again later.
constexpr std::uint32_t kConnectMs = 1000;
// The composition drawn by the client and the focus told to it.
constexpr u32 kCapabilities = IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_FOCUS;

// The text of an IBusText: a variant holding (sa{sv}sv), the name
// "IBusText", attachments, the text, its attributes.
std::string IBusTextOf(ArgReader& args) {
    ArgReader v = args.Enter();
    ArgReader s = v.Enter();
    if (s.String() != "IBusText") return {};
    s.Skip();
    return s.String();
}

class IBusLink final : public BusLink {
public:
    explicit IBusLink(std::unique_ptr<Bus> bus) : BusLink(std::move(bus), kConnectMs) {}

    const char* Name() const override { return "ibus"; }

    u32 Create() override {
        DBusMessage* create =
            dbus_message_new_method_call(kService, kPath, "org.freedesktop.IBus", "CreateInputContext");
        const char* client = "pdrome";
        if (create) dbus_message_append_args(create, DBUS_TYPE_STRING, &client, DBUS_TYPE_INVALID);
        return create_ = bus_->Send(create);
    }

    u32 ProcessKey(const KeyStroke& k) override {
        DBusMessage* m = Call("ProcessKeyEvent");
        dbus_uint32_t keyval = k.keysym, keycode = k.keycode >= 8 ? k.keycode - 8 : 0;
        dbus_uint32_t state = k.state | (k.release ? kReleaseMask : 0);
        if (m) dbus_message_append_args(m, DBUS_TYPE_UINT32, &keyval, DBUS_TYPE_UINT32, &keycode, DBUS_TYPE_UINT32,
                                        &state, DBUS_TYPE_INVALID);
        return bus_->Send(m);
    }
    u32 FocusIn() override { return bus_->Send(Call("FocusIn")); }
    u32 FocusOut() override { return bus_->Send(Call("FocusOut")); }
    void SetCursor(const Rect& r) override { SendRect(Call("SetCursorLocation"), r); }

private:
    bool Created(DBusMessage* reply) override {
        ArgReader args(reply);
        context_ = args.String();
        if (!args.Ok() || context_.empty()) return false;
        // Its signals, and only its: another client of the daemon has its
        // own context.
        bus_->AddMatch("type='signal',interface='" + std::string(kContext) + "',path='" + context_ + "'");
        DBusMessage* caps = Call("SetCapabilities");
        dbus_uint32_t flags = kCapabilities;
        if (caps) dbus_message_append_args(caps, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
        return SendNoReply(caps) != 0;
    }

    DBusMessage* Call(const char* method) const {
        return dbus_message_new_method_call(kService, context_.c_str(), kContext, method);
    }

    bool Translate(DBusMessage* m, Message& out) override {
        if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_SIGNAL) return false;
        const char* path = dbus_message_get_path(m);
        if (!path || context_ != path) return false;
        ArgReader args(m);
        if (dbus_message_is_signal(m, kContext, "CommitText")) {
            out.kind = Message::Kind::Commit;
            out.utf8 = IBusTextOf(args);
            return args.Ok() && !out.utf8.empty();
        }
        if (dbus_message_is_signal(m, kContext, "UpdatePreeditText")) {
            preedit_ = IBusTextOf(args);
            args.Uint32();  // the cursor within it
            visible_ = args.Bool();
            if (!args.Ok()) return false;
            out.kind = Message::Kind::Preedit;
            out.utf8 = visible_ ? preedit_ : std::string();
            return true;
        }
        if (dbus_message_is_signal(m, kContext, "ShowPreeditText") ||
            dbus_message_is_signal(m, kContext, "HidePreeditText")) {
            visible_ = dbus_message_is_signal(m, kContext, "ShowPreeditText");
            out.kind = Message::Kind::Preedit;
            out.utf8 = visible_ ? preedit_ : std::string();
            return true;
        }
        if (dbus_message_is_signal(m, kContext, "ForwardKeyEvent")) {
            out.kind = Message::Kind::Forward;
            out.key.keysym = args.Uint32();
            const u32 keycode = args.Uint32();
            const u32 state = args.Uint32();
            out.key.keycode = keycode ? keycode + 8 : 0;
            out.key.state = state & 0x1FFF;  // the X modifiers, not IBus's own marks
            out.key.release = (state & kReleaseMask) != 0;
            return args.Ok();
        }
        return false;
    }

    std::string context_;
    std::string preedit_;
    bool visible_ = false;
};

}  // namespace

std::unique_ptr<Link> ConnectIBus(std::string& why) {
    // Read again at each try: a daemon started again writes a new address.
    const gchar* address = ibus_get_address();
    if (!address || !*address) {
        why = "no IBus daemon for this display";
        return nullptr;
    }
    std::unique_ptr<Bus> bus = Bus::Open(address, why);
    if (!bus) return nullptr;
    auto link = std::make_unique<IBusLink>(std::move(bus));
    if (!link->Create()) {
        why = "the IBus daemon went away";
        return nullptr;
    }
    return link;
}

}  // namespace plat::ime
