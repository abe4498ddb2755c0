// Feeds arbitrary bytes to the readers of the engine's data files: the text
// table, the compressed container, each info-file kind and the word list.
// Every box is answered at once, so a bad file only records its box.
#include "engine/info/KInfoDatabase.h"
#include "engine/info/KZip.h"
#include "engine/text/KStringTable.h"
#include "engine/text/KWordFilter.h"

#include "platform/MessageBox.h"
#include "tests/fixtures/EngineData.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {
// Answers every box at once, whatever the environment says about displays.
class AnswerAtOnce : public plat::BoxBackend {
public:
    plat::BoxAnswer Show(plat::BoxKind, const std::string&, const std::string&, bool) override {
        return plat::BoxAnswer::Ok;
    }
};
AnswerAtOnce g_boxes;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetBoxBackend(&g_boxes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the reader, so each gets whole inputs of its own.
    std::uint8_t selector = data[0];
    ++data;
    --size;
    switch (selector % 5) {
    case 0: {
        KStringTable table;
        table.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const char* key : {"PD_OK", "", "K", "PANEL_DB_ERROR"}) (void)std::strlen(table.GetString(key));
        break;
    }
    case 1: {
        std::vector<unsigned char> out;
        KZip().DecompressBytes(data, size, out);
        break;
    }
    case 2: {
        // An info file after decompression, of the kind the next byte picks.
        if (size < 1) break;
        auto kind = static_cast<KInfoDatabase::Kind>(1 + data[0] % 4);
        KInfoDatabase db;
        if (db.LoadRaw(kind, data + 1, size - 1)) {
            db.FindCar(1);
            db.FindPart(1);
            db.FindItem(1);
            db.FindEmoticon(1);
            for (int i = 0; i < db.ItemCount(); ++i) (void)db.GetItemAt(i)->price;
            for (int c = 0; c < 4; ++c) {
                db.BeginCarClass(c);
                while (db.NextCarOfClass()) {
                }
            }
        }
        break;
    }
    case 3: {
        // A compressed info file, as the loaders read it from disk: the
        // input is the raw file, compressed here so the good path is taken.
        if (size < 1) break;
        std::string packed = fixtures::Compressed(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        std::vector<unsigned char> raw;
        if (!KZip().DecompressBytes(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), raw)) break;
        KInfoDatabase db;
        db.LoadRaw(static_cast<KInfoDatabase::Kind>(1 + data[0] % 4), raw.data(), raw.size());
        break;
    }
    case 4: {
        KWordFilter filter;
        filter.LoadBytes(data, size, 0);
        filter.Contains("some chat text \xB0\xA1 with a Korean character");
        break;
    }
    }
    plat::ClearRecordedBoxes();
    return 0;
}
