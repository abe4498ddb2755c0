/*
 * Turns one page of HTML into a litehtml document and answers litehtml's callbacks with the
 * platform's fonts, pictures and fills. NewsPage only forwards to its Container, which is
 * litehtml's container and holds the state the callbacks share. Control runs in order: Load parses
 * and styles the page and gathers picture addresses, SetPicture supplies those that arrive, Render
 * measures, and Draw paints through the clip kept in the Container. Elements are created as Hinted
 * classes, which charge styling and layout to a shared budget, so an exhausted one fails Load or
 * makes LaidOut false.
 */
#include "launcher/NewsPage.h"

#include "launcher/NewsFetch.h"
#include "platform/Text.h"

#include <litehtml/litehtml.h>
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <set>
#include <type_traits>

namespace {

// The defaults the page's own style builds on.
const char kMasterCss[] = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, li, table, tr, thead, tbody, tfoot { display: block; }
li { display: list-item; }
head, style, script, title, meta, link, iframe, frame, frameset, object, embed, applet { display: none; }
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

// Alpha is dropped here, so a caller for which transparency matters tests it first, as
// draw_background does.
std::uint32_t ToRgb(const litehtml::web_color& c) { return plat::Rgb(c.red, c.green, c.blue); }

// A colour attribute as the browsers of the time read it: "ffcc00" without
// its "#" is a hexadecimal colour too.
std::string LegacyColor(std::string v) {
    // Only a value made wholly of 3 or 6 hexadecimal digits gains the "#": "ffcc00" becomes
    // "#ffcc00", while "red" (r is no such digit) and "#ffcc00" (7 characters) pass unchanged. The
    // cast is needed because isxdigit is undefined for a negative char.
    bool hex = (v.size() == 3 || v.size() == 6) &&
               std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    return hex ? "#" + v : v;
}

// An element of the page with the style its presentational attributes
// stand for, below the page's own style sheets as in a browser: a body's
// bgcolor, text, background and margins, a table's background, and the
// body's link colour on its links. (litehtml reads the attributes of cells, rows and
// fonts itself.)
// The layout's work on one page, counted where litehtml lays out or styles an
// element: a box re-laid out inside others that are (a table's cells, a
// shrink-to-fit box's content, at every level) multiplies it, so that a page
// of bounded size and depth could still hold the window for minutes. Past
// the budget every element is passed over at once.
struct LayoutBudget {
    std::size_t left = 0;
    // Stays set once a claim is refused, until a new budget is assigned; Load and Render read it
    // afterwards to learn whether work was skipped.
    bool spent = false;
    // Claims n units, all or nothing. With 5 left, Take(5) succeeds and leaves 0 without marking
    // the budget spent; Take(6) marks it spent, and from then on even Take(1) is refused, so the
    // remaining elements cannot nibble at what was left.
    bool Take(std::size_t n) {
        if (spent || n > left) {
            spent = true;
            return false;
        }
        left -= n;
        return true;
    }
};

// Wraps one litehtml element class, Base, so that the same budget checks and attribute hints apply
// to whichever class a tag needs. Each override does its own part and then leaves the rest to
// Base.
template <class Base>
class Hinted final : public Base {
public:
    Hinted(const std::shared_ptr<litehtml::document>& doc, LayoutBudget* budget) : Base(doc), budget_(budget) {}

    // A refused element reports a width of 0 without entering Base::render, so nothing inside it
    // is laid out either. That is how a spent budget ends the layout quickly, though litehtml
    // itself has no way to stop.
    int render(int x, int y, int maxWidth, bool secondPass) override {
        return budget_->Take(1) ? Base::render(x, y, maxWidth, secondPass) : 0;
    }

    // The price is one unit for the element and one for each selector it is matched against: a
    // sheet of 50 selectors costs 51 units per element. Skipping the Base call also skips the
    // element's descendants, which litehtml styles from there.
    void apply_stylesheet(const litehtml::css& sheet) override {
        if (budget_->Take(1 + sheet.selectors().size())) Base::apply_stylesheet(sheet);
    }

