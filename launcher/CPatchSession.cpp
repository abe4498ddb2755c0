#include "launcher/CPatchSession.h"

#include "launcher/CTokenizer.h"
#include "launcher/TextUtil.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"

#include <unzip.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

thread_local unsigned char t_packet[patch::kBufferSize];

const char kFieldDelimiter = '\x03';

// Pieces arrive a block at a time; the file takes them in large writes from
// a buffer of the caller's (a null one would leave glibc to pick a small size).
void UseWriteBuffer(std::FILE* f, char* buffer, std::size_t size) { std::setvbuf(f, buffer, _IOFBF, size); }

// The launcher that started its own copy may still be ending when the copy
// downloads launcher.exe, and a running program's file cannot be opened for
// writing: the open waits for it as long as the launcher's other retries.
constexpr std::uint32_t kBusyWaitMs = 10000;

std::FILE* OpenTarget(const std::string& resolved, bool keepContents) {
    plat::Clock& clock = plat::GetClock();
    const std::uint32_t start = clock.Milliseconds();
    for (;;) {
        std::FILE* f = keepContents ? plat::OpenKeepingContents(resolved) : std::fopen(resolved.c_str(), "wb");
        if (f || !plat::LastOpenFoundFileBusy() || clock.Milliseconds() - start > kBusyWaitMs) return f;
        clock.Sleep(100);
    }
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// One component of a path: non-empty, not "." or "..", no ':' and no
// control byte.
bool IsSafeComponent(std::string_view c) {
    if (c.empty() || c == "." || c == "..") return false;
    for (unsigned char ch : c)
        if (ch == ':' || IsControl(ch)) return false;
    return true;
}

bool EndsWithExe(const char* name) {
    std::size_t n = std::strlen(name);
    return n >= 4 && plat::Cp949CaseEqual(std::string_view(name + n - 4, 4), ".exe");
}

// Copies a field into a record field; false when it does not fit.
bool CopyField(char* out, std::size_t outSize, const char* field) {
    std::size_t n = std::strlen(field);
    if (n >= outSize) return false;
    std::memcpy(out, field, n + 1);
    return true;
}

// A text as the runtime's text mode gave it, cut into the pieces that reads
// of at most 9999 bytes up to a line feed return.
std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i);
        end = end == std::string::npos ? text.size() : end + 1;
        if (end - i > patch::kBufferSize - 1) end = i + patch::kBufferSize - 1;
        lines.emplace_back(text, i, end - i);
        i = end;
    }
    return lines;
}

}  // namespace

bool IsSafeListedName(const char* name) {
    if (!name || name[0] != '.' || name[1] != '\\') return false;
    std::string_view rest(name + 2);
    if (rest.find('/') != std::string_view::npos) return false;
    std::size_t i = 0;
    for (;;) {
        std::size_t slash = rest.find('\\', i);
        if (!IsSafeComponent(rest.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i)))
            return false;
        if (slash == std::string_view::npos) return true;
        i = slash + 1;
    }
}

bool IsSafeZipEntryName(const char* name) {
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\') return false;
    std::string_view s(name);
    std::size_t i = 0;
    for (;;) {
        std::size_t sep = s.find_first_of("/\\", i);
        std::string_view c = s.substr(i, sep == std::string_view::npos ? std::string_view::npos : sep - i);
        if (sep == std::string_view::npos) return c.empty() ? i > 0 : IsSafeComponent(c);
        if (!IsSafeComponent(c)) return false;
        i = sep + 1;
        if (i == s.size()) return true;  // a directory entry
    }
}

bool ParseStamp(const char* stamp, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    if (!stamp || std::strlen(stamp) != 14) return false;
    for (int i = 0; i < 14; ++i)
        if (stamp[i] < '0' || stamp[i] > '9') return false;
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) v = v * 10 + (stamp[i] - '0');
        return v;
    };
    year = num(0, 4);
    month = num(4, 2);
    day = num(6, 2);
    hour = num(8, 2);
    minute = num(10, 2);
    second = num(12, 2);
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
           second <= 59;
}

