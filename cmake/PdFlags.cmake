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
endif()

# The "C" numeric locale is the process default; nothing of ours calls setlocale
# with anything else, so printf/scanf of numbers stay locale-free.
