// The news view drawn without a display. Its transfers go to a stand-in web
// of files (the fixtures' pictures, pages given here); the pictures of the
// view are saved in build/news-view/ to be looked at.
#include "launcher/CNewsView.h"
#include "launcher/NewsTree.h"
#include "platform/Bitmap.h"
#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/Surface.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Left 2, top 161, right 396, bottom 331: 66,980 pixels in all. The thresholds on pixel counts
// below are set against that total, so a page colour counted over 50,000 times fills about three
// quarters of the view.
const plat::Rect kNewsRect = plat::Rect::FromSize(2, 161, 394, 170);

// Right and bottom are exclusive, as in the other pixel helpers here. The predicate is a plain
// function pointer, so only lambdas that capture nothing can be passed; it gets the pixel as
// 0xRRGGBB.
int CountPixels(const plat::Surface& s, const plat::Rect& r, bool (*pred)(std::uint32_t)) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += pred(s.GetPixel(x, y)) ? 1 : 0;
    return n;
}

// The smallest rectangle holding the pixels of one colour; empty when none.
plat::Rect Bounds(const plat::Surface& s, const plat::Rect& r, std::uint32_t rgb) {
    // Starts as an empty rectangle and grows by one 1x1 rectangle for each match. The tests that
    // expect a left edge other than 0 rely on Union leaving an empty rectangle out of the result.
    // The match is exact, so the blended edge pixels of anti-aliased text do not widen the bounds.
    plat::Rect b;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (s.GetPixel(x, y) == rgb) b = b.Union(plat::Rect::FromSize(x, y, 1, 1));
    return b;
}

// mkdir makes only the last level of the path, so the build directory must exist. Its result is
// not looked at, because from the second picture on the directory is already there.
void SavePicture(const plat::Surface& s, const std::string& name) {
    std::string dir = std::string(PD_BINARY_DIR) + "/news-view";
    mkdir(dir.c_str(), 0755);
    plat::SaveBmp24(dir + "/" + name, s);
}

// Binary mode keeps the bytes of the pictures as they are. A fixture that cannot be opened comes
// back as an empty string, which then shows up as a picture that never arrives rather than as an
// error here.
std::string NewsFixture(const std::string& name) {
    std::ifstream f(std::string(PD_SOURCE_DIR) + "/tests/fixtures/news/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the window thread's posts until done() holds; false after 10 s.
bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        plat::MainLoop().DispatchPending();
        plat::MainLoop().WaitForEvents(5);
    }
    return true;
}

