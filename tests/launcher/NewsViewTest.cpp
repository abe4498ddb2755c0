#include "launcher/CNewsView.h"
#include "platform/Cp949.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

namespace {

int CountPixels(const plat::Surface& s, const plat::Rect& r, bool (*pred)(std::uint32_t)) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += pred(s.GetPixel(x, y)) ? 1 : 0;
    return n;
}

TEST(NewsView, DrawsThePageInsideItsRectangleAndItsCloseControlRaisesTheEvent) {
    plat::Rect rect = plat::Rect::FromSize(2, 161, 394, 170);
    int closes = 0;
    CNewsView view(rect, [&] { ++closes; }, nullptr);
    view.SetHtml("<html><body style='background:#00ff00'><h1 style='color:#ff0000'>Headline</h1>"
                 "<p>Text 한글</p></body></html>");
    ASSERT_TRUE(view.HasPage());
    plat::Surface s(400, 337, plat::PixelFormat::Xrgb8888);
    plat::Fill(s, s.Bounds(), plat::Rgb(0, 0, 255));
    view.Draw(s);
    auto red = [](std::uint32_t p) { return (p >> 16) > 0xA0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    auto green = [](std::uint32_t p) { return p == 0x00FF00u; };
    auto dark = [](std::uint32_t p) { return (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    EXPECT_GT(CountPixels(s, rect, red), 30);    // the heading's text
    EXPECT_GT(CountPixels(s, rect, dark), 30);   // the paragraph's text
    EXPECT_GT(CountPixels(s, rect, green), 20000);
    EXPECT_EQ(CountPixels(s, {0, 0, 400, 161}, green), 0);  // nothing outside the rectangle
    EXPECT_EQ(CountPixels(s, {0, 331, 400, 337}, green), 0);

    EXPECT_FALSE(view.OnMouseDown({100, 200}));
    plat::Rect c = view.CloseRect();
    EXPECT_TRUE(rect.Contains({c.left, c.top}) && rect.Contains({c.right - 1, c.bottom - 1}));
    EXPECT_TRUE(view.OnMouseDown({c.left + 3, c.top + 3}));
    EXPECT_EQ(closes, 1);
}

TEST(NewsView, FetchRefusesAddressesThatAreNotWebPages) {
    std::string body, error;
    EXPECT_FALSE(CNewsView::Fetch("file:///etc/hostname", body, error));
    EXPECT_TRUE(body.empty());
    EXPECT_FALSE(CNewsView::Fetch("ftp://127.0.0.1/x", body, error));
}

TEST(NewsView, APageIsReadInTheCharsetItNames) {
    // "똠" is outside EUC-KR proper: only CP949, which the Korean labels
    // name on the web, has it.
    const std::string korean = "새 소식 똠방각하";
    const std::string cp949 = plat::Utf8ToCp949(korean);
    ASSERT_EQ(plat::Cp949ToUtf8(cp949), korean);
    auto page = [](const std::string& head, const std::string& text) {
        return "<html><head>" + head + "</head><body>" + text + "</body></html>";
    };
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
        EXPECT_EQ(utf8.substr(open + 6, close - open - 6), c.shown) << c.what;
        EXPECT_EQ(utf8.rfind("<html>", 0), 0u) << c.what;  // no mark left in front
    }
}

}  // namespace
