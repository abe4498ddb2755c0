/*
 * Turns user commands and answered notices into messenger requests and records their effect in the
 * friend table and the tree. A request is checked first, then sent through the builder that
 * messenger_ provides, and the user is told through the notice queue. Questions take two steps: a
 * notice is posted with an action code, and AnswerNotice later carries that action out.
 * ReleaseMembers leaves the member pointers null and windows_ may be unset, so their use is
 * guarded by tests.
 */
#include "friends/CFriendManagerBase.h"

#include "friends/CFriendGroupTable.h"
#include "friends/CFriendTable.h"
#include "friends/CFriendTreeView.h"
#include "friends/CInviteThrottle.h"
#include "friends/CMessengerConnection.h"
#include "friends/CMessengerPacketBuilder.h"
#include "friends/CNoticeQueue.h"
#include "friends/FriendTexts.h"
#include "friends/IFriendWindows.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"

#include <cstring>

using friendtext::Format;
using plat::KR;

namespace {
const char* OrEmpty(const char* s) { return s ? s : ""; }
}  // namespace

CFriendManagerBase::CFriendManagerBase() { ResetMembers(); }

CFriendManagerBase::~CFriendManagerBase() {
    ReleaseMembers();
    requestCounts_.Release();
}

// Creates only the members that are missing and keeps the others with their contents; the request
// counts start again from nothing.
void CFriendManagerBase::ResetMembers() {
    ownName_.clear();
    deleting_ = 0;
    inGame_ = 0;
    if (!friends_) friends_ = std::make_unique<CFriendTable>();
    if (!groups_) groups_ = std::make_unique<CFriendGroupTable>();
    if (!messenger_) messenger_ = std::make_unique<CMessengerConnection>();
    if (!tree_) tree_ = std::make_unique<CFriendTreeView>(*this);
    if (!throttle_) throttle_ = std::make_unique<CInviteThrottle>();
    if (!reserved_) reserved_ = std::make_unique<CMessengerReserved>();
    if (!notices_) notices_ = std::make_unique<CNoticeQueue>();
    requestCounts_.Release();
    requestCounts_.Init(kRequestNames, kRequestBuckets, kRequestNames);
}

// A second call finds null pointers and does nothing, so Shutdown and the destructor can both run
// it. The request counts are not touched here.
void CFriendManagerBase::ReleaseMembers() {
    notices_.reset();
    reserved_.reset();
    throttle_.reset();
    tree_.reset();
    messenger_.reset();
    groups_.reset();
    friends_.reset();
}

CMessengerPacketBuilder* CFriendManagerBase::Builder() const {
    return messenger_ ? &messenger_->Builder() : nullptr;
}

int CFriendManagerBase::OnCommand(u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
    return tree_ ? tree_->OnCommand(message, wparam, lparam) : 0;
}

void CFriendManagerBase::PostMessage(const char* text) {
    if (notices_) notices_->Post(kNoticeKind, text, kPlain, kNone, 0, 1, "", 0);
}

void CFriendManagerBase::PostPrompt(const char* name) {
    if (notices_)
        notices_->Post(kNoticeKind, KR("새로운 친구의 아이뒤를 입력하세요.").c_str(), kPrompt, kAddFriend, 2, 0,
                       OrEmpty(name), 0);
}

int CFriendManagerBase::RequestCount(const char* name) const {
    char key[260];
    // The key is cut to 259 bytes just as CountRequest cuts it, so a longer name still finds its
    // count.
    CStringHashPool::CopyKey(key, name);
    const RequestCountRecord* r = requestCounts_.Find(key);
    return r ? r->count : 0;
}

bool CFriendManagerBase::CountRequest(const char* name) {
    const std::string& caption = KR("친구 추가 실패");
    char key[260];
    CStringHashPool::CopyKey(key, name);
    if (RequestCountRecord* r = requestCounts_.Find(key)) {
        // The first request stores 1 and the count rises before this test, so kMaxRequestsPerName
        // requests pass; refused ones are counted too.
        if (++r->count > kMaxRequestsPerName) {
            plat::ShowMessageBox(plat::BoxKind::Ok, caption, KR("동일한 아이디로 3회이상 추가를 요청할 수 없습니다"), false);
            return false;
        }
        return true;
    }
    const int r = requestCounts_.Count() < kRequestNames ? requestCounts_.Insert(key) : -1;
    if (r < 0) {
        plat::ShowMessageBox(plat::BoxKind::Ok, caption, KR("더이상 친구 추가를 요청할 수 없습니다"), false);
        return false;
    }
    // Insert chains the record by the key's hash but stores no text, and Find compares the text,
    // so the key must be copied in at once.
    std::memcpy(requestCounts_.At(r)->key, key, sizeof key);
    requestCounts_.At(r)->count = 1;
    return true;
}