bool SetTimesFromStamp(const char* path, const char* stamp) {
    int y, mo, d, h, mi, s;
    plat::FileTime t;
    if (!ParseStamp(stamp, y, mo, d, h, mi, s) || !plat::LocalTimeToFileTime(y, mo, d, h, mi, s, t)) return false;
    return plat::SetFileTimes(path, t);
}

CPatchSession::~CPatchSession() {
    for (int i = 0; i < count_; ++i) CloseEntryFile(entries_[i]);
    CTcpSocket::Cleanup();
}

void CPatchSession::CloseEntryFile(PatchFileEntry& e) {
    if (e.file) std::fclose(e.file);
    e.file = nullptr;
}

void CPatchSession::ResetResume() { resumePending_ = 0; }

int CPatchSession::FailEntry(PatchFileEntry& e) {
    CloseEntryFile(e);
    // A plain file's part is where the next run resumes; an archive always
    // starts again, so its part would only be left lying in the game
    // directory.
    if (!plat::Cp949CaseEqual(e.localName, e.downloadPath)) plat::RemoveFile(e.downloadPath);
    return -1;
}

bool CPatchSession::SendPacket(std::uint16_t command, const void* payload, int length) {
    int n = patch::BuildPacket(t_packet, sizeof t_packet, command, payload, length);
    if (n < 0) return false;
    return socket_.SendAll(reinterpret_cast<const char*>(t_packet), n);
}

const unsigned char* CPatchSession::NextPacket(std::uint16_t* commandOut, int maxPayload, std::uint32_t timeoutMs,
                                               int* payloadOut) {
    if (maxPayload < 0 || maxPayload + patch::kHeaderSize > patch::kBufferSize) return nullptr;
    // The whole packet, not only each receive, has a deadline that grows with
    // its length: a peer dripping a byte at a time restarts every wait.
    plat::Clock& clock = plat::GetClock();
    const std::uint32_t start = clock.TickCount();
    auto fill = [&](int need) {
        if (rxFill_ - rxStart_ >= need) return true;
        // Room for the rest of the packet behind what is held.
        if (rxStart_ + need > kReceiveBufferSize) {
            std::memmove(rxBuffer_.get(), rxBuffer_.get() + rxStart_, static_cast<std::size_t>(rxFill_ - rxStart_));
            rxFill_ -= rxStart_;
            rxStart_ = 0;
        }
        const std::uint32_t limit = CTcpSocket::ExchangeBound(timeoutMs, static_cast<std::uint32_t>(need));
        while (rxFill_ - rxStart_ < need) {
            std::uint32_t spent = clock.TickCount() - start;
            if (spent >= limit) return false;
            std::uint32_t wait = timeoutMs < limit - spent ? timeoutMs : limit - spent;
            int n = socket_.Receive(reinterpret_cast<char*>(rxBuffer_.get()) + rxFill_, kReceiveBufferSize - rxFill_, wait);
            if (n <= 0) return false;
            rxFill_ += n;
        }
        return true;
    };
    if (!fill(patch::kHeaderSize)) return nullptr;
    const unsigned char* packet = rxBuffer_.get() + rxStart_;
    int length = patch::GetU16(packet);
    std::uint16_t command = patch::GetU16(packet + 6);
    // A length that cannot be a packet, or a payload larger than the caller
    // can take, ends the exchange: the stream can no longer be trusted.
    if (length < patch::kHeaderSize || length > patch::kBufferSize) return nullptr;
    int payload = length - patch::kHeaderSize;
    if (payload > maxPayload) return nullptr;
    if (!fill(length)) return nullptr;
    packet = rxBuffer_.get() + rxStart_;
    rxStart_ += length;
    if (rxStart_ == rxFill_) rxStart_ = rxFill_ = 0;
    if (commandOut) *commandOut = command;
    *payloadOut = payload;
    return packet + patch::kHeaderSize;
}

int CPatchSession::ReceivePacket(std::uint16_t* commandOut, void* payloadOut, int maxPayload, std::uint32_t timeoutMs) {
    int payload = 0;
    const unsigned char* p = NextPacket(commandOut, maxPayload, timeoutMs, &payload);
    if (!p) return -1;
    if (payload > 0) std::memcpy(payloadOut, p, static_cast<std::size_t>(payload));
    return payload;
}

