/*
 * Cuts a buffer into tokens: SetBuffer rewinds the position and each NextToken moves it on. The
 * call that returns 0 may still deliver a last token.
 */
#include "engine/text/KTextStream.h"

int KTextStream::NextToken(char* out, int outSize, const char* delimiters, int delimiterCount) {
    if (!out || outSize < 1) return 0;
    out[0] = '\0';
    const char* buf = GetBuffer();
    if (!buf) return 0;
    int n = 0;
    while (position_ < length_) {
        char c = buf[position_];
        for (int d = 0; d < delimiterCount; ++d) {
            // A delimiter right at the position gives an empty token and still returns 1.
            if (c == delimiters[d]) {
                out[n] = '\0';
                ++position_;
                return 1;
            }
        }
        if (n < outSize - 1) out[n++] = c;
        ++position_;
    }
    out[n] = '\0';
    position_ = length_;
    return 0;
}

bool KMemoryTextStream::SetBuffer(const char* buffer, int length) {
    if (!buffer || length < 1) return false;
    buffer_ = buffer;
    length_ = length;
    position_ = 0;
    return true;
}
