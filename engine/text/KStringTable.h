#pragma once
// The text table: every text the player sees, looked up by key (PANEL_ keys
// for message-box texts, SYSTEM_ keys for chat-line notices, PD_ keys for
// labels and the font face). Loaded once from "stringtable.dat" in the info
// directory; a line is KEY<TAB>VALUE, and a backslash followed by n inside a
// line stands for a line break.
//
// A lookup always yields a usable text: a missing key gives "". The records
// live in one block allocated with the table, so loading allocates nothing per
// line and a returned text stays valid as long as the table.
#include "engine/util/CStringHashPool.h"

#include <string_view>

class KStringTable {
public:
    static constexpr int kRecords = 2048;
    static constexpr int kBuckets = 512;
    static constexpr int kOverflow = 2048;
    static constexpr int kKeyBytes = 40;
    static constexpr int kValueBytes = 150;
    static constexpr int kLineBytes = 1023;

    struct TextRecord {
        char key[kKeyBytes + 1];
        char value[kValueBytes + 1];
        void Reset() {
            key[0] = '\0';
            value[0] = '\0';
        }
        const char* KeyOf() const { return key; }
    };

    KStringTable();
    virtual ~KStringTable();

    // Reads the file at path (text mode). False only when it cannot be
    // opened; whatever was read stays in the table. Lines beyond the
    // 2048 records are not read.
    bool Load(std::string_view path);
    // Loads from bytes already in text-mode form (CR LF as LF).
    void LoadText(std::string_view text);

    // The value of the first record loaded under exactly this key, or "".
    const char* GetString(const char* key) const;

    int RecordCount() const { return records_.Used(); }

private:
    void AddLine(const char* line, int length);

    CStringHashPoolOf<TextRecord> records_;
};
