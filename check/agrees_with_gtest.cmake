# Runs the check executable and a plain GoogleTest program of the same test names (gtest_twin.cpp)
# side by side, case by case, and fails on every case where they behave differently, except where
# the check is documented to differ: there the check must fail with status 1, run nothing and give
# its one-line reason.
#
#   cmake -DCHECK=path -DTWIN=path -DGROUP=name -DWORK=folder [-DEMULATOR=program...]
#         [-DWINDOWS=ON] -P agrees_with_gtest.cmake
#
#   GROUP    which cases to run: filters, filters_selecting_none, run_options, output_options,
#            mistakes, variables, xml_reports, json_reports, other_reports, flag_files,
#            shard_layouts or shard_settings
#   WORK     a folder of the script's own; each case runs each program in a fresh folder under it
#   EMULATOR what runs a cross build's programs (a -P script is not run through it)
#   WINDOWS  the programs are Windows programs
#
# Each program's exit status, standard output and standard error, and the files it leaves in its
# folder (names and contents) are compared after the differences that cannot be avoided are taken
# out: times, the programs' names, the place of each test in the reports (the twin's tests are
# defined elsewhere), and what the check adds after GoogleTest's help (its own --version option).
#
# Cases are written as
#   compare(NAME [ENV VAR=value...] [FLAG_FILE text [CHECK_FLAG_FILE_AS fifo|pipe]]
#           [FILES name text...] [BYTES name format] [UNREADABLE name text] [LAUNCHER program...]
#           [CHECK_FAILS reason] ARGS argument...)
# FLAG_FILE writes `text` to the file "flags" in each program's folder; with CHECK_FLAG_FILE_AS,
# the check's "flags" is instead a FIFO, or a link to its standard input, a pipe, that `text` is
# written to as the check reads it (GoogleTest cannot read either), while GoogleTest's is a file
# of that text. FILES writes each `text` to the
# file `name` beside it, BYTES what printf(1) makes of `format` (for bytes that a CMake string
# cannot hold, such as NUL), UNREADABLE `text` to a file without read permission. LAUNCHER goes in
# front of both programs (and the emulator). CHECK_FAILS marks a case where the check differs on
# purpose: standard error must then be exactly "dashboard_refresh_check: " followed by the `reason`
# regular expression and anything up to the line's end. Each folder also holds a file "blocker", so
# that "blocker/report.xml" is a report path that cannot be written, an empty folder "read_only"
# without write permission, and but for Windows programs a symbolic link "loop" to itself.
#
# The emulator's own notes (lines that start with "wine_run.sh: ", on a start it tried again) are
# taken out of standard error before it is compared, and shown in this script's output.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/test_script_helpers.cmake")
dashboard_refresh_require_variables(agrees_with_gtest CHECK TWIN GROUP WORK)

set(help_end "<googletestframework@googlegroups.com>.\n")

