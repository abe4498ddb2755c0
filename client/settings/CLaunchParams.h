#pragma once
// The command line the launcher passes on: one argument "ticket,host,port".
//
// Parse checks it before anything uses it: exactly three fields, a ticket of
// 1..2047 bytes, a host of 1..31 bytes, and a port field that starts with a
// number in 1..65535 (text behind the digits is ignored, as atoi did). Any
// other line, and an empty one, shows the portal question; Yes opens the
// portal's start page in the desktop's browser. Parse then returns false and
// the program ends.
#include "platform/Types.h"

#include <string>

class CLaunchParams {
public:
    static constexpr std::size_t kHostBytes = 32;
    static constexpr std::size_t kTicketBytes = 4096;
    static constexpr std::size_t kMaxHost = 31;
    static constexpr std::size_t kMaxTicket = 2047;

    CLaunchParams();

    bool Parse(const char* commandLine);

    const char* GetLobbyHost() const { return host_; }
    int GetLobbyPort() const { return port_; }
    const char* GetTicket() const { return ticket_; }

    // The start page the portal question opens (server.ini PORTAL_URL).
    void SetPortalUrl(std::string url) { portalUrl_ = std::move(url); }
    const std::string& PortalUrl() const { return portalUrl_; }

    // The check alone, without the question (true when the line is usable).
    bool Split(const char* commandLine);

private:
    void AskForPortal() const;

    char host_[kHostBytes];
    s32 port_ = 0;
    char ticket_[kTicketBytes];
    std::string portalUrl_;
};
