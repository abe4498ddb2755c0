// maplist.dat comes with the game's data: any bytes make a track table no
// larger than the file's lines, every text of it terminated within its field,
// and the look-ups stay inside the table.
#include "client/title/CTitleManager.h"
#include "engine/text/KStringTable.h"
#include "tests/fixtures/EngineData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One title manager for every input (it is large); its texts come from a
    // table whose keys the inputs can name.
    static KStringTable strings;
    static CTitleManager* title = [] {
        strings.LoadText(fixtures::StringTableText({{"T", "Track"}, {"S", "Sub"}, {"LONG", std::string(300, 'x')}}));
        auto* t = new CTitleManager();
        TitleServices s;
        s.strings = &strings;
        t->SetServices(s);
        return t;
    }();
    std::vector<unsigned char> bytes(data, data + size);
    title->ParseMapList(bytes);
    std::size_t lines = 1;
    for (unsigned char c : bytes) lines += c == '\n';
    if (title->mapCount < 0 || static_cast<std::size_t>(title->mapCount) > lines) std::abort();
    if (title->mapCount > 0 && !title->mapTable) std::abort();
    for (int i = 0; i < title->mapCount; ++i) {
        const MapInfo& m = title->mapTable[i];
        if (strnlen(m.file, sizeof m.file) >= sizeof m.file || strnlen(m.title, sizeof m.title) >= sizeof m.title ||
            strnlen(m.subtitle, sizeof m.subtitle) >= sizeof m.subtitle)
            std::abort();
        if (title->FindMap(m.id) == nullptr) std::abort();
    }
    title->FindMap(0xFFFFFFFFu);
    return 0;
}
