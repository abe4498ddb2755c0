#pragma once
// The news page in the launcher window's news rectangle, standing in for the
// web browser control: the page fetched over http or https, laid out by
// litehtml (NewsPage.h) with its pictures fetched after it, a page taller
// than the box scrolled by the mouse wheel and a scroll bar, links followed
// inside the box, and a close control (a box with a cross at the top right)
// that raises the page's closing event.
//
// Threads: every call is for the window thread. The transfers run on the
// view's own helper thread (NewsWorker), which also bounds the fetched
// page's tree (NewsTree.h) and hands what arrived to the window thread by
// posts; onChanged runs there when the picture changed
// because something arrived.
#include "launcher/NewsFetch.h"
#include "launcher/NewsPage.h"
#include "platform/Geometry.h"
#include "platform/Surface.h"
#include "platform/ui/ScrollBar.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CNewsView {
public:
    static constexpr int kCloseSize = 15;
    // While the page scrolls, a column at the right holds the close control
    // and, below it, the scroll bar.
    static constexpr int kBarWidth = plat::ui::ScrollBar::Width;
    static constexpr int kColumnWidth = kBarWidth + 4;
    static constexpr int kWheelStep = 40;  // pixels a notch of the wheel scrolls
    static constexpr int kLineStep = 16;   // pixels an arrow of the bar scrolls
    static constexpr std::size_t kMaxPageBytes = 1 << 20;
    static constexpr std::size_t kMaxPictureBytes = 2 << 20;
    // Decoded pixels of all the pictures of one page; those past it stay empty.
    static constexpr std::size_t kMaxPagePixels = 8 << 20;
    static inline const FetchLimits kPageLimits{kMaxPageBytes, 10, 20};
    static inline const FetchLimits kPictureLimits{kMaxPictureBytes, 5, 10};

    using Fetcher = std::function<bool(const std::string& url, const FetchLimits& limits, FetchResult& out,
                                       const std::function<bool()>& cancelled)>;

    CNewsView(const plat::Rect& rect, std::function<void()> onCloseRequest, std::function<void()> onChanged);
    ~CNewsView();
    CNewsView(const CNewsView&) = delete;
    CNewsView& operator=(const CNewsView&) = delete;

    // Opens an http or https address (others are ignored): the page shows
    // when it arrived, then its pictures as each arrives. A page that cannot
    // be fetched shows a line that says so.
    void Navigate(const std::string& url);
    // Shows a page's HTML (UTF-8) whose references resolve against base,
    // and fetches its pictures. Its tree is bounded first (NewsTree.h), on
    // the calling thread; a page past the parse's or the layout's budget
    // shows a line that says it is too complex to be shown.
    void SetHtml(const std::string& html, const std::string& base = {});
    void Draw(plat::Surface& target);

    // The mouse, in the window's coordinates; each answers whether the view
    // must be drawn again. A press on the close control raises the closing
    // event; a link pressed and released opens in the box; the wheel (120 a
    // notch) and the scroll bar scroll.
    bool OnMouseDown(plat::Point p);
    bool OnMouseMove(plat::Point p);
    bool OnMouseUp(plat::Point p);
    bool OnMouseWheel(int delta, plat::Point p);

    plat::Rect CloseRect() const;
    // Where the scroll bar is; empty while the page fits the box.
    plat::Rect ScrollBarRect() const;
    const plat::Rect& Bounds() const { return rect_; }
    bool HasPage() const;
    // The page's height as laid out, and how far it is scrolled.
    int PageHeight() const { return scroll_.count; }
    int ScrollPos() const { return scroll_.pos; }

    // Replaces the transfers (tests); the fetcher runs on the helper thread.
    void SetFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }

    // A fetched page's bytes as UTF-8. Its charset is the Content-Type
    // header's, else a byte order mark's, else a meta tag's in the page's
    // first 1024 bytes; a page that names none is UTF-8 when its bytes are,
    // else CP949 (what Korean servers send). EUC-KR and the other Korean
    // labels read as CP949, its superset, as browsers read them; an unknown
    // label counts as none.
    static std::string PageToUtf8(const std::string& body, const std::string& contentType);

private:
    plat::Rect ContentRect() const;
    // Shows a page whose tree is already bounded.
    void Show(const std::string& bounded, const std::string& base);
    void ShowCostly(const std::string& base);
    void Relayout();
    void Paint(plat::Surface& s);
    void FetchPictures();
    plat::Point ToPage(plat::Point p) const;

    plat::Rect rect_;
    std::function<void()> onCloseRequest_;
    std::function<void()> onChanged_;
    Fetcher fetcher_;
    std::unique_ptr<NewsPage> page_;
    bool loaded_ = false;
    plat::ui::ScrollBar scroll_;
    std::string pressedLink_;
    plat::Surface cache_;  // the view as last painted
    std::uint64_t layouts_ = 0;
    std::uint64_t paintedLayout_ = 0;
    int paintedPos_ = -1;
    std::uint64_t navigation_ = 0;  // what arrives for an older one is dropped
    std::shared_ptr<std::atomic<bool>> alive_;
    NewsWorker worker_;  // last: it ends before the rest goes
};
