/*
 * Fetches a page on a worker, swaps it into the view on the window thread and draws it from a
 * cached picture. Results travel back as posts stamped with navigation_, and a post whose number
 * is no longer current is dropped. Show builds the page, lays it out and then queues its pictures,
 * each of which causes another layout. Relayout has to follow whatever changes the page, because
 * it renews the scroll range and advances layouts_, from which Draw tells that its cache is out of
 * date.
 */
#include "launcher/CNewsView.h"

#include "launcher/NewsTree.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/Picture.h"

#include <algorithm>
#include <vector>

namespace {

const char kUnloadedPage[] = "<html><body><p>The news page could not be loaded.</p></body></html>";
// ShowCostly loads this text without passing it through Bound, so it has to stay trivial to parse
// and lay out.
const char kCostlyPage[] = "<html><body><p>The news page is too complex to be shown.</p></body></html>";

// The scroll bar in the launcher's own colours: the dark blue of its bar
// slots, their light edge, and the green of its progress blocks.
constexpr std::uint32_t kTrack = plat::Rgb(0x0D, 0x17, 0x26);
constexpr std::uint32_t kButton = plat::Rgb(0x17, 0x25, 0x3A);
constexpr std::uint32_t kEdge = plat::Rgb(0xE8, 0xF4, 0xFF);
constexpr std::uint32_t kThumb = plat::Rgb(0x7C, 0xFC, 0x9A);

// Stacks four one-pixel rows 7, 5, 3 and 1 pixels wide. Pointing down, the 7-pixel row is at cy -
// 2 and the tip at cy + 1; pointing up, the same rows run from cy + 1 to cy - 2.
void Arrow(plat::Surface& s, const plat::Rect& r, bool down) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        int y = down ? cy - 2 + i : cy + 1 - i;
        plat::Fill(s, {cx - 3 + i, y, cx + 4 - i, y + 1}, kEdge);
    }
}

void DrawScrollBar(plat::Surface& s, const plat::ui::ScrollBar& sb, const plat::Rect& bar) {
    plat::Fill(s, bar, kTrack);
    plat::FrameRect(s, bar, kEdge);
    for (bool down : {false, true}) {
        plat::Rect a = down ? sb.DownArrow(bar) : sb.UpArrow(bar);
        plat::Fill(s, a, kButton);
        plat::FrameRect(s, a, kEdge);
        Arrow(s, a, down);
    }
    plat::Rect t = sb.Thumb(bar);
    // An empty thumb is skipped because the inset of 3 pixels a side would turn it into an
    // inverted rectangle.
    if (!t.IsEmpty()) plat::Fill(s, {t.left + 3, t.top + 1, t.right - 3, t.bottom - 1}, kThumb);
}

}  // namespace

CNewsView::CNewsView(const plat::Rect& rect, std::function<void()> onCloseRequest, std::function<void()> onChanged)
    : rect_(rect),
      onCloseRequest_(std::move(onCloseRequest)),
      onChanged_(std::move(onChanged)),
      fetcher_(&FetchUrl),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    scroll_.page = rect_.Height();
}

// Posts still queued in the main loop share this flag and test it before they touch the view. It
// is lowered before the members go, so a post the worker makes while it is ending is covered too.
CNewsView::~CNewsView() { *alive_ = false; }

// page_ alone is not enough: Show stores the new page before Load has answered, and a failed load
// leaves the pointer set.
bool CNewsView::HasPage() const { return page_ && loaded_; }

namespace {

std::string Lower(std::string_view s) { return plat::Cp949AsciiLower(s); }

// The value of a "charset=" parameter in s (quotes, blanks and the
// parameter's end taken off), lower case; "" when there is none.
std::string CharsetValue(std::string_view s) {
    // The lower-case copy serves the search alone; the position found is used in s itself, which
    // works because lowering ASCII letters keeps the length.
    std::size_t at = Lower(s).find("charset");
    if (at == std::string::npos) return {};
    std::size_t i = at + 7;
    auto blank = [&] { return i < s.size() && (s[i] == ' ' || s[i] == '\t'); };
    while (blank()) ++i;
    if (i >= s.size() || s[i] != '=') return {};
    ++i;
    while (blank()) ++i;
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) ++i;
    std::size_t end = i;
    // The slash ends an unquoted value in a self-closing tag: "charset=utf-8/" gives "utf-8". A
    // header such as text/html; Charset="EUC-KR" gives "euc-kr".
    while (end < s.size() && s[end] != '"' && s[end] != '\'' && s[end] != ';' && s[end] != ' ' && s[end] != '>' &&
           s[end] != '/')
        ++end;
    return Lower(s.substr(i, end - i));
}