    // litehtml calls this after the master sheet and before the page's own sheets. The hints
    // therefore replace defaults such as the 6px body margin, and the page's rules can in turn
    // replace the hints.
    void parse_attributes() override {
        const std::string tag = this->get_tagName();
        if (tag == "body") {
            Hint("background-color", this->get_attr("bgcolor"), true);
            Hint("color", this->get_attr("text"), true);
            // The margins of the two browsers of the time, in pixels.
            for (const char* side : {"margin-left", "margin-right"}) Pixels(side, this->get_attr("marginwidth"));
            for (const char* side : {"margin-top", "margin-bottom"}) Pixels(side, this->get_attr("marginheight"));
            // These come after marginwidth and marginheight so that the side's own attribute wins:
            // marginwidth="0" with leftmargin="10" gives 10px on the left and 0px on the right.
            Pixels("margin-left", this->get_attr("leftmargin"));
            Pixels("margin-right", this->get_attr("rightmargin"));
            Pixels("margin-top", this->get_attr("topmargin"));
            Pixels("margin-bottom", this->get_attr("bottommargin"));
        }
        if (tag == "body" || tag == "table") {
            if (const char* url = this->get_attr("background"); url && *url)
                Hint("background-image", ("url('" + std::string(url) + "')").c_str(), false);
        }
        // The link colour is an attribute of the body but must be set on the anchor itself, since
        // the master sheet gives every anchor a colour and an inherited one would lose to it. An
        // anchor without href is no link and is left alone.
        if (tag == "a" && this->get_attr("href")) {
            for (litehtml::element::ptr p = this->parent(); p; p = p->parent())
                if (p->is_body()) {
                    Hint("color", p->get_attr("link"), true);
                    break;
                }
        }
        // Base runs last and carries on to the children, so it must be called for every tag,
        // hinted or not.
        Base::parse_attributes();
    }

private:
    // Takes the leading whole number and ignores what follows: "10px" and "10" both give 10px. A
    // missing attribute, text without a number, a negative value or one above 10000 adds no hint;
    // a number too large for long is clamped by strtol and falls to the same upper limit.
    void Pixels(const char* property, const char* value) {
        if (!value) return;
        char* end = nullptr;
        long n = std::strtol(value, &end, 10);
        if (end == value || n < 0 || n > 10000) return;
        Hint(property, (std::to_string(n) + "px").c_str(), false);
    }

    // A null value means the attribute is absent; it and an empty one leave the style as it was,
    // so callers can pass get_attr's result straight in.
    void Hint(const char* property, const char* value, bool color) {
        if (!value || !*value) return;
        std::string v = color ? LegacyColor(value) : std::string(value);
        // No base address is given, so a background picture resolves against the page's base in
        // Container::Resolve. The property is not marked important, which would let it beat the
        // page's own rules.
        this->m_style.add_property(property, v.c_str(), nullptr, false, this);
    }

    // Not owned: it points at the Container's budget_, which has to outlive every element.
    LayoutBudget* budget_;
};

}  // namespace

// litehtml's elements and document keep pointers to this object and its members, so it must stay
// at one address for as long as the document lives.
class NewsPage::Container final : public litehtml::document_container {
public:
    explicit Container(std::string base) : base_(std::move(base)) { context_.load_master_stylesheet(kMasterCss); }

    bool Load(const std::string& html) {
        // Refilled before parsing, because createFromUTF8 creates the elements and styles them in
        // the same call.
        budget_ = {kStyleBudget, false};
        doc_ = litehtml::document::createFromUTF8(html.c_str(), this, &context_);
        // A page whose styling was cut short is dropped whole; the other methods then see no
        // document and do nothing.
        if (budget_.spent) doc_.reset();
        return doc_ != nullptr;
    }

