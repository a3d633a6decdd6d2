# Writes CHANGELOG.md in the form Debian reads a native package's changelog.gz in: one
# entry per "## VERSION (YYYY-MM-DD)" heading, its "- " items as "  * " items.
# cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DMAINTAINER="Name <address>" -P changelog.cmake
file(STRINGS "${INPUT}" lines)
set(text "")
set(open_entry "")

function(entry_trailer out_var date)
  execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE stamp
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out_var} "\n -- ${MAINTAINER}  ${stamp}\n" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    if(open_entry)
      entry_trailer(trailer "${open_entry}")
      string(APPEND text "${trailer}\n")
    endif()
    string(APPEND text "bbstime (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(open_entry "${CMAKE_MATCH_2}")
  elseif(open_entry AND line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(open_entry AND line MATCHES "^  +(.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT open_entry)
  message(FATAL_ERROR "${INPUT}: no \"## VERSION (YYYY-MM-DD)\" heading")
endif()
entry_trailer(trailer "${open_entry}")
string(APPEND text "${trailer}")
file(WRITE "${OUTPUT}" "${text}")
