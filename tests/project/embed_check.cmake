# Configures and builds the outside project in embed/ against the checkout in
# a scratch folder, runs its program and compares what it prints.
#   cmake -DZELVO_ROOT=<checkout> -DWORK_DIR=<folder> -DGENERATOR=<name>
#         [-DC_COMPILER=<path>] [-DCXX_COMPILER=<path>] [-DBUILD_TYPE=<type>]
#         [-DOPTIONS=<name=value,...>] [-DJOBS=<n>] -P embed_check.cmake
# Given the compilers, build type and options of the build that runs the
# check, and a folder beside that build, the engine's sources compile with
# the same command lines and ccache serves them from the first build.
file(REMOVE_RECURSE ${WORK_DIR})
set(_args)
if(C_COMPILER)
	list(APPEND _args -DCMAKE_C_COMPILER=${C_COMPILER})
endif()
if(CXX_COMPILER)
	list(APPEND _args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
if(NOT BUILD_TYPE)
	set(BUILD_TYPE Debug)
endif()
string(REPLACE "," ";" _options "${OPTIONS}")
foreach(option ${_options})
	list(APPEND _args -D${option})
endforeach()
if(NOT JOBS)
	set(JOBS 2)
endif()

function(run_step what)
	execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
	if(NOT _status EQUAL 0)
		message(FATAL_ERROR "${what} failed (${_status}):\n${_out}")
	endif()
endfunction()

run_step("Configuring the outside project"
	${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/embed -B ${WORK_DIR} -G ${GENERATOR}
	-DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DZELVO_ROOT=${ZELVO_ROOT} ${_args})
run_step("Building the outside project"
	${CMAKE_COMMAND} --build ${WORK_DIR} --target embedded_engine --parallel ${JOBS})

execute_process(COMMAND ${WORK_DIR}/embedded_engine RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_QUIET)
set(_expected "GLES3 on X11\n(1.5, -2)\nreport from core/os/memory.cpp\nNode\n")
if(NOT _status EQUAL 0 OR NOT _out STREQUAL _expected)
	message(FATAL_ERROR "embedded_engine gave status ${_status} and printed:\n${_out}\nexpected:\n${_expected}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
