// fcitx5 over its own interface on the session bus (see ImeLinks.h). Its
// keycodes are X keycodes; a key it hands back comes by keysym only.
#include "platform/ime/DBusConnection.h"
#include "platform/ime/ImeLinks.h"

namespace plat::ime {

namespace {

constexpr const char* kService = "org.fcitx.Fcitx5";
constexpr const char* kMethodPath = "/org/freedesktop/portal/inputmethod";
constexpr const char* kMethod = "org.fcitx.Fcitx.InputMethod1";
constexpr const char* kContext = "org.fcitx.Fcitx.InputContext1";
// Its capability bits: the composition drawn by the client, as runs of text.
constexpr dbus_uint64_t kPreedit = 1ull << 1, kFormattedPreedit = 1ull << 4;
// One that does not give a context within this is tried again later.
constexpr std::uint32_t kConnectMs = 1000;

class FcitxLink final : public BusLink {
public:
    explicit FcitxLink(std::unique_ptr<Bus> bus) : BusLink(std::move(bus), kConnectMs) {}

    const char* Name() const override { return "fcitx5"; }

    u32 Create() override {
        DBusMessage* create = dbus_message_new_method_call(kService, kMethodPath, kMethod, "CreateInputContext");
        if (create) {
            DBusMessageIter args, array, pair;
            dbus_message_iter_init_append(create, &args);
            dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(ss)", &array);
            // Its candidate window is placed in the X screen's coordinates.
            const char* fields[][2] = {{"program", "pdrome.exe"}, {"display", "x11:"}};
            for (const auto& f : fields) {
                dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &pair);
                dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &f[0]);
                dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &f[1]);
                dbus_message_iter_close_container(&array, &pair);
            }
            dbus_message_iter_close_container(&args, &array);
        }
        return create_ = bus_->Send(create);
    }

    u32 ProcessKey(const KeyStroke& k) override {
        DBusMessage* m = Call("ProcessKeyEvent");
        dbus_uint32_t keyval = k.keysym, keycode = k.keycode, state = k.state, time = 0;
        dbus_bool_t release = k.release;
        if (m) dbus_message_append_args(m, DBUS_TYPE_UINT32, &keyval, DBUS_TYPE_UINT32, &keycode, DBUS_TYPE_UINT32,
                                        &state, DBUS_TYPE_BOOLEAN, &release, DBUS_TYPE_UINT32, &time,
                                        DBUS_TYPE_INVALID);
        return bus_->Send(m);
    }
    u32 FocusIn() override { return bus_->Send(Call("FocusIn")); }
    u32 FocusOut() override { return bus_->Send(Call("FocusOut")); }
    void SetCursor(const Rect& r) override { SendRect(Call("SetCursorRect"), r); }

private:
    bool Created(DBusMessage* reply) override {
        ArgReader args(reply);
        context_ = args.String();
        const char* sender = dbus_message_get_sender(reply);
        if (!args.Ok() || context_.empty() || !sender) return false;
        owner_ = sender;
        // Its end, seen as its name's owner leaving the bus.
        bus_->AddMatch("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='" + owner_ + "'");
        DBusMessage* caps = Call("SetCapability");
        dbus_uint64_t flags = kPreedit | kFormattedPreedit;
        if (caps) dbus_message_append_args(caps, DBUS_TYPE_UINT64, &flags, DBUS_TYPE_INVALID);
        return SendNoReply(caps) != 0;
    }

    // Calls go to the instance that made the context: one started again
    // later has none of it.
    DBusMessage* Call(const char* method) const {
        return dbus_message_new_method_call(owner_.c_str(), context_.c_str(), kContext, method);
    }

    bool Translate(DBusMessage* m, Message& out) override {
        if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_SIGNAL) return false;
        ArgReader args(m);
        if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
            const std::string name = args.String();
            args.String();
            const std::string now = args.String();
            if (!args.Ok() || name != owner_ || !now.empty()) return false;
            gone_ = true;
            out.kind = Message::Kind::Gone;
            return true;
        }
        const char* path = dbus_message_get_path(m);
        if (!path || context_ != path) return false;
        if (dbus_message_is_signal(m, kContext, "CommitString")) {
            out.kind = Message::Kind::Commit;
            out.utf8 = args.String();
            return args.Ok() && !out.utf8.empty();
        }
        if (dbus_message_is_signal(m, kContext, "UpdateFormattedPreedit")) {
            // Runs of (text, format); the composition is their texts.
            ArgReader runs = args.Enter();
            while (runs.Ok() && runs.Type() == DBUS_TYPE_STRUCT) {
                ArgReader run = runs.Enter();
                out.utf8 += run.String();
            }
            if (!args.Ok()) return false;
            out.kind = Message::Kind::Preedit;
            return true;
        }
        if (dbus_message_is_signal(m, kContext, "ForwardKey")) {
            out.kind = Message::Kind::Forward;
            out.key.keysym = args.Uint32();
            out.key.state = args.Uint32() & 0x1FFF;  // the X modifiers, not fcitx's own marks
            out.key.release = args.Bool();
            return args.Ok();
        }
        return false;
    }

    std::string owner_;
    std::string context_;
};

}  // namespace

std::unique_ptr<Link> ConnectFcitx(std::string& why) {
    std::unique_ptr<Bus> bus = Bus::Session(why);
    if (!bus) return nullptr;
    auto link = std::make_unique<FcitxLink>(std::move(bus));
    if (!link->Create()) {
        why = "the session bus went away";
        return nullptr;
    }
    return link;
}

}  // namespace plat::ime