# Sets `out_var` to what `program` did in `folder` with `arguments`: its status, its output and
# the files it left, each normalised.
function(run_in out_var program folder)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/blocker" "")
  file(MAKE_DIRECTORY "${folder}/read_only")
  file(CHMOD "${folder}/read_only" PERMISSIONS OWNER_READ OWNER_EXECUTE)
  set(written blocker)
  if(NOT WINDOWS)
    file(CREATE_LINK loop "${folder}/loop" SYMBOLIC)
    list(APPEND written loop)
  endif()
  set(feed "")
  if(DEFINED flag_file AND flag_file_as STREQUAL "fifo")
    execute_process(COMMAND mkfifo "${folder}/flags" COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND written flags)
    # The writer waits until the program opens the FIFO, and ends once it has read it all.
    set(launcher /bin/sh -c "printf '%s' \"\$0\" >flags & exec \"\$@\"" "${flag_file}"
      ${launcher})
  elseif(DEFINED flag_file AND flag_file_as STREQUAL "pipe")
    file(CREATE_LINK /dev/stdin "${folder}/flags" SYMBOLIC)
    list(APPEND written flags)
    set(feed COMMAND printf "%s" "${flag_file}")
  elseif(DEFINED flag_file)
    list(PREPEND fixture_files flags "${flag_file}")
  endif()
  while(fixture_files)
    list(POP_FRONT fixture_files file_name file_text)
    file(WRITE "${folder}/${file_name}" "${file_text}")
    list(APPEND written "${file_name}")
  endwhile()
  if(DEFINED fixture_bytes)
    list(GET fixture_bytes 0 file_name)
    list(GET fixture_bytes 1 format)
    execute_process(COMMAND printf "${format}" OUTPUT_FILE "${folder}/${file_name}"
      COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND written "${file_name}")
  endif()
  if(DEFINED fixture_unreadable)
    list(GET fixture_unreadable 0 file_name)
    list(GET fixture_unreadable 1 file_text)
    file(WRITE "${folder}/${file_name}" "${file_text}")
    file(CHMOD "${folder}/${file_name}" PERMISSIONS OWNER_WRITE)
    list(APPEND written "${file_name}")
  endif()
  execute_process(${feed} COMMAND ${launcher} ${EMULATOR} ${program} ${ARGN}
    WORKING_DIRECTORY "${folder}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  dashboard_refresh_take_wine_run_notes(err "${folder}: ")

  get_filename_component(name "${program}" NAME_WE)
  file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  list(REMOVE_ITEM left ${written})
  list(SORT left)
  set(files "")
  foreach(file IN LISTS left)
    file(READ "${folder}/${file}" content)
    # The places of the tests: the twin's are its own.
    string(REGEX REPLACE " file=\"[^\"]*\" line=\"[0-9]+\"" " file=\"F\" line=\"L\"" content "${content}")
    string(REGEX REPLACE "\"file\": \"[^\"]*\",\n( *)\"line\": [0-9]+" "\"file\": \"F\",\n\\1\"line\": L" content "${content}")
    string(REGEX REPLACE "timestamp(=|\": )\"[^\"]*\"" "timestamp\\1\"T\"" content "${content}")
    string(REGEX REPLACE "time(=|\": )\"[^\"]*\"" "time\\1\"T\"" content "${content}")
    string(APPEND files "--- file ${file}:\n${content}\n")
  endforeach()
  string(REPLACE "${name}" "PROGRAM" files "${files}")

  foreach(text IN ITEMS out err)
    string(REPLACE "\r\n" "\n" ${text} "${${text}}")
    string(REGEX REPLACE "\\([0-9]+ ms" "(N ms" ${text} "${${text}}")
    string(REPLACE "${name}" "PROGRAM" ${text} "${${text}}")
  endforeach()
  set(${out_var}_status "${status}" PARENT_SCOPE)
  set(${out_var}_out "${out}" PARENT_SCOPE)
  set(${out_var}_err "${err}" PARENT_SCOPE)
  set(${out_var}_files "${files}" PARENT_SCOPE)
endfunction()

set(cases 0)
set(problems "")

function(compare name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FLAG_FILE;CHECK_FLAG_FILE_AS;CHECK_FAILS"
    "ENV;FILES;BYTES;UNREADABLE;LAUNCHER;ARGS")
  math(EXPR count "${cases} + 1")
  set(cases ${count} PARENT_SCOPE)
  if(DEFINED arg_FLAG_FILE)
    set(flag_file "${arg_FLAG_FILE}")
  endif()
  set(fixture_files "${arg_FILES}")
  foreach(fixture IN ITEMS BYTES UNREADABLE)
    if(DEFINED arg_${fixture})
      string(TOLOWER "fixture_${fixture}" variable)
      set(${variable} "${arg_${fixture}}")
    endif()
  endforeach()
  set(launcher ${arg_LAUNCHER})
  set(variables "")
  foreach(assignment IN LISTS arg_ENV)
    string(FIND "${assignment}" "=" at)
    string(SUBSTRING "${assignment}" 0 ${at} variable)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${assignment}" ${at} -1 value)
    set(ENV{${variable}} "${value}")
    list(APPEND variables ${variable})
  endforeach()
  set(flag_file_as "${arg_CHECK_FLAG_FILE_AS}")
  run_in(check "${CHECK}" "${WORK}/${name}/check" ${arg_ARGS})
  set(flag_file_as "")
  run_in(twin "${TWIN}" "${WORK}/${name}/twin" ${arg_ARGS})
  foreach(variable IN LISTS variables)
    unset(ENV{${variable}})
  endforeach()

  list(JOIN arg_ENV " " shown_variables)
  list(JOIN arg_ARGS " " shown_arguments)
  set(shown "${name}: ${shown_variables} ${shown_arguments}")
  if(DEFINED arg_CHECK_FAILS)
    set(wrong "")
    if(NOT check_status STREQUAL "1")
      string(APPEND wrong "  the check's exit status is ${check_status}, expected 1\n")
    endif()
    if(NOT check_err MATCHES "^PROGRAM: ${arg_CHECK_FAILS}[^\n]*\n$")
      string(APPEND wrong "  the check's standard error is not its one line\n")
    endif()
    if(check_out MATCHES "\\[ RUN")
      string(APPEND wrong "  the check ran a scenario\n")
    endif()
    if(NOT wrong STREQUAL "")
      string(APPEND problems "${shown}\n${wrong}--- the check's standard output:\n${check_out}"
        "--- the check's standard error:\n${check_err}\n")
    endif()
  else()
    string(FIND "${check_out}" "${help_end}" at)
    if(NOT at EQUAL -1)
      string(LENGTH "${help_end}" length)
      math(EXPR at "${at} + ${length}")
      string(SUBSTRING "${check_out}" ${at} -1 added)
      string(SUBSTRING "${check_out}" 0 ${at} check_out)
      if(NOT added MATCHES "\n  --version\n")
        string(APPEND problems "${shown}\n  the check's help does not name --version\n")
      endif()
    endif()
    foreach(part IN ITEMS status out err files)
      if(NOT check_${part} STREQUAL twin_${part})
        string(APPEND problems "${shown}\n  they differ in ${part}\n"
          "--- the check's:\n${check_${part}}\n--- GoogleTest's:\n${twin_${part}}\n")
      endif()
    endforeach()
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(unknown "unknown option")
set(no_filter "no scenario was selected \\(the filter is")

if(GROUP STREQUAL "filters")
  compare(no_options ARGS)
  compare(list_tests ARGS --gtest_list_tests)
  compare(filter_one ARGS --gtest_filter=*per_card*)
  compare(filter_exact ARGS
    --gtest_filter=scenarios.dashboard_refresh_tests_handles_per_card_failure_and_retry)
  compare(filter_two ARGS --gtest_filter=*per_card*:*f5*)
  compare(filter_question_mark ARGS --gtest_filter=?cenarios.*ui*)
  compare(filter_negative_only ARGS --gtest_filter=-*per_card*)
  compare(filter_positive_and_negative ARGS --gtest_filter=scenarios.*-*f5*:*ui*)
  compare(filter_second_dash_is_negative ARGS --gtest_filter=*-*f5*-x)
  compare(filter_empty_pattern ARGS --gtest_filter=*f5*:)
  compare(filter_empty_negative ARGS --gtest_filter=-)
  compare(filter_stars_backtracking ARGS --gtest_filter=*refresh*s_*_f5*)
  compare(filter_and_list ARGS --gtest_list_tests --gtest_filter=*f5*)
  string(REPEAT "*per_card*:" 400 long_filter)
  compare(filter_long ARGS --gtest_filter=${long_filter})
elseif(GROUP STREQUAL "filters_selecting_none")
  compare(filter_none CHECK_FAILS "${no_filter} 'nomatch'\\)" ARGS --gtest_filter=nomatch)
  compare(filter_empty CHECK_FAILS "${no_filter} ''\\)" ARGS --gtest_filter=)
  compare(filter_all_excluded CHECK_FAILS "${no_filter} '\\*f5\\*-\\*f5\\*'\\)"
    ARGS --gtest_filter=*f5*-*f5*)
  compare(filter_negative_excludes_all CHECK_FAILS "${no_filter} '-\\*'\\)" ARGS --gtest_filter=-*)
  compare(filter_stars_no_match CHECK_FAILS "${no_filter} '\\*refresh\\*zz\\*'\\)"
    ARGS --gtest_filter=*refresh*zz*)
  compare(filter_none_listing CHECK_FAILS "${no_filter} 'nomatch'\\)"
    ARGS --gtest_list_tests --gtest_filter=nomatch)
  string(REPEAT "x" 5000 long_name)
  compare(filter_long_none CHECK_FAILS "${no_filter} 'x+'\\)" ARGS --gtest_filter=${long_name})
elseif(GROUP STREQUAL "run_options")
  compare(repeat_2 ARGS --gtest_repeat=2)
  compare(repeat_brief ARGS --gtest_repeat=3 --gtest_brief=1)
  compare(repeat_recreating ARGS --gtest_repeat=2 --gtest_recreate_environments_when_repeating)
  compare(shuffle_seeded ARGS --gtest_shuffle --gtest_random_seed=83716)
  compare(shuffle_repeated ARGS --gtest_shuffle --gtest_random_seed=5 --gtest_repeat=3)
  foreach(spelling IN ITEMS 0 f F false FALSE 1 t T yes Y true True)
    compare(shuffle_spelt_${spelling} ARGS --gtest_shuffle=${spelling} --gtest_random_seed=9)
  endforeach()
  # GoogleTest reads a yes-or-no option's every value but 0, f and F as yes: "no" lists the tests
  # and runs none. The check refuses the values that do not plainly say yes or no.
  set(yes_or_no "a yes-or-no option takes 0 or 1 \\(also false or true\\), and GoogleTest would read")
  # The reason says what GoogleTest would make of the value: a value that starts with 0, f or F is
  # no, as plain 0 is, though it does not say so plainly.
  foreach(case IN ITEMS "list_tests|yes|no" "shuffle|yes|off" "fail_fast|yes|n" "brief|yes|2"
                        "print_time|yes|" "catch_exceptions|yes|-1" "shuffle|no|00" "brief|no|01"
                        "print_time|no|0x" "list_tests|no|F-")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 option)
    list(GET case 1 read_as)
    list(LENGTH case length)
    set(value "")
    if(length GREATER 2)
      list(GET case 2 value)
    endif()
    compare(${option}_spelt_${value}
      CHECK_FAILS "bad value in '--gtest_${option}=${value}': ${yes_or_no} '${value}' as ${read_as}"
      ARGS --gtest_${option}=${value})
  endforeach()
  compare(yes_or_no_refused_before_a_later_mistake
    CHECK_FAILS "bad value in '--gtest_list_tests=no'" ARGS --gtest_list_tests=no --gtest_shufle)
  compare(yes_or_no_refused_after_an_earlier_mistake CHECK_FAILS "${unknown} '--gtest_shufle'"
    ARGS --gtest_shufle --gtest_list_tests=no)
  compare(color_no_is_text ARGS --gtest_color=no)
