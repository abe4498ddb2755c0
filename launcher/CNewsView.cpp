#include "launcher/CNewsView.h"

#include "platform/Cp949.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"

#include <curl/curl.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

// The defaults the page's own style builds on.
const char kMasterCss[] = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, li, table, tr, thead, tbody, tfoot { display: block; }
li { display: list-item; }
head, style, script, title, meta, link { display: none; }
body { margin: 6px; color: black; }
h1 { font-size: 1.6em; margin: .5em 0; font-weight: bold; }
h2 { font-size: 1.3em; margin: .5em 0; font-weight: bold; }
h3, h4, h5, h6 { font-weight: bold; margin: .4em 0; }
p { margin: .4em 0; }
b, strong { font-weight: bold; }
i, em { font-style: italic; }
a { color: #0000cc; text-decoration: underline; }
ul, ol { margin-left: 24px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
br { display: block; }
center { text-align: center; }
hr { border: 1px inset; margin: 4px 0; }
img { display: inline-block; }
)";

std::uint32_t ToRgb(const litehtml::web_color& c) { return plat::Rgb(c.red, c.green, c.blue); }

}  // namespace

// The page and the container litehtml draws through.
struct CNewsView::Page final : public litehtml::document_container {
    explicit Page(const plat::Rect& r) : rect(r) { context.load_master_stylesheet(kMasterCss); }

    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        // The news shows in the Korean face whatever the page names.
        plat::FontPtr f = plat::CreateFont("", std::max(8, size), weight >= 600 ? 700 : 400);
        if (!f) return 0;
        if (fm) {
            fm->height = f->Height();
            fm->ascent = f->Ascent();
            fm->descent = f->Height() - f->Ascent();
            fm->x_height = f->Ascent() / 2;
            fm->draw_spaces = (decoration & litehtml::font_decoration_underline) != 0;
        }
        fonts.push_back({f, (decoration & litehtml::font_decoration_underline) != 0});
        return fonts.size();
    }
    void delete_font(litehtml::uint_ptr) override {}
    const plat::Font* FontOf(litehtml::uint_ptr h) const {
        return h >= 1 && h <= fonts.size() ? fonts[h - 1].font.get() : nullptr;
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr h) override {
        const plat::Font* f = FontOf(h);
        return f ? f->Extent(plat::Utf8ToCp949(text)).cx : 0;
    }
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr h,
                   litehtml::web_color color, const litehtml::position& pos) override {
        const plat::Font* f = FontOf(h);
        if (!f) return;
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        std::string t = plat::Utf8ToCp949(text);
        f->Draw(*s, pos.x, pos.y, t, ToRgb(color), clip);
        if (fonts[h - 1].underline) {
            int y = pos.y + f->Ascent() + 1;
            plat::Fill(*s, {pos.x, y, pos.x + f->Extent(t).cx, y + 1}, ToRgb(color), clip);
        }
    }
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 12; }
    const litehtml::tchar_t* get_default_font_name() const override { return ""; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) override {
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        int d = std::max(2, m.pos.width / 2);
        int x = m.pos.x + (m.pos.width - d) / 2, y = m.pos.y + (m.pos.height - d) / 2;
        plat::Fill(*s, {x, y, x + d, y + d}, ToRgb(m.color), clip);
    }
    // Pictures of the page are not fetched: they take no room.
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
        sz.width = sz.height = 0;
    }
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        if (bg.color.alpha == 0) return;
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        const litehtml::position& b = bg.clip_box;
        plat::Fill(*s, {b.x, b.y, b.x + b.width, b.y + b.height}, ToRgb(bg.color), clip);
    }
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& br, const litehtml::position& p,
                      bool) override {
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        auto side = [&](const litehtml::border& b, plat::Rect r) {
            if (b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden)
                plat::Fill(*s, r, ToRgb(b.color), clip);
        };
        int l = p.x, t = p.y, r = p.x + p.width, bt = p.y + p.height;
        side(br.top, {l, t, r, t + br.top.width});
        side(br.bottom, {l, bt - br.bottom.width, r, bt});
        side(br.left, {l, t, l + br.left.width, bt});
        side(br.right, {r - br.right.width, t, r, bt});
    }
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        for (char& c : text) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u >= 0x80) continue;
            if (tt == litehtml::text_transform_uppercase) c = static_cast<char>(std::toupper(u));
            else if (tt == litehtml::text_transform_lowercase) c = static_cast<char>(std::tolower(u));
        }
    }
    // Style sheets of other addresses are not fetched.
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        clips.push_back(clip);
        clip = clip->Intersect({pos.x, pos.y, pos.x + pos.width, pos.y + pos.height});
    }
    void del_clip() override {
        if (!clips.empty()) {
            clip = clips.back();
            clips.pop_back();
        }
    }
    void get_client_rect(litehtml::position& client) const override {
        client.x = 0;
        client.y = 0;
        client.width = rect.Width();
        client.height = rect.Height();
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& m) const override {
        m.type = litehtml::media_type_screen;
        m.width = m.device_width = rect.Width();
        m.height = m.device_height = rect.Height();
        m.color = 8;
        m.color_index = 0;
        m.monochrome = 0;
        m.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "ko";
        culture = "";
    }

    struct FontEntry {
        plat::FontPtr font;
        bool underline;
    };
    plat::Rect rect;
    litehtml::context context;
    litehtml::document::ptr doc;
    std::vector<FontEntry> fonts;
    std::optional<plat::Rect> clip;
    std::vector<std::optional<plat::Rect>> clips;
};

