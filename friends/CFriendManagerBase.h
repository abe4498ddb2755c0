#pragma once
// The friend list's façade: it owns the friend and group tables, the
// messenger connection, the friend tree, the invitation throttle, the notice
// queue for the panels and a count of friend requests per name. Its
// operations are what the panels and the tree's context menu call: ask
// someone to become a friend, withdraw or delete a friend, create, delete and
// move groups, locate a friend, whisper, invite the checked friends to a
// chat. Every outcome is told to the player as a notice in Korean (the
// request counter's refusals as a plain message box).
//
// In this client the panels are never built and the messenger never
// connects: the client builds and tears the manager down, offers it every
// frame command (which it never takes) and tells it the GAME state; every
// messenger request fails quietly.
//
// Main thread only.
#include "engine/util/CStringHashPool.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <string>

class CFriendTable;
class CFriendGroupTable;
class CMessengerConnection;
class CMessengerPacketBuilder;
class CFriendTreeView;
class CInviteThrottle;
class CNoticeQueue;
class IFriendWindows;

// Its presence makes a session reset close the information panel and the
// notice box.
class CMessengerReserved {
public:
    virtual ~CMessengerReserved() = default;
};

struct RequestCountRecord {
    u8 zeros[24] = {};
    int count = 0;
    char key[260] = {};
    void Reset() { *this = RequestCountRecord{}; }
    const char* KeyOf() const { return key; }
};

class CFriendManagerBase {
public:
    static constexpr int kRequestNames = 50;
    static constexpr int kRequestBuckets = 128;
    static constexpr int kMaxRequestsPerName = 3;
    static constexpr int kNoticeKind = 2;
    // Notice buttons and actions.
    enum Button : int { kPlain = 0, kQuestion = 1, kPrompt = 2 };
    enum Action : int { kNone = 0, kCloseFriendPanel = 1, kAddFriend = 2, kAcceptFriend = 3, kDeleteFriend = 4,
                        kAcceptInvite = 5, kNothing = 6, kClosePanel = 7 };

    CFriendManagerBase();
    virtual ~CFriendManagerBase();
    CFriendManagerBase(const CFriendManagerBase&) = delete;
    CFriendManagerBase& operator=(const CFriendManagerBase&) = delete;

    // The menu commands of the main window: handed to the tree; non-zero
    // would mean taken (never, in this client).
    virtual int OnCommand(u32 message, std::uintptr_t wparam, std::intptr_t lparam);

    void RequestAddFriend(const char* name, int reRequest);
    void ConfirmDeleteFriend(const char* name);
    void RequestCreateGroup(const char* name);
    void RequestDeleteGroup(const char* name);
    void RequestMoveFriend(const char* name, const char* groupName);
    void RequestLocateFriend(const char* name);
    void InviteToChat(const char* names);
    // The number of checked friends; with join, their names separated by ",".
    int CollectCheckedNames(std::string& out, int join);
    void ChatWithChecked();
    void InviteChecked(u32 now);
    // True with fewer than two friends checked (out holds the names);
    // otherwise a notice, every check mark removed, false.
    bool GetSingleChecked(std::string& out, int join);
    void Whisper(const char* name);
    void GuildNotReady();
    void PostPrompt(const char* name);
    void SendStateReport(u32 value);
    // The notice box's OK: acts on the oldest notice, drops it and returns the
    // count that was pending; 0 when none was.
    int AnswerNotice(const char* answer);
    void ResetSession(int keepReport);
    void CloseAll(int keepReport);
    void ShowInfoPanel();
    // A plain notice.
    void PostMessage(const char* text);

    void SetWindows(IFriendWindows* windows) { windows_ = windows; }
    IFriendWindows* Windows() const { return windows_; }

    CFriendTable* Friends() const { return friends_.get(); }
    CFriendGroupTable* Groups() const { return groups_.get(); }
    CMessengerConnection* Messenger() const { return messenger_.get(); }
    CFriendTreeView* Tree() const { return tree_.get(); }
    CInviteThrottle* Throttle() const { return throttle_.get(); }
    CNoticeQueue* Notices() const { return notices_.get(); }
    const std::string& OwnName() const { return ownName_; }
    bool Deleting() const { return deleting_ != 0; }
    bool InGame() const { return inGame_ != 0; }
    // How often a name was asked for (0 when never).
    int RequestCount(const char* name) const;

protected:
    // Creates every missing member and sets the request counter up anew.
    void ResetMembers();
    // Deletes the members in the reverse order of their creation.
    void ReleaseMembers();
    CMessengerPacketBuilder* Builder() const;

    std::string ownName_;  // nothing in this client fills it
    u8 deleting_ = 0;      // set once a deletion went out; the answer that would clear it never comes
    u8 inGame_ = 0;

private:
    bool CountRequest(const char* name);

    std::unique_ptr<CFriendTable> friends_;
    std::unique_ptr<CFriendGroupTable> groups_;
    std::unique_ptr<CMessengerConnection> messenger_;
    std::unique_ptr<CFriendTreeView> tree_;
    std::unique_ptr<CInviteThrottle> throttle_;
    std::unique_ptr<CMessengerReserved> reserved_;
    std::unique_ptr<CNoticeQueue> notices_;
    CStringHashPoolOf<RequestCountRecord> requestCounts_;
    IFriendWindows* windows_ = nullptr;
};
