#include "platform/pulse/PulseAudio.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// A server that took the connection but has not answered in this long (a
// stopped daemon) is no server; the keeper tries again later.
constexpr pa_usec_t kAnswerWithin = 5 * PA_USEC_PER_SEC;

// The stream asks for sound every half of this; it is what SDL's device of
// 1024 frames gave, doubled so that a loaded machine does not run it dry.
constexpr std::size_t kLatencyFrames = 2048;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo

// The server asks for sound every few tens of milliseconds; seconds without
// a request are a server that stopped, not a slow one.
constexpr auto kStalled = std::chrono::seconds(5);

class Output final : public PulseAudioOutput {
public:
    ~Output() override { Close(); }

    bool Open(AudioDevice& mixer, std::string* why) override {
        Close();
        reached_ = false;
        mixer_ = &mixer;
        lastCall_ = Clock::now().time_since_epoch().count();
        std::string reason = Start();
        if (reason.empty()) return true;
        Close();
        if (why) *why = reason;
        return false;
    }

    bool Alive() override {
        if (!loop_) return false;
        pa_threaded_mainloop_lock(loop_);
        bool good = pa_context_get_state(context_) == PA_CONTEXT_READY &&
                    pa_stream_get_state(stream_) == PA_STREAM_READY;
        pa_threaded_mainloop_unlock(loop_);
        return good && Clock::now() - Clock::time_point(Clock::duration(lastCall_.load())) < kStalled;
    }

    // Once the loop's thread has stopped, no callback runs: the mixer is
    // not used after this.
    void Close() override {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (deadline_) {
            pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
            deadline_ = nullptr;
        }
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    std::string Name() override { return "pulseaudio"; }

    bool ServerReached() const override { return reached_; }

private:
    // The connection, then the stream; empty when both stand, else why not.
    std::string Start() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return "pa_threaded_mainloop_new failed";
        if (pa_threaded_mainloop_start(loop_) < 0) {
            // Never started: freed as it is, Close has nothing to stop.
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
            return "pa_threaded_mainloop_start failed";
        }
        pa_threaded_mainloop_lock(loop_);
        std::string reason = Connect();
        pa_threaded_mainloop_unlock(loop_);
        return reason;
    }

    // The loop's lock held.
    std::string Connect() {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        context_ = pa_context_new(api, nullptr);  // named after the program
        if (!context_) return "pa_context_new failed";
        pa_context_set_state_callback(context_, &Signal, loop_);
        timedOut_ = false;
        deadline_ = pa_context_rttime_new(context_, pa_rtclock_now() + kAnswerWithin, &TimedOut, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return ContextError();
        for (;;) {
            pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) return ContextError();
            if (timedOut_) return "the sound server did not answer";
            pa_threaded_mainloop_wait(loop_);
        }
        reached_ = true;

        const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<uint32_t>(kAudioRate), 2};
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        stream_ = pa_stream_new(context_, "Sound", &format, &map);
        if (!stream_) return ContextError();
        pa_stream_set_state_callback(stream_, &Signal, loop_);
        pa_stream_set_write_callback(stream_, &Write, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(kLatencyFrames * kFrameBytes);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            return ContextError();
        for (;;) {
            pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state) || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
                return ContextError();
            if (timedOut_) return "the sound server did not answer";
            pa_threaded_mainloop_wait(loop_);
        }
        api->time_free(deadline_);
        deadline_ = nullptr;
        return "";
    }

    std::string ContextError() const {
        int error = context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
        const char* text = pa_strerror(error);
        return text ? text : "PulseAudio failed";
    }

    static void Signal(pa_context*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void Signal(pa_stream*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

    static void TimedOut(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* user) {
        auto* self = static_cast<Output*>(user);
        self->timedOut_ = true;
        api->time_free(e);
        self->deadline_ = nullptr;
        pa_threaded_mainloop_signal(self->loop_, 0);
    }

    // On the loop's thread: the server wants nbytes more.
    static void Write(pa_stream* s, std::size_t nbytes, void* user) {
        auto* self = static_cast<Output*>(user);
        self->lastCall_ = Clock::now().time_since_epoch().count();
        while (nbytes >= kFrameBytes) {
            void* data = nullptr;
            std::size_t size = nbytes;
            if (pa_stream_begin_write(s, &data, &size) < 0 || !data) return;
            size = std::min(size, nbytes) / kFrameBytes * kFrameBytes;
            if (size == 0) {
                pa_stream_cancel_write(s);
                return;
            }
            self->mixer_->Mix(static_cast<s16*>(data), size / kFrameBytes);
            if (pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
            nbytes -= size;
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* deadline_ = nullptr;  // the loop's lock guards it
    bool timedOut_ = false;              // the loop's lock guards it
    bool reached_ = false;
    AudioDevice* mixer_ = nullptr;
    std::atomic<Clock::rep> lastCall_{0};  // the last request, written on the loop's thread
};

}  // namespace

std::unique_ptr<PulseAudioOutput> MakePulseAudioOutput() { return std::make_unique<Output>(); }

}  // namespace plat
