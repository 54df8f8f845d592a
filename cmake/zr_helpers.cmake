# Debug information of our targets in RelWithDebInfo builds. "-g1" (functions
# and line tables: backtraces name files and lines) makes objects about a
# sixth of full "-g" and compiles about a third faster; -DZR_DEBUG_INFO=-g
# gives everything for a debugging session.
set(ZR_DEBUG_INFO "-g1" CACHE STRING
  "Debug information flag of the project's targets in RelWithDebInfo builds (-g1, -g, -g0)")

# Common warnings and debug information for our targets.
function(zr_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    $<$<CONFIG:RelWithDebInfo>:${ZR_DEBUG_INFO}>)
endfunction()

# The headers nearly every source of the app reads, precompiled. Whole Qt
# modules (<QtWidgets/QtWidgets> and the like) make a precompiled header of
# some 400 MB whose loading costs each source about as much as it saves:
# this list is what the sources include most.
set(ZR_PCH_HEADERS
  <optional> <functional> <algorithm> <memory> <cmath>
  <QString> <QList> <QHash> <QVariant> <QVariantMap> <QObject> <QPointer> <QTimer>
  <QDateTime> <QUrl> <QJsonObject> <QJsonArray> <QJsonValue> <QJsonDocument>
  <QWidget> <QVBoxLayout> <QHBoxLayout> <QPainter> <QPainterPath> <QPushButton>
  <QScrollArea> <QMouseEvent> <QLineEdit> <QCoroTask>)

function(zr_target_pch target)
  target_precompile_headers(${target} PRIVATE ${ZR_PCH_HEADERS})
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
