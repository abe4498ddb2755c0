/*
 * Plays sounds through numbered slots. Load fills a free slot: samples share decoded images
 * through two caches, plain and positional, while a stream opens a voice of its own. Play borrows
 * a voice from a pool of handles and links slot and handle in both directions, so code that moves
 * or stops a handle must keep both ends in step. Unload frees the slot but leaves the record
 * cached until AgeCache finds it unused for long enough. Without a device, sample slots still load
 * but stay silent.
 */
#include "engine/sound/KAudioDriver.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kErrorCaption = "Kistu Error Messaging System";

// The format takes the path as its one %s; a message longer than 599 characters is cut.
void FileError(const char* format, const char* path) {
    char text[600];
    std::snprintf(text, sizeof text, format, path);
    plat::ShowMessageBox(plat::BoxKind::Ok, kErrorCaption, text);
}

}  // namespace

// ---- cache --------------------------------------------------------------------

unsigned KAudioDriver::Cache::Bucket(const std::string& path) {
    if (path.empty()) return 0;
    unsigned last = static_cast<unsigned char>(path.back());
    unsigned first = static_cast<unsigned char>(path.front());
    // The mask keeps four bits: 0 and 2 from the last character, 1 and 3 from the first. For
    // "spr.wav", 'v' (0x76) gives 0x14 and 's' (0x73) gives 0x22, so the low four bits make bucket
    // 6. Paths that share a bucket are told apart by Find's full comparison.
    return ((last & 0x15u) | (first & 0x2Au) | (static_cast<unsigned>(path.size()) * 64u)) & 15u;
}

KAudioDriver::Record* KAudioDriver::Cache::Find(const std::string& path) const {
    for (Record* r : buckets_[Bucket(path)])
        if (r->path == path) return r;
    return nullptr;
}

// order_ owns the record and the bucket holds only a pointer to it. Nothing here checks for a
// duplicate, so LoadRecord calls Find first.
KAudioDriver::Record* KAudioDriver::Cache::Add(std::string path) {
    order_.emplace_back();
    Record* r = &order_.back();
    r->path = std::move(path);
    buckets_[Bucket(r->path)].push_back(r);
    return r;
}

void KAudioDriver::Cache::Remove(Record* r) {
    // The bucket is found from r->path, so this must happen before order_ destroys the record.
    auto& b = buckets_[Bucket(r->path)];
    b.erase(std::remove(b.begin(), b.end(), r), b.end());
    order_.remove_if([r](const Record& x) { return &x == r; });
}

void KAudioDriver::Cache::Clear() {
    for (auto& b : buckets_) b.clear();
    order_.clear();
}

// ---- start-up and shut-down ---------------------------------------------------------

KAudioDriver::KAudioDriver(const char* redistDir) : slots_(kSlots) {
    // The redistribution directory held the sound library's plug-ins; the
    // decoders here are built in, so it names nothing to load.
    (void)redistDir;
    // A failed open leaves device_ null and the driver usable: sample loads still fill slots,
    // stream loads return 0, and Play gets no voice.
    std::string error;
    device_ = plat::OpenAudio(&error);
    if (!device_) plat::ShowMessageBox(plat::BoxKind::Ok, "Miles Sound System", error);
}

KAudioDriver::KAudioDriver(std::unique_ptr<plat::AudioDevice> device) : device_(std::move(device)), slots_(kSlots) {}

KAudioDriver::~KAudioDriver() {
    // Voices are released before ResetSlots frees the images they may be sounding, and all of this
    // happens while the device still exists.
    ReleaseHandles();
    ResetSlots();
    CloseStreams();
    if (device_) device_->ClosePositional();
}

bool KAudioDriver::OpenProvider(const char* name) {
    if (!device_ || !name) return false;
    for (const std::string& provider : plat::AudioDevice::PositionalProviders()) {
        if (provider == name && device_->OpenPositional(provider)) {
            providerOpen_ = true;
            return true;
        }
    }
    return false;
}

// ---- slots ----------------------------------------------------------------------

KAudioDriver::Slot* KAudioDriver::Get(int slot) {
    // Slot 0 means no sound, so it yields null like a number out of range; the result of a failed
    // Load can be passed on without a check.
    return slot > 0 && slot < kSlots ? &slots_[static_cast<std::size_t>(slot)] : nullptr;
}

