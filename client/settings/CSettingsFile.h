#pragma once
// drome.ini: six switches of the player, kept between runs, in the info
// directory of the data tree. Lines of "KEY = value" ended by CR LF:
//   WHISPER_FLAG, INVITE_FLAG (two blanks before its "="), WINDOW_SCREEN,
//   BGM, SFX, AUTO_READY.
// Read once at start-up; written with the defaults when missing and again
// when the client manager goes away.
//
// A key is the first word of a line (up to a blank, tab, CR or LF), matched
// whole and case-sensitively, so "BGM=1" is not the key BGM. The value is the
// text after the line's first "=", leading blanks skipped, up to the line end.
//
// Save writes through a temporary file that is renamed over the old one, so
// a failed write never leaves a cut file; it reports the failure by its result.
#include "platform/Types.h"

#include <cstddef>
#include <string>
#include <type_traits>

// The six values as the client manager holds them.
struct ClientSettings {
    u32 whisperRefusal = 0;  // WHISPER_FLAG
    u32 inviteRefusal = 0;   // INVITE_FLAG
    u8 windowed = 1;         // WINDOW_SCREEN (1 window, 0 full screen)
    u8 musicOn = 1;          // BGM
    u8 effectsOn = 1;        // SFX
    u8 autoReady = 0;        // AUTO_READY
};

class CSettingsFile {
public:
    static constexpr std::size_t kValueBytes = 512;  // 511 characters and the terminator
    static constexpr std::size_t kTokenBytes = 128;

    CSettingsFile() = default;
    virtual ~CSettingsFile() { Close(); }
    CSettingsFile(const CSettingsFile&) = delete;
    CSettingsFile& operator=(const CSettingsFile&) = delete;

    // Reads the whole file (bytes as they are, no text translation).
    bool Open(const char* path);
    // Replaces the text (tests).
    void SetText(std::string text) { text_ = std::move(text); open_ = true; }
    bool IsOpen() const { return open_; }

    // The value text of key into value (kValueBytes). False leaves it unchanged.
    bool FindValue(const char* key, char* value) const;

    // Reads the key's value by a scanf-like format, one token per "%" into the
    // outputs that follow: d D u U an integer (atoi), f F g G a float (atof),
    // s S a text into a char array (cut to it), x X a hexadecimal integer with
    // an optional minus; other letters count without converting. Returns the
    // number of tokens taken.
    template <class... Outs>
    int GetValue(const char* key, const char* format, Outs&&... outs) const {
        Out list[] = {MakeOut(outs)..., {OutKind::None, nullptr, 0}};
        return Scan(key, format, list, sizeof...(Outs));
    }

    // Writes the six lines; false when the file cannot be written.
    static bool Save(const char* path, const ClientSettings& values);
    // The six lines as Save writes them.
    static std::string Format(const ClientSettings& values);

    void Close();

    // Reads the six keys into values: a present key sets 1 for any non-zero
    // number and 0 otherwise; an absent key leaves its value.
    void ReadInto(ClientSettings& values) const;

private:
    enum class OutKind : u8 { None, Int, Float, Text };
    struct Out {
        OutKind kind;
        void* target;
        std::size_t size;
    };
    template <class T>
        requires(std::is_same_v<T, int> || std::is_same_v<T, u32> || std::is_same_v<T, s32>)
    static Out MakeOut(T* p) { return {OutKind::Int, p, sizeof(T)}; }
    static Out MakeOut(float* p) { return {OutKind::Float, p, sizeof(float)}; }
    template <std::size_t N>
    static Out MakeOut(char (&s)[N]) { return {OutKind::Text, s, N}; }

    int Scan(const char* key, const char* format, const Out* outs, std::size_t count) const;

    std::string text_;
    bool open_ = false;
};
