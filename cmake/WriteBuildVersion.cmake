# Writes the program's version and the commit it is built from into OUTPUT,
# touching the file only when they change, so a new commit recompiles one
# file.  Run at every build (cmake -P) with VERSION, SOURCE_DIR and OUTPUT.
# Policies as the project's (a script run with -P has none set).
cmake_minimum_required(VERSION 3.25)
set(commit "unknown")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE head_failed ERROR_QUIET)
  if(NOT head_failed AND head)
    set(commit ${head})
    execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(APPEND commit ", modified")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT}.new CONTENT
"// Written at build time by cmake/WriteBuildVersion.cmake.
#include \"host/cli/build_version.h\"

namespace kalvero::host {
std::string_view BuildVersion() { return \"@VERSION@\"; }
std::string_view BuildCommit() { return \"@commit@\"; }
}  // namespace kalvero::host
" @ONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
