#pragma once
// One news page laid out by litehtml and drawn through the platform's
// surfaces, fonts and pictures: its text from Unicode, its pictures where
// the layout puts them (once they have arrived), the presentational
// attributes of a page of its time (a body's bgcolor, text, link,
// background and margins; a table's background) taken as the style they
// stand for.
// Scripts, frames and style sheets of other addresses are not run or fetched.
#include "platform/Geometry.h"
#include "platform/Picture.h"
#include "platform/Surface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class NewsPage {
public:
    // The pictures a page may ask for; those past it stay empty.
    static constexpr std::size_t kMaxPictures = 64;

    // base: the page's address, against which its references resolve.
    explicit NewsPage(std::string base);
    ~NewsPage();
    NewsPage(const NewsPage&) = delete;
    NewsPage& operator=(const NewsPage&) = delete;

    // Parses the page (UTF-8), whose tree should be bounded first
    // (NewsTree.h); false when nothing could be made of it, or styling it
    // took past its budget of work.
    bool Load(const std::string& html);
    // Lays the page out for a viewport of that size; the height of what it
    // laid out (at least the viewport's).
    int Render(int width, int height);
    int Height() const;
    // Whether the last Render laid the whole page out within its budget of
    // work; a page past it (a bounded tree can still multiply the work
    // through boxes laid out again inside others) is drawn in no useful way.
    bool LaidOut() const;
    // Draws the page with its top-left at (x, y) of the target, clipped.
    void Draw(plat::Surface& target, int x, int y, const plat::Rect& clip);

    // The absolute addresses of the pictures the page names (pictures and
    // backgrounds), each once, in the order the page names them.
    const std::vector<std::string>& Pictures() const;
    // A picture that arrived; the page must be rendered again.
    void SetPicture(const std::string& url, std::shared_ptr<const plat::Picture> picture);

    // The absolute address of the link at a point of the page (page
    // coordinates); "" when there is none, or it is not an http or https
    // address, or it only names a place in the page.
    std::string LinkAt(plat::Point p) const;

private:
    class Container;
    std::unique_ptr<Container> container_;
};
