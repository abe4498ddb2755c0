/*
 * Entries and their manager are written to and read from an archive as one stream, with each word
 * XORed in its stored form. The manager writes its banner, value and count, then lets each entry
 * write itself behind an object reference. Loading collects everything in locals and commits only
 * when the archive has not failed. The key and the banner host are shared by all instances.
 */
#include "client/registries/CBadChat.h"

namespace {
u8 g_scrambleKey = 0x5A;
std::string& Host() {
    static std::string host = "chatfilter.example";
    return host;
}
}  // namespace

const CBadChatRuntimeClass* CBadChat::GetRuntimeClass() {
    static const CBadChatRuntimeClass rc{"CBadChat", kSchema, &CBadChat::CreateObject};
    return &rc;
}

void* CBadChat::CreateObject() { return new CBadChat; }

void CBadChat::SetScrambleKey(u8 key) { g_scrambleKey = key; }
u8 CBadChat::ScrambleKey() { return g_scrambleKey; }

void CBadChat::Scramble() {
    // Entries with flag 0 keep their word as plain text in the archive too.
    if (word.empty() || flag < 1) return;
    // XOR is its own inverse, so one routine serves both ways: with key 0x5A, 0x61 becomes 0x3B
    // and then 0x61 again.
    for (char& c : word) c = static_cast<char>(static_cast<u8>(c) ^ g_scrambleKey);
}

bool CBadChat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        Scramble();
        ar.WriteU32(flag);
        ar.WriteString(word);
        Scramble();
        return true;
    }
    u32 f = ar.ReadU32();
    std::string w = ar.ReadString();
    if (ar.Failed()) return false;
    // The flag must be set before Scramble, which reads it to decide whether the word was stored
    // scrambled.
    flag = f;
    word = std::move(w);
    Scramble();
    return true;
}

const CBadChatRuntimeClass* CBadChatMan::GetRuntimeClass() {
    static const CBadChatRuntimeClass rc{"CBadChatMan", kSchema, &CBadChatMan::CreateObject};
    return &rc;
}

void* CBadChatMan::CreateObject() { return new CBadChatMan; }

void CBadChatMan::SetBannerHost(std::string host) { Host() = std::move(host); }
const std::string& CBadChatMan::BannerHost() { return Host(); }

// The host is copied into the banner here, so a later SetBannerHost leaves existing managers
// unchanged.
CBadChatMan::CBadChatMan() : banner("QUORVELLE PROGRAM (" + Host() + ")") { RemoveAll(); }

CBadChatMan::~CBadChatMan() { RemoveAll(); }

void CBadChatMan::RemoveAll() {
    list.clear();
    value = 0;
}

bool CBadChatMan::Serialize(CArchive& ar) {
    const char* entryClass = CBadChat::GetRuntimeClass()->name;
    if (ar.IsStoring()) {
        ar.WriteString(banner);
        ar.WriteU32(value);
        ar.WriteCount(list.size());
        for (auto& entry : list) {
            ar.WriteNewObject(entryClass, CBadChat::kSchema);
            entry->Serialize(ar);
        }
        return true;
    }
    std::string b = ar.ReadString();
    u32 v = ar.ReadU32();
    std::size_t n = ar.ReadCount();
    std::vector<std::unique_ptr<CBadChat>> loaded;
    // The failure check also ends the loop early when a damaged count is far larger than the data.
    for (std::size_t i = 0; i < n && !ar.Failed(); ++i) {
        if (!ar.ReadNewObject(entryClass, CBadChat::kSchema)) break;
        auto entry = std::make_unique<CBadChat>();
        if (!entry->Serialize(ar)) break;
        loaded.push_back(std::move(entry));
    }
    if (ar.Failed()) return false;
    banner = std::move(b);
    value = v;
    // The framework's list appends what it reads to what it holds.
    for (auto& entry : loaded) list.push_back(std::move(entry));
    return true;
}