    int Render(int width, int height) {
        // Set before the layout, which asks for it through get_client_rect and get_media_features.
        viewport_ = {width, height};
        if (!doc_) return 0;
        budget_ = {kRenderBudget, false};
        doc_->render(width);
        // An exhausted budget still yields a height, so callers must ask LaidOut before relying on
        // the result.
        laidOut_ = !budget_.spent;
        return doc_->height();
    }

    bool LaidOut() const { return doc_ && laidOut_; }

    int Height() const { return doc_ ? doc_->height() : 0; }

    void Draw(plat::Surface& target, int x, int y, const plat::Rect& clip) {
        if (!doc_) return;
        // The callbacks clip against this member, and draw_background and set_clip dereference it,
        // so it must be set before litehtml draws. Clearing the stack keeps a clip left from an
        // earlier drawing out of this one.
        clip_ = clip;
        clips_.clear();
        litehtml::position c{clip.left, clip.top, clip.Width(), clip.Height()};
        // The surface travels through litehtml as an opaque handle; each drawing callback casts it
        // back to plat::Surface.
        doc_->draw(reinterpret_cast<litehtml::uint_ptr>(&target), x, y, &c);
    }

    const std::vector<std::string>& Pictures() const { return wanted_; }

    // Find looks pictures up by resolved address, so url must be spelled as Pictures() gave it. A
    // null picture is accepted and counts as not arrived.
    void SetPicture(const std::string& url, std::shared_ptr<const plat::Picture> picture) {
        pictures_[url] = std::move(picture);
    }

    // The link under a point: the href of the nearest anchor around the
    // element there.
    std::string LinkAt(plat::Point p) const {
        if (!doc_ || !doc_->root()) return {};
        // The element hit is usually the text or picture inside a link, so the walk goes outwards
        // until an anchor with an href is found; anchors without one are passed over.
        for (litehtml::element::ptr e = doc_->root()->get_element_by_point(p.x, p.y, p.x, p.y); e; e = e->parent()) {
            const char* tag = e->get_tagName();
            const char* href = e->get_attr("href");
            if (tag && std::string(tag) == "a" && href) return href;
        }
        return {};
    }

    std::string Resolved(const std::string& href) const {
        // A link to a place in the same page moves nowhere.
        if (href.empty() || href[0] == '#') return {};
        return ResolveWebUrl(base_, href);
    }

