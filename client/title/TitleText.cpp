/*
 * Builds a text from a format in one pass, copying plain characters and handing each fitting
 * conversion to snprintf on its own with one typed argument. The format never reaches snprintf
 * whole, so its conversions cannot outrun the argument list.
 */
#include "client/title/TitleText.h"

#include <cstdio>
#include <cstring>

std::string FormatChecked(const char* format, std::initializer_list<FormatArg> args) {
    std::string out;
    // A null format gives an empty text.
    if (!format) return out;
    auto next = args.begin();
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // A conversion: flags, a width, then its letter.
        const char* q = p + 1;
        while (*q == '-' || *q == '0' || *q == '+' || *q == ' ') ++q;
        int width = 0;
        while (*q >= '0' && *q <= '9' && width < 100) width = width * 10 + (*q++ - '0');
        while (*q >= '0' && *q <= '9') ++q;
        const char conv = *q;
        const bool wantsText = conv == 's';
        const bool wantsNumber = conv == 'd' || conv == 'i' || conv == 'u';
        // A conversion that does not fit leaves the argument for the next one: "%s %d" with only
        // the number 5 gives "%s 5". A precision is not recognised, so "%.2f" is copied unchanged.
        if ((!wantsText && !wantsNumber) || next == args.end() || next->isText != wantsText) {
            // Copied as it stands, up to and including its letter.
            out.append(p, conv ? static_cast<std::size_t>(q - p + 1) : static_cast<std::size_t>(q - p));
            p = conv ? q + 1 : q;
            continue;
        }
        std::string conversion(p, static_cast<std::size_t>(q - p));
        if (wantsText) {
            conversion += 's';
            // The first call only measures, so a text of any length gets a large enough buffer.
            int n = std::snprintf(nullptr, 0, conversion.c_str(), next->text);
            if (n > 0) {
                std::string piece(static_cast<std::size_t>(n) + 1, '\0');
                std::snprintf(piece.data(), piece.size(), conversion.c_str(), next->text);
                out.append(piece.c_str(), static_cast<std::size_t>(n));
            }
        } else {
            // A number padded beyond 159 characters is cut there by snprintf.
            char piece[160];
            if (conv == 'u') {
                conversion += "llu";
                std::snprintf(piece, sizeof piece, conversion.c_str(), static_cast<unsigned long long>(next->number));
            } else {
                conversion += "lld";
                std::snprintf(piece, sizeof piece, conversion.c_str(), next->number);
            }
            out += piece;
        }
        ++next;
        p = q + 1;
    }
    return out;
}
