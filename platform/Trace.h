#pragma once
// The event trace (PDROME_TRACE): one line per event, fields separated by a
// tab, text fields in UTF-8 with a line feed written as \n, a tab as \t and a
// backslash as \\. Kinds and their fields:
//   box    kind caption text   (kind: ok, okcancel, yesno, cmb0..cmb3)
//   page   n
//   popup  n
//   line   text
//   open   address       (an address shown in the desktop's browser)
//   exit   code
//   display way how [picture]  (how frames reach the window, at each open:
//                  "picture surface|ximage", "renderer <SDL's name>", and
//                  "surface|ximage" where SDL's software renderer draws
//                  into the window's picture)
//   sysbox picture how [renderer]  (how a system box's picture reaches its
//                  window, at each box: "ximage", or "surface" and the
//                  name of the renderer SDL shows its surface through)
//   gamelink lost why  (the race's game link given up: "history", a record
//                  older than the history; "clock", the server's clock
//                  too far from the client's)
// Text given to these functions is CP949, as everywhere inside the program.
// Safe to call from any thread. Does nothing when no trace file is set.
#include <initializer_list>
#include <string>
#include <string_view>

namespace plat::trace {

void Box(std::string_view kind, std::string_view caption, std::string_view text);
void Page(int n);
void Popup(int n);
void Line(std::string_view text);
void Exit(int code);

// A further event kind: the kind, then fields that are CP949 text.
void Event(std::string_view kind, std::initializer_list<std::string_view> textFields);

// Escapes one UTF-8 field as the trace writes it.
std::string Escape(std::string_view utf8);

// Closes the trace file (tests that switch files call env::Reload first).
void Close();

}  // namespace plat::trace