const KAudioDriver::Slot* KAudioDriver::Get(int slot) const {
    return slot > 0 && slot < kSlots ? &slots_[static_cast<std::size_t>(slot)] : nullptr;
}

int KAudioDriver::SlotKind(int slot) const {
    const Slot* s = Get(slot);
    return s ? s->kind : kFree;
}

float KAudioDriver::SlotVolume(int slot) const {
    const Slot* s = Get(slot);
    return s ? s->volume : 0.0f;
}

int KAudioDriver::SlotVoice(int slot) const {
    const Slot* s = Get(slot);
    if (!s) return 0;
    if (s->kind == kSample2D && s->handle2d >= 0) return handles2d_[static_cast<std::size_t>(s->handle2d)].voice;
    if (s->kind == kSample3D && s->handle3d >= 0) return handles3d_[static_cast<std::size_t>(s->handle3d)].voice;
    if (s->kind == kStream && s->stream >= 0) return streams_[static_cast<std::size_t>(s->stream)].voice;
    return 0;
}

KAudioDriver::Record* KAudioDriver::LoadRecord(Cache& cache, const char* path, bool reportErrors) {
    // A hit returns whatever the first load left, even a record without an image. A missing 2D
    // file is therefore reported once, and again only after its record has left the cache.
    if (Record* r = cache.Find(path)) return r;
    Record* r = cache.Add(path);
    long long size = plat::FileSize(path);
    r->fileSize = size;
    if (size < 0) {
        if (reportErrors) FileError("%s file not exist!!\n", path);
        return r;
    }
    std::vector<unsigned char> bytes;
    if (size > 0) {
        ++fileReads_;
        plat::ReadWholeFile(path, bytes);
    }
    int type = plat::SoundFileTypeOf(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (type == plat::kSoundUnknown || type == plat::kSoundOtherWav) {
        if (reportErrors) FileError("%s file does not support that file format!!\n", path);
        return r;
    }
    // Decoded once here, so every later play of the path shares the image.
    r->image = plat::DecodeSound(bytes.data(), bytes.size());
    return r;
}

int KAudioDriver::Load(const char* path, int kind) {
    if (!path) return 0;
    int slot = 0;
    // The search resumes after the slot tried last, so a freed number is not reused at once.
    // kSlots steps visit each slot once, and 0 is passed over because it means failure. From
    // cursor_ 0 the first candidate is slot 1.
    for (int i = 0; i < kSlots; ++i) {
        cursor_ = (cursor_ + 1) % kSlots;
        if (cursor_ != 0 && slots_[static_cast<std::size_t>(cursor_)].kind == kFree) {
            slot = cursor_;
            break;
        }
    }
    if (slot == 0) return 0;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    switch (kind) {
    case kSample2D: {
        Record* r = LoadRecord(cache2d_, path, true);
        ++r->useCount;
        s.record2d = r;
        s.kind = kSample2D;
        s.volume = 1.0f;
        return slot;
    }
    case kSample3D: {
        Record* r = LoadRecord(cache3d_, path, false);
        ++r->useCount;
        s.record3d = r;
        s.minDistance = distance1_;
        s.maxDistance = distance2_;
        s.kind = kSample3D;
        s.volume = 1.0f;
        return slot;
    }
    case kStream: {
        if (!device_) return 0;
        int pick = -1;
        for (int i = 0; i < kStreamHandles; ++i) {
            const Stream& st = streams_[static_cast<std::size_t>(i)];
            // A voice of 0 means nothing is open here, so the device is not asked. A finished or
            // stopped stream counts as available even while a slot still owns it.
            int status = st.voice ? device_->Status(st.voice) : 0;
            if (!st.voice || status == plat::kVoiceDone || status == plat::kVoiceStopped) {
                pick = i;
                break;
            }
        }
        if (pick < 0) return 0;
        Stream& st = streams_[static_cast<std::size_t>(pick)];
        if (st.voice) {
            device_->ReleaseVoice(st.voice);
            st.voice = 0;
            // The old owner loses the stream only if it still points here. It remains a stream
            // slot, but Play on it then does nothing.
            if (Slot* old = Get(st.owner); old && old->stream == pick) old->stream = -1;
            st.owner = 0;
        }
        int voice = device_->OpenStream(path);
        // The slot is filled in only after the open succeeds, so a failure leaves it free for the
        // next Load.
        if (!voice) return 0;
        st.voice = voice;
        st.owner = slot;
        s.stream = pick;
        s.kind = kStream;
        s.volume = 1.0f;
        return slot;
    }
    default: return 0;
    }
}

// ---- voices -------------------------------------------------------------------------

int KAudioDriver::HandleStatus(const Handle& h, bool positional) {
    return positional ? device_->PositionalStatus(h.voice) : device_->Status(h.voice);
}

// Finds a sample handle for the slot and returns its index, or -1. The first pass takes a handle
// that has no voice yet or whose sound has ended; the second takes the first one not held, cutting
// its sound off. Play passes loop as held, so a sounding loop is not taken, and when loops fill
// the pool the new sound is dropped.
int KAudioDriver::TakeHandle(int slot, bool held, bool positional) {
    if (!device_) return -1;
    auto& pool = positional ? handles3d_ : handles2d_;
    int pick = -1;
    for (int i = 0; i < kSampleHandles; ++i) {
        Handle& h = pool[static_cast<std::size_t>(i)];
        if (!h.voice) {
            h.voice = positional ? device_->AllocatePositionalVoice() : device_->AllocateVoice();
            if (h.voice) pick = i;
            break;
        }
        int status = HandleStatus(h, positional);
        if (status == plat::kVoiceDone || status == plat::kVoiceStopped) {
            pick = i;
            break;
        }
    }
    if (pick < 0) {
        for (int i = 0; i < kSampleHandles; ++i) {
            const Handle& h = pool[static_cast<std::size_t>(i)];
            if (h.voice && !h.held) {
                pick = i;
                break;
            }
        }
    }
    if (pick < 0) return -1;
    Handle& h = pool[static_cast<std::size_t>(pick)];
    // The slot that last used this handle must forget it, or its SetVolume and SetRate would act
    // on the new owner's voice. If it has already moved to a newer handle, that link is left
    // alone.
    if (Slot* old = Get(h.owner)) {
        int& oldHandle = positional ? old->handle3d : old->handle2d;
        if (oldHandle == pick) oldHandle = -1;
    }
    h.owner = slot;
    h.held = held;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    (positional ? s.handle3d : s.handle2d) = pick;
    if (positional)
        device_->SetPositionalSound(h.voice, nullptr, "");
    else
        device_->SetVoiceSound(h.voice, nullptr, "");
    return pick;
}

void KAudioDriver::Play(int slot, bool loop, bool stopOther) {
    Slot* s = Get(slot);
    if (!s) return;
    switch (s->kind) {
    case kSample2D: {
        Record* r = s->record2d;
        if (!r) return;
        r->lastSlot = slot;
        int pick = TakeHandle(slot, loop, false);
        if (pick < 0) return;
        int voice = handles2d_[static_cast<std::size_t>(pick)].voice;
        device_->SetVoiceSound(voice, r->image, r->path);
        device_->SetLoopCount(voice, loop ? 0 : 1);
        device_->SetVolumePan(voice, s->volume, 0.5f);
        device_->StartVoice(voice);
        return;
    }
    case kSample3D: {
        Record* r = s->record3d;
        if (!r) return;
        // Read before it is overwritten: with stopOther, a new play silences the slot that played
        // this sound last. That slot may have been unloaded and reused since, so its kind and
        // record are checked first.
        int previous = r->lastSlot;
        r->lastSlot = slot;
        if (stopOther && previous != slot) {
            if (Slot* p = Get(previous); p && p->kind == kSample3D && p->record3d == r) Stop(previous);
        }
        int pick = TakeHandle(slot, loop, true);
        if (pick < 0) return;
        int voice = handles3d_[static_cast<std::size_t>(pick)].voice;
        device_->SetPositionalSound(voice, r->image, r->path);
        device_->StartPositionalVoice(voice, loop ? 0 : 1, s->volume);
        return;
    }
    case kStream: {
        if (s->stream < 0 || !device_) return;
        int voice = streams_[static_cast<std::size_t>(s->stream)].voice;
        device_->SetLoopCount(voice, loop ? 0 : 1);
        device_->SetVolumePan(voice, s->volume, 0.5f);
        device_->StartVoice(voice);
        return;
    }
    default: return;
    }
}

void KAudioDriver::StopHandlesOf(int slot, bool positional) {
    // The whole pool is searched by owner, since a slot played again before its first sound ended
    // owns several handles while its own field names only the latest.
    auto& pool = positional ? handles3d_ : handles2d_;
    for (Handle& h : pool) {
        if (h.voice && h.owner == slot) {
            if (positional)
                device_->StopPositionalVoice(h.voice);
            else
                device_->StopVoice(h.voice);
            h.owner = 0;
            h.held = false;
        }
    }
}

void KAudioDriver::Stop(int slot) {
    Slot* s = Get(slot);
    if (!s) return;
    if (s->kind == kSample2D && s->handle2d >= 0) {
        StopHandlesOf(slot, false);
        s->handle2d = -1;
    } else if (s->kind == kSample3D && s->handle3d >= 0) {
        StopHandlesOf(slot, true);
        s->handle3d = -1;
    } else if (s->kind == kStream && s->stream >= 0) {
        // The stream stays attached, so Play can start it again unless a later stream Load takes
        // it over first.
        device_->StopVoice(streams_[static_cast<std::size_t>(s->stream)].voice);
    }
}

void KAudioDriver::SetVolume(int slot, float volume) {
    Slot* s = Get(slot);
    if (!s) return;
    // Kept in the slot even when nothing sounds, so the next Play starts at this volume.
    s->volume = volume;
    if (s->kind == kSample2D && s->handle2d >= 0)
        device_->SetVolumePan(handles2d_[static_cast<std::size_t>(s->handle2d)].voice, volume, 0.5f);
    else if (s->kind == kStream && s->stream >= 0)
        device_->SetVolumePan(streams_[static_cast<std::size_t>(s->stream)].voice, volume, 0.5f);
    // the positional stand-in takes its volume when it starts
}

void KAudioDriver::SetRate(int slot, int rate) {
    Slot* s = Get(slot);
    // The rate is not stored: it reaches only the voice attached now, and a slot without one
    // ignores the call.
    if (s && s->kind == kSample2D && s->handle2d >= 0)
        device_->SetRate(handles2d_[static_cast<std::size_t>(s->handle2d)].voice, rate);
}

bool KAudioDriver::IsPlaying(int slot) {
    Slot* s = Get(slot);
    if (!s) return false;
    if (s->kind == kSample2D && s->handle2d >= 0)
        return HandleStatus(handles2d_[static_cast<std::size_t>(s->handle2d)], false) == plat::kVoicePlaying;
    if (s->kind == kSample3D && s->handle3d >= 0)
        return HandleStatus(handles3d_[static_cast<std::size_t>(s->handle3d)], true) == plat::kVoicePlaying;
    if (s->kind == kStream && s->stream >= 0) {
        int status = device_->Status(streams_[static_cast<std::size_t>(s->stream)].voice);
        return status != plat::kVoiceDone && status != plat::kVoiceStopped;
    }
    return false;
}

void KAudioDriver::Unload(int slot) {
    Slot* s = Get(slot);
    if (!s || s->kind == kFree) return;
    // Stop needs the slot's kind and handles, so it comes before the slot is cleared.
    Stop(slot);
    if (s->kind == kSample2D || s->kind == kSample3D) {
        Record* r = s->kind == kSample2D ? s->record2d : s->record3d;
        if (r) {
            // The record stays cached so that a reload needs no file read; its count of idle
            // AgeCache calls restarts here.
            r->useCount = std::max(r->useCount - 1, 0);
            r->age = 0;
        }
    } else if (s->kind == kStream) {
        for (Stream& st : streams_) {
            if (st.voice && st.owner == slot) {
                device_->ReleaseVoice(st.voice);
                st = Stream{};
            }
        }
    }
    *s = Slot{};
}

// ---- cache upkeep ---------------------------------------------------------------

// A voice still sounding the image is stopped and cleared first, so nothing
// plays an image after it is freed.
void KAudioDriver::FreeRecord(Cache& cache, Record* r) {
    bool positional = &cache == &cache3d_;
    auto& pool = positional ? handles3d_ : handles2d_;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        Handle& h = pool[i];
        if (!h.voice) continue;
        Slot* owner = Get(h.owner);
        // What a handle sounds is known through its owner's record, and only while the owner still
        // points back at this handle.
        Record* playing = owner ? (positional ? owner->record3d : owner->record2d) : nullptr;
        bool ownsIt = owner && (positional ? owner->handle3d : owner->handle2d) == static_cast<int>(i);
        if (ownsIt && playing == r) {
            if (positional) {
                device_->StopPositionalVoice(h.voice);
                device_->SetPositionalSound(h.voice, nullptr, "");
                owner->handle3d = -1;
            } else {
                device_->StopVoice(h.voice);
                device_->SetVoiceSound(h.voice, nullptr, "");
                owner->handle2d = -1;
            }
            h.owner = 0;
            h.held = false;
        }
    }
    // Any slot still holding the record loses it too, so its Play returns early instead of using a
    // freed record.
    for (Slot& s : slots_) {
        if (s.record2d == r) s.record2d = nullptr;
        if (s.record3d == r) s.record3d = nullptr;
    }
    cache.Remove(r);
}

