# Batched compiles ("unity builds"): one compiler run reads the common headers
# once for several sources. -DZR_UNITY_BUILD=OFF compiles each file on its
# own, e.g. to check that a file includes what it uses.
option(ZR_UNITY_BUILD "Compile the app library and the test support in batches" ON)
set(ZR_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch")

# zr_unity_build(target SKIP name.cpp...): batches the target's sources but
# those named (by file name, wherever the file stands), which define
# file-local helpers under the same name as another source of their batch.
# A new clash shows as "redefinition of ... {anonymous}::..." or an ambiguous
# call: add the later file's name to the list.
function(zr_unity_build target)
  cmake_parse_arguments(U "" "" "SKIP" ${ARGN})
  if(NOT ZR_UNITY_BUILD OR NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZR_UNITY_BATCH_SIZE})
  get_target_property(_sources ${target} SOURCES)
  set(_skip)
  foreach(src ${_sources})
    get_filename_component(_name ${src} NAME)
    if(_name IN_LIST U_SKIP)
      list(APPEND _skip ${src})
    endif()
  endforeach()
  if(_skip)
    set_source_files_properties(${_skip} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The app library's sources that keep a compile of their own: file-local
# helpers under the same name as another source of their batch,
set(ZR_UNITY_SKIP_NAMES
  home_overview_page.cpp ticker_ws.cpp
)
# and coroutines whose frames hold a file-local type (a helper of the file's
# unnamed namespace, or a local lambda or class). In a batch each source is an
# included file, and g++ takes such a frame for a type with linkage whose
# member has none (-Wsubobject-linkage); compiled on its own it is not.
list(APPEND ZR_UNITY_SKIP_NAMES
  ai_api.cpp ai_report_sheet.cpp ai_share_sheet.cpp assets_page.cpp call_media.cpp
  call_service.cpp chat_conversation_actions.cpp chat_conversation_page.cpp chat_db.cpp
  chat_page_actions.cpp community_composer.cpp deposit_page.cpp friends_page.cpp funds_page.cpp
  group_info_page.cpp home_market_page.cpp home_terminal_page.cpp login_page.cpp
  share_poster.cpp user_profile_page.cpp wallet_pay_page.cpp withdraw_page.cpp zr_data.cpp
  zr_dialog.cpp
)
zr_unity_build(app SKIP ${ZR_UNITY_SKIP_NAMES})