elseif(GROUP STREQUAL "output_options")
  compare(brief ARGS --gtest_brief=1)
  compare(no_brief ARGS --gtest_brief=0)
  compare(no_time ARGS --gtest_print_time=0)
  compare(color_yes ARGS --gtest_color=yes)
  compare(color_no ARGS --gtest_color=no)
  compare(also_disabled ARGS --gtest_also_run_disabled_tests)
  compare(fail_fast ARGS --gtest_fail_fast)
  compare(break_on_failure ARGS --gtest_break_on_failure)
  compare(throw_on_failure ARGS --gtest_throw_on_failure)
  compare(no_catching ARGS --gtest_catch_exceptions=0)
  compare(death_test_style ARGS --gtest_death_test_style=threadsafe)
  compare(death_test_fork ARGS --gtest_death_test_use_fork)
  compare(stack_trace_depth ARGS --gtest_stack_trace_depth=3)
  compare(no_utf8 ARGS --gtest_print_utf8=0)
  compare(help ARGS --help)
  compare(help_with_options ARGS --gtest_repeat=2 --help)
elseif(GROUP STREQUAL "mistakes")
  compare(repeat_0 CHECK_FAILS "no scenario ran \\(the repeat count is 0\\)" ARGS --gtest_repeat=0)
  compare(misspelt CHECK_FAILS "${unknown} '--gtest_shufle'" ARGS --gtest_shufle)
  compare(dashed CHECK_FAILS "${unknown} '--gtest-shuffle'" ARGS --gtest-shuffle)
  compare(bad_value CHECK_FAILS "bad value in '--gtest_repeat=abc'" ARGS --gtest_repeat=abc)
  compare(no_value CHECK_FAILS "option '--gtest_filter' needs a value" ARGS --gtest_filter)
  if(WINDOWS)
    set(stream_reason "${unknown} '--gtest_stream_result_to'")
  else()
    set(stream_reason "option '--gtest_stream_result_to' needs a value")
  endif()
  compare(no_stream_address CHECK_FAILS "${stream_reason}" ARGS --gtest_stream_result_to)
  compare(stray CHECK_FAILS "unexpected argument 'foo'" ARGS --gtest_brief=1 foo)
  compare(short_help CHECK_FAILS "unexpected argument '-h'" ARGS -h)
