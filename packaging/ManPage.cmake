# Writes the manual page from its template and the text `pagolin --help` prints.
# cmake -DPROGRAM=pagolin -DTEMPLATE=pagolin.1.in -DOUTPUT=pagolin.1 -DVERSION=1.0 -P ManPage.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()

# roff: a backslash is written \e, a minus \-, and a line must not start with a dot or a quote.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "  pagolin ..." starts a mode, the lines indented further describe it; the lines after the
# modes are a closing paragraph.
# The text's own semicolons would split the list of lines.
string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(modes "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Usage:" OR line STREQUAL "")
    continue()
  elseif(line MATCHES "^  pagolin(.*)$")
    roff_text("pagolin${CMAKE_MATCH_1}" synopsis)
    string(APPEND modes ".TP\n.B ${synopsis}\n")
  elseif(line MATCHES "^      +(.*)$")
    roff_text("${CMAKE_MATCH_1}" text)
    string(APPEND modes "${text}\n")
  else()
    if(NOT closing)
      string(APPEND modes ".PP\n")
      set(closing TRUE)
    endif()
    roff_text("${line}" text)
    string(APPEND modes "${text}\n")
  endif()
endforeach()

string(REPLACE "@SEMICOLON@" ";" MAN_MODES "${modes}")
string(STRIP "${MAN_MODES}" MAN_MODES)
set(PROJECT_VERSION "${VERSION}")
string(TIMESTAMP MAN_DATE "%Y-%m-%d" UTC)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
