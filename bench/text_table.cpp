// Text-table lookups, which run at the moment a text is shown (hundreds of
// call sites, several per drawn screen), and the load at start-up.
#include "engine/text/KStringTable.h"

#include "tests/fixtures/EngineData.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string TreeText() { return fixtures::StringTableText(fixtures::EngineTreeTexts()); }

void BM_GetStringTreeKeys(benchmark::State& state) {
    KStringTable table;
    table.LoadText(TreeText());
    auto entries = fixtures::EngineTreeTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.GetString(entries[i].first.c_str()));
        if (++i == entries.size()) i = 0;
    }
    state.counters["keys"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_GetStringTreeKeys);

void BM_GetStringMissingKey(benchmark::State& state) {
    KStringTable table;
    table.LoadText(TreeText());
    for (auto _ : state) benchmark::DoNotOptimize(table.GetString("PANEL_NO_SUCH_KEY_HERE"));
}
BENCHMARK(BM_GetStringMissingKey);

// A full table: 2048 keys of one shape, so the chains are as long as this
// hash makes them.
void BM_GetStringFullTable(benchmark::State& state) {
    std::string text;
    for (int n = 0; n < 2048; ++n) text += "PANEL_KEY_" + std::to_string(10000 + n) + "\tvalue\n";
    KStringTable table;
    table.LoadText(text);
    std::vector<std::string> keys;
    for (int n = 0; n < 2048; ++n) keys.push_back("PANEL_KEY_" + std::to_string(10000 + n));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.GetString(keys[i].c_str()));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_GetStringFullTable);

void BM_LoadTreeTable(benchmark::State& state) {
    std::string text = TreeText();
    for (auto _ : state) {
        KStringTable table;
        table.LoadText(text);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadTreeTable);

}  // namespace
