# One static library per subsystem directory: every .cpp below the directory
# (platform backends included) is part of it.
function(pd_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()  # the library comes with its first source file
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PD_WARNINGS} ${PD_DETERMINISM})
  pd_pch(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

function(pd_flags target)
  target_compile_options(${target} PRIVATE ${PD_WARNINGS} ${PD_DETERMINISM})
endfunction()

# The precompiled standard headers (PD_PCH_STD) and any more headers given,
# or those of another target with the same flags (REUSE_FROM target).
function(pd_pch target)
  cmake_parse_arguments(A "" "REUSE_FROM" "" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(A_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${A_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${PD_PCH_STD} ${A_UNPARSED_ARGUMENTS})
  endif()
endfunction()
