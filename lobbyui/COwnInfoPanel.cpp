/*
 * Paints the own player's name, experience, money, level icon and experience bar onto a given
 * canvas. It keeps no state: Draw takes the record, the title manager, the icons and the text
 * lookup from its caller, and asks ExperienceBarRight how far the bar reaches.
 */
#include "lobbyui/COwnInfoPanel.h"

#include "client/title/CTitleManager.h"
#include "platform/Canvas.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageList.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kLastLevelWithBar = 20;
constexpr u32 kYellow = 0xFFFF00, kWhite = 0xFFFFFF, kBlack = 0x000000;
}  // namespace

// Maps experience linearly from the level's first value to the last one before the next level,
// dropping fractions. With low 100 and next 201, high is 200, so experience 150 gives 437 + 112 *
// 50 / 100 = 493.
int COwnInfoPanel::ExperienceBarRight(const CTitleManager& title, int level, u32 experience) {
    if (level < 0 || level > kLastLevelWithBar) return kBarLeft;
    // Level 20 reads entry 21, so the table needs at least 22 entries.
    const u32 low = title.experienceTable[level];
    const u32 next = title.experienceTable[level + 1];
    // A span of one value would divide by zero below, and a smaller one would hand clamp a low end
    // above its high end.
    if (next <= low + 1) return kBarLeft;
    const u32 high = next - 1;
    // Experience outside the level's span (a server's odd value) keeps the
    // bar inside its ends.
    const u32 e = std::clamp(experience, low, high);
    return static_cast<int>(kBarLeft + static_cast<double>(kBarLength) * (e - low) / (high - low));
}

void COwnInfoPanel::Draw(plat::Canvas& dc, const CTitleManager& title, const PlayerInfo& own,
                         const plat::ui::ImageList* levelIcons, const std::function<std::string(const char*)>& text) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    char score[160], money[160];
    std::snprintf(score, sizeof score, "%s: %u", text("PD_SCORE").c_str(), own.experience);
    std::snprintf(money, sizeof money, "%s: %u PD", text("PD_USER_MONEY").c_str(), own.money);
    const struct {
        const char* text;
        plat::Rect white;
    } lines[] = {{own.nickname, {462, 413, 543, 427}}, {score, {438, 440, 557, 455}}, {money, {438, 456, 550, 470}}};
    for (const auto& line : lines) {
        plat::Rect black = line.white.Offset(1, 1);
        dc.SetTextColor(kBlack);
        dc.DrawText(line.text, black, plat::kTextLeft);
        plat::Rect white = line.white;
        dc.SetTextColor(kWhite);
        dc.DrawText(line.text, white, plat::kTextLeft);
    }
    if (levelIcons) levelIcons->Draw(dc, own.level, {437, 410});
    const int right = ExperienceBarRight(title, own.level, own.experience);
    if (own.level <= kLastLevelWithBar && right > kBarLeft) dc.FillRect({kBar.left, kBar.top, right, kBar.bottom}, kYellow);
}
