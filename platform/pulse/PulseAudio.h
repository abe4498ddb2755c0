#pragma once
// The audio output straight on a PulseAudio server (PipeWire's PulseAudio
// server too), over libpulse's threaded main loop: one playback stream,
// 44100 Hz, 16-bit stereo, that the mixer fills from libpulse's thread.
//
// It takes the place of SDL's own PulseAudio driver (sdl/SdlAudio.cpp), which
// in SDL 2.26 cannot be opened and closed while its server comes and goes:
// the thread it starts for device changes aborts the program (it unrefs the
// null operation of a subscription asked on a connection that has just
// failed), and each device change it hears leaks the requests it makes.
// This output asks the server for nothing but its connection and the
// stream, so a server that goes at any moment only ends them.
//
// Contract (AudioOutput's, and):
//  - Open waits for the server at most a few seconds (a server that takes
//    the connection and never answers counts as none).
//  - After a failed Open, ServerReached says whether a server took the
//    connection (the stream, not the server, was what failed).
//  - Alive is false once the connection or the stream failed, or when no
//    sound was asked for a few seconds (a server that stopped).
#include "platform/Audio.h"

#include <memory>

namespace plat {

class PulseAudioOutput : public AudioOutput {
public:
    virtual bool ServerReached() const = 0;
};

std::unique_ptr<PulseAudioOutput> MakePulseAudioOutput();

}  // namespace plat
