/*
 * Parses the text file into a fixed pool of records and answers lookups from it. Load reads the
 * file and passes its text to LoadText, which gathers bytes into lines; AddLine splits each line
 * at tabs, copies key and value into a record and links it under the key's hash for GetString to
 * find.
 */
#include "engine/text/KStringTable.h"

#include "engine/text/KTextStream.h"
#include "platform/Cp949.h"
#include "platform/Files.h"

#include <cstring>
#include <string>

namespace {

// The destination must hold fieldBytes + 1 bytes, as the terminator goes behind the text kept.
void CopyCut(char* dest, std::size_t fieldBytes, const char* text) {
    std::string_view s(text);
    std::size_t n = plat::Cp949FitLength(s, fieldBytes);
    std::memcpy(dest, s.data(), n);
    dest[n] = '\0';
}

}  // namespace

KStringTable::KStringTable() { records_.Init(kRecords, kBuckets, kOverflow); }

KStringTable::~KStringTable() { records_.Release(); }

bool KStringTable::Load(std::string_view path) {
    std::string text;
    if (!plat::ReadTextFile(path, text)) return false;
    LoadText(text);
    return true;
}

void KStringTable::LoadText(std::string_view text) {
    char line[kLineBytes + 1];
    int len = 0;
    for (std::size_t i = 0;; ++i) {
        if (records_.Used() >= kRecords) return;
        if (i == text.size()) {
            // A last line without a line feed (an editor may leave the
            // final one out) is a record like the others.
            if (len > 0) AddLine(line, len);
            return;
        }
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xFF) return;  // the end marker; the partial line is dropped
        if (c == '\n') {
            AddLine(line, len);
            len = 0;
            continue;
        }
        // The backslash already stored is overwritten and the n is not added, so the three bytes
        // A, backslash, n become A and a line feed.
        if (c == 'n' && len >= 2 && line[len - 1] == '\\') {
            line[len - 1] = '\n';
            continue;
        }
        // Bytes beyond the line limit are dropped, but reading goes on to the line feed, so the
        // next line starts cleanly.
        if (len < kLineBytes) line[len++] = static_cast<char>(c);
    }
}

void KStringTable::AddLine(const char* line, int length) {
    // The line is tokenised as a C string, as the file's lines always were.
    char buf[kLineBytes + 1];
    std::memcpy(buf, line, static_cast<std::size_t>(length));
    buf[length] = '\0';
    int textLength = static_cast<int>(std::strlen(buf));

    char key[kLineBytes + 1] = "";
    char value[kLineBytes + 1] = "";
    KMemoryTextStream stream;
    const char tab = '\t';
    if (stream.SetBuffer(buf, textLength)) {
        // Empty tokens are skipped, so leading or repeated tabs do no harm: KEY, two tabs, VALUE
        // still gives both parts.
        int more = 1;
        while (more && key[0] == '\0') more = stream.NextToken(key, sizeof key, &tab, 1);
        while (more && value[0] == '\0') more = stream.NextToken(value, sizeof value, &tab, 1);
    }

    int r = records_.AllocRecord();
    if (r < 0) return;
    TextRecord* rec = records_.At(r);
    CopyCut(rec->key, kKeyBytes, key);
    CopyCut(rec->value, kValueBytes, value);
    // The hash is taken from the stored key, after any cut, so the bucket agrees with the text
    // kept in the record.
    records_.InsertIntoBucket(CStringHashPool::Hash(rec->key, records_.Mask()), r);
    records_.LinkAtTail(r);
}

const char* KStringTable::GetString(const char* key) const {
    const TextRecord* rec = records_.Find(key);
    return rec ? rec->value : "";
}
