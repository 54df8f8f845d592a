# Common warnings for our targets; the large libraries also get precompiled Qt headers.
function(zr_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

function(zr_target_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>)
endfunction()

# Tests never reach a server outside this machine: every outside address a
# test does not set itself points at a closed local port.
set(ZR_TEST_OFFLINE_ENV
  "ZR_BACKEND_URL=http://127.0.0.1:9;ZR_QUOTE_FEED_URL=ws://127.0.0.1:9/ws/v5/public;ZR_WC_RELAY_URL=ws://127.0.0.1:9;ZR_INVITE_WEB_ORIGIN=http://127.0.0.1:9;ZR_STUN_SERVER=stun:127.0.0.1:9")

# A QtTest executable registered with ctest, run off-screen.
function(zr_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  zr_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;${ZR_TEST_OFFLINE_ENV}"
    TIMEOUT ${T_TIMEOUT})
endfunction()
