# Flags for the project's own code. Determinism: no contraction of float
# expressions, no fast-math, SSE2 (the x86-64 default).
set(PD_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
set(PD_DETERMINISM -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  list(APPEND PD_DETERMINISM -msse2 -mfpmath=sse)
endif()

set(PD_SANITIZER_FLAGS)
if(PD_SANITIZE)
  set(PD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(PD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PD_FUZZ needs clang")
  endif()
  list(APPEND PD_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${PD_SANITIZER_FLAGS})
if(PD_SANITIZE)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' reports need function names, files and lines, not the
  # variables and types of full debug information, which cost a good part of
  # the tree's build time.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()
endif()

# Standard headers that most sources include, precompiled once a target: a
# build-time saving only (each source still includes what it uses; a build
# with CMAKE_DISABLE_PRECOMPILE_HEADERS=ON shows a missing include). Clang
# only: GCC 12 loses the system-header mark of a precompiled header's code,
# so libstdc++'s own false -Warray-bounds reports, silenced in a system
# header, would fail the -Werror build.
set(PD_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstdio> <cstring> <functional> <map> <memory>
               <mutex> <optional> <span> <string> <string_view> <unordered_map> <utility> <vector>)

# The "C" numeric locale is the process default; nothing of ours calls setlocale
# with anything else, so printf/scanf of numbers stay locale-free.
