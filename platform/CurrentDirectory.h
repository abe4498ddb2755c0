#pragma once
// The process's current directory and its own file.
#include <string>
#include <string_view>

namespace plat {

bool SetCurrentDirectory(std::string_view path);
std::string CurrentDirectory();
// The running executable's full path ("" when it cannot be read).
std::string RunningExecutablePath();

}  // namespace plat
