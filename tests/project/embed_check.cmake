# Configures and builds the outside project in embed/ against the checkout in
# a scratch folder, runs its program and compares what it prints.
#   cmake -DZELVO_ROOT=<checkout> -DWORK_DIR=<folder> -DGENERATOR=<name>
#         [-DCXX_COMPILER=<path>] -P embed_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(_compiler)
if(CXX_COMPILER)
	set(_compiler -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()

function(run_step what)
	execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
	if(NOT _status EQUAL 0)
		message(FATAL_ERROR "${what} failed (${_status}):\n${_out}")
	endif()
endfunction()

run_step("Configuring the outside project"
	${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/embed -B ${WORK_DIR} -G ${GENERATOR}
	-DCMAKE_BUILD_TYPE=Debug -DZELVO_ROOT=${ZELVO_ROOT} ${_compiler})
run_step("Building the outside project"
	${CMAKE_COMMAND} --build ${WORK_DIR} --target print_variant --parallel 2)

execute_process(COMMAND ${WORK_DIR}/print_variant RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_QUIET)
set(_expected "(1.5, -2)\nreport from core/os/memory.cpp\n")
if(NOT _status EQUAL 0 OR NOT _out STREQUAL _expected)
	message(FATAL_ERROR "print_variant gave status ${_status} and printed:\n${_out}\nexpected:\n${_expected}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
