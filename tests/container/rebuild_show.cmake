# Runs the generators and the show writer again into a scratch directory and
# compares what they write with what the build wrote, byte for byte: the show
# must come out the same on every build.
#
# -D MUSIC_GEN, FONT_MAKER, MAKE_PICTURES, SHOW_WRITER: the tools
# -D SONG_DIR: the song sources; SHOW_INPUTS, SHOW_DIR, FONT_SOURCE: the build's
# -D SCRATCH: where to write (emptied first, removed when all is the same)

function(run)
  execute_process(COMMAND ${ARGN} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

set(differences "")
function(compare built rebuilt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${built}" "${rebuilt}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(differences "${differences}  ${rebuilt} differs from ${built}\n" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
set(blobs "${SCRATCH}/blobs")
file(MAKE_DIRECTORY "${blobs}")

# Every blob of the build's list, made again: modules from their songs,
# everything else by the picture generator.
file(STRINGS "${SHOW_INPUTS}" lines)
set(songs "")
set(inputs "")
set(blob_count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^blob ([^ ]+) (.+)$")
    set(name "${CMAKE_MATCH_1}")
    set(built "${CMAKE_MATCH_2}")
    get_filename_component(file "${built}" NAME)
    if(file MATCHES "^(.+)\\.mod$")
      list(APPEND songs "${SONG_DIR}/${CMAKE_MATCH_1}.song")
    endif()
    list(APPEND built_blobs "${built}")
    list(APPEND rebuilt_blobs "${blobs}/${file}")
    string(APPEND inputs "blob ${name} ${blobs}/${file}\n")
    math(EXPR blob_count "${blob_count} + 1")
  elseif(line MATCHES "^program ")
    string(APPEND inputs "${line}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "cannot read \"${line}\" in ${SHOW_INPUTS}")
  endif()
endforeach()
if(blob_count EQUAL 0 OR songs STREQUAL "")
  message(FATAL_ERROR "${SHOW_INPUTS} names no blobs or no modules")
endif()

run("${MUSIC_GEN}" --out "${blobs}" ${songs})
run("${MAKE_PICTURES}" --out "${blobs}")
run("${FONT_MAKER}" --source "${SCRATCH}/font_blobs.cpp" --previews "${SCRATCH}/previews")
file(WRITE "${SCRATCH}/show_inputs.txt" "${inputs}")
run("${SHOW_WRITER}" --inputs "${SCRATCH}/show_inputs.txt" --show "${SCRATCH}/show")

foreach(built rebuilt IN ZIP_LISTS built_blobs rebuilt_blobs)
  compare("${built}" "${rebuilt}")
endforeach()
compare("${FONT_SOURCE}" "${SCRATCH}/font_blobs.cpp")
# The built directory may hold an option file from a run; the rebuilt one
# holds only what the writer wrote, and each of those must match.
file(GLOB show_files RELATIVE "${SCRATCH}/show" "${SCRATCH}/show/*")
list(LENGTH show_files show_count)
if(NOT show_count EQUAL 11)
  message(FATAL_ERROR "the show writer wrote ${show_count} files, not 11: ${show_files}")
endif()
foreach(file IN LISTS show_files)
  compare("${SHOW_DIR}/${file}" "${SCRATCH}/show/${file}")
endforeach()

if(NOT differences STREQUAL "")
  message(FATAL_ERROR "a second build differs:\n${differences}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "${blob_count} blobs, the fonts and ${show_count} show files are the same")
