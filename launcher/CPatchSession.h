#pragma once
// The client side of the patch service: the file list, one data packet per
// step, resumes across runs ("restfile"), listed file times, zip archives.
//
// No server can hold the launcher: every packet must come whole within
// kReceiveTimeoutMs plus a millisecond a byte (CTcpSocket::ExchangeBound),
// so one that drips its bytes fails the step with its box. A failed list or
// news download leaves no piece of it. An archive (an entry whose download
// path is not its local name) is deleted whether its download fails or it
// is unpacked, while a plain file's part stays for the resume; an archive
// that came whole but cannot be unpacked fails its step (UnpackFailed) and
// so ends the update, as going on would count a patch that did not apply
// as done.
#include "launcher/CTcpSocket.h"
#include "launcher/PatchPacket.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct PatchFileEntry {
    std::FILE* file = nullptr;
    char localName[patch::kNameSize] = {};
    char downloadPath[patch::kNameSize] = {};
    char stamp[patch::kStampSize] = {};
    int listValue = 0;
    std::uint32_t size = 0;
    std::uint32_t done = 0;
    int resumeFlag = 0;
    std::uint32_t resumeOffset = 0;
};

// True for a name the server may make us write: ".\" followed by non-empty
// backslash-separated components other than "." and "..", with no ':', '/'
// or control bytes.
bool IsSafeListedName(const char* name);
// True for a zip entry name that stays inside its target directory: not
// absolute, no drive letter, no "." or ".." or empty component (a final
// separator marks a directory), no control bytes.
bool IsSafeZipEntryName(const char* name);
// Reads a 14-digit stamp; false unless it is 14 digits of a valid date.
bool ParseStamp(const char* stamp, int& year, int& month, int& day, int& hour, int& minute, int& second);
// Sets a file's times from a listed stamp (local time).
bool SetTimesFromStamp(const char* path, const char* stamp);

class CPatchSession {
public:
    static constexpr std::uint32_t kReceiveTimeoutMs = 9900;
    // Receives take what has arrived, many packets at a time, into a buffer
    // of this size; a packet is still at most 10000 bytes.
    static constexpr int kReceiveBufferSize = 1 << 18;
    // Downloaded files are written in pieces of this size.
    static constexpr int kWriteBufferSize = 1 << 18;

    CPatchSession() = default;
    virtual ~CPatchSession();
    CPatchSession(const CPatchSession&) = delete;
    CPatchSession& operator=(const CPatchSession&) = delete;

    int ConnectServer(const char* host, int port);
    bool SendPacket(std::uint16_t command, const void* payload, int length);
    int ReceivePacket(std::uint16_t* commandOut, void* payloadOut, int maxPayload, std::uint32_t timeoutMs);
    int RequestFile(const char* path, std::uint32_t* sizeOut, std::uint32_t* blockSizeOut);
    int RequestResume(const char* path, std::uint32_t* sizeOut, std::uint32_t* blockSizeOut, std::uint32_t offset,
                      int resume);
    // Writes count packets (0: the whole file) to file; bytes written or -1.
    int ReceiveBlocks(std::FILE* file, std::uint32_t size, std::uint32_t blockSize, int count);
    bool DownloadFile(const char* name);
    int LoadFileList(const char* name);
    // The list from its text as text mode reads it: entries, or -1 (and no
    // list) when a line names an unsafe path or a bad stamp.
    int ParseFileList(const std::string& text);
    // The resume record from the text of "restfile" (as text mode reads it);
    // a record that does not fit its fields leaves it empty.
    void ParseRestRecord(const std::string& text);
    int IsUpToDate(PatchFileEntry* entry, int mode);
    // One step of the current entry: 1 when it is done (or was up to date),
    // 0 while more is to come (a data packet a step, written from the receive
    // buffer straight into the file's buffer), -1 when it failed.
    int DownloadStep(int mode);
    // Whether the last step failed because the archive it had downloaded
    // whole could not be unpacked (a bad check, a cut or broken archive, an
    // entry that would leave its directory).
    bool UnpackFailed() const { return unpackFailed_; }
    int GetEntry(PatchFileEntry* out, int index) const;
    int ExtractArchive(const char* path);

    CTcpSocket& Socket() { return socket_; }
    int Count() const { return count_; }
    const char* RestPath() const { return restPath_; }
    const char* RestStamp() const { return restStamp_; }
    std::uint32_t BlockSize() const { return blockSize_; }

private:
    // The next packet, left in the receive buffer: its payload and length,
    // valid until the next receive; null on failure (as ReceivePacket).
    const unsigned char* NextPacket(std::uint16_t* commandOut, int maxPayload, std::uint32_t timeoutMs, int* payloadOut);
    void CloseEntryFile(PatchFileEntry& e);
    // Closes the entry's file after a failed step; -1.
    int FailEntry(PatchFileEntry& e);
    void ResetResume();

    CTcpSocket socket_;
    std::unique_ptr<PatchFileEntry[]> entries_;
    int count_ = 0;
    int current_ = 0;
    std::uint32_t resumeStart_ = 0;
    std::uint32_t bytesReceived_ = 0;
    int resumePending_ = 0;
    // Received bytes not yet taken are rxBuffer_[rxStart_, rxFill_).
    int rxStart_ = 0;
    int rxFill_ = 0;
    std::unique_ptr<unsigned char[]> rxBuffer_ = std::make_unique<unsigned char[]>(kReceiveBufferSize);
    // The stdio buffer of the open entry's file (one at a time).
    std::unique_ptr<char[]> writeBuffer_ = std::make_unique<char[]>(kWriteBufferSize);
    char restPath_[patch::kNameSize] = {};
    char restStamp_[patch::kNameSize] = {};
    int restDone_ = 0;
    int restSize_ = 0;
    std::uint32_t blockSize_ = 0;
    bool unpackFailed_ = false;
};

// Extracts the archive's current entry below targetDir; a minizip result.
int ExtractZipEntry(void* archive, const char* targetDir);