    // ---- litehtml's container ----

    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        // The news shows in the Korean face whatever the page names.
        plat::FontPtr f = plat::CreateFont("", std::max(8, size), weight >= 600 ? 700 : 400);
        // Handle 0 stands for no font: FontOf returns null for it, and such text has no width and
        // is not drawn.
        if (!f) return 0;
        // A line holds the ink of every face the text may be drawn from.
        const int ascent = f->LineAscent(), descent = f->LineDescent();
        if (fm) {
            fm->ascent = ascent;
            fm->descent = descent;
            fm->height = ascent + descent;
            fm->x_height = f->Ascent() / 2;
            // Underlined text needs its spaces drawn too, or the line would break between words.
            fm->draw_spaces = (decoration & litehtml::font_decoration_underline) != 0;
        }
        // The handle is the entry's index plus one, so the first font gets 1 and 0 stays free for
        // failure.
        fonts_.push_back({f, (decoration & litehtml::font_decoration_underline) != 0, ascent});
        return fonts_.size();
    }

    // Handles are positions in fonts_, so removing an entry would shift the later ones. The fonts
    // stay until the container goes; fonts_ is destroyed before doc_, whose own destruction calls
    // this, so it must not touch them.
    void delete_font(litehtml::uint_ptr) override {}

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr h) override {
        const FontEntry* e = FontOf(h);
        return e ? e->font->ExtentUtf8(text).cx : 0;
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr h,
                   litehtml::web_color color, const litehtml::position& pos) override {
        const FontEntry* e = FontOf(h);
        if (!e) return;
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        // The line's baseline is its ascent below its top; the font draws
        // from its cell's top.
        const int baseline = pos.y + e->lineAscent;
        // For a line top of 100, a line ascent of 16 and a font ascent of 12, the baseline is 116
        // and the cell's top is 104. Fonts of different ascent thus share one baseline.
        e->font->DrawUtf8(*s, pos.x, baseline - e->font->Ascent(), text, ToRgb(color), clip_);
        if (e->underline) {
            int y = baseline + 1;
            plat::Fill(*s, {pos.x, y, pos.x + e->font->ExtentUtf8(text).cx, y + 1}, ToRgb(color), clip_);
        }
    }

    // Multiplying first keeps the precision that 96 / 72 would lose in integers: 9pt gives 12px,
    // and 10pt gives 13px, rounded down.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 12; }
    const litehtml::tchar_t* get_default_font_name() const override { return ""; }

    // Every marker is a filled square, centred in its box with half the box's width and at least 2
    // pixels: a box of 8 by 8 gets a 4 pixel square, 2 pixels in from each side.
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) override {
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        int d = std::max(2, m.pos.width / 2);
        int x = m.pos.x + (m.pos.width - d) / 2, y = m.pos.y + (m.pos.height - d) / 2;
        plat::Fill(*s, {x, y, x + d, y + d}, ToRgb(m.color), clip_);
    }

    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        std::string url = Resolve(src, baseurl);
        // asked_ finds repeats and wanted_ keeps the order. The limit is tested before either
        // changes, so the two always hold the same addresses.
        if (url.empty() || asked_.count(url) || wanted_.size() >= kMaxPictures) return;
        asked_.insert(url);
        wanted_.push_back(url);
    }

    // A picture that has not arrived measures 0 by 0 and takes no space of its own, which is why
    // the page must be rendered again after SetPicture.
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
        const plat::Picture* p = Find(src, baseurl);
        sz.width = p ? p->width : 0;
        sz.height = p ? p->height : 0;
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        const litehtml::position& b = bg.clip_box;
        const plat::Rect box = plat::Rect{b.x, b.y, b.x + b.width, b.y + b.height}.Intersect(*clip_);
        if (box.IsEmpty()) return;
        // The colour goes down first so that the picture's tiles cover it; any alpha but 0 is
        // painted as opaque.
        if (bg.color.alpha != 0) plat::Fill(*s, box, ToRgb(bg.color));
        const plat::Picture* p = bg.image.empty() ? nullptr : Find(bg.image.c_str(), bg.baseurl.c_str());
        const int w = bg.image_size.width, h = bg.image_size.height;
        // A size of zero would divide by zero in first() and keep the loops below from advancing.
        if (!p || w <= 0 || h <= 0) return;
        // The tiles that touch the box, from the one at the picture's place.
        const bool acrossX = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_x;
        const bool acrossY = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_y;
        // Gives the start of the last tile at or before from. Division truncates towards zero, so
        // a negative distance may need one step back: with at 10, size 20 and from 5, n is 0 and
        // 10 lies past 5, so n becomes -1 and the result is -10. With from 75, n is 3 and the
        // result is 70.
        auto first = [](int at, int size, int from) {
            int n = (from - at) / size;
            if (at + n * size > from) --n;
            return at + n * size;
        };
        const int x0 = acrossX ? first(bg.position_x, w, box.left) : bg.position_x;
        const int y0 = acrossY ? first(bg.position_y, h, box.top) : bg.position_y;
        // Without repetition the end is one past the start, so the loop runs exactly once whatever
        // the tile's size.
        const int x1 = acrossX ? box.right : x0 + 1;
        const int y1 = acrossY ? box.bottom : y0 + 1;
        for (int y = y0; y < y1; y += h)
            for (int x = x0; x < x1; x += w) plat::DrawPicture(*s, plat::Rect::FromSize(x, y, w, h), *p, box);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& br, const litehtml::position& p,
                      bool) override {
        auto* s = reinterpret_cast<plat::Surface*>(hdc);
        // Any visible style is painted as a solid strip, so the inset rule of an hr is a plain
        // line. Rounded corners are not drawn.
        auto side = [&](const litehtml::border& b, plat::Rect r) {
            if (b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden)
                plat::Fill(*s, r, ToRgb(b.color), clip_);
        };
        int l = p.x, t = p.y, r = p.x + p.width, bt = p.y + p.height;
        // p is the outer box and the strips lie inside it: with x 10, width 100 and a right border
        // of 2, that strip covers 108 to 110. Left and right are painted last, so the corners take
        // their colours.
        side(br.top, {l, t, r, t + br.top.width});
        side(br.bottom, {l, bt - br.bottom.width, r, bt});
        side(br.left, {l, t, l + br.left.width, bt});
        side(br.right, {r - br.right.width, t, r, bt});
    }

    void set_caption(const litehtml::tchar_t*) override {}

    // A base address may itself be relative, so it resolves against the current one. When nothing
    // comes of it the old base stays, and later references still resolve.
    void set_base_url(const litehtml::tchar_t* base) override {
        std::string b = base ? ResolveWebUrl(base_, base) : std::string();
        if (!b.empty()) base_ = b;
    }

    // Style sheets of other addresses are not fetched.
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}

    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}

    void set_cursor(const litehtml::tchar_t*) override {}

    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        for (char& c : text) {
            unsigned char u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up belong to multi-byte UTF-8 characters; changing one alone would
            // corrupt the text, so only ASCII letters change case.
            if (u >= 0x80) continue;
            if (tt == litehtml::text_transform_uppercase) c = static_cast<char>(std::toupper(u));
            else if (tt == litehtml::text_transform_lowercase) c = static_cast<char>(std::tolower(u));
        }
    }

    // Saves the current clip before narrowing it, for del_clip to restore. Intersecting means a
    // nested clip can never reach outside its parent: 50 to 150 inside 0 to 100 leaves 50 to 100.
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        clips_.push_back(clip_);
        clip_ = clip_->Intersect({pos.x, pos.y, pos.x + pos.width, pos.y + pos.height});
    }

    void del_clip() override {
        // A call without a matching set_clip leaves the clip as it is.
        if (!clips_.empty()) {
            clip_ = clips_.back();
            clips_.pop_back();
        }
    }

    void get_client_rect(litehtml::position& client) const override {
        client.x = 0;
        client.y = 0;
        client.width = viewport_.cx;
        client.height = viewport_.cy;
    }

    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>& doc) override {
        // litehtml's own classes for the tags, each counted in the budget
        // (those not made of an html_tag, and the list item, whose class it
        // does not publish, stay litehtml's; their children are counted).
        const std::string t = tag ? tag : "";
        // The pointer passed in is null and never read; it only carries the element class to the
        // template.
        auto make = [&](auto* kind) -> std::shared_ptr<litehtml::element> {
            using Kind = std::remove_pointer_t<decltype(kind)>;
            return std::make_shared<Hinted<Kind>>(doc, &budget_);
        };
        if (t == "style" || t == "script" || t == "li") return nullptr;
        if (t == "body") return make(static_cast<litehtml::el_body*>(nullptr));
        if (t == "table") return make(static_cast<litehtml::el_table*>(nullptr));
        if (t == "a") return make(static_cast<litehtml::el_anchor*>(nullptr));
        if (t == "br") return make(static_cast<litehtml::el_break*>(nullptr));
        if (t == "p") return make(static_cast<litehtml::el_para*>(nullptr));
        if (t == "img") return make(static_cast<litehtml::el_image*>(nullptr));
        if (t == "td" || t == "th") return make(static_cast<litehtml::el_td*>(nullptr));
        if (t == "link") return make(static_cast<litehtml::el_link*>(nullptr));
        if (t == "title") return make(static_cast<litehtml::el_title*>(nullptr));
        if (t == "tr") return make(static_cast<litehtml::el_tr*>(nullptr));
        if (t == "base") return make(static_cast<litehtml::el_base*>(nullptr));
        if (t == "div") return make(static_cast<litehtml::el_div*>(nullptr));
        if (t == "font") return make(static_cast<litehtml::el_font*>(nullptr));
        // Any other tag, known or not, becomes a plain element, so it still counts against the
        // budget.
        return make(static_cast<litehtml::html_tag*>(nullptr));
    }

    void get_media_features(litehtml::media_features& m) const override {
        m.type = litehtml::media_type_screen;
        m.width = m.device_width = viewport_.cx;
        m.height = m.device_height = viewport_.cy;
        m.color = 8;
        m.color_index = 0;
        m.monochrome = 0;
        // Has to agree with the 96 pixels to the inch in pt_to_px.
        m.resolution = 96;
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "ko";
        culture = "";
    }

