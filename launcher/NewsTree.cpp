#include "launcher/NewsTree.h"

#include "platform/Clock.h"

#include <gumbo.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace news_tree {
namespace {

// ---- the parse, within a budget ----

// Every block gumbo asks for carries this header, so that a parse that ran
// out of its budget can be left where it stands and all it had freed at once.
struct alignas(16) Block {
    Block* prev;
    Block* next;
    std::size_t size;
};

// gumbo has no way to stop a parse, but asks for memory at every token: the
// budget is checked there, and a parse past it is left by a jump back to
// where it started. gumbo is C and holds nothing else while it runs.
struct Arena {
    Block head{&head, &head, 0};
    std::size_t bytes = 0;
    unsigned calls = 0;
    std::uint64_t deadlineCpuMs = 0;
    const std::function<bool()>* cancelled = nullptr;
    Result why = Result::Bounded;
    std::jmp_buf jump;

    void FreeAll() {
        while (head.next != &head) {
            Block* b = head.next;
            head.next = b->next;
            std::free(b);
        }
        head.prev = &head;
        bytes = 0;
    }
};

void* Allocate(void* userdata, std::size_t size) {
    auto* a = static_cast<Arena*>(userdata);
    // The clock and the cancel question every few blocks: between two, a
    // token's look through the open elements is short.
    if (++a->calls % 64 == 0) {
        if (*a->cancelled && (*a->cancelled)()) a->why = Result::Cancelled;
        else if (plat::ThreadCpuMs() > a->deadlineCpuMs) a->why = Result::TooCostly;
    }
    if (a->bytes + size > kMaxParseBytes) a->why = Result::TooCostly;
    if (a->why != Result::Bounded) std::longjmp(a->jump, 1);
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!b) {
        a->why = Result::TooCostly;
        std::longjmp(a->jump, 1);
    }
    b->size = size;
    b->prev = &a->head;
    b->next = a->head.next;
    a->head.next->prev = b;
    a->head.next = b;
    a->bytes += size;
    return b + 1;
}

void Deallocate(void* userdata, void* p) {
    if (!p) return;
    auto* a = static_cast<Arena*>(userdata);
    Block* b = static_cast<Block*>(p) - 1;
    b->prev->next = b->next;
    b->next->prev = b->prev;
    a->bytes -= b->size;
    std::free(b);
}

GumboOptions OptionsFor(Arena* arena) {
    GumboOptions o = kGumboDefaultOptions;
    o.allocator = &Allocate;
    o.deallocator = &Deallocate;
    o.userdata = arena;
    // The parse errors are of no use here, and gumbo keeps a copy of the
    // open elements with each: a deep page's errors alone took gigabytes.
    o.max_errors = 0;
    return o;
}

// Null when the budget ended the parse; then nothing of it is left. Nothing
// here lives across the jump but plain values.
GumboOutput* ParseWithin(Arena* arena, const GumboOptions* options, const char* data, std::size_t size) {
    if (setjmp(arena->jump) != 0) {
        arena->FreeAll();
        return nullptr;
    }
    return gumbo_parse_with_options(options, data, size);
}

// ---- the bounded tree, written again ----

bool Is(GumboTag t, std::initializer_list<GumboTag> tags) {
    for (GumboTag x : tags)
        if (t == x) return true;
    return false;
}

bool IsVoid(GumboTag t) {
    return Is(t, {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR, GUMBO_TAG_COL,
                  GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN,
                  GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
}

// Whose text the parser takes as it stands.
bool IsRawText(GumboTag t) {
    return Is(t, {GUMBO_TAG_STYLE, GUMBO_TAG_SCRIPT, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED,
                  GUMBO_TAG_NOFRAMES, GUMBO_TAG_PLAINTEXT});
}

// Whose content is no text of the page: lost with its tag.
bool IsOwnContent(GumboTag t) {
    return IsRawText(t) || Is(t, {GUMBO_TAG_TITLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TEMPLATE, GUMBO_TAG_SELECT});
}

bool IsTablePart(GumboTag t) {
    return Is(t, {GUMBO_TAG_TABLE, GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_COL, GUMBO_TAG_TBODY,
                  GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH});
}

// Where text is no child but is moved out of the table.
bool TakesNoText(GumboTag t) {
    return Is(t, {GUMBO_TAG_TABLE, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT,
                  GUMBO_TAG_TR});
}

bool NameChar(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

bool IsName(const char* s, std::size_t n) {
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!NameChar(s[i], i == 0)) return false;
    return true;
}

// The element's tag name as the parser reads it back; "" when it has none
// that can be written.
std::string TagName(const GumboElement& e) {
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    GumboStringPiece piece = e.original_tag;
    if (!piece.data || !piece.length) return {};
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data, piece.length);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return IsName(name.data(), name.size()) ? name : std::string();
}

void Escaped(std::string& out, const char* s, bool attribute) {
    for (const char* p = s; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<':
            if (attribute) out += '<';
            else out += "&lt;";
            break;
        case '>':
            if (attribute) out += '>';
            else out += "&gt;";
            break;
        case '"':
            if (attribute) out += "&quot;";
            else out += '"';
            break;
        default:
            if (static_cast<unsigned char>(p[0]) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
                out += "&nbsp;";
                ++p;
            } else {
                out += *p;
            }
        }
    }
}