// The charset a meta tag among the page's first 1024 bytes names.
std::string MetaCharset(std::string_view page) {
    const std::string head = Lower(page.substr(0, 1024));
    for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        std::size_t end = head.find('>', at);
        // A tag cut off by the 1024-byte limit has no '>', and is then searched to the end of the
        // head.
        std::string value = CharsetValue(std::string_view(head).substr(at, end == std::string::npos ? end : end - at));
        if (!value.empty()) return value;
    }
    return {};
}

// Compares exactly, so the label must already be lower case, as CharsetValue returns it.
bool IsKoreanLabel(const std::string& label) {
    static const char* const kLabels[] = {"euc-kr", "cp949", "windows-949", "x-windows-949", "ks_c_5601-1987",
                                          "ks_c_5601-1989", "ksc5601", "ksc_5601", "korean", "csksc56011987",
                                          "iso-ir-149", "cseuckr", "uhc"};
    for (const char* k : kLabels)
        if (label == k) return true;
    return false;
}

}  // namespace

std::string CNewsView::PageToUtf8(const std::string& body, const std::string& contentType) {
    std::string_view page(body);
    const bool bom = page.substr(0, 3) == "\xEF\xBB\xBF";
    std::string label = CharsetValue(contentType);
    if (label.empty() && bom) label = "utf-8";
    if (label.empty()) label = MetaCharset(page);
    // A named UTF-8 is taken at its word, without checking the bytes; only the mark is removed, so
    // it does not reach the page as text.
    if (label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8")
        return std::string(bom ? page.substr(3) : page);
    if (IsKoreanLabel(label)) return plat::Cp949ToUtf8(page);
    std::string out;
    if (!label.empty() && plat::CharsetToUtf8(page, label, out)) return out;
    // The mark can still be there at this point, when the header named a charset that could not be
    // converted and so kept the mark from deciding.
    if (plat::IsValidUtf8(page)) return std::string(bom ? page.substr(3) : page);
    return plat::Cp949ToUtf8(page);
}

void CNewsView::Navigate(const std::string& url) {
    if (!IsWebUrl(url)) return;
    worker_.Supersede();
    // The old page stays on display until the new one arrives, but its late pictures are dropped
    // from here on.
    const std::uint64_t navigation = ++navigation_;
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    // The task gets its own copy, so the helper thread never reads fetcher_ while SetFetcher
    // replaces it.
    Fetcher fetch = fetcher_;
    worker_.Add([this, alive, navigation, url, fetch](const std::function<bool()>& stale) {
        FetchResult r;
        bool ok = fetch(url, kPageLimits, r, stale);
        if (stale()) return;
        // The page's tree is bounded here, off the window thread: its parse
        // grows with the page's nesting.
        std::string html = kUnloadedPage;
        if (ok) {
            const news_tree::Result bound = news_tree::Bound(PageToUtf8(r.body, r.contentType), html, stale);
            if (bound == news_tree::Result::Cancelled) return;
            if (bound == news_tree::Result::TooCostly) html = kCostlyPage;
        }
        // After a redirect the relative links and pictures belong to the address that finally
        // answered, not the one asked for.
        std::string base = ok && !r.finalUrl.empty() ? r.finalUrl : url;
        plat::MainLoop().Post([this, alive, navigation, html = std::move(html), base = std::move(base)] {
            // The flag must be tested first: once the view is gone, reading navigation_ would
            // touch freed memory.
            if (!*alive || navigation != navigation_) return;
            Show(html, base);
            if (onChanged_) onChanged_();
        });
    });
}

// Works at once and does not call onChanged_, so the caller has to see to the redraw.
void CNewsView::SetHtml(const std::string& html, const std::string& base) {
    std::string bounded;
    if (news_tree::Bound(html, bounded) != news_tree::Result::Bounded) bounded = kCostlyPage;
    Show(bounded, base);
}

void CNewsView::Show(const std::string& bounded, const std::string& base) {
    // Whatever the page before asked for is of no use any more.
    worker_.Supersede();
    // Needed for SetHtml as well: a Navigate still under way would otherwise replace this page
    // when its answer arrived.
    ++navigation_;
    page_ = std::make_unique<NewsPage>(base);
    loaded_ = page_->Load(bounded);
    scroll_.pos = 0;
    Relayout();
    // Tested after Relayout, since only rendering shows whether the layout stayed within its
    // budget.
    if (!HasPage() || !page_->LaidOut()) ShowCostly(base);
    FetchPictures();
}

// Leaves the worker and navigation_ alone; callers deal with the replaced page's transfers
// themselves.
void CNewsView::ShowCostly(const std::string& base) {
    page_ = std::make_unique<NewsPage>(base);
    loaded_ = page_->Load(kCostlyPage);
    scroll_.pos = 0;
    Relayout();
}

void CNewsView::FetchPictures() {
    if (!loaded_ || page_->Pictures().empty()) return;
    const std::uint64_t navigation = navigation_;
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    Fetcher fetch = fetcher_;
    // Copied because page_ belongs to the window thread and may be replaced while the transfers
    // run.
    std::vector<std::string> urls = page_->Pictures();
    worker_.Add([this, alive, navigation, urls, fetch](const std::function<bool()>& stale) {
        std::size_t budget = kMaxPagePixels;
        for (const std::string& url : urls) {
            if (stale()) return;
            // A picture that fails leaves its box empty; the page goes on.
            FetchResult r;
            auto picture = std::make_shared<plat::Picture>();
            std::string error;
            if (!fetch(url, kPictureLimits, r, stale) || !plat::DecodePicture(r.body, budget, *picture, error))
                continue;
            // Only decoded pictures use up the budget of 8388608 pixels: one of 2048 by 1024 takes
            // 2097152, a quarter of it. The subtraction is unsigned and relies on DecodePicture
            // keeping within the budget it was given.
            budget -= static_cast<std::size_t>(picture->width) * picture->height;
            plat::MainLoop().Post([this, alive, navigation, url, picture] {
                if (!*alive || navigation != navigation_) return;
                page_->SetPicture(url, picture);
                Relayout();
                // A picture's size may take the layout past its budget.
                if (HasPage() && !page_->LaidOut()) {
                    worker_.Supersede();
                    // Superseding deals with the transfers still to come; the new number drops
                    // picture posts already waiting in the loop, which were meant for the page
                    // being replaced.
                    ++navigation_;
                    ShowCostly({});
                }
                if (onChanged_) onChanged_();
            });
        }
    });
}

plat::Rect CNewsView::ContentRect() const {
    plat::Rect r = rect_;
    if (scroll_.Shown()) r.right -= kColumnWidth;
    return r;
}

void CNewsView::Relayout() {
    // Counted even when there is no page, so Draw also repaints when the box becomes blank.
    ++layouts_;
    scroll_.page = rect_.Height();
    scroll_.count = 0;
    if (!HasPage()) {
        scroll_.pos = 0;
        return;
    }
    // A page taller than the box is laid out beside the scroll column.
    int height = page_->Render(rect_.Width(), rect_.Height());
    if (height > rect_.Height()) height = page_->Render(rect_.Width() - kColumnWidth, rect_.Height());
    scroll_.count = height;
    // The position is kept where the new height allows, so an arriving picture does not throw the
    // reader back to the top.
    scroll_.Clamp();
}

// For a box from (2, 161) to (396, 331) this is (379, 163) to (394, 178), and the scroll bar then
// runs from y = 180 to 329.
plat::Rect CNewsView::CloseRect() const {
    return plat::Rect::FromSize(rect_.right - kCloseSize - 2, rect_.top + 2, kCloseSize, kCloseSize);
}

plat::Rect CNewsView::ScrollBarRect() const {
    if (!scroll_.Shown()) return {};
    return {rect_.right - kBarWidth - 2, CloseRect().bottom + 2, rect_.right - 2, rect_.bottom - 2};
}

void CNewsView::Draw(plat::Surface& target) {
    // The picture changes only with the layout and the scroll position, and
    // the window is drawn far more often (at every progress block).
    const bool fresh = !cache_.Valid() || cache_.Format() != target.Format();
    if (fresh) cache_.Create(rect_.Width(), rect_.Height(), target.Format());
    if (fresh || paintedLayout_ != layouts_ || paintedPos_ != scroll_.pos) {
        Paint(cache_);
        paintedLayout_ = layouts_;
        paintedPos_ = scroll_.pos;
    }
    plat::Blit(target, rect_.left, rect_.top, cache_, cache_.Bounds());
}

void CNewsView::Paint(plat::Surface& s) {
    // The view's own picture: the window's rectangles moved to its corner.
    auto local = [&](const plat::Rect& r) { return r.Offset(-rect_.left, -rect_.top); };
    const plat::Rect content = local(ContentRect());
    plat::Fill(s, s.Bounds(), plat::Rgb(255, 255, 255));
    if (HasPage()) page_->Draw(s, 0, -scroll_.pos, content);
    if (scroll_.Shown()) {
        plat::Fill(s, {content.right, 0, s.Width(), s.Height()}, kTrack);
        DrawScrollBar(s, scroll_, local(ScrollBarRect()));
    }
    // Drawn last, because without a scroll column the control lies over the page itself.
    plat::Rect c = local(CloseRect());
    plat::Fill(s, c, plat::Rgb(224, 224, 224));
    plat::FrameRect(s, c, plat::Rgb(64, 64, 64));
    for (int d = 0; d < 2; ++d) {
        plat::Line(s, {c.left + 3 + d, c.top + 3}, {c.right - 4 + d, c.bottom - 4}, plat::Rgb(32, 32, 32));
        plat::Line(s, {c.right - 4 - d, c.top + 3}, {c.left + 3 - d, c.bottom - 4}, plat::Rgb(32, 32, 32));
    }
}

bool CNewsView::OnMouseDown(plat::Point p) {
    // Forgets a link whose release never reached the view, so a later release cannot open it.
    pressedLink_.clear();
    if (!rect_.Contains(p)) return false;
    // Comes before the link test, since a link may lie beneath the control.
    if (CloseRect().Contains(p)) {
        if (onCloseRequest_) onCloseRequest_();
        return false;
    }
    const plat::Rect bar = ScrollBarRect();
    if (bar.Contains(p)) {
        switch (scroll_.HitPart(bar, p)) {
        case plat::ui::ScrollBar::Part::Up: return scroll_.SetPos(scroll_.pos - kLineStep);
        case plat::ui::ScrollBar::Part::Down: return scroll_.SetPos(scroll_.pos + kLineStep);
        case plat::ui::ScrollBar::Part::PageUp: return scroll_.SetPos(scroll_.pos - scroll_.page);
        case plat::ui::ScrollBar::Part::PageDown: return scroll_.SetPos(scroll_.pos + scroll_.page);
        case plat::ui::ScrollBar::Part::Thumb: return scroll_.Press(bar, p);
        case plat::ui::ScrollBar::Part::None: return false;
        }
        return false;
    }
    if (HasPage() && ContentRect().Contains(p)) pressedLink_ = page_->LinkAt(ToPage(p));
    return false;
}

bool CNewsView::OnMouseMove(plat::Point p) { return scroll_.Drag(ScrollBarRect(), p); }

bool CNewsView::OnMouseUp(plat::Point p) {
    scroll_.Release();
    std::string pressed = std::move(pressedLink_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    pressedLink_.clear();
    // A link pressed and released opens in the box, as the control
    // followed it.
    if (!pressed.empty() && HasPage() && ContentRect().Contains(p) && page_->LinkAt(ToPage(p)) == pressed)
        Navigate(pressed);
    // Nothing visible has changed yet; onChanged_ asks for the redraw when the page arrives.
    return false;
}

// Multiplying before dividing keeps partial notches: a delta of 30 moves 30 * 40 / 120 = 10
// pixels, where dividing first would give 0.
bool CNewsView::OnMouseWheel(int delta, plat::Point) {
    // A notch is 120; turning it towards the player scrolls down.
    return scroll_.SetPos(scroll_.pos - delta * kWheelStep / 120);
}

// In a box at (2, 161) scrolled by 100, the window point (12, 171) becomes (10, 110) on the page.
plat::Point CNewsView::ToPage(plat::Point p) const { return {p.x - rect_.left, p.y - rect_.top + scroll_.pos}; }