elseif(GROUP STREQUAL "variables")
  compare(filter ENV GTEST_FILTER=*f5* ARGS)
  compare(filter_and_option ENV GTEST_FILTER=*f5* ARGS --gtest_filter=*ui*)
  compare(repeat ENV GTEST_REPEAT=2 ARGS)
  compare(repeat_bad ENV GTEST_REPEAT=abc ARGS)
  compare(shuffle ENV GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=7 ARGS)
  compare(brief ENV GTEST_BRIEF=1 ARGS)
  compare(no_time ENV GTEST_PRINT_TIME=0 ARGS)
  compare(color ENV GTEST_COLOR=yes ARGS)
  compare(also_disabled ENV GTEST_ALSO_RUN_DISABLED_TESTS=1 ARGS)
  compare(fail_fast ENV GTEST_FAIL_FAST=1 ARGS)
  compare(break_on_failure ENV GTEST_BREAK_ON_FAILURE=1 ARGS)
  compare(no_catching ENV GTEST_CATCH_EXCEPTIONS=0 ARGS)
  compare(flag_file_ignored ENV GTEST_FLAGFILE=flags FLAG_FILE "--gtest_shufle\n" ARGS)
  compare(filter_none ENV GTEST_FILTER=nomatch CHECK_FAILS "${no_filter} 'nomatch'\\)" ARGS)
  compare(repeat_0 ENV GTEST_REPEAT=0 CHECK_FAILS "no scenario ran \\(the repeat count is 0\\)"
    ARGS)