void StartTag(std::string& out, const std::string& name, const GumboElement& e) {
    out += '<';
    out += name;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (!a->name || !IsName(a->name, std::strlen(a->name))) continue;
        out += ' ';
        out += a->name;
        out += "=\"";
        Escaped(out, a->value ? a->value : "", true);
        out += '"';
    }
    out += '>';
}

void Doctype(std::string& out, const GumboDocument& d) {
    if (!d.has_doctype) return;
    auto quoted = [](const char* s) -> std::string {
        if (std::strchr(s, '"') == nullptr) return std::string("\"") + s + "\"";
        if (std::strchr(s, '\'') == nullptr) return std::string("'") + s + "'";
        return "\"\"";
    };
    out += "<!DOCTYPE ";
    out += d.name && *d.name ? d.name : "html";
    const bool pub = d.public_identifier && *d.public_identifier;
    const bool sys = d.system_identifier && *d.system_identifier;
    if (pub) out += " PUBLIC " + quoted(d.public_identifier);
    if (sys) out += (pub ? " " : " SYSTEM ") + quoted(d.system_identifier);
    out += '>';
}

// What the children of a node are written into: the nearest element that
// kept its tag.
struct Place {
    std::size_t depth = 0;   // that element's depth (the html element's is 1)
    std::size_t tables = 0;  // tables around it and itself
    bool noText = false;     // it is a table or a row (group)
    bool raw = false;        // its text is written as it stands
    bool lost = false;       // a tag was lost between it and here
};

struct Frame {
    const GumboNode* node;
    unsigned next;     // the next child to write
    std::string end;   // the end tag to write after the children; "" none
    Place place;       // where the children go
};

const GumboVector* Children(const GumboNode* n) {
    if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
    if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) return &n->v.element.children;
    return nullptr;
}

bool IsBlank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r' && *s != '\f') return false;
    return true;
}

// Walks the tree with a stack of its own: the page's nesting is outside
// input, the program's stack is not.
void Write(const GumboNode* document, std::string& out) {
    std::size_t elements = 0;
    std::vector<Frame> stack;
    Doctype(out, document->v.document);
    stack.push_back({document, 0, {}, {}});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector* children = Children(top.node);
        if (!children || top.next >= children->length) {
            out += top.end;
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children->data[top.next++]);
        const Place at = top.place;  // top may move as the stack grows
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE: {
            const char* text = child->v.text.text;
            if (at.noText && !IsBlank(text)) break;
            if (at.raw) out += text;
            else Escaped(out, text, false);
            break;
        }
        case GUMBO_NODE_COMMENT:
            if (at.lost || at.noText) break;
            out += "<!--";
            out += child->v.text.text;
            out += "-->";
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& e = child->v.element;
            const std::string name = TagName(e);
            const bool table = e.tag == GUMBO_TAG_TABLE;
            const bool keep = !name.empty() && at.depth + 1 <= kMaxDepth && elements < kMaxElements &&
                              !(table && at.tables >= kMaxTables) && !(at.lost && IsTablePart(e.tag));
            if (!keep && IsOwnContent(e.tag)) break;
            Place inside = at;
            std::string end;
            if (keep) {
                ++elements;
                StartTag(out, name, e);
                inside = {at.depth + 1, at.tables + (table ? 1 : 0), TakesNoText(e.tag), IsRawText(e.tag), false};
                if (!IsVoid(e.tag)) end = "</" + name + ">";
                // The parser drops a newline right after these start tags.
                if (Is(e.tag, {GUMBO_TAG_PRE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_LISTING}) && e.children.length) {
                    const auto* first = static_cast<const GumboNode*>(e.children.data[0]);
                    if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
                        first->v.text.text[0] == '\n')
                        out += '\n';
                }
            } else {
                inside.lost = true;
            }
            stack.push_back({child, 0, std::move(end), inside});
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace

Result Bound(const std::string& html, std::string& out, const std::function<bool()>& cancelled) {
    out.clear();
    Arena arena;
    arena.deadlineCpuMs = plat::ThreadCpuMs() + static_cast<std::uint64_t>(kMaxParseMs);
    arena.cancelled = &cancelled;
    const GumboOptions options = OptionsFor(&arena);
    GumboOutput* parsed = ParseWithin(&arena, &options, html.data(), html.size());
    if (!parsed) return arena.why;
    Write(parsed->document, out);
    gumbo_destroy_output(&options, parsed);
    arena.FreeAll();
    return Result::Bounded;
}

}  // namespace news_tree