void CFriendManagerBase::RequestAddFriend(const char* nameIn, int reRequest) {
    const char* name = OrEmpty(nameIn);
    // Counting comes first, so a request turned down below for an empty name, a full table or the
    // user's own name still uses up one of that name's tries.
    if (!CountRequest(name)) return;
    if (!*name) {
        PostMessage(KR("=친구추가실패=\n친구 ID를 입력하세요").c_str());
        PostPrompt("");
        return;
    }
    if (!reRequest && friends_ && friends_->Count() >= CFriendTable::kCapacity) {
        PostMessage(Format(KR("=친구추가실패=\n등록할 수 있는 친구 %d명이 다 차있어 '%s'님을 등록할수 없습니다.").c_str(),
                           CFriendTable::kCapacity, name)
                        .c_str());
        return;
    }
    if (ownName_ == name) {
        PostMessage(KR("=친구추가실패=\n자기 자신을 등록할 수 없습니다.").c_str());
        PostPrompt("");
        return;
    }
    if (CMessengerPacketBuilder* b = Builder()) b->SendFriendAddRequest(name);
    int item = -1;
    // The tree comes first because the friend record stores the tree item, which the removal in
    // AnswerNotice needs; without a tree it stays -1. kRequestSent tells that removal that the
    // request is still unanswered.
    if (tree_ && groups_) item = tree_->AddFriend(groups_->GroupNameById(0), name, -1, CFriendTable::kRequestSent);
    if (friends_) friends_->AddFriend(name, -1, CFriendTable::kRequestSent, 0, item);
    if (tree_) tree_->ExpandGroupOf(item, 0);
    if (reRequest) {
        PostMessage(Format(KR("다시 '%s'님에게 친구 추가를 요청했습니다. \n'%s'님은 '%s'님을 친구삭제를 했기 때문에 "
                              "재수락 하지 않을 수 있습니다.")
                               .c_str(),
                           name, name, ownName_.c_str())
                        .c_str());
    } else {
        PostMessage(Format(KR("'%s'님의 친구추가 허락을 기다리는 중입니다.\n'%s'님이 다른 행동(또는 게임중)을 하고 있을 "
                              "경우 응답이 늦어질 수 있습니다.")
                               .c_str(),
                           name, name)
                        .c_str());
    }
}

// Only asks; the deletion itself starts in AnswerNotice once the question is answered.
void CFriendManagerBase::ConfirmDeleteFriend(const char* name) {
    if (notices_)
        notices_->Post(kNoticeKind, Format(KR("'%s'님을 친구 목록에서 삭제하시겠습니까?").c_str(), OrEmpty(name)).c_str(),
                       kQuestion, kDeleteFriend, 4, 0, OrEmpty(name), 0);
}

void CFriendManagerBase::RequestCreateGroup(const char* name) {
    if (CMessengerPacketBuilder* b = Builder()) b->SendGroupCreateRequest(name);
}

void CFriendManagerBase::RequestDeleteGroup(const char* name) {
    if (CMessengerPacketBuilder* b = Builder(); b && groups_)
        b->SendGroupDeleteRequest(static_cast<u16>(groups_->GroupIdByName(name)), name);
}

void CFriendManagerBase::RequestMoveFriend(const char* name, const char* groupName) {
    if (!groups_) return;
    const int id = groups_->GroupIdByName(groupName);
    if (id == -1) return;
    // A friend already in that group needs no request; for a name missing from the table the
    // request still goes out. The record's group is not changed here.
    if (const FriendRecord* f = friends_ ? friends_->FindFriend(name) : nullptr; f && f->groupId == id) return;
    if (CMessengerPacketBuilder* b = Builder()) b->SendFriendMoveRequest(static_cast<u16>(id), name);
}

void CFriendManagerBase::RequestLocateFriend(const char* name) {
    if (CMessengerPacketBuilder* b = Builder()) b->SendFriendLocateRequest(name);
}

void CFriendManagerBase::InviteToChat(const char* names) {
    if (!names || !*names) {
        PostMessage(KR("=채팅실패=\n대화상대를 선택해주세요.\n(체크박스에 체크하면, 대화상대가 선택됩니다.)").c_str());
        return;
    }
    PostMessage(Format(KR("'%s'님을 채팅에 초대 하였습니다.").c_str(), names).c_str());
    if (CMessengerPacketBuilder* b = Builder()) b->SendChatInviteRequest(names);
}

// Counts the checked slots whether or not join is set, but only join fills out. Slots "a", "", "b"
// give "a,b" and 2 with join, and "" and 2 without.
int CFriendManagerBase::CollectCheckedNames(std::string& out, int join) {
    out.clear();
    if (!tree_) return 0;
    int count = 0;
    for (int i = 0; i < CFriendTreeView::kCheckSlots; ++i) {
        const std::string name = tree_->CheckedName(i);
        if (name.empty()) continue;
        if (join) {
            if (count) out += ',';
            out += name;
        }
        ++count;
    }
    return count;
}

