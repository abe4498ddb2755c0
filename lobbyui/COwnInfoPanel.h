#pragma once
// The own player's panel of the lobby and the game room: the name, the
// experience and the money, each with a black shadow one pixel right and
// down, the level icon, and the yellow experience bar of levels 0 to 20
// over (437, 434)-(x, 436), x running from 437 at the level's first
// experience to 549 at its last (kept inside those ends).
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <functional>
#include <string>

struct PlayerInfo;
class CTitleManager;
namespace plat {
class Canvas;
}
namespace plat::ui {
class ImageList;
}

class COwnInfoPanel {
public:
    static constexpr int kBarLeft = 437;
    static constexpr int kBarLength = 112;
    static constexpr plat::Rect kBar{437, 434, 549, 436};
    // What the panel covers: the level icon at (437, 410), the texts and the bar.
    static constexpr plat::Rect kArea{437, 410, 558, 471};

    // The bar's right end for a level and experience, with the title
    // manager's experience table; kBarLeft for a level without a bar.
    static int ExperienceBarRight(const CTitleManager& title, int level, u32 experience);
    // Draws the panel with the frame's normal font and a transparent background.
    static void Draw(plat::Canvas& dc, const CTitleManager& title, const PlayerInfo& own,
                     const plat::ui::ImageList* levelIcons, const std::function<std::string(const char*)>& text);
};