void KAudioDriver::AgeCache(int limit) {
    for (Cache* cache : {&cache2d_, &cache3d_}) {
        auto& records = cache->Records();
        for (auto it = records.begin(); it != records.end();) {
            // The iterator moves on before FreeRecord can erase the record it points at.
            Record& r = *it++;
            if (r.useCount != 0) continue;
            // A record survives limit idle calls and goes at the next one: with limit 2 its age
            // reaches 1, 2 and 3, and the third call frees it.
            if (++r.age >= limit + 1) FreeRecord(*cache, &r);
        }
    }
}

void KAudioDriver::ResetSlots() {
    cursor_ = 0;
    // Voices that still sound a slot's image stop before the images go.
    if (device_) {
        // The voices stay allocated for TakeHandle to reuse; ReleaseHandles is what gives them
        // back.
        for (Handle& h : handles2d_)
            if (h.voice) {
                device_->StopVoice(h.voice);
                device_->SetVoiceSound(h.voice, nullptr, "");
                h.owner = 0;
                h.held = false;
            }
        for (Handle& h : handles3d_)
            if (h.voice) {
                device_->StopPositionalVoice(h.voice);
                device_->SetPositionalSound(h.voice, nullptr, "");
                h.owner = 0;
                h.held = false;
            }
    }
    for (Slot& s : slots_) s = Slot{};
    cache2d_.Clear();
    cache3d_.Clear();
}