void CFriendManagerBase::ChatWithChecked() {
    std::string names;
    CollectCheckedNames(names, 1);
    InviteToChat(names.c_str());
}

void CFriendManagerBase::InviteChecked(u32 now) {
    // The throttle is asked before the names are collected, so a call that comes too soon gets
    // this message even when nothing is checked.
    if (throttle_ && !throttle_->Allow(now)) {
        PostMessage(Format(KR("=초대실패=\n초대는 %d초에 한번만 가능합니다.").c_str(), CInviteThrottle::kSpacingSeconds)
                        .c_str());
        return;
    }
    ChatWithChecked();
}

bool CFriendManagerBase::GetSingleChecked(std::string& out, int join) {
    // True also covers nothing checked, and out is then empty, as it is whenever join is 0, so a
    // caller must test the text itself.
    if (CollectCheckedNames(out, join) < 2) return true;
    PostMessage(Format(KR("=귓말전송실패=\n쪽지는 %d명한테만 보낼 수 있습니다. \n체크박스에 한명만 체크해주세요. ").c_str(), 1)
                    .c_str());
    if (tree_) tree_->UncheckAll();
    out.clear();
    return false;
}

void CFriendManagerBase::Whisper(const char* name) {
    if (windows_) windows_->SetWhisperTarget(name);
}

void CFriendManagerBase::GuildNotReady() { PostMessage(KR("추후 서비스 예정입니다.").c_str()); }

void CFriendManagerBase::SendStateReport(u32 value) {
    if (CMessengerPacketBuilder* b = Builder()) b->SendMessengerStateReport(value);
}

// The notice stays queued while its action runs and is dropped at the end. The return value is
// Peek's result from before the drop, 0 when nothing was waiting.
int CFriendManagerBase::AnswerNotice(const char* answer) {
    if (!notices_) return 0;
    Notice n;
    const int pending = notices_->Peek(n);
    if (pending == 0) return 0;
    CMessengerPacketBuilder* b = Builder();
    switch (n.action) {
    case kCloseFriendPanel:
    case kClosePanel:
        if (windows_) windows_->CloseFriendPanel();
        break;
    case kAddFriend: RequestAddFriend(answer, 0); break;
    case kAcceptFriend:
        if (b) b->SendFriendAddAnswer(n.subject, 1);
        break;
    case kDeleteFriend: {
        // deleting_ admits one deletion request at a time. This path drops the notice itself and
        // returns, so the notice box is not closed.
        if (deleting_) {
            PostMessage(KR("=친구삭제실패=\n현재 다른 유저를 삭제 중입니다.\n잠시 후 시도해주시길 바랍니다.").c_str());
            notices_->DropOldest();
            return pending;
        }
        FriendRecord* f = friends_ ? friends_->FindFriend(n.subject) : nullptr;
        // The friend may have left the table since the question was posted; the notice is still
        // closed and dropped.
        if (!f) break;
        if (f->relation == CFriendTable::kRequestSent) {
            // Our own request was never answered: the server holds no
            // friendship to delete.
            if (tree_) tree_->RemoveFriend(f->treeItem);
            // f points to the table's record, so its tree item has to be read before this call
            // removes it.
            friends_->RemoveFriend(n.subject);
        } else {
            if (b) b->SendFriendDeleteRequest(n.subject);
            // The friend stays in the table and the tree here; only the request has gone out.
            deleting_ = 1;
        }
        break;
    }
    case kAcceptInvite:
        if (b) b->SendChatInviteAnswer(1, n.subject, n.value);
        break;
    default: break;
    }
    if (windows_) windows_->CloseNoticeBox();
    // Closing the friend panel may have emptied the queue already.
    if (notices_) notices_->DropOldest();
    return pending;
}

void CFriendManagerBase::ResetSession(int keepReport) {
    // The chat panel's state is read before the windows are closed below. A nonzero keepReport
    // holds the report back.
    if (keepReport == 0 && windows_ && windows_->IsChatPanelShown()) SendStateReport(1);
    if (notices_) notices_->Reset();
    if (reserved_ && windows_) {
        windows_->CloseInfoPanel();
        windows_->CloseNoticeBox();
    }
}

// Empties the tree view on top of the session reset; the records in friends_ are not touched here.
void CFriendManagerBase::CloseAll(int keepReport) {
    ResetSession(keepReport);
    if (tree_) tree_->Clear();
}

void CFriendManagerBase::ShowInfoPanel() {
    if (windows_) windows_->ShowInfoPanel();
}
