// The news page's tree bounded before the layout: deep pages of every kind
// come out within the bounds with their text, a page of ordinary depth
// comes out as the same tree, and a parse past its budget or cancelled ends.
#include "launcher/NewsTree.h"

#include <gtest/gtest.h>

#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// What a parse of the HTML makes: its deepest element (html is 1), its
// deepest nesting of tables, its elements, and a line per node (tag and
// attributes, or text) indented by depth, to compare two trees.
struct Shape {
    std::size_t depth = 0, tables = 0, elements = 0;
    std::string text;  // the text, in order
    std::string dump;
};

Shape ShapeOf(const std::string& html) {
    GumboOptions o = kGumboDefaultOptions;
    o.max_errors = 0;
    GumboOutput* g = gumbo_parse_with_options(&o, html.data(), html.size());
    Shape s;
    struct At {
        const GumboNode* n;
        std::size_t depth, tables;
    };
    std::vector<At> todo{{g->document, 0, 0}};
    while (!todo.empty()) {
        At at = todo.back();
        todo.pop_back();
        const GumboNode* n = at.n;
        std::string indent(std::min<std::size_t>(at.depth, 600), ' ');
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            s.text += n->v.text.text;
            s.dump += indent + "\"" + n->v.text.text + "\"\n";
            continue;
        }
        if (n->type == GUMBO_NODE_COMMENT) {
            s.dump += indent + "<!--" + n->v.text.text + "-->\n";
            continue;
        }
        const GumboVector* kids = &n->v.document.children;
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& e = n->v.element;
            ++s.elements;
            at.tables += e.tag == GUMBO_TAG_TABLE ? 1 : 0;
            s.depth = std::max(s.depth, at.depth);
            s.tables = std::max(s.tables, at.tables);
            std::string line = indent + "<" + gumbo_normalized_tagname(e.tag);
            for (unsigned i = 0; i < e.attributes.length; ++i) {
                const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
                line += std::string(" ") + a->name + "=[" + a->value + "]";
            }
            s.dump += line + ">\n";
            kids = &e.children;
        }
        for (unsigned i = kids->length; i-- > 0;)
            todo.push_back({static_cast<const GumboNode*>(kids->data[i]), at.depth + 1, at.tables});
    }
    gumbo_destroy_output(&o, g);
    return s;
}

TEST(NewsTree, APageOfOrdinaryDepthComesOutAsTheSameTree) {
    const std::string pages[] = {
        // A page of its time: no doctype, tables, fonts, lists, entities.
        "<html><head><title>news &amp; notes</title><meta charset=\"utf-8\">"
        "<style>h1 > b { color: #a01010 } p:first-child { margin: 0 }</style>"
        "<script>if (a < b && c > d) document.write(\"<p>\");</script></head>"
        "<body bgcolor=\"#204080\" text=ffff00 link=\"#00ff00\" style='margin:4px'>"
        "<!-- the week's news -->"
        "<table border=1 width=\"100%\"><tr><td><font color=red size=+1>A&nbsp;B</font>"
        "<td rowspan=2><img src=\"a.png?x=1&amp;y=2\" alt='say \"hi\"'></table>"
        "<ul><li>one<li>two <b>bold <i>both</b> italic</i></ul>"
        "<p>새 소식 &copy; 2024 &#8226; <a href=\"next.html\">다음 &raquo;</a>"
        "<pre>\nkept newline</pre><p>unclosed<div>block</div>tail &lt;tag&gt;"
        "<select><option>x<option>y</select><textarea>\nfirst</textarea></body></html>",
        // A doctype, a page nested as deep as the bound allows.
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
        "<body>" + Repeat("<div class=d>", news_tree::kMaxDepth - 2) + "deepest" + Repeat("</div>", 510) +
            Repeat("<table><tr><td>", news_tree::kMaxTables) + "in the tables",
        // Stray pieces the parser mends: misnested tags, a table's stray text.
        "<b><p>one</b>two</p><table>stray<tr><td>cell</table><a href=x><a href=y>z</a>",
    };
    for (const std::string& page : pages) {
        std::string out;
        ASSERT_EQ(news_tree::Bound(page, out), news_tree::Result::Bounded);
        EXPECT_EQ(ShapeOf(out).dump, ShapeOf(page).dump) << page.substr(0, 120);
    }
}