CNewsView::CNewsView(const plat::Rect& rect, std::function<void()> onCloseRequest, std::function<void()> onChanged)
    : rect_(rect),
      onCloseRequest_(std::move(onCloseRequest)),
      onChanged_(std::move(onChanged)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {}

CNewsView::~CNewsView() {
    *alive_ = false;
    if (fetcher_.joinable()) fetcher_.join();
}

bool CNewsView::HasPage() const { return page_ && page_->doc; }

namespace {

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    std::size_t bytes = size * n;
    if (body->size() + bytes > CNewsView::kMaxPageBytes) return 0;  // too big: the transfer fails
    body->append(data, bytes);
    return bytes;
}

std::once_flag g_curlInit;

}  // namespace

bool CNewsView::Fetch(const std::string& url, std::string& body, std::string& error, std::string* contentType) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    body.clear();
    CURL* c = curl_easy_init();
    if (!c) {
        error = "no transfer";
        return false;
    }
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(c);
    if (contentType) {
        char* type = nullptr;
        contentType->clear();
        if (rc == CURLE_OK && curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) *contentType = type;
    }
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) {
        error = curl_easy_strerror(rc);
        body.clear();
        return false;
    }
    return true;
}

namespace {

std::string Lower(std::string_view s) { return plat::Cp949AsciiLower(s); }

// The value of a "charset=" parameter in s (quotes, blanks and the
// parameter's end taken off), lower case; "" when there is none.
std::string CharsetValue(std::string_view s) {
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
        std::string value = CharsetValue(std::string_view(head).substr(at, end == std::string::npos ? end : end - at));
        if (!value.empty()) return value;
    }
    return {};
}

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
    if (label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8")
        return std::string(bom ? page.substr(3) : page);
    if (IsKoreanLabel(label)) return plat::Cp949ToUtf8(page);
    std::string out;
    if (!label.empty() && plat::CharsetToUtf8(page, label, out)) return out;
    if (plat::IsValidUtf8(page)) return std::string(bom ? page.substr(3) : page);
    return plat::Cp949ToUtf8(page);
}

void CNewsView::Navigate(const std::string& url) {
    if (fetcher_.joinable()) fetcher_.join();
    std::string lower = plat::Cp949AsciiLower(url);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return;
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    fetcher_ = std::thread([this, url, alive] {
        std::string body, error, type;
        if (Fetch(url, body, error, &type))
            body = PageToUtf8(body, type);
        else
            body = "<html><body><p>The news page could not be loaded.</p></body></html>";
        plat::MainLoop().Post([this, alive, body] {
            if (!*alive) return;
            SetHtml(body);
            if (onChanged_) onChanged_();
        });
    });
}

void CNewsView::SetHtml(const std::string& html) {
    page_ = std::make_unique<Page>(rect_);
    page_->doc = litehtml::document::createFromUTF8(html.c_str(), page_.get(), &page_->context);
    if (page_->doc) page_->doc->render(rect_.Width());
}

plat::Rect CNewsView::CloseRect() const {
    return plat::Rect::FromSize(rect_.right - kCloseSize - 2, rect_.top + 2, kCloseSize, kCloseSize);
}

void CNewsView::Draw(plat::Surface& target) {
    plat::Fill(target, rect_, plat::Rgb(255, 255, 255));
    if (HasPage()) {
        page_->clip = rect_;
        page_->clips.clear();
        // The clip is in the target's coordinates, as the drawn positions are.
        litehtml::position clip{rect_.left, rect_.top, rect_.Width(), rect_.Height()};
        page_->doc->draw(reinterpret_cast<litehtml::uint_ptr>(&target), rect_.left, rect_.top, &clip);
    }
    plat::Rect c = CloseRect();
    plat::Fill(target, c, plat::Rgb(224, 224, 224));
    plat::FrameRect(target, c, plat::Rgb(64, 64, 64));
    for (int d = 0; d < 2; ++d) {
        plat::Line(target, {c.left + 3 + d, c.top + 3}, {c.right - 4 + d, c.bottom - 4}, plat::Rgb(32, 32, 32));
        plat::Line(target, {c.right - 4 - d, c.top + 3}, {c.left + 3 - d, c.bottom - 4}, plat::Rgb(32, 32, 32));
    }
}

bool CNewsView::OnMouseDown(plat::Point p) {
    if (!CloseRect().Contains(p)) return false;
    if (onCloseRequest_) onCloseRequest_();
    return true;
}
