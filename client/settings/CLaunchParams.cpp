/*
 * Splits the launch line into ticket, host and port and keeps them in fixed buffers for the
 * getters. Parse is Split plus the portal question on a refusal; Split alone shows nothing. The
 * fields are cleared first and filled only after the last check, so a refused line leaves empty
 * strings and port 0, not a mix of old and new values.
 */
#include "client/settings/CLaunchParams.h"

#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ServerIni.h"

#include <cstring>
#include <string_view>

CLaunchParams::CLaunchParams() : portalUrl_(plat::kDefaultPortalUrl) {
    std::memset(host_, 0, sizeof host_);
    std::memset(ticket_, 0, sizeof ticket_);
}

bool CLaunchParams::Split(const char* line) {
    std::memset(host_, 0, sizeof host_);
    std::memset(ticket_, 0, sizeof ticket_);
    port_ = 0;
    if (!line) return false;
    std::string_view s(line);
    auto c1 = s.find(',');
    if (c1 == std::string_view::npos) return false;
    auto c2 = s.find(',', c1 + 1);
    // Exactly two commas pass: "t,h" and "t,h,9000,1" are both refused.
    if (c2 == std::string_view::npos || s.find(',', c2 + 1) != std::string_view::npos) return false;
    std::string_view ticket = s.substr(0, c1);
    std::string_view host = s.substr(c1 + 1, c2 - c1 - 1);
    std::string_view port = s.substr(c2 + 1);
    if (ticket.empty() || ticket.size() > kMaxTicket || host.empty() || host.size() > kMaxHost) return false;
    // The port as atoi reads it (leading blanks, a sign, the digits), but
    // only a number of the TCP range is taken.
    std::size_t i = 0;
    while (i < port.size() && (port[i] == ' ' || (port[i] >= '\t' && port[i] <= '\r'))) ++i;
    // Only a plus is skipped. A minus stops the digit loop at once, so "-5" fails for having no
    // digits.
    if (i < port.size() && port[i] == '+') ++i;
    long value = 0;
    std::size_t digits = 0;
    // The bound on value ends the loop long before a long could overflow: "99999999" stops at
    // 99999 and is refused below.
    while (i < port.size() && port[i] >= '0' && port[i] <= '9' && value <= 65535) {
        value = value * 10 + (port[i++] - '0');
        ++digits;
    }
    if (digits == 0 || value < 1 || value > 65535) return false;
    // No terminator is copied: the buffers were zeroed above, and the size limits are smaller than
    // the buffers.
    std::memcpy(ticket_, ticket.data(), ticket.size());
    std::memcpy(host_, host.data(), host.size());
    port_ = static_cast<s32>(value);
    return true;
}

void CLaunchParams::AskForPortal() const {
    auto answer = plat::ShowMessageBox(
        plat::BoxKind::YesNo, "Plinkerdrome",
        "This program runs properly only in Lumenport web.\n Would you like to move to Lumenport web? ");
    if (answer == plat::BoxAnswer::Yes) plat::OpenAddress(portalUrl_);
}

bool CLaunchParams::Parse(const char* line) {
    if (!Split(line)) {
        AskForPortal();
        return false;
    }
    return true;
}