elseif(GROUP MATCHES "^(xml|json)_reports$")
  foreach(format IN ITEMS ${CMAKE_MATCH_1})
    compare(${format}_default ARGS --gtest_output=${format})
    compare(${format}_empty_path ARGS --gtest_output=${format}:)
    compare(${format}_file ARGS --gtest_output=${format}:report.${format})
    compare(${format}_new_folders ARGS --gtest_output=${format}:new/folder/report.${format})
    compare(${format}_folder ARGS --gtest_output=${format}:new/folder/)
    compare(${format}_listing ARGS --gtest_list_tests --gtest_output=${format}:report.${format})
    compare(${format}_variable_empty_path ENV GTEST_OUTPUT=${format}: ARGS)
    compare(${format}_unwritable CHECK_FAILS "cannot write the report to '[^']*blocker/report"
      ARGS --gtest_output=${format}:blocker/report.${format})
    compare(${format}_unwritable_folder CHECK_FAILS "cannot write the report to '[^']*blocker/"
      ARGS --gtest_output=${format}:blocker/)
    compare(${format}_variable_unwritable ENV GTEST_OUTPUT=${format}:blocker/report.${format}
      CHECK_FAILS "cannot write the report to '[^']*blocker/report" ARGS)
    # A symbolic link that loops, as the folder, the file or a folder on the way: GoogleTest
    # aborts after the last scenario.
    if(NOT WINDOWS)
      compare(${format}_symlink_loop_folder CHECK_FAILS "cannot write the report to '[^']*loop/"
        ARGS --gtest_output=${format}:loop/)
      compare(${format}_symlink_loop_file CHECK_FAILS "cannot write the report to '[^']*loop'"
        ARGS --gtest_output=${format}:loop)
      compare(${format}_under_symlink_loop CHECK_FAILS "cannot write the report to '[^']*loop/in/"
        ARGS --gtest_output=${format}:loop/in/report.${format})
    endif()
  endforeach()
