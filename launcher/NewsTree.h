#pragma once
// The news page's HTML brought to a shape the layout can take whatever the
// page is: parsed by gumbo (the HTML5 parser the layout reads with) and
// written again as HTML whose tree is bounded, as browsers' parsers bound
// theirs.
//  - Nesting: an element nested deeper than kMaxDepth (the html element at
//    depth 1), a table inside more than kMaxTables - 1 others, and every
//    element past the first kMaxElements loses its tag: what it holds goes
//    to the nearest element that stays, text included (table parts under a
//    lost tag lose theirs too, and text that would land directly in a
//    table's rows is dropped, so the layout's own parse meets no stray
//    piece of a table).
//  - Cost: the parse itself grows with the page's nesting (each tag looks
//    through the open elements) and with the formatting tags it must open
//    again; it runs within kMaxParseBytes of memory and kMaxParseMs of the
//    thread's processor time (not of the clock's, so that a loaded machine
//    shows a page as an idle one does), and answers TooCostly past either.
//  - A page within these bounds comes out as the same tree.
// Pure: no state, callable from any thread. cancelled() is asked while the
// parse runs; true ends it (Cancelled).
#include <cstddef>
#include <functional>
#include <string>

namespace news_tree {

inline constexpr std::size_t kMaxDepth = 512;
inline constexpr std::size_t kMaxTables = 8;
inline constexpr std::size_t kMaxElements = 10000;
inline constexpr std::size_t kMaxParseBytes = 96u << 20;
inline constexpr long kMaxParseMs = 3000;

enum class Result { Bounded, TooCostly, Cancelled };

Result Bound(const std::string& html, std::string& out, const std::function<bool()>& cancelled = {});

}  // namespace news_tree
