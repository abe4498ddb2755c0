/*
 * Runs one short exchange with the locator: connect, send the query, poll until a whole answer
 * arrives or kWaitMs passes, send the closing command, close. Locate drives the sequence and
 * closes the socket on every way out. TakeAnswer is the one place that writes host_ and port_, so
 * they keep the last accepted answer when a later try fails.
 */
#include "launcher/CServerLocator.h"

#include "platform/Clock.h"

#include <cstring>

namespace {
// One buffer per thread, so locators on different threads cannot overwrite each other's packet;
// its contents last until the next SendPacket on that thread.
thread_local unsigned char t_locatorPacket[patch::kLocatorBufferSize];
}

int CServerLocator::Open(const char* host, int port) { return Connect(host, port, patch::kBufferSize, true) ? 1 : 0; }

bool CServerLocator::SendPacket(std::uint16_t command, const void* payload, int length) {
    int n = patch::BuildPacket(t_locatorPacket, sizeof t_locatorPacket, command, payload, length);
    if (n < 0) return false;
    return SendAll(reinterpret_cast<const char*>(t_locatorPacket), n);
}

bool CServerLocator::PollReply() {
    unsigned char buf[patch::kLocatorBufferSize];
    int n = Receive(reinterpret_cast<char*>(buf), sizeof buf, 0);
    return TakeAnswer(buf, n);
}

bool CServerLocator::TakeAnswer(const unsigned char* buf, int n) {
    // Only a whole answer counts; anything else (a short reply, another
    // command) leaves the wait going, so the configured server is used rather
    // than an empty host.
    if (n < patch::kHeaderSize) return false;
    if (patch::GetU16(buf + 6) != patch::LOCATOR_ANSWER) return false;
    int total = patch::GetU16(buf);
    // The length in the packet counts its header too, and must lie within the n bytes received.
    if (total < patch::kHeaderSize || total > n) return false;
    const char* text = reinterpret_cast<const char*>(buf + patch::kHeaderSize);
    int len = total - patch::kHeaderSize;
    const void* nul = std::memchr(text, 0, static_cast<std::size_t>(len));
    if (nul) len = static_cast<int>(static_cast<const char*>(nul) - text);

    // For example "alpha", a TAB, ",7000,x" gives host "alpha" and port 7000: leading TABs and
    // commas are skipped, and the port field ends at the next comma.
    int i = 0;
    while (i < len && text[i] == '\t') ++i;
    int hostStart = i;
    while (i < len && text[i] != '\t') ++i;
    int hostLen = i - hostStart;
    if (hostLen == 0 || hostLen >= patch::kNameSize) return false;
    if (i < len) ++i;  // the TAB
    while (i < len && text[i] == ',') ++i;
    int portStart = i;
    while (i < len && text[i] != ',') ++i;
    if (i == portStart) return false;
    // Leading digits as the C library's conversion reads them (blanks and a
    // sign first); a port outside 1..65535 is no answer.
    int j = portStart;
    while (j < i && (text[j] == ' ' || (text[j] >= '\t' && text[j] <= '\r'))) ++j;
    bool negative = false;
    if (j < i && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    // Digits stop being taken once the value passes 65535, so a long run of them cannot overflow.
    long value = 0;
    while (j < i && text[j] >= '0' && text[j] <= '9' && value <= 65535) value = value * 10 + (text[j++] - '0');
    if (negative || value < 1 || value > 65535) return false;

    // Nothing is stored before every check has passed.
    std::memcpy(host_, text + hostStart, static_cast<std::size_t>(hostLen));
    host_[hostLen] = '\0';
    port_ = static_cast<int>(value);
    return true;
}

int CServerLocator::Locate(const char* host, int port) {
    if (Open(host, port) != 1) {
        Close();
        return -1;
    }
    static const char kOne = '1';
    if (!SendPacket(patch::LOCATOR_QUERY, &kOne, 1)) {
        Close();
        return 0;
    }
    plat::Clock& clock = plat::GetClock();
    std::uint32_t start = clock.Milliseconds();
    while (clock.Milliseconds() - start < kWaitMs) {
        if (Aborted()) break;
        if (PollReply()) {
            if (!SendPacket(patch::LOCATOR_BYE, &kOne, 1)) {
                Close();
                return 0;
            }
            clock.Sleep(100);
            Close();
            return 1;
        }
        // The hook may call Abort; the next turn of the loop sees it and ends the wait.
        RunWaitHook();
        clock.Sleep(1);
    }
    Close();
    return 0;
}
