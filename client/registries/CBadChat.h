#pragma once
// The chat word-list archive: a manager with a banner, a value and a list of
// entries, each a flag and a word, stored in the framework's archive format
// with the word scrambled. The classes are registered for dynamic creation,
// but nothing in the client creates, fills, loads or saves such an archive;
// the chat uses KWordFilter.
#include "client/registries/CArchive.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

// The framework's run-time class record of a serialisable class.
struct CBadChatRuntimeClass {
    const char* name;
    u16 schema;
    void* (*create)();
};

class CBadChat {
public:
    static constexpr u16 kSchema = 1;

    static const CBadChatRuntimeClass* GetRuntimeClass();
    static void* CreateObject();

    // The byte every stored word byte is XORed with. It only has to match
    // archives written by this program; a setting, so it can follow them.
    static void SetScrambleKey(u8 key);
    static u8 ScrambleKey();

    // Storing scrambles the word, writes flag and word, and unscrambles it
    // again; loading reads and then unscrambles. The word is plain text
    // while in memory. False when a load runs past the archive.
    bool Serialize(CArchive& ar);

    u32 flag = 0;
    std::string word;

private:
    void Scramble();
};

class CBadChatMan {
public:
    static constexpr u16 kSchema = 1;

    static const CBadChatRuntimeClass* GetRuntimeClass();
    static void* CreateObject();

    // The host named in the banner of a new manager (the chat-filter maker's
    // web host).
    static void SetBannerHost(std::string host);
    static const std::string& BannerHost();

    CBadChatMan();
    ~CBadChatMan();
    CBadChatMan(const CBadChatMan&) = delete;
    CBadChatMan& operator=(const CBadChatMan&) = delete;

    // Banner, value, then the list (element count and each entry as an
    // object reference with its data). A load that fails changes nothing.
    bool Serialize(CArchive& ar);
    void RemoveAll();

    std::string banner;
    u32 value = 0;
    std::vector<std::unique_ptr<CBadChat>> list;
};