int CPatchSession::ConnectServer(const char* host, int port) {
    rxStart_ = 0;
    rxFill_ = 0;
    bytesReceived_ = 0;
    socket_.Close();
    if (!socket_.Connect(host, port, patch::kBufferSize, true)) {
        socket_.Close();
        return 1;
    }
    unsigned char hello[64] = {};
    unsigned char reply[4];
    if (!SendPacket(patch::PATCH_HELLO, hello, sizeof hello) ||
        ReceivePacket(nullptr, reply, sizeof reply, kReceiveTimeoutMs) != 4 || patch::GetU32(reply) != 0) {
        socket_.Close();
        return 1;
    }
    return 0;
}

int CPatchSession::RequestFile(const char* path, std::uint32_t* sizeOut, std::uint32_t* blockSizeOut) {
    return RequestResume(path, sizeOut, blockSizeOut, 0, 0);
}

int CPatchSession::RequestResume(const char* path, std::uint32_t* sizeOut, std::uint32_t* blockSizeOut,
                                 std::uint32_t offset, int resume) {
    if (!path) return -1;
    unsigned char reply[14];
    int want;
    if (resume == 1) {
        std::string text = std::string(path) + "=" + std::to_string(offset) + ";";
        if (!SendPacket(patch::PATCH_RESUME_FILE, text.data(), static_cast<int>(text.size()))) return -1;
        want = 14;
    } else {
        if (!SendPacket(patch::PATCH_GET_FILE, path, static_cast<int>(std::strlen(path)))) return -1;
        want = 10;
    }
    if (ReceivePacket(nullptr, reply, want, kReceiveTimeoutMs) != want || patch::GetU32(reply) != 0) return -1;
    std::uint32_t block = patch::GetU16(reply + 4);
    // Block size 0 cannot be counted in; one above 9992 cannot fit a packet.
    if (block == 0 || block > static_cast<std::uint32_t>(patch::kMaxPayload)) return -1;
    blockSize_ = block;
    if (sizeOut) *sizeOut = patch::GetU32(reply + 6);
    if (blockSizeOut) *blockSizeOut = block;
    if (resume == 1) resumeStart_ = patch::GetU32(reply + 10);
    return 0;
}

int CPatchSession::ReceiveBlocks(std::FILE* file, std::uint32_t size, std::uint32_t blockSize, int count) {
    if (!file || blockSize == 0 || blockSize > static_cast<std::uint32_t>(patch::kMaxPayload)) return -1;
    std::uint64_t packets = count > 0 ? static_cast<std::uint64_t>(count) : (std::uint64_t(size) + blockSize - 1) / blockSize;
    int total = 0;
    for (std::uint64_t i = 0; i < packets; ++i) {
        int n = 0;
        // Written straight from the receive buffer.
        const unsigned char* piece = NextPacket(nullptr, static_cast<int>(blockSize), kReceiveTimeoutMs, &n);
        if (!piece || n <= 0) {
            bytesReceived_ = 0;
            return -1;
        }
        if (std::fwrite(piece, 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n)) {
            bytesReceived_ = 0;
            return -1;
        }
        bytesReceived_ += static_cast<std::uint32_t>(n);
        total += n;
    }
    return total;
}

bool CPatchSession::DownloadFile(const char* name) {
    std::FILE* f = plat::OpenFile(name, "wb");
    if (!f) return false;
    std::vector<char> buffer(static_cast<std::size_t>(kWriteBufferSize));
    UseWriteBuffer(f, buffer.data(), buffer.size());
    std::uint32_t size = 0, block = 0;
    bool ok = RequestFile(name, &size, &block) == 0;
    if (ok) {
        int n = ReceiveBlocks(f, size, block, 0);
        ok = n >= 0 && static_cast<std::uint32_t>(n) == size;
    }
    ok = std::fclose(f) == 0 && ok;
    // A piece of a file is worth nothing here: the list would be read short
    // and the news address cut.
    if (!ok) plat::RemoveFile(name);
    return ok;
}

