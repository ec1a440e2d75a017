# Run by CTest before the tests (see zelvo_add_test): lists the tests of one
# GoogleTest program and registers one CTest test per suite, which runs the
# suite's tests in one process. Starting a sanitized program, its Xvfb and its
# GL context costs more than most tests, so a process per test would spend the
# run on start-ups.
#
# Set by the include file of the program:
#   PROGRAM       the test executable
#   WORK_DIR      where its tests run
#   LIST_FILE     the CTest file written here, kept until the program changes
#   LABELS        CTest labels of every test of the program
#   TIMEOUT       seconds per CTest test
#   SPLIT         suites ("Suite") or tests ("Suite.Test", "*" wildcards) that
#                 run one process per test: heavy tests, or tests whose
#                 leftovers the others can't live with
#   LOCKED        suites or tests as in SPLIT that hold the "llvmpipe" lock
#                 and a longer time-out: heavy GL program builds, which
#                 starve each other side by side

function(_zelvo_matches name patterns result)
	set(found FALSE)
	foreach(pattern IN LISTS patterns)
		string(REPLACE "." "\\." regex "${pattern}")
		string(REPLACE "*" ".*" regex "${regex}")
		if(name MATCHES "^${regex}$")
			set(found TRUE)
			break()
		endif()
	endforeach()
	set(${result} ${found} PARENT_SCOPE)
endfunction()

# A name as a bracket argument, safe for any character.
function(_zelvo_quote text result)
	set(${result} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

# Listing allocates nothing worth a leak check, which costs half the start-up.
set(asan_options "$ENV{ASAN_OPTIONS}")
set(ENV{ASAN_OPTIONS} "${asan_options}:detect_leaks=0")
execute_process(
	COMMAND "${PROGRAM}" --gtest_list_tests
	WORKING_DIRECTORY "${WORK_DIR}"
	TIMEOUT 60
	OUTPUT_VARIABLE listing
	ERROR_VARIABLE listing_errors
	RESULT_VARIABLE listing_result
)
set(ENV{ASAN_OPTIONS} "${asan_options}")

get_filename_component(program_name "${PROGRAM}" NAME)
_zelvo_quote("${PROGRAM}" program_arg)
_zelvo_quote("${WORK_DIR}" work_dir_arg)
# Property text for set_tests_properties.
set(common_properties "TIMEOUT ${TIMEOUT} WORKING_DIRECTORY ${work_dir_arg}")
if(LABELS)
	_zelvo_quote("${LABELS}" labels_arg)
	string(APPEND common_properties " LABELS ${labels_arg}")
endif()

set(content "")
if(NOT listing_result EQUAL 0)
	# Running the listing again as a test shows why it failed.
	string(APPEND content "add_test(${program_name}.list ${program_arg} --gtest_list_tests)\n")
	string(APPEND content "set_tests_properties(${program_name}.list PROPERTIES ${common_properties})\n")
	file(WRITE "${LIST_FILE}" "${content}")
	return()
endif()

# "Suite." lines, then "  Test" lines; parameterised names carry a comment.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
unset(suite)
foreach(line IN LISTS lines)
	string(REGEX REPLACE " *#.*$" "" line "${line}")
	if(line MATCHES "^([^ ].*)\\.$")
		set(suite "${CMAKE_MATCH_1}")
		list(APPEND suites "${suite}")
		set(tests_of_${suite} "")
	elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
		list(APPEND tests_of_${suite} "${CMAKE_MATCH_1}")
	endif()
endforeach()

function(_zelvo_emit name filter locked)
	_zelvo_quote("${name}" name_arg)
	_zelvo_quote("--gtest_filter=${filter}" filter_arg)
	set(properties "${common_properties}")
	if(locked)
		# Seconds with a warm Mesa shader cache, minutes with a cold one on
		# a busy machine; the later TIMEOUT wins.
		string(APPEND properties " RESOURCE_LOCK llvmpipe TIMEOUT 900")
	endif()
	if(name MATCHES "(^|[./])DISABLED_")
		string(APPEND properties " DISABLED TRUE")
	endif()
	string(APPEND content "add_test(${name_arg} ${program_arg} ${filter_arg})\n")
	string(APPEND content "set_tests_properties(${name_arg} PROPERTIES ${properties})\n")
	set(content "${content}" PARENT_SCOPE)
endfunction()

foreach(suite IN LISTS suites)
	_zelvo_matches("${suite}" "${SPLIT}" split_suite)
	_zelvo_matches("${suite}" "${LOCKED}" lock_suite)
	# Tests named on their own run apart; the rest of the suite runs together.
	set(rest "")
	set(apart "")
	foreach(test IN LISTS tests_of_${suite})
		_zelvo_matches("${suite}.${test}" "${SPLIT}" split_test)
		if(split_suite OR split_test)
			list(APPEND apart "${test}")
		else()
			list(APPEND rest "${test}")
		endif()
	endforeach()
	foreach(test IN LISTS apart)
		_zelvo_matches("${suite}.${test}" "${LOCKED}" lock_test)
		if(lock_suite OR lock_test)
			set(locked TRUE)
		else()
			set(locked FALSE)
		endif()
		_zelvo_emit("${suite}.${test}" "${suite}.${test}" ${locked})
	endforeach()
	if(rest)
		set(filter "${suite}.*")
		if(apart)
			string(APPEND filter "-")
			set(sep "")
			foreach(test IN LISTS apart)
				string(APPEND filter "${sep}${suite}.${test}")
				set(sep ":")
			endforeach()
		endif()
		_zelvo_emit("${suite}" "${filter}" ${lock_suite})
	endif()
endforeach()

file(WRITE "${LIST_FILE}" "${content}")
