#pragma once
// Decides whether a chat text holds a forbidden word. The words come from a
// word-list file whose bytes are scrambled with a rolling one-byte key given
// in the file's header. The running client loads no list, so Contains
// answers false; the format and the match rule are kept so a list can be.
//
// Word-list file, little-endian: u32 headerA, i32 wordCount, u32 keyStart,
// u32 keyStep, u32 headerB, then wordCount times an i16 length and that many
// scrambled bytes. The key starts at keyStart's low byte and grows by
// keyStep's low byte after every byte, across word boundaries.
#include "platform/Types.h"

#include <string>
#include <vector>

class KWordFilter {
public:
    KWordFilter() = default;
    virtual ~KWordFilter() = default;
    KWordFilter(const KWordFilter&) = delete;
    KWordFilter& operator=(const KWordFilter&) = delete;

    // Appends the file's words to the second list when toSecondList is
    // non-zero, else to the first. False when the file cannot be read or is
    // damaged (a count or length beyond the file); the words read before
    // the damage stay in their list.
    virtual bool Load(const char* path, int toSecondList);
    virtual bool Load(const char* path) { return Load(path, 1); }
    bool LoadBytes(const unsigned char* data, std::size_t size, int toSecondList);

    // Only the first list is searched; a word counts where its first
    // occurrence starts a character of the text.
    bool Contains(const char* text);

    int LastMatch() const { return lastMatch_; }
    const std::vector<std::string>& FirstList() const { return first_; }
    const std::vector<std::string>& SecondList() const { return second_; }

    u32 headerA = 0;
    s32 wordCount = 0;
    u32 keyStart = 0;
    u32 keyStep = 0;
    u32 headerB = 0;

private:
    std::vector<std::string> first_;
    std::vector<std::string> second_;
    int lastMatch_ = -1;
};
