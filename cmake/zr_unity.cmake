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

# The app library's sources that keep a compile of their own.
set(ZR_UNITY_SKIP_NAMES
  ai_membership.cpp ai_report_sheet.cpp ai_share_sheet.cpp
  base_table.cpp call_page.cpp chat_page.cpp
  commission_page.cpp community_appeals_page.cpp community_drafts_page.cpp
  community_notifications_page.cpp community_search_page.cpp community_topics_page.cpp
  convert_sheet.cpp deposit_page.cpp finance_api.cpp
  funds_page.cpp home_ai_page.cpp home_funding_page.cpp
  home_liquidation_page.cpp home_market_page.cpp home_overview_page.cpp
  home_terminal_page.cpp home_whale_page.cpp invite_page.cpp
  invite_poster.cpp liquidation_board.cpp macro_detail_sheet.cpp
  market_detail_page.cpp mini_call_bar.cpp news_card_list.cpp
  news_detail_page.cpp news_page.cpp orders_page.cpp
  page_tables.cpp post_detail_page.cpp price_alerts_page.cpp
  products_page.cpp service_tickets_page.cpp team_page.cpp
  ticker_ws.cpp user_profile_page.cpp vip_page.cpp
  wallet_matrix_page.cpp wallet_sign_client.cpp withdraw_page.cpp
  zr_data.cpp zr_interaction.cpp
)
zr_unity_build(app SKIP ${ZR_UNITY_SKIP_NAMES})
