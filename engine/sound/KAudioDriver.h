#pragma once
// Numbered playback slots over the audio device. A slot holds a loaded sound:
// an in-memory sample (kind 0), a positional sample (kind 1) or a stream
// (kind 2). Decoded images are cached by path and shared by every slot that
// loads the same path; an image nobody uses is freed after a number of
// ageing passes. Voices come from fixed pools (16 + 16 samples, 8 streams):
// looping sounds hold their voice, one-shots may be cut off by newer sounds
// when every voice is busy. Slot 0 is never handed out: 0 means no slot.
//
// All calls come from the main thread.
#include "platform/Audio.h"
#include "platform/Types.h"

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

class KAudioDriver {
public:
    enum Kind : int { kSample2D = 0, kSample3D = 1, kStream = 2, kFree = 3 };
    static constexpr int kSlots = 1024;
    static constexpr int kSampleHandles = 16;
    static constexpr int kStreamHandles = 8;

    // Starts the audio system. On failure its error text is shown under the
    // caption "Miles Sound System" and the driver stays silent.
    explicit KAudioDriver(const char* redistDir);
    // Over a given device (tests); nullptr: the failed start-up's silence.
    explicit KAudioDriver(std::unique_ptr<plat::AudioDevice> device);
    ~KAudioDriver();
    KAudioDriver(const KAudioDriver&) = delete;
    KAudioDriver& operator=(const KAudioDriver&) = delete;

    bool OpenProvider(const char* name);
    int Load(const char* path, int kind);
    void Unload(int slot);
    void Play(int slot, bool loop, bool stopOther);
    void Stop(int slot);
    void SetVolume(int slot, float volume);
    void SetRate(int slot, int rate);
    bool IsPlaying(int slot);
    void AgeCache(int limit);
    void ReleaseHandles();
    void ResetSlots();

    plat::AudioDevice* Device() const { return device_.get(); }
    // What tests look at.
    int SlotKind(int slot) const;
    float SlotVolume(int slot) const;
    std::size_t CachedImages() const { return cache2d_.Size() + cache3d_.Size(); }
    bool IsCached(const std::string& path) const { return cache2d_.Find(path) || cache3d_.Find(path); }
    int FileReads() const { return fileReads_; }
    // The device voice a slot plays on (0: none).
    int SlotVoice(int slot) const;

private:
    struct Record {
        plat::SoundRef image;
        long long fileSize = 0;
        int useCount = 0;
        int age = 0;
        int lastSlot = 0;
        std::string path;
    };
    // Paths map to records through 16 buckets; the records also keep their
    // insertion order, which the ageing pass walks.
    class Cache {
    public:
        Record* Find(const std::string& path) const;
        Record* Add(std::string path);
        void Remove(Record* r);
        void Clear();
        std::size_t Size() const { return order_.size(); }
        std::list<Record>& Records() { return order_; }

    private:
        static unsigned Bucket(const std::string& path);
        std::list<Record> order_;
        std::array<std::vector<Record*>, 16> buckets_;
    };
    struct Handle {
        int voice = 0;
        int owner = 0;
        bool held = false;
    };
    struct Stream {
        int voice = 0;
        int owner = 0;
    };
    struct Slot {
        int handle2d = -1;
        Record* record2d = nullptr;
        int handle3d = -1;
        Record* record3d = nullptr;
        int stream = -1;
        float volume = 1.0f;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float minDistance = 0.0f, maxDistance = 0.0f;
        int kind = kFree;
    };

    Slot* Get(int slot);
    const Slot* Get(int slot) const;
    Record* LoadRecord(Cache& cache, const char* path, bool reportErrors);
    int TakeHandle(int slot, bool held, bool positional);
    void StopHandlesOf(int slot, bool positional);
    int HandleStatus(const Handle& h, bool positional);
    void FreeRecord(Cache& cache, Record* r);
    void CloseStreams();

    std::unique_ptr<plat::AudioDevice> device_;
    bool providerOpen_ = false;
    float distance1_ = 0.0f;
    float distance2_ = 100.0f;
    Cache cache2d_;
    Cache cache3d_;
    std::array<Handle, kSampleHandles> handles2d_{};
    std::array<Handle, kSampleHandles> handles3d_{};
    std::array<Stream, kStreamHandles> streams_{};
    std::vector<Slot> slots_;
    int cursor_ = 0;
    int fileReads_ = 0;
};
