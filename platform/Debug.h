#pragma once
// The debugger output: a few engine steps write a fixed line here. Silent by
// default; PDROME_DEBUG=1 sends the lines to standard error, and tests can
// install a sink to read them.
#include <functional>
#include <string_view>

namespace plat {

void DebugOut(std::string_view line);
// Installs a sink that receives every line (nullptr removes it).
void SetDebugSink(std::function<void(std::string_view)> sink);

}  // namespace plat