int CPatchSession::LoadFileList(const char* name) {
    if (!DownloadFile(name)) return -1;
    std::string text;
    plat::ReadTextFile(name, text);
    plat::RemoveFile(name);
    return ParseFileList(text);
}

int CPatchSession::ParseFileList(const std::string& text) {
    std::vector<std::string> lines = SplitTextLines(text);
    for (int i = 0; i < count_; ++i) CloseEntryFile(entries_[i]);
    entries_.reset();
    count_ = 0;
    current_ = 0;
    std::vector<PatchFileEntry> parsed;
    parsed.reserve(lines.size());
    char line[patch::kBufferSize];
    char field[patch::kBufferSize];
    for (const std::string& raw : lines) {
        std::memcpy(line, raw.data(), raw.size());
        line[raw.size()] = '\0';
        TrimText(line);
        CRefTokenizer tok;
        tok.SetData(line, static_cast<int>(std::strlen(line)));
        std::string fields[5];
        int got = 0;
        while (got < 5 && tok.ReadNextToken(field, sizeof field, &kFieldDelimiter, 1) > 0) fields[got++] = field;
        if (got < 5) continue;  // a blank or short line names no file
        PatchFileEntry e;
        if (!CopyField(e.localName, sizeof e.localName, fields[0].c_str()) ||
            !CopyField(e.stamp, sizeof e.stamp, fields[1].c_str()) ||
            !CopyField(e.downloadPath, sizeof e.downloadPath, fields[4].c_str()))
            return -1;
        int y, mo, d, h, mi, s;
        if (!IsSafeListedName(e.localName) || !IsSafeListedName(e.downloadPath) ||
            !ParseStamp(e.stamp, y, mo, d, h, mi, s))
            return -1;
        e.size = static_cast<std::uint32_t>(ParseInt(fields[2].c_str(), 0));
        e.listValue = ParseInt(fields[3].c_str(), 0);
        parsed.push_back(e);
    }
    entries_ = std::make_unique<PatchFileEntry[]>(parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) entries_[i] = parsed[i];
    count_ = static_cast<int>(parsed.size());
    return count_;
}

int CPatchSession::IsUpToDate(PatchFileEntry* e, int mode) {
    plat::FileInfo local = plat::LookUpFile(e->localName);
    if (!local.exists) return 0;
    if (mode < 1) return 1;
    plat::ClearReadOnly(e->localName);
    std::string localStamp = plat::FormatLocalStamp(local.lastWrite);

    if (plat::FileExists("restfile")) {
        std::string text;
        plat::ReadTextFile("restfile", text);
        plat::RemoveFile("restfile");
        ParseRestRecord(text);
    }

    e->resumeOffset = 0;
    e->resumeFlag = 0;
    resumeStart_ = 0;
    resumePending_ = 0;
    std::uint32_t localSize = static_cast<std::uint32_t>(local.size);
    if (localStamp == e->stamp && localSize == e->size) return 1;
    // Only a plain file that the record names, with the listed stamp, is
    // resumed; an archive's part would be unpacked from a mix of two files.
    bool plain = plat::Cp949CaseEqual(e->localName, e->downloadPath);
    if (plain && restStamp_[0] && std::strcmp(e->stamp, restStamp_) == 0 &&
        plat::Cp949CaseEqual(restPath_, e->downloadPath) && localStamp != restStamp_ && localSize > 0 &&
        localSize < e->size) {
        e->resumeOffset = localSize;
        resumeStart_ = localSize;
        e->resumeFlag = 1;
        resumePending_ = 1;
    }
    return 0;
}

