// Sound files come from the data tree: whatever the bytes, decoding must stay
// inside them and give either nothing or a consistent image.
#include "platform/Audio.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int type = plat::SoundFileTypeOf(data, size);
    plat::SoundRef img = plat::DecodeSound(data, size);
    if (img) {
        if (img->channels < 1 || img->channels > 2 || img->rate <= 0) std::abort();
        if (img->pcm.size() % static_cast<std::size_t>(img->channels) != 0) std::abort();
        if (type != plat::kSoundPcmWav && type != plat::kSoundAdpcmWav && type != plat::kSoundMp3) std::abort();
    }
    return 0;
}