// Addresses and what they answer; every request is written down. An
// address answered by "hold" waits until its transfer is cancelled.
class StandInWeb {
public:
    // A second Put for the same address replaces the first. The lock is needed because a fetcher
    // can be reading the map on another thread.
    void Put(const std::string& url, std::string body, std::string type = "text/html") {
        std::lock_guard<std::mutex> l(mutex_);
        files_[url] = {std::move(body), std::move(type)};
    }
    // Returns a copy taken under the lock, so a test can compare it while transfers go on adding
    // to the list.
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> l(mutex_);
        return asked_;
    }
    int Cancelled() { return cancelled_; }
    // The function keeps a pointer to this object, so the web must outlive each view that uses it.
    // The tests declare the web before the view, and locals are destroyed in reverse order, so the
    // view goes first.
    CNewsView::Fetcher Fetcher() {
        return [this](const std::string& url, const FetchLimits& limits, FetchResult& out,
                      const std::function<bool()>& cancelled) {
            // Clears what the caller may have left in the result, so a failed request hands back
            // no old body.
            out = {};
            std::pair<std::string, std::string> file;
            {
                std::lock_guard<std::mutex> l(mutex_);
                // Written down before the lookup, so requests that end in a 404 are in the list
                // too.
                asked_.push_back(url);
                auto it = files_.find(url);
                if (it == files_.end()) {
                    out.error = "404";
                    return false;
                }
                // The answer is copied so that the lock can be released before the wait below. A
                // held transfer that kept the mutex would block Asked() and every other request,
                // and the test that waits for the held request would never see it.
                file = it->second;
            }
            if (file.first == "hold") {
                while (!cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Counted only once the caller's cancelled() has turned true, so Cancelled() tells
                // how many held transfers were really cut short and not merely how many were asked
                // for.
                ++cancelled_;
                out.error = "cancelled";
                return false;
            }
            // A body of exactly maxBytes still passes; one byte more fails the request, and the
            // body stays empty.
            if (file.first.size() > limits.maxBytes) return false;
            out.body = file.first;
            out.contentType = file.second;
            // The final address is the one asked for, so no redirect is ever played here.
            out.finalUrl = url;
            return true;
        };
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> files_;
    std::vector<std::string> asked_;
    // Atomic because a transfer counts it up without the mutex and Cancelled() reads it without
    // the mutex.
    std::atomic<int> cancelled_{0};
};

// The surface is larger than the view and blue to begin with. Pixels the view does not paint stay
// 0x0000FF, so a test can tell them from the page's white and see drawing outside the rectangle.
plat::Surface Drawn(CNewsView& view) {
    plat::Surface s(400, 337, plat::PixelFormat::Xrgb8888);
    plat::Fill(s, s.Bounds(), plat::Rgb(0, 0, 255));
    view.Draw(s);
    return s;
}

// Needs no fetcher: SetHtml hands the page over directly, so the view can be drawn at once without
// pumping the event loop.
TEST(NewsView, DrawsThePageInsideItsRectangleAndItsCloseControlRaisesTheEvent) {
    int closes = 0;
    CNewsView view(kNewsRect, [&] { ++closes; }, nullptr);
    view.SetHtml("<html><body style='background:#00ff00'><h1 style='color:#ff0000'>Headline</h1>"
                 "<p>Text 한글</p></body></html>");
    ASSERT_TRUE(view.HasPage());
    plat::Surface s = Drawn(view);
    // Red and dark are ranges because the edges of the text are blended with the green behind it;
    // the background itself is compared exactly.
    auto red = [](std::uint32_t p) { return (p >> 16) > 0xA0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    auto green = [](std::uint32_t p) { return p == 0x00FF00u; };
    auto dark = [](std::uint32_t p) { return (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    EXPECT_GT(CountPixels(s, kNewsRect, red), 30);    // the heading's text
    EXPECT_GT(CountPixels(s, kNewsRect, dark), 30);   // the paragraph's text
    EXPECT_GT(CountPixels(s, kNewsRect, green), 20000);
    // The strips above row 161 and from row 331 down, over the full width of the surface, must
    // hold none of the page's colour.
    EXPECT_EQ(CountPixels(s, {0, 0, 400, 161}, green), 0);  // nothing outside the rectangle
    EXPECT_EQ(CountPixels(s, {0, 331, 400, 337}, green), 0);
    EXPECT_TRUE(view.ScrollBarRect().IsEmpty());  // it fits

    // A click on the page itself must not count as a click on the close control.
    view.OnMouseDown({100, 200});
    view.OnMouseUp({100, 200});
    EXPECT_EQ(closes, 0);
    plat::Rect c = view.CloseRect();
    // Right and bottom are exclusive, so the last pixel inside is one less on each axis.
    EXPECT_TRUE(kNewsRect.Contains({c.left, c.top}) && kNewsRect.Contains({c.right - 1, c.bottom - 1}));
    // The event comes with the press; no release is sent before the count is checked.
    view.OnMouseDown({c.left + 3, c.top + 3});
    EXPECT_EQ(closes, 1);
}

TEST(NewsView, OpensOnlyWebAddressesAndResolvesThePagesReferences) {
    FetchResult r;
    EXPECT_FALSE(FetchUrl("file:///etc/hostname", CNewsView::kPageLimits, r));
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(FetchUrl("ftp://127.0.0.1/x", CNewsView::kPageLimits, r));

    const std::string base = "http://news.test/a/b/page.html?x=1";
    struct Case {
        const char* ref;
        const char* resolved;
    } cases[] = {
        {"pic.gif", "http://news.test/a/b/pic.gif"},
        {"  ../pic.gif\n", "http://news.test/a/pic.gif"},
        {"/top.png", "http://news.test/top.png"},
        {"//other.test/x.jpg", "http://other.test/x.jpg"},
        {"HTTPS://other.test/x.jpg", "https://other.test/x.jpg"},
        {"new pic.gif", "http://news.test/a/b/new%20pic.gif"},
        {"javascript:window.close()", ""},
        {"mailto:news@news.test", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    // An empty result stands for an address that must not be opened. In the second case the blanks
    // and the newline are trimmed, then ".." takes away "b", which gives /a/pic.gif. The reference
    // is printed on failure to tell the cases apart.
    for (const Case& c : cases) EXPECT_EQ(ResolveWebUrl(base, c.ref), c.resolved) << c.ref;
}

TEST(NewsView, APageIsReadInTheCharsetItNames) {
    // "똠" is outside EUC-KR proper: only CP949, which the Korean labels
    // name on the web, has it.
    const std::string korean = "새 소식 똠방각하";
    // The round trip is asserted first, so a failure in the cases below points at the choice of
    // charset and not at the conversion.
    const std::string cp949 = plat::Utf8ToCp949(korean);
    ASSERT_EQ(plat::Cp949ToUtf8(cp949), korean);
    // The markup is plain ASCII, the same bytes in UTF-8, CP949 and ISO-8859-1, so the body tags
    // can be found again whichever charset was chosen.
    auto page = [](const std::string& head, const std::string& text) {
        return "<html><head>" + head + "</head><body>" + text + "</body></html>";
    };
    // The cases fix the order of trust. The charset of the header beats the one in the meta tag:
    // the fourth case has UTF-8 bytes under a meta tag that says euc-kr. With no label, or one
    // that is not known, the bytes decide: valid UTF-8 is kept, and the others are read as CP949.
    // A label made like a path counts as unknown.
    struct Case {
        const char* what;
        std::string body;
        std::string contentType;
        std::string shown;  // the text between the body tags, UTF-8
    } cases[] = {
        {"header", page("", cp949), "text/html; charset=EUC-KR", korean},
        {"meta charset", page("<meta charset=\"euc-kr\">", cp949), "text/html", korean},
        {"meta http-equiv", page("<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=ks_c_5601-1987'>", cp949),
         "", korean},
        {"header before meta", page("<meta charset=\"euc-kr\">", korean), "text/html;charset=\"utf-8\"", korean},
        {"byte order mark", "\xEF\xBB\xBF" + page("", korean), "", korean},
        {"none, UTF-8 bytes", page("", korean), "text/html", korean},
        {"none, CP949 bytes", page("", cp949), "", korean},
        {"another charset", page("", "caf\xE9"), "text/html; charset=ISO-8859-1", "café"},
        {"unknown label", page("<meta charset=\"x-no-such\">", cp949), "", korean},
        {"label with a path", page("<meta charset=\"../../etc\">", cp949), "", korean},
    };
    for (const Case& c : cases) {
        std::string utf8 = CNewsView::PageToUtf8(c.body, c.contentType);
        std::size_t open = utf8.find("<body>"), close = utf8.find("</body>");
        ASSERT_NE(open, std::string::npos) << c.what;
        // 6 is the length of "<body>", so the text compared starts right after the tag and ends
        // where the closing tag begins.
        EXPECT_EQ(utf8.substr(open + 6, close - open - 6), c.shown) << c.what;
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with "<html>". A byte order mark left in place would move the tag to offset 3 and
        // fail.
        EXPECT_EQ(utf8.rfind("<html>", 0), 0u) << c.what;  // no mark left in front
    }
}

// The page's text in the box, as drawn: black on white.
plat::Surface TextPicture(const std::string& body) {
    // No callbacks and no fetcher are needed, since the page refers to nothing outside itself.
    // With both margins 0 the text starts at the corner of the view, where the strip compared by
    // the entity test lies.
    CNewsView view(kNewsRect, nullptr, nullptr);
    view.SetHtml("<html><body style='margin:0'><p style='margin:0'>" + body + "</p></body></html>");
    return Drawn(view);
}

// Stops at the first pixel that differs. Both surfaces must cover the whole rectangle; here both
// come from Drawn and have the same size.
bool SamePixels(const plat::Surface& a, const plat::Surface& b, const plat::Rect& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

TEST(NewsView, DrawsCharactersThatCp949HasNoCodeForFromTheirUnicodeValue) {
    // Each entity shows as its own character: not as "?", and a no-break
    // space as a space.
    const plat::Rect line = plat::Rect::FromSize(kNewsRect.left, kNewsRect.top, 300, 20);
    EXPECT_TRUE(SamePixels(TextPicture("A&nbsp;B"), TextPicture("A B"), line));
    EXPECT_FALSE(SamePixels(TextPicture("A&nbsp;B"), TextPicture("A?B"), line));
    // 8226 is 0x2022, so the decimal and the hexadecimal entity name the same bullet and both ways
    // of writing it are covered. The brackets give each picture ink of its own, so a missing
    // character shows as a closer pair of brackets.
    for (const char* entity : {"&copy;", "&#8226;", "&raquo;", "&#x2022;"}) {
        plat::Surface s = TextPicture(std::string("[") + entity + "]");
        EXPECT_FALSE(SamePixels(s, TextPicture("[?]"), line)) << entity;
        EXPECT_FALSE(SamePixels(s, TextPicture("[]"), line)) << entity;  // something is drawn
    }
    SavePicture(TextPicture("A&nbsp;B &copy; 2024 &#8226; news &raquo; more 한글"), "entities.bmp");
}

TEST(NewsView, TakesTheBodysAttributesAsABrowserDoes) {
    // The same page twice, with and without the "#" before its colours. Old pages left it out and
    // browsers still took the colour, so both must draw alike.
    const char* pages[] = {
        "<body bgcolor=\"#204080\" text=\"#ffff00\" link=\"#00ff00\"><p>Yellow text <a href='x.html'>a link</a></p>",
        "<body bgcolor=\"204080\" text=\"ffff00\" link=\"00ff00\"><p>Yellow text <a href='x.html'>a link</a></p>",
    };
    for (const char* page : pages) {
        CNewsView view(kNewsRect, nullptr, nullptr);
        view.SetHtml(page);
        plat::Surface s = Drawn(view);
        EXPECT_GT(CountPixels(s, kNewsRect, [](std::uint32_t p) { return p == 0x204080u; }), 50000) << page;
        // Text, anti-aliased over the background: mostly its own colour.
        EXPECT_GT(CountPixels(s, kNewsRect, [](std::uint32_t p) { return p == 0xFFFF00u; }), 15) << page;
        EXPECT_GT(CountPixels(s, kNewsRect, [](std::uint32_t p) { return p == 0x00FF00u; }), 15) << page;
        // Not one pure white pixel may remain: the body's colour has to cover the margins and the
        // space below the text as well, not just the lines of text.
        EXPECT_EQ(CountPixels(s, kNewsRect, [](std::uint32_t p) { return p == 0xFFFFFFu; }), 0) << page;
    }
    // Its margins, as either browser of the time named them (the page's
    // style before them again).
    for (const char* body : {"<body leftmargin='0' topmargin='0'>", "<body marginwidth='0' marginheight='0'>",
                             "<body style='margin:0' leftmargin='30'>"}) {
        CNewsView view(kNewsRect, nullptr, nullptr);
        view.SetHtml(std::string(body) + "<div style='background:#ff0000;height:20px'></div>");
        plat::Surface s = Drawn(view);
        // The red block begins exactly at the corner of the view only if both margins are 0. In
        // the third case the style must win over the attribute; a leftmargin of 30 taken instead
        // would put the left edge at 32.
        EXPECT_EQ(Bounds(s, kNewsRect, 0xFF0000).left, kNewsRect.left) << body;
        EXPECT_EQ(Bounds(s, kNewsRect, 0xFF0000).top, kNewsRect.top) << body;
    }
    // The page's own style comes before the attributes.
    CNewsView view(kNewsRect, nullptr, nullptr);
    // Both set the background, magenta in the style sheet and dark blue in the attribute. The
    // count of magenta shows which of them won.
    view.SetHtml("<style>body { background: #ff00ff }</style><body bgcolor='#204080'><p>x</p>");
    plat::Surface s = Drawn(view);
    EXPECT_GT(CountPixels(s, kNewsRect, [](std::uint32_t p) { return p == 0xFF00FFu; }), 50000);
    SavePicture(s, "style_over_bgcolor.bmp");
}

TEST(NewsView, FetchesThePicturesOfThePageAndDrawsThemWhereTheLayoutPutsThem) {
    StandInWeb web;
    // The blocks stack to fixed rows, counted from the top of the view: PNG 0 to 30, JPEG 30 to
    // 90, missing picture 90 to 100, broken one no height, GIF 100 to 130, PNG again 130 to 160.
    // All of it fits in the 170 rows, so the checks need no scrolling.
    web.Put("http://news.test/a/page.html",
            "<html><body style='margin:0' bgcolor='#ffffff'>"
            "<img style='display:block' src='pics/quad.png'>"
            "<img style='display:block' src='../quad.jpg' width='80' height='60'>"
            "<img style='display:block' src='missing.gif' width='40' height='10'>"
            "<img style='display:block' src='broken.png'>"
            "<img style='display:block' src='http://other.test/quad.gif'>"
            "<img style='display:block' src='pics/quad.png'>"
            "</body></html>");
    web.Put("http://news.test/a/pics/quad.png", NewsFixture("quad.png"), "image/png");
    web.Put("http://news.test/quad.jpg", NewsFixture("quad.jpg"), "image/jpeg");
    // Arrives as a good transfer with the right type, but begins with a PNG signature and goes on
    // with text. It tests a failure to decode, where missing.gif tests a failure to fetch.
    web.Put("http://news.test/a/broken.png", "\x89PNG\r\n\x1A\n not really", "image/png");
    web.Put("http://other.test/quad.gif", NewsFixture("quad.gif"), "image/gif");
    int changes = 0;
    CNewsView view(kNewsRect, nullptr, [&] { ++changes; });
    view.SetFetcher(web.Fetcher());
    view.Navigate("http://news.test/a/page.html");
    // The page, then each picture that arrived (three of five).
    ASSERT_TRUE(PumpUntil([&] { return changes == 4; })) << changes;
    // Requests come in the order of the page. quad.png is used twice but asked for once, and the
    // pictures that fail are not asked for again.
    EXPECT_EQ(web.Asked(), (std::vector<std::string>{"http://news.test/a/page.html", "http://news.test/a/pics/quad.png",
                                                     "http://news.test/quad.jpg", "http://news.test/a/missing.gif",
                                                     "http://news.test/a/broken.png", "http://other.test/quad.gif"}));
    plat::Surface s = Drawn(view);
    SavePicture(s, "pictures.bmp");
    const int x = kNewsRect.left, y = kNewsRect.top;
    // The PNG as it is, then the JPEG at twice its size (the box the page
    // gives it), the empty box of the missing one, the GIF (the broken one
    // takes no room), the PNG again: each red quarter where it belongs.
    EXPECT_EQ(Bounds(s, {x, y, x + 100, y + 30}, 0xFF0000), plat::Rect::FromSize(x, y, 20, 15));
    plat::Rect jpegRed = Bounds(s, {x, y + 30, x + 100, y + 90}, 0xFF0000);
    EXPECT_TRUE(jpegRed.IsEmpty());  // lossy: near red, not red
    auto nearRed = [](std::uint32_t p) { return (p >> 16) > 0xF0 && ((p >> 8) & 0xFF) < 0x18 && (p & 0xFF) < 0x18; };
    // The red quarter is 40x30 at double size. The check takes 36x26 of it, two pixels in from
    // each side, to stay clear of the edges that scaling and JPEG compression blur.
    EXPECT_GE(CountPixels(s, plat::Rect::FromSize(x + 2, y + 32, 36, 26), nearRed), 36 * 26);
    // 100 by 10 pixels, all white: the missing picture keeps the room the page gave it but draws
    // no frame or sign of its own.
    EXPECT_EQ(CountPixels(s, plat::Rect::FromSize(x, y + 90, 100, 10), [](std::uint32_t p) { return p == 0xFFFFFFu; }),
              1000);
    EXPECT_EQ(Bounds(s, {x, y + 100, x + 100, y + 130}, 0xFF0000), plat::Rect::FromSize(x, y + 100, 20, 15));
    EXPECT_EQ(Bounds(s, {x, y + 100, x + 100, y + 130}, 0x0000FF), plat::Rect::FromSize(x, y + 115, 20, 15));
    EXPECT_EQ(Bounds(s, {x, y + 130, x + 100, y + 160}, 0xFF0000), plat::Rect::FromSize(x, y + 130, 20, 15));
    // Transparent quarters show the page behind them.
    EXPECT_EQ(s.GetPixel(x + 30, y + 22), 0xFFFFFFu);
    EXPECT_EQ(s.GetPixel(x + 30, y + 122), 0xFFFFFFu);
}

TEST(NewsView, TilesABackgroundPictureOfTheBodyAndOfATable) {
    StandInWeb web;
    web.Put("http://news.test/page.html",
            "<body background='quad.bmp' style='margin:0'>"
            "<table background='quad.gif' style='margin-left:200px' width='100' height='100' cellspacing='0'>"
            "<tr><td></td></tr></table></body>");
    web.Put("http://news.test/quad.bmp", NewsFixture("quad.bmp"), "image/bmp");
    web.Put("http://news.test/quad.gif", NewsFixture("quad.gif"), "image/gif");
    int changes = 0;
    CNewsView view(kNewsRect, nullptr, [&] { ++changes; });
    view.SetFetcher(web.Fetcher());
    view.Navigate("http://news.test/page.html");
    // Three changes: the page, then its two background pictures. Drawn earlier, the tiles could
    // still be missing.
    ASSERT_TRUE(PumpUntil([&] { return changes == 3; }));
    plat::Surface s = Drawn(view);
    SavePicture(s, "backgrounds.bmp");
    const int x = kNewsRect.left, y = kNewsRect.top;
    // Tiles are 40x30 and start at the corner of the view, so the origins tried are multiples of
    // those. For tx 120 and ty 30 the samples fall at 130,37 in the red quarter and at 150,52 in
    // the white one.
    for (int tx : {0, 40, 120, 360})
        for (int ty : {0, 30, 120}) {
            if (tx >= 200 && tx < 300 && ty < 100) continue;
            EXPECT_EQ(s.GetPixel(x + tx + 10, y + ty + 7), 0xFF0000u) << tx << "," << ty;
            EXPECT_EQ(s.GetPixel(x + tx + 30, y + ty + 22), 0xFFFFFFu) << tx << "," << ty;
        }
    // The table's GIF over the body's tiles: its transparent quarter shows them.
    EXPECT_EQ(s.GetPixel(x + 200 + 10, y + 7), 0xFF0000u);
    // The upper right quarter of the table's GIF. The table starts at 200, which is five tiles of
    // 40, so the offsets within a tile are the same for both pictures.
    EXPECT_EQ(s.GetPixel(x + 200 + 30, y + 7), 0x00FF00u);
    EXPECT_EQ(s.GetPixel(x + 200 + 30, y + 22), 0xFFFFFFu);  // the body's white quarter under it
}

TEST(NewsView, ScrollsATallPageWithTheWheelAndTheScrollBar) {
    // The first line is blue and the last one red, so a drawn picture tells which end of the page
    // is in view.
    std::string page = "<body style='margin:0'><p style='color:#0000ff;margin:0'>FIRST LINE</p>";
    for (int i = 0; i < 40; ++i) page += "<p style='margin:0'>line " + std::to_string(i) + " 한글 줄</p>";
    page += "<p style='color:#ff0000;margin:0'>LAST LINE</p></body>";
    CNewsView view(kNewsRect, nullptr, nullptr);
    view.SetHtml(page);
    // More than two views high, so the first and the last line can never be seen together and a
    // full page step from near the bottom does not reach the top.
    ASSERT_GT(view.PageHeight(), kNewsRect.Height() * 2);
    const plat::Rect bar = view.ScrollBarRect();
    ASSERT_FALSE(bar.IsEmpty());
    EXPECT_TRUE(kNewsRect.Contains({bar.left, bar.top}) && kNewsRect.Contains({bar.right - 1, bar.bottom - 1}));
    EXPECT_GE(bar.top, view.CloseRect().bottom);
    auto blue = [](std::uint32_t p) { return (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) > 0xC0; };
    auto red = [](std::uint32_t p) { return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; };
    // The exact colour in which the thumb is drawn. It is also what Bounds looks for below to find
    // where the thumb is.
    auto thumb = [](std::uint32_t p) { return p == 0x7CFC9Au; };
    plat::Surface s = Drawn(view);
    SavePicture(s, "tall_top.bmp");
    EXPECT_GT(CountPixels(s, kNewsRect, blue), 30);
    EXPECT_EQ(CountPixels(s, kNewsRect, red), 0);
    EXPECT_GT(CountPixels(s, bar, thumb), 20);
    // Text stays left of the scroll column.
    EXPECT_EQ(CountPixels(s, {kNewsRect.right - CNewsView::kColumnWidth, kNewsRect.top, kNewsRect.right,
                              kNewsRect.bottom}, [](std::uint32_t p) { return p == 0u; }), 0);

    // The furthest the page can scroll: its last row then stands at the bottom row of the view.
    const int max = view.PageHeight() - kNewsRect.Height();
    // -120 is one notch of the wheel towards the user, which moves the page down by one step. The
    // result tells whether the position changed, so a notch up at position 0 gives false.
    EXPECT_TRUE(view.OnMouseWheel(-120, {50, 200}));
    EXPECT_EQ(view.ScrollPos(), CNewsView::kWheelStep);
    EXPECT_TRUE(view.OnMouseWheel(120, {50, 200}));
    EXPECT_EQ(view.ScrollPos(), 0);
    EXPECT_FALSE(view.OnMouseWheel(120, {50, 200}));  // already at the top
    // Runs until the wheel reports no more movement; the limit of 100 keeps a view that always
    // says true from looping for ever. The last step is cut to what is left, so the position ends
    // exactly at max even when that is no multiple of the step.
    for (int i = 0; i < 100 && view.OnMouseWheel(-120, {50, 200}); ++i) {
    }
    EXPECT_EQ(view.ScrollPos(), max);
    s = Drawn(view);
    SavePicture(s, "tall_bottom.bmp");
    EXPECT_EQ(CountPixels(s, kNewsRect, blue), 0);
    EXPECT_GT(CountPixels(s, kNewsRect, red), 30);
    // The thumb went down with the page.
    plat::Rect low = Bounds(s, bar, 0x7CFC9A);
    // At the bottom of its travel the thumb ends just above the lower arrow, so one arrow's height
    // and two pixels of slack are allowed.
    EXPECT_GE(low.bottom, bar.bottom - plat::ui::ScrollBar::Width - 2);

    // The bar: its arrows a line, its track a page, its thumb dragged.
    plat::Point up{(bar.left + bar.right) / 2, bar.top + 3}, down{up.x, bar.bottom - 3};
    EXPECT_TRUE(view.OnMouseDown(up));
    view.OnMouseUp(up);
    EXPECT_EQ(view.ScrollPos(), max - CNewsView::kLineStep);
    // The thumb is still near the bottom, so a point just under the upper arrow is on the free
    // track. A press there moves up by the full height of the view, 170 pixels.
    EXPECT_TRUE(view.OnMouseDown({up.x, bar.top + plat::ui::ScrollBar::Width + 2}));  // the track above the thumb
    view.OnMouseUp(up);
    EXPECT_EQ(view.ScrollPos(), max - CNewsView::kLineStep - kNewsRect.Height());
    // The thumb has to be looked for again, because the press on the track has just moved it.
    plat::Rect t = Bounds(Drawn(view), bar, 0x7CFC9A);
    // Takes hold one pixel below the thumb's top and pulls to the top of the bar, beyond where the
    // thumb can go. The position must stop at 0 and not turn negative.
    view.OnMouseDown({up.x, t.top + 1});
    EXPECT_TRUE(view.OnMouseMove({up.x, bar.top}));
    view.OnMouseUp({up.x, bar.top});
    EXPECT_EQ(view.ScrollPos(), 0);
    EXPECT_TRUE(view.OnMouseDown(down));
    EXPECT_EQ(view.ScrollPos(), CNewsView::kLineStep);
}

TEST(NewsView, FollowsALinkInsideTheBoxWhenItIsPressedAndReleased) {
    StandInWeb web;
    // Each link has a colour of its own, so its place can be found in the drawn picture without
    // knowing the font or the layout.
    web.Put("http://news.test/a/page.html",
            "<body style='margin:0'>"
            "<p style='margin:0 0 10px 0'><a style='color:#ff0000' href='next.html'>NEXT PAGE</a></p>"
            "<p style='margin:0 0 10px 0'><a style='color:#00ff00' href='javascript:window.close()'>SCRIPT</a></p>"
            "<p style='margin:0 0 10px 0'><a style='color:#0000ff' href='#top'>THIS PAGE</a></p>"
            "<p style='margin:0 0 10px 0'><a style='color:#ff00ff' href='mailto:a@news.test'>MAIL</a></p>"
            "</body>");
    web.Put("http://news.test/a/next.html", "<body bgcolor='#336699'><p>the next page</p></body>");
    int changes = 0;
    CNewsView view(kNewsRect, nullptr, [&] { ++changes; });
    view.SetFetcher(web.Fetcher());
    view.Navigate("http://news.test/a/page.html");
    ASSERT_TRUE(PumpUntil([&] { return changes == 1; }));
    plat::Surface s = Drawn(view);
    // Reads the picture in s as it is when called. All points are worked out while s still shows
    // the first page, before it is replaced at the end.
    auto centre = [&](std::uint32_t rgb) {
        plat::Rect b = Bounds(s, kNewsRect, rgb);
        EXPECT_FALSE(b.IsEmpty()) << std::hex << rgb;
        return plat::Point{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    };
    const plat::Point next = centre(0xFF0000);
    // Links that are no web page, or only a place in this one, go nowhere.
    for (std::uint32_t rgb : {0x00FF00u, 0x0000FFu, 0xFF00FFu}) {
        plat::Point p = centre(rgb);
        view.OnMouseDown(p);
        view.OnMouseUp(p);
    }
    // Pressed on the link and released away from it: nothing.
    view.OnMouseDown(next);
    // 60 pixels lower is off the link. A press alone must not follow it; the release has to come
    // on the link too.
    view.OnMouseUp({next.x, next.y + 60});
    // Lets whatever the clicks may have posted run first, so the check that only the page itself
    // was asked for comes after it.
    plat::MainLoop().DispatchPending();
    EXPECT_EQ(web.Asked().size(), 1u);
    view.OnMouseDown(next);
    view.OnMouseUp(next);
    ASSERT_TRUE(PumpUntil([&] { return changes == 2; }));
    // The link's "next.html" was resolved against the address of the page it stands on, hence the
    // /a/ in the second request.
    EXPECT_EQ(web.Asked(), (std::vector<std::string>{"http://news.test/a/page.html", "http://news.test/a/next.html"}));
    s = Drawn(view);
    EXPECT_GT(CountPixels(s, kNewsRect, [](std::uint32_t p) { return p == 0x336699u; }), 50000);
}

TEST(NewsView, AnotherPageOrTheViewsEndCutsTheTransfersOfTheOldPageShort) {
    StandInWeb web;
    web.Put("http://news.test/slow.html", "<body><img src='slow.png'><p>slow</p></body>");
    web.Put("http://news.test/slow.png", "hold");
    web.Put("http://news.test/other.html", "<body bgcolor='#336699'><p>other</p></body>");
    int changes = 0;
    {
        CNewsView view(kNewsRect, nullptr, [&] { ++changes; });
        view.SetFetcher(web.Fetcher());
        view.Navigate("http://news.test/slow.html");
        // Waits for the request and not for a change, since a held picture never raises one. Two
        // requests, the page and its picture, mean that a transfer is under way when the next page
        // is asked for.
        ASSERT_TRUE(PumpUntil([&] { return web.Asked().size() == 2; }));
        view.Navigate("http://news.test/other.html");
        // The slow page and the other page; the picture that was cut short adds nothing to the
        // count.
        ASSERT_TRUE(PumpUntil([&] { return changes == 2; }));
        EXPECT_EQ(web.Cancelled(), 1);
        EXPECT_GT(CountPixels(Drawn(view), kNewsRect, [](std::uint32_t p) { return p == 0x336699u; }), 50000);
        view.Navigate("http://news.test/slow.html");
        // The five requests are slow.html, slow.png, other.html, slow.html and slow.png. The
        // picture was never received, so it is asked for a second time.
        ASSERT_TRUE(PumpUntil([&] { return web.Asked().size() == 5; }));
    }  // the view goes while its picture is held
    // Read straight after the view's destructor, so this holds only if the destructor both cancels
    // the transfer and waits for it to return. A transfer that went on longer would also use a
    // view that is gone.
    EXPECT_EQ(web.Cancelled(), 2);
    // A page that cannot be fetched says so; an address that is no web page
    // is not asked for.
    CNewsView view(kNewsRect, nullptr, [&] { ++changes; });
    view.SetFetcher(web.Fetcher());
    view.Navigate("file:///etc/passwd");
    view.Navigate("http://news.test/none.html");
    // The pages above left the count at three, and the fourth change is the message for none.html.
    // The file address adds no request, so the list grows only from five to six.
    ASSERT_TRUE(PumpUntil([&] { return changes == 4; }));
    EXPECT_EQ(web.Asked().back(), "http://news.test/none.html");
    EXPECT_EQ(web.Asked().size(), 6u);
    // The message is drawn in black, and its text alone gives more than 30 pixels of it.
    EXPECT_GT(CountPixels(Drawn(view), kNewsRect, [](std::uint32_t p) { return p == 0u; }), 30);
}

TEST(NewsView, LinesOfHangulHoldTheirInkWithoutTouchingTheirNeighbours) {
    // Three font sizes, since rounding of the line height can go wrong at one size and not at
    // another.
    for (int px : {12, 13, 16}) {
        std::string page = "<body style='margin:0;font-size:" + std::to_string(px) + "px'>";
        for (int i = 0; i < 6; ++i) page += "뷁한글 줄 높이 가나다라<br>";
        CNewsView view(kNewsRect, nullptr, nullptr);
        view.SetHtml(page + "</body>");
        plat::Surface s = Drawn(view);
        SavePicture(s, "hangul_lines_" + std::to_string(px) + ".bmp");
        // Runs of rows with ink: one a line, each with a blank row between.
        std::vector<int> runs;
        bool inInk = false;
        for (int y = kNewsRect.top; y < kNewsRect.bottom; ++y) {
            bool ink = CountPixels(s, {kNewsRect.left, y, kNewsRect.left + 300, y + 1},
                                   [](std::uint32_t p) { return p != 0xFFFFFFu; }) > 0;
            // A run begins at the first row with ink after a blank one and grows by one for each
            // further row. Rows of ink, ink, blank, ink give the runs 2 and 1.
            if (ink && !inInk) runs.push_back(0);
            if (ink) ++runs.back();
            inInk = ink;
        }
        // An assertion and not an expectation, because the loop below reads runs[0] to runs[5].
        ASSERT_GE(runs.size(), 6u) << px;
        // Lines that touched would join into one run of about twice the height. At 12 px a run may
        // be at most 13 rows, so two joined lines fail here even if there are runs enough.
        for (int i = 0; i < 6; ++i) EXPECT_LE(runs[i], px + 1) << px << " line " << i;
    }
}

}  // namespace

namespace {

// Only opens the tags and leaves it to the parser to close them at the end of the body, so the
// depth equals times when the tag opens a nesting element. The green background is what later
// shows that the page was laid out.
std::string Nested(const std::string& open, int times, const std::string& inner) {
    std::string s = "<html><body style='background:#00ff00'>";
    for (int i = 0; i < times; ++i) s += open;
    return s + inner + "</body></html>";
}

}  // namespace

TEST(NewsView, APageOfAnyShapeIsShownBoundedOrAsALineThatSaysItIsTooComplex) {
    // The page's colour when it is laid out; a line on white when it is not.
    struct Case {
        const char* what;
        std::string page;
        bool laidOut;
    };
    // Formatting tags the parser opens again in every block: past the
    // parse's budget of memory, on the view's helper thread.
    std::string reopened = "<div>";
    // Each tag gets an id of its own because HTML parsers reopen at most three identical
    // formatting tags. With a thousand different ones, each of the 3,000 blocks that follow gets
    // all of them again, about three million elements from a short text.
    for (int i = 0; i < 1000; ++i) reopened += "<b id=" + std::to_string(i) + ">";
    reopened += "</div>";
    for (int i = 0; i < 3000; ++i) reopened += "<div>x</div>";
    std::string sheet = "<style>";
    // 3,000 rules against 5,000 repeats of a div with a paragraph: some 30 million pairs of rule
    // and element to try.
    for (int i = 0; i < 3000; ++i) sheet += "div .c" + std::to_string(i) + " p { color: red }";
    sheet += "</style>";
    const Case cases[] = {
        {"an ordinary page", Nested("<p>", 3, "news"), true},
        {"divs 10,000 deep", Nested("<div>", 10000, "news"), true},
        {"tables 10,000 deep", Nested("<table><tr><td>", 10000, "news"), true},
        // Each box laid out again at every level: the work doubles a level.
        {"shrink-to-fit boxes 500 deep", Nested("<span style='display:inline-block'>a", 500, ""), false},
        {"floats 500 deep", Nested("<div style='float:left'>a", 500, ""), false},
        {"formatting tags opened again and again", Nested("", 0, reopened), false},
        {"thousands of rules over thousands of elements", sheet + Nested("<div class=c1><p>x</p></div>", 5000, ""),
         false},
    };
    auto green = [](std::uint32_t p) { return p == 0x00FF00u; };
    auto dark = [](std::uint32_t p) { return (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    // Each case goes through Navigate with a web and a view of its own, so the page takes the same
    // way as one from the network and nothing is carried over from the case before.
    for (const Case& c : cases) {
        StandInWeb web;
        web.Put("http://news.test/page.html", c.page);
        int changes = 0;
        CNewsView view(kNewsRect, nullptr, [&] { ++changes; });
        view.SetFetcher(web.Fetcher());
        view.Navigate("http://news.test/page.html");
        // Any change will do: a page given up as too complex must raise one as well, and HasPage
        // must then be true for the line shown in its place.
        ASSERT_TRUE(PumpUntil([&] { return changes > 0; })) << c.what;
        ASSERT_TRUE(view.HasPage()) << c.what;
        plat::Surface s = Drawn(view);
        // The top 40 rows without the rightmost 24 columns: the place of the message, kept clear
        // of what the view draws at its right edge.
        const plat::Rect text{kNewsRect.left, kNewsRect.top, kNewsRect.right - 24, kNewsRect.top + 40};
        if (c.laidOut) {
            EXPECT_GT(CountPixels(s, kNewsRect, green), 20000) << c.what;
        } else {
            // No green at all, so a page given up on must not leave a partly drawn picture behind.
            EXPECT_EQ(CountPixels(s, kNewsRect, green), 0) << c.what;
            EXPECT_GT(CountPixels(s, text, dark), 20) << c.what << ": the line that says so";
        }
    }
}

TEST(NewsView, APageOfOrdinaryDepthDrawsAsItDidBeforeItsTreeWasBounded) {
    // The pages of the window's and the news page's tests, drawn from their
    // own HTML and from their bounded tree: pixel for pixel the same.
    const std::string pages[] = {
        "<html><head><title>news</title><style>h1 { color: #a01010 }</style></head>"
        "<body style=\"background: #fffdf0\"><h1>PDrome news</h1>"
        "<p>New track <b>Crystal Canyon</b> is open. 새 트랙이 열렸습니다!</p>"
        "<ul><li>Soccer mode: goal fixes</li><li>Battle items rebalanced</li></ul>"
        "<table border=\"1\"><tr><td>Server</td><td>online</td></tr></table></body></html>",
        "<html><body bgcolor=\"#204080\" text=\"#ffff00\" link=\"#00ff00\" style=\"margin:4px\">"
        "<p style=\"color:#ff00ff\">A&nbsp;B</p><!-- a note -->"
        "<p>새 소식 &copy; 2024 &#8226; <a href=\"next.html\">다음 &raquo;</a></p>"
        "<table width=300 cellpadding=3><tr><td bgcolor=red>one<td><font color=blue size=4>two</font>"
        "<tr><td colspan=2><pre>\n  kept</pre></table><center>x &lt; y &amp; z</center></body></html>",
    };
    for (const std::string& html : pages) {
        std::string bounded;
        // Must report Bounded, since otherwise there would be no second text to compare with the
        // first.
        ASSERT_EQ(news_tree::Bound(html, bounded), news_tree::Result::Bounded);
        plat::Surface pictures[2];
        int i = 0;
        // The cast gives both pointers the same type, without which the braced list would not
        // compile.
        for (const std::string* page : {&html, static_cast<const std::string*>(&bounded)}) {
            NewsPage p("http://news.test/");
            ASSERT_TRUE(p.Load(*page));
            // Comes before Height() and Draw(), which depend on the layout made for this width;
            // LaidOut() confirms that it was not given up.
            p.Render(kNewsRect.Width(), kNewsRect.Height());
            ASSERT_TRUE(p.LaidOut());
            plat::Surface& s = pictures[i++];
            // Tall enough for the whole page and never shorter than the view, so the parts below
            // the first screen are compared too.
            s.Create(kNewsRect.Width(), std::max(kNewsRect.Height(), p.Height()), plat::PixelFormat::Xrgb8888);
            // The same white under both pictures, so places the page leaves unpainted cannot count
            // as differences.
            plat::Fill(s, s.Bounds(), plat::Rgb(255, 255, 255));
            p.Draw(s, 0, 0, s.Bounds());
        }
        int differ = 0;
        for (int y = 0; y < pictures[0].Height(); ++y)
            for (int x = 0; x < pictures[0].Width(); ++x) differ += pictures[0].GetPixel(x, y) != pictures[1].GetPixel(x, y);
        EXPECT_EQ(pictures[1].Height(), pictures[0].Height());
        EXPECT_EQ(differ, 0) << html.substr(0, 60);
    }
}