void CPatchSession::ParseRestRecord(const std::string& text) {
    restPath_[0] = restStamp_[0] = '\0';
    restDone_ = restSize_ = 0;
    std::vector<std::string> lines = SplitTextLines(text);
    if (lines.empty()) return;
    char line[patch::kBufferSize];
    char field[patch::kBufferSize];
    std::memcpy(line, lines[0].data(), lines[0].size());
    line[lines[0].size()] = '\0';
    TrimText(line);
    CRefTokenizer tok;
    tok.SetData(line, static_cast<int>(std::strlen(line)));
    std::string fields[4];
    int got = 0;
    while (got < 4 && tok.ReadNextToken(field, sizeof field, &kFieldDelimiter, 1) > 0) fields[got++] = field;
    // A record that does not fit its fields is no record.
    if (got == 4 && fields[0].size() < sizeof restPath_ && fields[3].size() < sizeof restStamp_) {
        std::memcpy(restPath_, fields[0].c_str(), fields[0].size() + 1);
        std::memcpy(restStamp_, fields[3].c_str(), fields[3].size() + 1);
        restDone_ = ParseInt(fields[1].c_str(), 0);
        restSize_ = ParseInt(fields[2].c_str(), 0);
    }
}

int CPatchSession::DownloadStep(int mode) {
    unpackFailed_ = false;
    if (!entries_ || current_ < 0 || current_ >= count_) return -1;
    PatchFileEntry& e = entries_[current_];
    if (!e.file) {
        if (IsUpToDate(&e, mode) == 1) {
            ++current_;
            return 1;
        }
        // The directories of the path, one component at a time (the first is
        // ".", the last the file itself).
        std::string path(e.downloadPath);
        for (std::size_t i = path.find('\\'); i != std::string::npos;) {
            std::size_t next = path.find('\\', i + 1);
            if (next == std::string::npos) break;
            std::string dir = path.substr(0, next);
            if (!plat::IsDirectory(dir) && !plat::MakeDirectory(dir)) return -1;
            i = next;
        }
        std::string resolved = plat::ResolvePath(e.downloadPath);
        if (resumePending_ == 1) {
            e.file = OpenTarget(resolved, true);
            if (!e.file) return -1;
            UseWriteBuffer(e.file, writeBuffer_.get(), kWriteBufferSize);
            if (RequestResume(e.downloadPath, &e.size, nullptr, e.resumeOffset, e.resumeFlag) != 0) return FailEntry(e);
        } else {
            e.file = OpenTarget(resolved, false);
            if (!e.file) return -1;
            UseWriteBuffer(e.file, writeBuffer_.get(), kWriteBufferSize);
            if (RequestFile(e.downloadPath, &e.size, nullptr) != 0) return FailEntry(e);
        }
        e.done = 0;
        if (e.resumeOffset > 0 && e.resumeFlag == 1) {
            // The server names where writing continues; it may go back but
            // never past what is here, and what follows it is cut off.
            if (resumeStart_ > e.resumeOffset || resumeStart_ > e.size ||
                !plat::TruncateOpenFile(e.file, resumeStart_) ||
                std::fseek(e.file, static_cast<long>(resumeStart_), SEEK_SET) != 0)
                return FailEntry(e);
            bytesReceived_ = resumeStart_;
            e.done = resumeStart_;
            e.resumeOffset = 0;
            e.resumeFlag = 0;
            resumePending_ = 0;
        }
    }

    if (e.done < e.size) {
        int n = ReceiveBlocks(e.file, e.size, blockSize_, 1);
        if (n < 0 || static_cast<std::uint64_t>(e.done) + static_cast<std::uint32_t>(n) > e.size) return FailEntry(e);
        e.done += static_cast<std::uint32_t>(n);
        if (e.done < e.size) return 0;
    }

    e.resumeOffset = 0;
    bytesReceived_ = 0;
    e.done = 0;
    resumeStart_ = 0;
    e.resumeFlag = 0;
    resumePending_ = 0;
    bool ok = std::fclose(e.file) == 0;
    e.file = nullptr;
    if (!ok || !SetTimesFromStamp(e.downloadPath, e.stamp)) return FailEntry(e);
    if (EndsWithExe(e.downloadPath)) plat::SetExecutable(e.downloadPath);
    if (!plat::Cp949CaseEqual(e.localName, e.downloadPath)) {
        int r = ExtractArchive(e.downloadPath);
        plat::RemoveFile(e.downloadPath);
        // An archive that cannot be unpacked ends the update instead of
        // being passed over: going on would count a patch that did not apply
        // as done and start a client with only some of its files new. It is
        // reported as what it is; the connection was not at fault.
        if (r != 0) {
            unpackFailed_ = true;
            return -1;
        }
    }
    bytesReceived_ = 0;
    ++current_;
    return 1;
}

