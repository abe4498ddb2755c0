// MP3 through libmpg123, fed from memory, always to signed 16-bit output.
#include "platform/Audio.h"

#include <mpg123.h>

#include <mutex>
#include <string>

namespace plat {

namespace {
int g_initResult = MPG123_ERR;
std::once_flag g_once;
bool Ready() {
    std::call_once(g_once, [] { g_initResult = mpg123_init(); });
    return g_initResult == MPG123_OK;
}
}  // namespace

bool Mp3Startup(std::string* error) {
    if (Ready()) return true;
    if (error) *error = mpg123_plain_strerror(g_initResult);
    return false;
}

SoundRef DecodeMp3(const u8* data, std::size_t size) {
    if (!Ready() || !data || size == 0) return nullptr;
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return nullptr;
    struct Closer {
        mpg123_handle* h;
        ~Closer() {
            mpg123_close(h);
            mpg123_delete(h);
        }
    } closer{mh};
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    for (std::size_t i = 0; i < nrates; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK) return nullptr;
    // Knowing the length lets the decoder apply the encoder delay and padding
    // of the LAME header (gapless) to the fed stream.
    mpg123_set_filesize(mh, static_cast<off_t>(size));
    if (mpg123_feed(mh, data, size) != MPG123_OK) return nullptr;

    auto img = std::make_shared<SoundImage>();
    std::vector<unsigned char> buf(16384);
    for (;;) {
        std::size_t got = 0;
        int r = mpg123_read(mh, buf.data(), buf.size(), &got);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, enc = 0;
            mpg123_getformat(mh, &rate, &channels, &enc);
            if (enc != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate <= 0) return nullptr;
            if (img->channels && (img->channels != channels || img->rate != rate)) break;  // keep the first format
            img->channels = channels;
            img->rate = static_cast<int>(rate);
        }
        for (std::size_t i = 0; i + 1 < got; i += 2)
            img->pcm.push_back(static_cast<s16>(buf[i] | (buf[i + 1] << 8)));
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
        break;  // MPG123_NEED_MORE (all was fed), MPG123_DONE or an error
    }
    if (!img->channels || img->pcm.empty()) return nullptr;
    img->pcm.resize(img->Frames() * static_cast<std::size_t>(img->channels));
    return img;
}

}  // namespace plat