elseif(GROUP STREQUAL "other_reports")
  compare(bazel_variable ENV XML_OUTPUT_FILE=bazel.xml ARGS)
  compare(option_over_variable ENV GTEST_OUTPUT=xml:variable.xml ARGS --gtest_output=xml:option.xml)
  compare(unknown_format ARGS --gtest_output=yaml:report.yaml)
  compare(no_format ARGS --gtest_output=)
  # Whoever may write in a folder without write permission (root) writes the report there too.
  file(MAKE_DIRECTORY "${WORK}/probe/read_only")
  file(CHMOD "${WORK}/probe/read_only" PERMISSIONS OWNER_READ OWNER_EXECUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E touch "${WORK}/probe/read_only/report.xml"
    RESULT_VARIABLE touched OUTPUT_QUIET ERROR_QUIET)
  if(touched EQUAL 0)
    compare(read_only_folder_writable ARGS --gtest_output=xml:read_only/report.xml)
  else()
    compare(read_only_folder CHECK_FAILS "cannot write the report to '[^']*read_only/report[.]xml'"
      ARGS --gtest_output=xml:read_only/report.xml)
  endif()
  if(NOT WINDOWS)
    compare(under_dev_null CHECK_FAILS "cannot write the report to '/dev/null/r.xml'"
      ARGS --gtest_output=xml:/dev/null/r.xml)
  endif()