void KAudioDriver::ReleaseHandles() {
    if (!device_) return;
    for (Handle& h : handles2d_) {
        if (!h.voice) continue;
        device_->StopVoice(h.voice);
        device_->ReleaseVoice(h.voice);
        if (Slot* s = Get(h.owner); s && s->handle2d >= 0 && &handles2d_[static_cast<std::size_t>(s->handle2d)] == &h)
            s->handle2d = -1;
        // With its voice back at 0, the handle gets a new one from TakeHandle when it is next
        // needed.
        h = Handle{};
    }
    for (Handle& h : handles3d_) {
        if (!h.voice) continue;
        device_->StopPositionalVoice(h.voice);
        device_->ReleasePositionalVoice(h.voice);
        if (Slot* s = Get(h.owner); s && s->handle3d >= 0 && &handles3d_[static_cast<std::size_t>(s->handle3d)] == &h)
            s->handle3d = -1;
        h = Handle{};
    }
}

void KAudioDriver::CloseStreams() {
    if (!device_) return;
    for (Stream& st : streams_) {
        if (st.voice) device_->ReleaseVoice(st.voice);
        // The slot keeps its kind but has no stream, so Play on it does nothing and Unload still
        // frees it.
        if (Slot* s = Get(st.owner); s && s->kind == kStream) s->stream = -1;
        st = Stream{};
    }
}
