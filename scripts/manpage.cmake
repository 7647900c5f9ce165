# Writes the manual page velnor.1 from what "velnor --help" prints, so the
# page and --help never disagree. Run by the build:
#   cmake -DVELNOR=path/to/velnor -DOUT=velnor.1 -DVERSION=0.1.0 -DDATE=2027-01-02
#         -DSCRATCH=folder -P manpage.cmake
# The help text is read as paragraphs (blank lines between them):
#   the first          "Usage: velnor ..." gives the synopsis, the rest the description
#   "Title: text..."   a section TITLE holding the text
#   indented lines     a list: each entry starts at a line indented by two,
#                      its term ending at its last run of two blanks; lines
#                      indented further continue it. A plain line above the
#                      list ("Trace bits (...):") titles its section.

foreach(var VELNOR OUT VERSION DATE SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}=...")
  endif()
endforeach()

# The binary may keep settings and cookie files: a scratch folder takes them.
file(MAKE_DIRECTORY "${SCRATCH}")
set(ENV{XDG_CONFIG_HOME} "${SCRATCH}")
set(ENV{HOME} "${SCRATCH}")
set(ENV{QT_QPA_PLATFORM} "offscreen")
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${VELNOR}" --help
  WORKING_DIRECTORY "${SCRATCH}"
  OUTPUT_VARIABLE help
  ERROR_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${VELNOR} --help failed (${status})")
endif()

# Roff: backslashes and hyphens escaped, a leading dot or quote protected.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Lines as a list: the characters CMake lists treat specially are kept out
# of the way and put back by roff_line.
string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "[" "@LBRACKET@" help "${help}")
string(REPLACE "]" "@RBRACKET@" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
list(APPEND lines "")   # the last paragraph ends too

function(roff_line text out)
  roff_text("${text}" text)
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  string(REPLACE "@LBRACKET@" "[" text "${text}")
  string(REPLACE "@RBRACKET@" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(page ".TH VELNOR 1 \"${DATE}\" \"Velnor ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nvelnor \\- a small graphical web browser\n")
set(paragraph "")
set(first TRUE)

# Writes the paragraph gathered (a list of lines) into the page.
macro(flush_paragraph)
  if(NOT paragraph STREQUAL "")
    list(GET paragraph 0 head)
    if(first)
      set(first FALSE)
      string(REGEX REPLACE "^Usage: velnor *" "" synopsis "${head}")
      roff_line("${synopsis}" synopsis)
      string(APPEND page ".SH SYNOPSIS\n.B velnor\n${synopsis}\n.SH DESCRIPTION\n")
      list(REMOVE_AT paragraph 0)
      foreach(line IN LISTS paragraph)
        roff_line("${line}" line)
        string(APPEND page "${line}\n")
      endforeach()
    elseif(head MATCHES "^  [^ ]")
      string(APPEND page ".SH OPTIONS\n")
      set(list_lines "${paragraph}")
      emit_list()
    else()
      # A title line: "Title: text" or "Title (...):" above a list.
      string(REGEX MATCH "^([^:(]+)" title "${head}")
      string(STRIP "${title}" title)
      string(TOUPPER "${title}" title)
      string(APPEND page ".SH \"${title}\"\n")
      set(rest "")
      set(list_lines "")
      set(in_list FALSE)
      foreach(line IN LISTS paragraph)
        if(line MATCHES "^  [^ ]" OR in_list)
          set(in_list TRUE)
          list(APPEND list_lines "${line}")
        else()
          list(APPEND rest "${line}")
        endif()
      endforeach()
      # The title's own words are left out; what follows them is text.
      list(GET rest 0 top)
      string(REGEX REPLACE "^[^:(]+: *" "" top "${top}")
      string(REGEX REPLACE "^[^:(]+\\((.*)\\): *$" "\\1" top "${top}")
      list(REMOVE_AT rest 0)
      list(INSERT rest 0 "${top}")
      foreach(line IN LISTS rest)
        if(NOT line STREQUAL "")
          roff_line("${line}" line)
          string(APPEND page "${line}\n")
        endif()
      endforeach()
      if(NOT list_lines STREQUAL "")
        emit_list()
      endif()
    endif()
  endif()
  set(paragraph "")
endmacro()

# Writes list_lines as tagged paragraphs.
macro(emit_list)
  foreach(line IN LISTS list_lines)
    if(line MATCHES "^  [^ ]")
      string(STRIP "${line}" entry)
      if(entry MATCHES "^(.*[^ ])  +([^ ].*)$")
        set(term "${CMAKE_MATCH_1}")
        set(text "${CMAKE_MATCH_2}")
      else()
        set(term "${entry}")
        set(text "")
      endif()
      string(REGEX REPLACE "  +" " " term "${term}")
      roff_line("${term}" term)
      roff_line("${text}" text)
      string(APPEND page ".TP\n.B ${term}\n${text}\n")
    else()
      string(STRIP "${line}" text)
      roff_line("${text}" text)
      string(APPEND page "${text}\n")
    endif()
  endforeach()
endmacro()

foreach(line IN LISTS lines)
  if(line STREQUAL "")
    flush_paragraph()
  else()
    list(APPEND paragraph "${line}")
  endif()
endforeach()

string(APPEND page ".SH FILES\n")
string(APPEND page ".TP\n.I $XDG_CONFIG_HOME/Velnor/Velnor\nthe settings (default \\fI~/.config\\fR)\n")
string(APPEND page ".TP\n.I $XDG_CONFIG_HOME/Velnor/NetCache/\nthe disk cache\n")
string(APPEND page ".TP\n.I $XDG_CONFIG_HOME/Velnor/Bookmarks/ \\fRand\\fP $XDG_CONFIG_HOME/Velnor/History/\nthe bookmarks and the pages visited, listed by the Bookmarks and Go menus\n")
file(WRITE "${OUT}" "${page}")