elseif(GROUP STREQUAL "flag_files")
  compare(options FLAG_FILE "--gtest_filter=*f5*\n--gtest_repeat=2\n" ARGS --gtest_flagfile=flags)
  compare(blank_lines FLAG_FILE "\n--gtest_brief=1\n\n" ARGS --gtest_flagfile=flags)
  compare(no_final_line_end FLAG_FILE "--gtest_list_tests" ARGS --gtest_flagfile=flags)
  compare(empty FLAG_FILE "" ARGS --gtest_flagfile=flags)
  compare(option_after FLAG_FILE "--gtest_filter=*f5*\n"
    ARGS --gtest_flagfile=flags --gtest_filter=*ui*)
  compare(option_before FLAG_FILE "--gtest_filter=*f5*\n"
    ARGS --gtest_filter=*ui* --gtest_flagfile=flags)
  compare(help FLAG_FILE "--help\n" ARGS --gtest_flagfile=flags)
  compare(missing_file ARGS --gtest_flagfile=no_such_file)
  compare(misspelt FLAG_FILE "--gtest_brief=1\n--gtest_shufle\n"
    CHECK_FAILS "${unknown} '--gtest_shufle'" ARGS --gtest_flagfile=flags)
  compare(bad_value FLAG_FILE "--gtest_repeat=abc\n"
    CHECK_FAILS "bad value in '--gtest_repeat=abc'" ARGS --gtest_flagfile=flags)
  compare(no_value FLAG_FILE "--gtest_filter\n"
    CHECK_FAILS "option '--gtest_filter' needs a value" ARGS --gtest_flagfile=flags)
  compare(stray FLAG_FILE "foo\n" CHECK_FAILS "unexpected argument 'foo'" ARGS --gtest_flagfile=flags)
  compare(filter_none FLAG_FILE "--gtest_filter=nomatch\n"
    CHECK_FAILS "${no_filter} 'nomatch'\\)" ARGS --gtest_flagfile=flags)
  compare(two_files FLAG_FILE "--gtest_filter=*f5*\n" FILES more "--gtest_repeat=2\n"
    ARGS --gtest_flagfile=flags --gtest_flagfile=more)
  compare(help_and_misspelt FLAG_FILE "--help\n--gtest_shufle\n"
    CHECK_FAILS "${unknown} '--gtest_shufle'" ARGS --gtest_flagfile=flags)
  # Flag files do not nest: GoogleTest takes such a line for an unknown option and runs nothing;
  # the check names the line and reads no further file, however deep or looped the chain.
  set(nested "the flag file 'flags' names a flag file \\('--gtest_flagfile=")
  compare(nested FLAG_FILE "--gtest_brief=1\n--gtest_flagfile=inner\n"
    FILES inner "--gtest_filter=*f5*\n" CHECK_FAILS "${nested}inner'\\); flag files do not nest"
    ARGS --gtest_flagfile=flags)
  compare(nested_misspelt FLAG_FILE "--gtest_flagfile=inner\n" FILES inner "--gtest_shufle\n"
    CHECK_FAILS "${nested}inner'\\)" ARGS --gtest_flagfile=flags)
  compare(nested_two_deep FLAG_FILE "--gtest_flagfile=inner\n"
    FILES inner "--gtest_flagfile=innermost\n" innermost "--gtest_filter=*f5*\n"
    CHECK_FAILS "${nested}inner'\\)" ARGS --gtest_flagfile=flags)
  compare(nested_loop FLAG_FILE "--gtest_flagfile=inner\n" FILES inner "--gtest_flagfile=flags\n"
    CHECK_FAILS "${nested}inner'\\)" ARGS --gtest_flagfile=flags)
  compare(names_itself FLAG_FILE "--gtest_flagfile=flags\n"
    CHECK_FAILS "${nested}flags'\\)" ARGS --gtest_flagfile=flags)
  compare(nested_missing FLAG_FILE "--gtest_flagfile=no_such_file\n"
    CHECK_FAILS "${nested}no_such_file'\\)" ARGS --gtest_flagfile=flags)
  compare(nested_without_value FLAG_FILE "--gtest_flagfile\n"
    CHECK_FAILS "option '--gtest_flagfile' needs a value" ARGS --gtest_flagfile=flags)
  # CR LF line ends: GoogleTest on Windows reads the file as text, without the CRs; elsewhere it
  # keeps each CR in its line, where the check refuses the file.
  if(WINDOWS)
    compare(crlf_line_ends FLAG_FILE "--gtest_print_time=0\r\n--gtest_filter=*f5*\r\n"
      ARGS --gtest_flagfile=flags)
  else()
    compare(crlf_line_ends FLAG_FILE "--gtest_print_time=0\r\n--gtest_filter=*f5*\r\n"
      CHECK_FAILS "cannot read the flag file 'flags': line 1 ends with CR LF \\(a Windows line end\\)"
      ARGS --gtest_flagfile=flags)
  endif()
  compare(misspelt_then_nested FLAG_FILE "--gtest_shufle\n--gtest_flagfile=inner\n"
    FILES inner "" CHECK_FAILS "${unknown} '--gtest_shufle'" ARGS --gtest_flagfile=flags)
  # A flag file that exists but cannot be read as text stops the run before any scenario, where
  # GoogleTest aborts, or for a NUL byte reads its line only up to it.
  set(cannot_read "cannot read the flag file")
  compare(folder CHECK_FAILS "${cannot_read} 'read_only': it is a folder"
    ARGS --gtest_flagfile=read_only)
  compare(nul_byte BYTES flags "--gtest_brief=1\\n--gtest_filter=*f5*\\000--gtest_shufle\\n"
    CHECK_FAILS "${cannot_read} 'flags': line 2 holds a NUL byte" ARGS --gtest_flagfile=flags)
  compare(folder_after_misspelt CHECK_FAILS "${unknown} '--gtest_shufle'"
    ARGS --gtest_shufle --gtest_flagfile=read_only)
  compare(misspelt_after_folder CHECK_FAILS "${cannot_read} 'read_only': it is a folder"
    ARGS --gtest_flagfile=read_only --gtest_shufle)
  compare(yes_or_no_refused FLAG_FILE "--gtest_brief=1\n--gtest_list_tests=no\n"
    CHECK_FAILS "bad value in '--gtest_list_tests=no'" ARGS --gtest_flagfile=flags)
  # An option set many times counts at its last setting, in the file and around it.
  string(REPEAT "--gtest_filter=*ui*\n--gtest_repeat=3\n--gtest_filter=*f5*\n--gtest_brief=1\n" 50
    many_settings)
  compare(option_set_many_times FLAG_FILE "${many_settings}--gtest_repeat=2\n--gtest_brief=0\n"
    ARGS --gtest_flagfile=flags)
  compare(option_set_many_times_then_after FLAG_FILE "${many_settings}"
    ARGS --gtest_repeat=5 --gtest_flagfile=flags --gtest_filter=*per_card*)
  compare(bad_value_before_its_later_setting FLAG_FILE "--gtest_repeat=x\n--gtest_repeat=2\n"
    CHECK_FAILS "bad value in '--gtest_repeat=x'" ARGS --gtest_flagfile=flags)
  compare(number_with_plus_sign FLAG_FILE "--gtest_repeat=+2\n--gtest_repeat=1\n"
    ARGS --gtest_flagfile=flags)
  compare(number_too_big FLAG_FILE "--gtest_repeat=2147483648\n--gtest_repeat=1\n"
    CHECK_FAILS "bad value in '--gtest_repeat=2147483648'" ARGS --gtest_flagfile=flags)
  if(NOT WINDOWS)
    compare(symlink_loop CHECK_FAILS "${cannot_read} 'loop': " ARGS --gtest_flagfile=loop)
    # A FIFO or a pipe is read as a file: GoogleTest aborts on either, since it asks for the
    # file's size first.
    compare(fifo FLAG_FILE "--gtest_filter=*f5*\n--gtest_repeat=2\n" CHECK_FLAG_FILE_AS fifo
      ARGS --gtest_flagfile=flags)
    compare(pipe FLAG_FILE "--gtest_filter=*f5*\n--gtest_repeat=2\n" CHECK_FLAG_FILE_AS pipe
      ARGS --gtest_flagfile=flags)
    compare(fifo_misspelt FLAG_FILE "--gtest_shufle\n" CHECK_FLAG_FILE_AS fifo
      CHECK_FAILS "${unknown} '--gtest_shufle'" ARGS --gtest_flagfile=flags)
  endif()
  # Whoever may read a file without read permission (root) reads it; root without the capabilities
  # that let it read any file may not.
  set(probe "${WORK}/probe/unreadable")
  file(WRITE "${probe}" "")
  file(CHMOD "${probe}" PERMISSIONS OWNER_WRITE)
  set(without_override "")
  find_program(setpriv setpriv)
  if(setpriv AND NOT WINDOWS)
    set(without_override "${setpriv}" --bounding-set=-dac_override,-dac_read_search)
  endif()
  execute_process(COMMAND ${without_override} ${CMAKE_COMMAND} -E cat "${probe}"
    RESULT_VARIABLE readable OUTPUT_QUIET ERROR_QUIET)
  if(readable EQUAL 0)
    message(STATUS "a file without read permission is readable here: it is an ordinary flag file")
    compare(unreadable_readable_here UNREADABLE flags "--gtest_filter=*f5*\n"
      ARGS --gtest_flagfile=flags)
  else()
    compare(unreadable UNREADABLE flags "--gtest_filter=*f5*\n" LAUNCHER ${without_override}
      CHECK_FAILS "${cannot_read} 'flags': Permission denied" ARGS --gtest_flagfile=flags)
  endif()