TEST(NewsTree, DeepPagesOfEveryKindComeOutWithinTheBoundsWithTheirText) {
    struct Case {
        const char* open;
        std::size_t times;
    };
    const Case cases[] = {
        {"<table><tr><td>", 10000}, {"<div>", 10000},  {"<b>", 10000},
        {"<ul><li>", 10000},        {"<span style=\"color:red\">", 10000}, {"<font color=red>", 10000},
        {"<blockquote>", 10000},    {"<span>", 60000},
    };
    for (const Case& c : cases) {
        const std::string page = "<html><body>first" + Repeat(c.open, c.times) + "innermost";
        std::string out;
        auto t0 = std::chrono::steady_clock::now();
        const news_tree::Result r = news_tree::Bound(page, out);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_EQ(r, news_tree::Result::Bounded) << c.open << " x" << c.times << " after " << ms << " ms";
        const Shape s = ShapeOf(out);
        EXPECT_LE(s.depth, news_tree::kMaxDepth) << c.open;
        EXPECT_LE(s.tables, news_tree::kMaxTables) << c.open;
        EXPECT_LE(s.elements, news_tree::kMaxElements) << c.open;
        EXPECT_EQ(s.text, "firstinnermost") << c.open;
        // Bounded is bounded: written again, it stays as it is.
        std::string again;
        ASSERT_EQ(news_tree::Bound(out, again), news_tree::Result::Bounded);
        EXPECT_EQ(again, out) << c.open;
    }
}

TEST(NewsTree, ElementsPastTheBoundLoseTheirTagsButNotTheirText) {
    // Siblings past the element bound, a table's cell past the depth bound.
    std::string many = "<body>" + Repeat("<p>x</p>", news_tree::kMaxElements + 100);
    std::string out;
    ASSERT_EQ(news_tree::Bound(many, out), news_tree::Result::Bounded);
    Shape s = ShapeOf(out);
    EXPECT_EQ(s.elements, news_tree::kMaxElements);
    EXPECT_EQ(s.text, Repeat("x", news_tree::kMaxElements + 100));

    std::string cell = "<body>" + Repeat("<div>", news_tree::kMaxDepth - 5) + "<table><tr><td>lost<b>in</b> rows";
    ASSERT_EQ(news_tree::Bound(cell, out), news_tree::Result::Bounded);
    s = ShapeOf(out);
    EXPECT_LE(s.depth, news_tree::kMaxDepth);
    // The cell's tag went past the bound, and its text would have landed in
    // the row: dropped, and no piece of it moved out of the table.
    EXPECT_EQ(s.text.find("lost"), std::string::npos);
}

TEST(NewsTree, AParsePastItsBudgetOrCancelledEndsWithNothingLeft) {
    // Formatting tags the parser opens again in every block: a 40 KB page
    // made nearly a million elements.
    std::string bomb = "<body><div>";
    for (int i = 0; i < 1000; ++i) bomb += "<b id=" + std::to_string(i) + ">";
    bomb += "</div>" + Repeat("<div>x</div>", 3000);
    std::string out = "stale";
    EXPECT_EQ(news_tree::Bound(bomb, out), news_tree::Result::TooCostly);
    EXPECT_TRUE(out.empty());

    int asked = 0;
    auto cancelled = [&] { return ++asked >= 3; };
    const std::string deep = "<body>" + Repeat("<div>", 100000);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(news_tree::Bound(deep, out, cancelled), news_tree::Result::Cancelled);
    EXPECT_GE(asked, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(news_tree::kMaxParseMs / 1000))
        << "the parse went on after it was cancelled";
}

}  // namespace
