# Configures and builds the Windows side of the runner's tests with the
# mingw-w64 tool chain: cmake -DSOURCE_DIR=... -DBINARY_DIR=...
# -DTOOLCHAIN_FILE=... [-DGENERATOR=...] -P build_windows.cmake
foreach(var SOURCE_DIR BINARY_DIR TOOLCHAIN_FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(generator_args)
if(GENERATOR AND NOT EXISTS ${BINARY_DIR}/CMakeCache.txt)
  set(generator_args -G ${GENERATOR})
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} ${generator_args}
          -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Configuring the Windows build failed")
endif()

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${cores}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building the Windows build failed")
endif()