elseif(GROUP STREQUAL "shard_layouts")
  foreach(total RANGE 1 5)
    math(EXPR last "${total} - 1")
    foreach(index RANGE 0 ${last})
      compare(shard_${index}_of_${total}
        ENV GTEST_TOTAL_SHARDS=${total} GTEST_SHARD_INDEX=${index} ARGS)
    endforeach()
  endforeach()
  foreach(index IN ITEMS 0 1)
    compare(filtered_shard_${index}_of_2
      ENV GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=${index} ARGS --gtest_filter=*per_card*)
  endforeach()
elseif(GROUP STREQUAL "shard_settings")
  compare(listing_empty_shard ENV GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=3 ARGS --gtest_list_tests)
  compare(empty_shard_report ENV GTEST_TOTAL_SHARDS=5 GTEST_SHARD_INDEX=4
    ARGS --gtest_output=xml:report.xml)
  compare(repeated_shard ENV GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 ARGS --gtest_repeat=2)
  compare(status_file ENV GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 GTEST_SHARD_STATUS_FILE=status
    ARGS)
  compare(status_file_unsharded ENV GTEST_SHARD_STATUS_FILE=status ARGS)
  compare(total_only ENV GTEST_TOTAL_SHARDS=3 ARGS)
  compare(index_past_the_end ENV GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=3 ARGS)
  compare(index_bad ENV GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=x ARGS)
  compare(filter_none_sharded ENV GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=3
    CHECK_FAILS "${no_filter} 'nomatch'\\)" ARGS --gtest_filter=nomatch)
  compare(repeat_0_in_empty_shard ENV GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=3
    CHECK_FAILS "no scenario ran \\(the repeat count is 0\\)" ARGS --gtest_repeat=0)
else()
  message(FATAL_ERROR "agrees_with_gtest: no group '${GROUP}'")
endif()

dashboard_refresh_fail_on_problems("${problems}" "the check and GoogleTest differ (above)")
message(STATUS "${cases} cases: the check agrees with GoogleTest wherever it is not documented to differ")
