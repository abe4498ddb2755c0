// Chat lines into a chat pane as the lobby's chat handler posts them: one
// coloured line appended, then the loop's posted work (the pane's cap), line
// after line. A pane capped at N lines holds N once it is full, so each case
// times a line with that many lines already held; the lobby's pane holds up
// to 500 (the default cap), so held:500 is a full pane. The lines are those
// of a chat burst: a user's name and about 64 characters of Latin and
// Hangul, in the lobby pane's rectangle and font, where each wraps onto a
// second line. The counter items_per_second is lines a second.
#include "lobbyui/controls/CChatRichEdit.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr plat::Rect kLobbyPane = plat::Rect::FromSize(17, 313, 395, 115);

std::vector<std::string> BurstLines() {
    const std::string words[] = {plat::KR("안녕하세요"), "lap", plat::KR("달려라"), "boost", "kart",
                                 plat::KR("드리프트"), "final", "corner"};
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        std::string text = "#" + std::to_string(i);
        for (int w = i; text.size() < 64; ++w) text += " " + words[w % 8];
        lines.push_back("user" + std::to_string(1 + i % 6) + " : " + text);
    }
    return lines;
}

void BM_ChatLineIntoPane(benchmark::State& state) {
    const auto held = static_cast<std::size_t>(state.range(0));
    plat::MainLoop().Reset();
    plat::MainLoop().BindToCurrentThread();
    plat::ui::TheDesktop().Reset();
    {
        plat::ui::Window frame;
        frame.CreateWindowed(nullptr, {0, 0, 640, 480}, 0, 0, true);
        plat::ui::TheDesktop().SetMainWindow(&frame);
        CChatRichEdit pane;
        // The screens bind their panes from templates, which gives them 8 points.
        static_cast<plat::ui::RichEdit&>(pane).Create(&frame, kLobbyPane, 1);
        pane.PreSubclassWindow();
        pane.SetMaxLines(held);
        const std::vector<std::string> lines = BurstLines();
        std::size_t next = 0;
        for (std::size_t i = 0; i < held; ++i) pane.AddChatLine(lines[next++ % lines.size()], false);
        plat::MainLoop().DispatchPending();
        for (auto _ : state) {
            pane.AddChatLine(lines[next++ % lines.size()], false);
            plat::MainLoop().DispatchPending();
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
        state.counters["visual_lines"] = pane.GetLineCount();
        pane.DestroyWindow();
        frame.DestroyWindow();
    }
    plat::MainLoop().Reset();
    plat::ui::TheDesktop().Reset();
}
BENCHMARK(BM_ChatLineIntoPane)->ArgName("held")->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