int CPatchSession::GetEntry(PatchFileEntry* out, int index) const {
    if (!entries_) return 1;
    if (index == -1) index = current_;
    if (index < 0 || index >= count_) return 1;
    *out = entries_[index];
    return 0;
}

int CPatchSession::ExtractArchive(const char* path) {
    unzFile zip = unzOpen(plat::ResolvePath(path).c_str());
    if (!zip) return 1;
    unz_global_info info;
    if (unzGetGlobalInfo(zip, &info) != UNZ_OK) {
        unzClose(zip);
        return 1;
    }
    std::string p(path);
    std::size_t cut = p.find_last_of("\\\t\n");
    std::string target = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    for (uLong i = 0; i < info.number_entry; ++i) {
        if (ExtractZipEntry(zip, target.c_str()) != UNZ_OK ||
            (i + 1 < info.number_entry && unzGoToNextFile(zip) != UNZ_OK)) {
            unzCloseCurrentFile(zip);
            unzClose(zip);
            return 1;
        }
    }
    unzClose(zip);
    return 0;
}

int ExtractZipEntry(void* archive, const char* targetDir) {
    unzFile zip = static_cast<unzFile>(archive);
    unz_file_info info;
    char name[patch::kNameSize];
    int rc = unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) return rc;
    // A cut name or one that leaves the target directory is refused.
    if (info.size_filename >= sizeof name || !IsSafeZipEntryName(name)) return UNZ_BADZIPFILE;

    std::string target(targetDir);
    std::string_view n(name);
    std::size_t i = 0;
    for (;;) {
        std::size_t sep = n.find_first_of("/\\", i);
        target.append(n.substr(i, sep == std::string_view::npos ? std::string_view::npos : sep - i));
        if (sep == std::string_view::npos || sep + 1 == n.size()) break;
        if (!plat::IsDirectory(target) && !plat::MakeDirectory(target)) return UNZ_ERRNO;
        target += '\\';
        i = sep + 1;
    }
    char last = n.back();
    if (last == '/' || last == '\\') return plat::MakeDirectory(target) ? UNZ_OK : UNZ_ERRNO;

    rc = unzOpenCurrentFile(zip);
    if (rc != UNZ_OK) {
        unzCloseCurrentFile(zip);
        return rc;
    }
    std::string resolved = plat::ResolvePath(target);
    std::FILE* f = std::fopen(resolved.c_str(), "w+b");
    if (!f) {
        unzCloseCurrentFile(zip);
        return UNZ_ERRNO;
    }
    char buf[patch::kBufferSize];
    int failed = UNZ_OK;
    for (;;) {
        int got = unzReadCurrentFile(zip, buf, sizeof buf);
        if (got < 0) failed = got;
        if (got <= 0) break;
        if (std::fwrite(buf, 1, static_cast<std::size_t>(got), f) != static_cast<std::size_t>(got)) {
            failed = UNZ_ERRNO;
            break;
        }
    }
    if (std::fclose(f) != 0 && failed == UNZ_OK) failed = UNZ_ERRNO;
    const tm_unz& d = info.tmu_date;
    plat::FileTime t;
    if (plat::LocalTimeToFileTime(static_cast<int>(d.tm_year), static_cast<int>(d.tm_mon) + 1,
                                  static_cast<int>(d.tm_mday), static_cast<int>(d.tm_hour),
                                  static_cast<int>(d.tm_min), static_cast<int>(d.tm_sec), t))
        plat::SetFileTimes(resolved, t);
    rc = unzCloseCurrentFile(zip);
    if (failed == UNZ_OK) failed = rc;
    if (failed != UNZ_OK) {
        std::remove(resolved.c_str());  // a bad or partial file is worth nothing
        return failed;
    }
    if (EndsWithExe(name)) plat::SetExecutable(resolved);
    return UNZ_OK;
}