private:
    // The drawing callback receives only a handle, so what create_font learned about underline and
    // line height is kept beside the font.
    struct FontEntry {
        plat::FontPtr font;
        bool underline;
        int lineAscent;
    };

    const FontEntry* FontOf(litehtml::uint_ptr h) const { return h >= 1 && h <= fonts_.size() ? &fonts_[h - 1] : nullptr; }

    // Two steps: the sheet's base resolves against the page's, then src against the result. A
    // missing or unusable sheet base falls back to the page's; an empty src gives "".
    std::string Resolve(const char* src, const char* baseurl) const {
        if (!src || !*src) return {};
        std::string base = baseurl && *baseurl ? ResolveWebUrl(base_, baseurl) : base_;
        return ResolveWebUrl(base.empty() ? base_ : base, src);
    }

    // The pointer belongs to pictures_ and holds only until SetPicture replaces that entry.
    const plat::Picture* Find(const char* src, const char* baseurl) const {
        auto it = pictures_.find(Resolve(src, baseurl));
        return it == pictures_.end() || !it->second ? nullptr : it->second.get();
    }

    // The work of one page's styling (an element against a sheet's rules,
    // a unit a rule) and of one layout (a unit an element laid out): an
    // ordinary page takes a small part of each, and each is a few tenths of
    // a second at most.
    static constexpr std::size_t kStyleBudget = 1000000;
    // Repeated layout grows by powers: an element laid out twice at each of 17 nested levels takes
    // 131,072 units, and one level more takes 262,144, past the limit.
    static constexpr std::size_t kRenderBudget = 200000;

    std::string base_;
    // Every Hinted element holds this member's address. It is declared before doc_ so that it is
    // destroyed after the elements.
    LayoutBudget budget_;
    bool laidOut_ = false;
    // Also declared before doc_, which was created with a pointer to it.
    litehtml::context context_;
    litehtml::document::ptr doc_;
    plat::Size viewport_;
    std::vector<FontEntry> fonts_;
    std::vector<std::string> wanted_;
    std::set<std::string> asked_;
    std::map<std::string, std::shared_ptr<const plat::Picture>> pictures_;
    // Empty until the first Draw, which is why set_clip and draw_background may run only during a
    // drawing.
    std::optional<plat::Rect> clip_;
    std::vector<std::optional<plat::Rect>> clips_;
};

NewsPage::NewsPage(std::string base) : container_(std::make_unique<Container>(std::move(base))) {}
// Defined here because unique_ptr can delete a Container only where its class is complete.
NewsPage::~NewsPage() = default;
bool NewsPage::Load(const std::string& html) { return container_->Load(html); }
int NewsPage::Render(int width, int height) { return container_->Render(width, height); }
int NewsPage::Height() const { return container_->Height(); }
bool NewsPage::LaidOut() const { return container_->LaidOut(); }
void NewsPage::Draw(plat::Surface& target, int x, int y, const plat::Rect& clip) { container_->Draw(target, x, y, clip); }
const std::vector<std::string>& NewsPage::Pictures() const { return container_->Pictures(); }
void NewsPage::SetPicture(const std::string& url, std::shared_ptr<const plat::Picture> picture) {
    container_->SetPicture(url, std::move(picture));
}
// The raw href comes first and is resolved after, so "no link", "#top" and an address that cannot
// be used all end as "".
std::string NewsPage::LinkAt(plat::Point p) const { return container_->Resolved(container_->LinkAt(p)); }
