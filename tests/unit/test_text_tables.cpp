// The text tables as data: every page table and the base table against the
// keys and placeholders each key must have, the texts the product fixes, and
// the rules that screens rely on (blanks at the ends of sentence pieces,
// texts that must agree or differ, numbers, ellipses, weekday lists).
#include "core/i18n/base_table.h"
#include "core/i18n/page_tables.h"
#include "core/l10n.h"
#include "core/lang.h"
#include "core/prefs.h"
#include "core/tr.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <array>
#include <functional>
#include <map>

using namespace zr;
using zr::i18n::kLangOrder;
using zr::i18n::PageEntry;
using zr::i18n::PageTable;

namespace {

// Keys of each table with the placeholders their texts hold.
struct KeySpec {
  const char* key;
  const char* placeholders;  // blank-separated
};

const KeySpec kGroup1Keys[] = {
    {"assets_team", ""},
    {"assets_team_level", "{n}"},
    {"assets_vip_level", "{n}"},
    {"assets_invite_code", ""},
    {"assets_loading", ""},
    {"assets_invite_copied", ""},
    {"assets_total_value", ""},
    {"assets_available", ""},
    {"assets_holding", ""},
    {"assets_pending", ""},
    {"assets_deposit", ""},
    {"assets_withdraw", ""},
    {"assets_wallet_matrix", ""},
    {"assets_convert", ""},
    {"assets_multi_chain", ""},
    {"assets_finance_center", ""},
    {"assets_qt_title", ""},
    {"assets_qt_price_alert", ""},
    {"assets_qt_devices", ""},
    {"assets_qt_change_pw", ""},
    {"assets_qt_settings", ""},
    {"assets_sec_title", ""},
    {"assets_sec_email", ""},
    {"assets_products", ""},
    {"assets_my_vip", ""},
    {"assets_my_team", ""},
    {"assets_my_orders", ""},
    {"assets_fund_details", ""},
    {"assets_withdraw_short", ""},
    {"assets_partner_system", ""},
    {"assets_protocol_system", ""},
    {"assets_total_commission", ""},
    {"assets_commission_settle_note", ""},
    {"assets_today_commission", ""},
    {"assets_income_settle_note", ""},
    {"assets_valid_invitees", ""},
    {"assets_people", "{n}"},
    {"assets_team_level_label", ""},
    {"assets_exclusive_invite_code", ""},
    {"assets_copy", ""},
    {"assets_invite_friends", ""},
    {"assets_goto_commission_center", ""},
    {"assets_recent_commissions", ""},
    {"assets_view_all", ""},
    {"assets_no_commission", ""},
    {"assets_commission_from", "{gen} {name}"},
    {"assets_user_prefix", ""},
    {"assets_commission_sub", "{order} {period} {rate}"},
    {"assets_support", ""},
    {"assets_online_support", ""},
    {"login_welcome_back", ""},
    {"login_create_account", ""},
    {"login_tab", ""},
    {"login_register", ""},
    {"login_email_code", ""},
    {"login_invite_optional", ""},
    {"login_totp_hint", ""},
    {"login_phishing_hint", "{code}"},
    {"login_password", ""},
    {"login_confirm_password", ""},
    {"login_btn_login", ""},
    {"login_btn_register", ""},
    {"login_agreement", ""},
    {"login_agree_prefix", ""},
    {"login_terms", ""},
    {"login_agree_and", ""},
    {"login_privacy", ""},
    {"login_err_agree", ""},
    {"login_send_code", ""},
    {"login_dev_code_filled", ""},
    {"login_code_sent", ""},
    {"login_err_email", ""},
    {"login_err_empty", ""},
    {"login_err_empty_code", ""},
    {"login_err_pwd_mismatch", ""},
    {"login_err_network", ""},
    {"login_err_secure_store", ""},
    {"login_forgot", ""},
    {"forgot_title", ""},
    {"forgot_subtitle", ""},
    {"forgot_new_password", ""},
    {"forgot_btn_reset", ""},
    {"forgot_success", ""},
    {"forgot_err_pwd_short", ""},
    {"chat_search_hint", ""},
    {"chat_tab_all", ""},
    {"chat_tab_private", ""},
    {"chat_tab_group", ""},
    {"chat_section_conversations", ""},
    {"chat_friends_online", "{n}"},
    {"chat_empty", ""},
    {"chat_no_match", ""},
    {"chat_reload", ""},
    {"chat_group_pill", "{n}"},
    {"chat_no_message", ""},
    {"chat_prefix_me", ""},
    {"chat_removed_from_group", ""},
    {"chat_leave_group", ""},
    {"chat_delete_conversation", ""},
    {"chat_leave_group_hint", ""},
    {"chat_delete_conversation_hint", ""},
    {"chat_leave_failed", ""},
    {"chat_delete_failed", ""},
    {"chat_member_count", "{n}"},
    {"chat_load_failed", ""},
    {"chat_no_messages_say", ""},
    {"chat_failed_retry", ""},
    {"chat_sending", ""},
    {"chat_send_failed_retry", ""},
    {"chat_send_failed", ""},
    {"chat_video_too_large", ""},
    {"chat_image_too_large", ""},
    {"chat_pick_image_failed", ""},
    {"chat_capture_failed", ""},
    {"chat_pick_video_failed", ""},
    {"chat_pick_from_album", ""},
    {"chat_shoot", ""},
    {"chat_voice_web_unsupported", ""},
    {"chat_mic_permission", ""},
    {"chat_record_failed", ""},
    {"chat_play_failed", ""},
    {"chat_action_failed", ""},
    {"chat_reply", ""},
    {"chat_copy", ""},
    {"chat_copied", ""},
    {"chat_input_hint", ""},
    {"chat_release_cancel", ""},
    {"chat_release_send", ""},
    {"chat_hold_to_talk", ""},
    {"chat_album", ""},
    {"chat_video", ""},
    {"chat_reply_to", "{name}"},
    {"chat_media_image", ""},
    {"chat_media_video", ""},
    {"chat_media_audio", ""},
    {"chat_media_message", ""},
    {"chat_me", ""},
};

const KeySpec kGroup2Keys[] = {
    {"no_data", ""},
    {"senti_extreme_fear", ""},
    {"senti_fear", ""},
    {"senti_neutral", ""},
    {"senti_greed", ""},
    {"senti_extreme_greed", ""},
    {"time_just_now", ""},
    {"time_minutes_ago", "{n}"},
    {"time_hours_ago", "{n}"},
    {"time_days_ago", "{n}"},
    {"ov_section_assets", ""},
    {"ov_section_whale", ""},
    {"ov_whale_syncing", ""},
    {"ov_market_banner", ""},
    {"ov_mcap_24h", ""},
    {"ov_volume_24h", ""},
    {"ov_long_index", ""},
    {"ov_no_assets", ""},
    {"ov_no_whale", ""},
    {"ov_sentiment_index", ""},
    {"ov_senti_sub", "{label}"},
    {"ov_liq_24h", ""},
    {"ov_long_label", ""},
    {"ov_short_label", ""},
    {"ov_liq_long_short", "{long} {short}"},
    {"ov_funding_weighted", ""},
    {"ov_long_pays", ""},
    {"ov_short_pays", ""},
    {"ov_settle_8h", ""},
    {"ov_alt_season", ""},
    {"ov_alt_in_season", ""},
    {"ov_btc_season", ""},
    {"ov_alt_gap", "{n}"},
    {"ov_whale_body", "{addr} {symbol} {usd} {verb}"},
    {"mkt_loading", ""},
    {"mkt_cat_all", ""},
    {"mkt_cat_solana", ""},
    {"mkt_load_failed", ""},
    {"mkt_sector_empty", ""},
    {"mkt_market_heat", ""},
    {"mkt_volume_24h", ""},
    {"mkt_very_active", ""},
    {"mkt_high", ""},
    {"mkt_leader_up", ""},
    {"mkt_leader_down", ""},
    {"mkt_tag_breakout", ""},
    {"mkt_tag_volume", ""},
    {"mkt_tag_range", ""},
    {"mkt_tag_weak", ""},
    {"mkt_sort_volume", ""},
    {"mkt_sort_gainers", ""},
    {"mkt_sort_losers", ""},
    {"mkt_col_pair_vol", ""},
    {"mkt_col_price", ""},
    {"mkt_col_trend", ""},
    {"mkt_heatmap_title", ""},
    {"mkt_okx_realtime", ""},
    {"mkt_sector_loading", ""},
    {"mkt_data_source", ""},
    {"mkt_heartbeat_right", ""},
    {"mkt_feed_stale", ""},
    {"term_matrix_section", ""},
    {"term_matrix_trailing", ""},
    {"term_assets_section", ""},
    {"term_assets_trailing", ""},
    {"term_sentiment_index", ""},
    {"term_vs_yesterday", "{diff}"},
    {"term_yesterday_line", "{label} {v}"},
    {"term_lastweek_line", "{label} {v}"},
    {"term_dominance", ""},
    {"term_liq_count", "{n}"},
    {"term_ls_footer", "{long} {short}"},
    {"term_vol_prefix", "{v}"},
    {"term_rate_na", ""},
    {"term_rate_prefix", "{v}"},
    {"term_alt_change", "{n} {sign}"},
    {"term_alt_gap_mock", ""},
    {"term_alt_season", ""},
    {"term_open_interest", ""},
    {"term_oi_footer", ""},
    {"term_funding_weighted", ""},
    {"term_funding_pill", ""},
    {"term_funding_footer", ""},
    {"term_liq_total", ""},
    {"term_liq_footer", ""},
    {"term_stable_index", ""},
    {"term_stable_footer", ""},
    {"term_long_short_ratio", ""},
    {"term_pill_all_perp", ""},
    {"term_pill_okx_perp", ""},
    {"term_pill_binance_acct", ""},
    {"fund_health_long_overheat", ""},
    {"fund_health_long_healthy", ""},
    {"fund_health_balanced", ""},
    {"fund_health_short_mild", ""},
    {"fund_health_short_crowded", ""},
    {"fund_status_overheat", ""},
    {"fund_status_mild_long", ""},
    {"fund_status_stable", ""},
    {"fund_status_short_crowded", ""},
    {"fund_per_8h", ""},
    {"fund_index_title", ""},
    {"fund_settle_8h", ""},
    {"fund_apy_label", ""},
    {"fund_next_settle", ""},
    {"fund_settle_cycle", ""},
    {"fund_temp_low", ""},
    {"fund_temp_mid", ""},
    {"fund_temp_high", ""},
    {"fund_arb_title", ""},
    {"fund_arb_formula", ""},
    {"fund_arb_none", ""},
    {"fund_pick_top", ""},
    {"fund_pick_second", ""},
    {"fund_three_ex_avg", ""},
    {"fund_basis_hedge", ""},
    {"fund_long_spot_short_perp", ""},
    {"fund_expected_apy", ""},
    {"fund_today", ""},
    {"fund_matrix_title", ""},
    {"fund_matrix_sub", ""},
    {"fund_filter_pos", ""},
    {"fund_filter_neg", ""},
    {"fund_filter_hot", ""},
    {"fund_col_pair", ""},
    {"fund_col_rate", ""},
    {"fund_col_apy", ""},
    {"fund_empty_category", ""},
    {"fund_loading", ""},
    {"fund_expand", ""},
    {"fund_collapse", ""},
    {"whale_anon", ""},
    {"whale_pill_reduce", ""},
    {"whale_pill_add", ""},
    {"whale_pill_move", ""},
    {"whale_verb_reduce", ""},
    {"whale_verb_add", ""},
    {"whale_verb_move", ""},
    {"whale_feed_short", ""},
    {"whale_feed_long", ""},
    {"whale_feed_move", ""},
    {"whale_position_change", "{symbol}"},
    {"whale_position_update", ""},
    {"whale_liq_overview", ""},
    {"whale_listening_24h", ""},
    {"whale_stable_total", ""},
    {"whale_stable_caption", ""},
    {"whale_tvl_total", ""},
    {"whale_tvl_caption", ""},
    {"whale_top_stable", ""},
    {"whale_circ_change", ""},
    {"whale_filter_all", ""},
    {"whale_filter_position", ""},
    {"whale_feed_title", ""},
    {"whale_ws_connected", ""},
    {"whale_no_feed", ""},
    {"whale_detail_link", ""},
    {"whale_detail_amount", ""},
    {"whale_detail_value", ""},
    {"whale_detail_chain", ""},
    {"whale_detail_from", ""},
    {"whale_detail_to", ""},
    {"whale_interpret_prefix", "{text}"},
    {"whale_interpret_reduce", ""},
    {"whale_interpret_add", ""},
    {"whale_interpret_move", ""},
    {"whale_threshold_title", ""},
    {"whale_threshold_cta", ""},
    {"whale_threshold_set", "{v}"},
    {"liq_unit_orders", ""},
    {"liq_unit_people", ""},
    {"liq_unknown_ex", ""},
    {"liq_all", ""},
    {"liq_all_short", ""},
    {"liq_monitor_title", ""},
    {"liq_long_short_pct", "{long} {short}"},
    {"liq_long_liq", ""},
    {"liq_short_liq", ""},
    {"liq_long_pos", ""},
    {"liq_short_pos", ""},
    {"liq_total_title", ""},
    {"liq_total_trailing", ""},
    {"liq_1h", ""},
    {"liq_4h", ""},
    {"liq_12h", ""},
    {"liq_24h", ""},
    {"liq_summary_24h_pre", ""},
    {"liq_summary_24h_mid", ""},
    {"liq_largest_pre", ""},
    {"liq_largest_mid", ""},
    {"liq_heatmap_title", ""},
    {"liq_heatmap_trailing", ""},
    {"liq_binance_sub", ""},
    {"liq_okx_sub", ""},
    {"liq_share", ""},
    {"liq_long_dominant", ""},
    {"liq_short_dominant", ""},
    {"liq_realtime_note", ""},
    {"liq_exchange_stats", ""},
    {"liq_range_1h", ""},
    {"liq_range_4h", ""},
    {"liq_range_12h", ""},
    {"liq_range_24h", ""},
    {"liq_col_exchange", ""},
    {"liq_col_share", ""},
    {"liq_col_price", ""},
    {"liq_col_amount", ""},
    {"liq_col_time", ""},
    {"liq_realtime_title", ""},
    {"liq_ge_1k", ""},
    {"liq_ge_1w", ""},
    {"liq_ge_10w", ""},
    {"liq_ge_100w", ""},
    {"liq_no_match", ""},
    {"liq_long_forced", ""},
    {"liq_short_forced", ""},
};

const KeySpec kGroup3Keys[] = {
    {"delete", ""},
    {"news_today", ""},
    {"news_yesterday", ""},
    {"news_policy", ""},
    {"news_no_more", ""},
    {"news_load_more", ""},
    {"news_load_failed", ""},
    {"news_retry", ""},
    {"news_refresh", ""},
    {"news_breaking", ""},
    {"news_flash_24", ""},
    {"news_streaming", ""},
    {"news_bullish", ""},
    {"news_bearish", ""},
    {"news_view_detail", ""},
    {"news_detail_title", ""},
    {"news_research", ""},
    {"news_no_content", ""},
    {"news_view_original", ""},
    {"news_like", ""},
    {"news_comment", ""},
    {"news_favorite", ""},
    {"news_share", ""},
    {"news_login_to_comment", ""},
    {"news_comment_hint", ""},
    {"news_reply_to", "{name}"},
    {"news_reply_hint", "{name}"},
    {"news_send", ""},
    {"news_reply", ""},
    {"news_no_comments", ""},
    {"news_no_replies", ""},
    {"news_collapse_replies", ""},
    {"news_view_replies", "{n}"},
    {"news_anonymous", ""},
    {"news_anon_initial", ""},
    {"news_delete_comment", ""},
    {"news_report", ""},
    {"news_delete_comment_hint", ""},
    {"news_comment_published", ""},
    {"news_publish_failed", ""},
    {"news_deleted", ""},
    {"news_delete_failed", ""},
    {"news_comments_failed_retry", ""},
    {"news_op_failed", ""},
    {"news_favorited", ""},
    {"news_unfavorited", ""},
    {"news_link_invalid", ""},
    {"news_link_cannot_open", ""},
    {"cal_title", ""},
    {"cal_today", ""},
    {"cal_weekdays", ""},
    {"cal_date_label", "{date} {week}"},
    {"cal_no_events", ""},
    {"cal_high", ""},
    {"cal_mid", ""},
    {"cal_low", ""},
    {"cal_previous", ""},
    {"cal_forecast", ""},
    {"cal_actual", ""},
    {"cal_interpretation", ""},
    {"cal_history", "{n}"},
    {"cal_no_history", ""},
    {"cal_above_forecast", ""},
    {"cal_below_forecast", ""},
    {"cal_meets_forecast", ""},
    {"mktd_perp", ""},
    {"mktd_spot", ""},
    {"mktd_high_24h", ""},
    {"mktd_low_24h", ""},
    {"mktd_change_24h", ""},
    {"mktd_turnover_24h", ""},
    {"mktd_open_interest", ""},
    {"mktd_tab_kline", ""},
    {"mktd_tab_orderbook", ""},
    {"mktd_tab_trades", ""},
    {"mktd_kline_trend", ""},
    {"mktd_no_kline", ""},
    {"mktd_waiting_orderbook", ""},
    {"mktd_price_usdt", ""},
    {"mktd_amount", "{symbol}"},
    {"mktd_amount_cont", ""},
    {"mktd_no_live", ""},
    {"mktd_mark", ""},
    {"mktd_spread", ""},
    {"mktd_time", ""},
    {"mktd_waiting_trades", ""},
    {"mktd_funding_rate", ""},
    {"mktd_current_rate", ""},
    {"mktd_next_settle", ""},
    {"mktd_search_coin", ""},
    {"mktd_contract", ""},
    {"mktd_no_match", ""},
    {"mktd_bids", ""},
    {"mktd_asks", ""},
    {"mktd_imbalance", ""},
    {"frd_title", ""},
    {"frd_tab_friends", ""},
    {"frd_tab_requests", ""},
    {"frd_tab_add", ""},
    {"frd_open_failed", ""},
    {"frd_delete_friend", ""},
    {"frd_delete_friend_hint", "{name}"},
    {"frd_deleted", ""},
    {"frd_delete_failed", ""},
    {"frd_accepted", ""},
    {"frd_rejected", ""},
    {"frd_op_failed", ""},
    {"frd_request_sent", ""},
    {"frd_send_failed", ""},
    {"frd_no_friends", ""},
    {"frd_no_requests", ""},
    {"frd_incoming", ""},
    {"frd_outgoing", ""},
    {"frd_accept", ""},
    {"frd_reject", ""},
    {"frd_pending", ""},
    {"frd_search_hint", ""},
    {"frd_search_prompt", ""},
    {"frd_not_found", ""},
    {"frd_self", ""},
    {"frd_sent", ""},
    {"frd_add_friend", ""},
    {"grp_create_title", ""},
    {"grp_create", ""},
    {"grp_enter_name", ""},
    {"grp_select_member", ""},
    {"grp_create_failed", ""},
    {"grp_name_hint", ""},
    {"grp_select_members", ""},
    {"grp_selected", "{n}"},
    {"grp_no_friends", ""},
    {"grp_info_title", ""},
    {"grp_members", "{n}"},
    {"grp_name_label", ""},
    {"grp_edit", ""},
    {"grp_edit_name", ""},
    {"grp_name_input_hint", ""},
    {"grp_name_updated", ""},
    {"grp_update_failed", ""},
    {"grp_remove_member", ""},
    {"grp_remove_member_hint", "{name}"},
    {"grp_remove", ""},
    {"grp_removed", ""},
    {"grp_remove_failed", ""},
    {"grp_load_friends_failed", ""},
    {"grp_no_addable_friends", ""},
    {"grp_pick_friend", ""},
    {"grp_added", "{name}"},
    {"grp_add_failed", ""},
    {"grp_owner", ""},
    {"grp_reload", ""},
    {"call_ringing", ""},
    {"call_invite", ""},
    {"call_connecting", ""},
    {"call_in_call", ""},
    {"call_ended", ""},
    {"call_calling", ""},
    {"call_peer", ""},
    {"call_reject", ""},
    {"call_accept", ""},
    {"call_mute", ""},
    {"call_muted", ""},
    {"call_hangup", ""},
    {"call_speaker", ""},
    {"call_history", ""},
    {"call_history_empty", ""},
    {"call_missed", ""},
    {"call_rejected_in", ""},
    {"call_canceled", ""},
    {"call_unanswered", ""},
    {"call_failed", ""},
    {"call_outgoing", ""},
    {"call_connected", ""},
    {"call_earpiece", ""},
};

const KeySpec kGroup4Keys[] = {
    {"loading", ""},
    {"net_error_retry", ""},
    {"load_failed", ""},
    {"dep_chain_tron", ""},
    {"dep_chain_eth", ""},
    {"dep_chain_bnb", ""},
    {"dep_chain_arb", ""},
    {"dep_speed_fast", ""},
    {"dep_speed_slow", ""},
    {"dep_addr_copied", ""},
    {"dep_rules_title", ""},
    {"dep_rules_1", "{network}"},
    {"dep_rules_2", "{min}"},
    {"dep_rules_3", "{conf}"},
    {"dep_rules_4", ""},
    {"dep_got_it", ""},
    {"dep_claim_title", ""},
    {"dep_claim_hint", ""},
    {"dep_claim_submit", ""},
    {"dep_claim_credited", ""},
    {"dep_claim_confirming", "{conf} {req}"},
    {"dep_claim_unmatched", ""},
    {"dep_claim_submitted", "{status}"},
    {"dep_title", ""},
    {"dep_rules", ""},
    {"dep_security_note", ""},
    {"dep_asset_title", ""},
    {"dep_principal_balance", ""},
    {"dep_asset_sub", ""},
    {"dep_network_title", ""},
    {"dep_recommended", ""},
    {"dep_eta", ""},
    {"dep_min_deposit", ""},
    {"dep_confirmations", ""},
    {"dep_conf_blocks", "{n}"},
    {"dep_receive_addr", ""},
    {"dep_long_term", ""},
    {"dep_scan_hint", ""},
    {"dep_receive_suffix", ""},
    {"dep_copy_addr", ""},
    {"dep_warn_prefix", ""},
    {"dep_warn_suffix", ""},
    {"dep_radar_title", ""},
    {"dep_radar_sub", ""},
    {"dep_recent_records", ""},
    {"dep_no_records", ""},
    {"dep_status_credited", ""},
    {"dep_conf_only", "{n}"},
    {"dep_status_confirming", ""},
    {"dep_conf_progress", "{c} {r}"},
    {"dep_status_unmatched", ""},
    {"dep_below_min", ""},
    {"dep_wallet_pay", ""},
    {"dep_claim_link", ""},
    {"dep_explorer", ""},
    {"dep_credited_toast", "{amount}"},
    {"wm_addr_copied", "{network}"},
    {"wm_title", ""},
    {"wm_intro", ""},
    {"wm_total_deposit", "{n}"},
    {"wm_copy_addr", ""},
    {"wm_go_deposit", ""},
    {"wc_generating", ""},
    {"wc_waiting", ""},
    {"wc_no_account", "{network}"},
    {"wc_connect_failed", ""},
    {"wc_no_wallet", ""},
    {"wc_retry_claim", ""},
    {"wc_retry_broadcast", ""},
    {"wc_pay_unknown", ""},
    {"wc_dismiss", ""},
    {"wc_tx_hash", ""},
    {"wc_acted_note", ""},
    {"wc_session_ended", ""},
    {"wc_outcome_unknown", ""},
    {"wc_bad_signed", ""},
    {"wc_unfit_tx", "{network}"},
    {"wc_broadcast_refused", "{message}"},
    {"wc_err_amount", ""},
    {"wc_building", ""},
    {"wc_confirm_send", ""},
    {"wc_confirm_sign", ""},
    {"wc_broadcasting", ""},
    {"wc_no_result", ""},
    {"wc_claiming", ""},
    {"wc_pay_success", ""},
    {"wc_pay_onchain", "{txid}"},
    {"wc_pay_failed", ""},
    {"wc_title", ""},
    {"wc_unavailable_title", ""},
    {"wc_unavailable_body", ""},
    {"wc_supported", ""},
    {"wc_connect", ""},
    {"wc_copy_link", ""},
    {"wc_link_copied", ""},
    {"wc_disconnect", ""},
    {"wc_amount_label", ""},
    {"wc_amount_hint", ""},
    {"wc_transfer_note", "{network}"},
    {"wc_confirm_pay", ""},
    {"wc_done", ""},
    {"wd_err_amount", ""},
    {"wd_err_addr", "{network}"},
    {"wd_err_over_balance", "{n}"},
    {"wd_outcome_unknown", ""},
    {"wd_confirm_title", ""},
    {"wd_confirm_line1", "{amount} {network}"},
    {"wd_confirm_line2", "{network_fee} {service}"},
    {"wd_confirm_line3", "{arrive}"},
    {"wd_confirm_addr", ""},
    {"wd_confirm_submit", ""},
    {"wd_submitted", ""},
    {"wd_title", ""},
    {"wd_acct_income_full", ""},
    {"wd_acct_principal_full", ""},
    {"wd_income_rule", ""},
    {"wd_principal_rule", ""},
    {"wd_network", ""},
    {"wd_net_trc20", ""},
    {"wd_net_erc20", ""},
    {"wd_net_bep20", ""},
    {"wd_net_arb", ""},
    {"wd_amount", ""},
    {"wd_available", "{n}"},
    {"wd_all", ""},
    {"wd_addr_label", "{network}"},
    {"wd_addr_hint_evm", ""},
    {"wd_addr_hint_tron", ""},
    {"wd_quote_amount", ""},
    {"wd_quote_service", ""},
    {"wd_quote_network", "{network}"},
    {"wd_quote_arrive", ""},
    {"wd_submit", ""},
    {"wd_note", ""},
    {"wd_view_records", ""},
    {"funds_title", ""},
    {"funds_tab_detail", ""},
    {"funds_tab_settle", ""},
    {"funds_tab_commission", ""},
    {"funds_state_approved", ""},
    {"funds_state_paying", ""},
    {"funds_state_paid", ""},
    {"funds_state_payout_failed", ""},
    {"funds_tab_withdraw", ""},
    {"funds_tab_level", ""},
    {"funds_principal", ""},
    {"funds_pending", "{n}"},
    {"funds_income", ""},
    {"funds_empty_detail", ""},
    {"funds_principal_short", ""},
    {"funds_income_short", ""},
    {"funds_balance", ""},
    {"funds_empty_settle", ""},
    {"funds_order_period", "{order} {period}"},
    {"funds_principal_return", "{n}"},
    {"funds_empty_commission", ""},
    {"funds_gen_order", "{gen} {order}"},
    {"funds_commission_meta", "{base} {level} {rate} {time}"},
    {"funds_empty_withdraw", ""},
    {"funds_fee_line", "{network_fee} {service}"},
    {"funds_empty_level", ""},
    {"funds_vip_level", ""},
    {"funds_team_level", ""},
    {"funds_src_purchase", ""},
    {"funds_src_settle", ""},
    {"funds_holding", ""},
    {"funds_people", ""},
    {"prod_title", ""},
    {"prod_empty", ""},
    {"prod_base_daily", ""},
    {"prod_days", ""},
    {"prod_period", ""},
    {"prod_expected_return", ""},
    {"prod_limit_times", "{n}"},
    {"prod_limit_detail", "{n} {used}"},
    {"prod_limit_reached", ""},
    {"prod_total_return", ""},
    {"prod_no_vip", ""},
    {"prod_team_req", "{n}"},
    {"prod_no_team", ""},
    {"prod_err_amount", ""},
    {"prod_prebuy_title", ""},
    {"prod_prebuy_body", ""},
    {"prod_go_bind", ""},
    {"prod_continue_buy", ""},
    {"prod_buy_success", ""},
    {"prod_detail_line", "{days} {method} {rate}"},
    {"prod_range_line", "{max} {min} {team} {vip}"},
    {"prod_need_vip", "{n}"},
    {"prod_need_team", "{n}"},
    {"prod_float_daily", ""},
    {"prod_estimate_one", "{amount}"},
    {"prod_estimate_range", "{max} {min}"},
    {"prod_available", "{amount}"},
    {"prod_remaining", "{n}"},
    {"prod_amount", ""},
    {"prod_note", ""},
    {"prod_confirm_buy", ""},
    {"prod_buy_ok_title", ""},
    {"prod_buy_ok_body", "{amount} {name}"},
    {"prod_buy_ok_expected", ""},
    {"prod_buy_ok_go", ""},
    {"ord_title", ""},
    {"ord_empty", ""},
    {"ord_active", "{n}"},
    {"ord_done", "{n}"},
    {"ord_amount", ""},
    {"ord_actual_rate", ""},
    {"ord_expected_total", ""},
    {"ord_period", "{n}"},
    {"ord_vip_at", "{n}"},
    {"ord_team_at", "{n}"},
    {"ord_lock_bonus", "{n}"},
    {"ord_rule_ver", "{n}"},
    {"ord_effective_at", "{time}"},
    {"ord_expires_at", "{time}"},
    {"ord_detail_title", ""},
    {"ord_progress", ""},
    {"ord_day_of", "{d} {t}"},
    {"ord_periods_done", ""},
    {"ord_period_count", "{n} {t}"},
    {"ord_next_settle", ""},
    {"ord_paid_income", ""},
    {"ord_settlement_list", ""},
    {"ord_no_settlement", ""},
    {"ord_float", "{n}"},
    {"ord_period_n", "{n}"},
    {"ord_settle_meta", "{rate} {time}"},
    {"vip_title", ""},
    {"vip_bonus", "{n}"},
    {"vip_holding", ""},
    {"vip_max_level", ""},
    {"vip_max_congrats", ""},
    {"vip_to_next", "{n}"},
    {"vip_rules_title", ""},
    {"vip_note", ""},
    {"vip_any_holding", ""},
    {"vip_holding_ge", "{n}"},
    {"vip_no_bonus", ""},
    {"vip_bonus_pct", "{n}"},
    {"vip_current", ""},
    {"team_title", ""},
    {"team_level_num", "{n}"},
    {"team_level_label", ""},
    {"team_members_num", "{n}"},
    {"team_members_label", ""},
    {"team_holding_label", ""},
    {"team_to_next", "{holding_gap} {member_gap} {next}"},
    {"team_max_level", ""},
    {"team_rules_title", ""},
    {"team_note", ""},
    {"team_row_req", "{holding} {members}"},
    {"comm_title", ""},
    {"comm_total", ""},
    {"comm_today", "{n}"},
    {"comm_go_withdraw", ""},
    {"comm_go_invite", ""},
    {"comm_my_team_level", ""},
    {"comm_team_level_num", "{n}"},
    {"comm_gen1", ""},
    {"comm_gen2", ""},
    {"comm_gen3", ""},
    {"comm_gen_rebate", "{label}"},
    {"comm_team_meta", "{gap} {holding} {members}"},
    {"comm_team_gap", "{holding_gap} {member_gap} {next}"},
    {"comm_team_max", ""},
    {"comm_records_title", ""},
    {"comm_records_count", "{n}"},
    {"comm_filter_all", ""},
    {"comm_empty", ""},
    {"comm_user_prefix", ""},
    {"comm_gen_badge", "{n}"},
    {"comm_from", "{name}"},
    {"comm_order_meta", "{base} {order} {period} {rate}"},
    {"comm_settle_line", "{create} {settle}"},
    {"comm_credited", ""},
    {"inv_err_empty", ""},
    {"inv_bind_success", ""},
    {"inv_title", ""},
    {"inv_my_code", ""},
    {"inv_share_poster", ""},
    {"inv_poster_preview_title", ""},
    {"inv_poster_sharing", ""},
    {"inv_poster_title", ""},
    {"inv_poster_subtitle", ""},
    {"inv_poster_feature_market", ""},
    {"inv_poster_feature_whale", ""},
    {"inv_poster_feature_voice", ""},
    {"inv_poster_code_label", ""},
    {"inv_poster_scan_hint", ""},
    {"inv_code_copied", ""},
    {"inv_link", ""},
    {"inv_copy_link", ""},
    {"inv_link_copied", ""},
    {"inv_app_link", ""},
    {"inv_app_link_copied", ""},
    {"inv_my_inviter", ""},
    {"inv_bound_fixed", ""},
    {"inv_can_bind", ""},
    {"inv_code_hint", ""},
    {"inv_bind", ""},
    {"inv_cannot_bind", ""},
    {"inv_cannot_bind_default", ""},
    {"inv_rules_title", ""},
    {"inv_rules_body", ""},
    {"phish_notice_code", "{code}"},
    {"phish_notice_generic", ""},
    {"phish_set_now", ""},
    {"phish_login_prompt_title", ""},
    {"phish_login_prompt_body", ""},
    {"phish_later", ""},
    {"ap_copied", ""},
    {"ap_not_set_tap", ""},
};

const KeySpec kGroup5Keys[] = {
    {"cm_title", ""},
    {"cm_notifications", ""},
    {"cm_tab_recommended", ""},
    {"cm_tab_following", ""},
    {"cm_tab_latest", ""},
    {"cm_tab_discover", ""},
    {"cm_empty", ""},
    {"cm_compose", ""},
    {"cm_compose_hint", ""},
    {"cm_publish", ""},
    {"cm_pending_review", ""},
    {"cm_login_hint", ""},
    {"cm_no_notifications", ""},
    {"cm_post", ""},
    {"cm_comments", ""},
    {"cm_no_comments", ""},
    {"cm_comment_hint", ""},
    {"cm_user", ""},
    {"cm_follow", ""},
    {"cm_following", ""},
    {"cm_followers", ""},
    {"cm_following_count", ""},
    {"cm_posts", ""},
    {"cm_no_posts", ""},
    {"cm_add_image", ""},
    {"cm_report", ""},
    {"cm_report_spam", ""},
    {"cm_report_abuse", ""},
    {"cm_report_fraud", ""},
    {"cm_report_porn", ""},
    {"cm_report_other", ""},
    {"cm_report_sent", ""},
    {"cm_search", ""},
    {"cm_search_hint", ""},
    {"cm_search_users", ""},
    {"cm_search_no_result", ""},
    {"cm_mark_all_read", ""},
    {"cm_save_draft", ""},
    {"cm_draft_saved", ""},
    {"cm_drafts", ""},
    {"cm_no_drafts", ""},
    {"cm_edit_profile", ""},
    {"cm_alias", ""},
    {"cm_bio", ""},
    {"cm_visibility", ""},
    {"cm_vis_public", ""},
    {"cm_vis_followers", ""},
    {"cm_vis_private", ""},
    {"cm_block", ""},
    {"cm_unblock", ""},
    {"cm_verified", ""},
    {"cm_topics", ""},
    {"cm_topic_post_count", "{n}"},
    {"cm_no_topics", ""},
    {"cm_topics_hint", ""},
    {"cm_appeals", ""},
    {"cm_appeal_new", ""},
    {"cm_appeal_hint", ""},
    {"cm_no_appeals", ""},
    {"cm_announcements", ""},
    {"cm_no_announcements", ""},
    {"cm_birth_date", ""},
    {"cm_country", ""},
    {"svc_title", ""},
    {"svc_new", ""},
    {"svc_subject", ""},
    {"svc_message_hint", ""},
    {"svc_empty", ""},
    {"svc_status", ""},
    {"ai_src_trial", ""},
    {"ai_src_member", ""},
    {"ai_src_order", ""},
    {"ai_src_invite", ""},
    {"ai_status_line", "{left} {limit} {src} {used}"},
    {"ai_status_member", "{date} {src}"},
    {"ai_status_order", "{src}"},
    {"ai_status_expired", ""},
    {"ai_upgrade_hint", ""},
    {"ai_locked_title", ""},
    {"ai_locked_desc", ""},
    {"ai_open_member_line", "{days} {price}"},
    {"ai_buy_product_hint", ""},
    {"ai_invite_hint", ""},
    {"ai_member_title", ""},
    {"ai_member_desc", "{days} {price}"},
    {"ai_pay_from_balance", ""},
    {"ai_pay_note", ""},
    {"ai_pay_confirm", ""},
    {"ai_pay_success", ""},
    {"ai_pay_unknown", ""},
    {"ai_quota_exceeded", ""},
    {"ai_member_teaser", "{price}"},
    {"ai_activate", ""},
    {"ai_renew", ""},
    {"ai_member_entry", ""},
    {"ai_member_badge", ""},
    {"ai_member_until", "{date}"},
    {"ai_member_since", "{date}"},
    {"ai_member_expires", "{date}"},
    {"ai_renew_title", ""},
    {"ai_renew_desc", "{current} {days} {next}"},
    {"ai_renew_confirm", ""},
    {"ai_buy_success_until", "{date}"},
    {"ai_share_title", ""},
    {"ai_share_tag", ""},
    {"ai_share_story", ""},
    {"ai_share_square", ""},
    {"ai_share_confidence", "{v}"},
    {"ai_share_action", "{v}"},
    {"ai_share_support", ""},
    {"ai_share_resistance", ""},
    {"ai_share_stop_target", ""},
    {"ai_share_scan", ""},
    {"ai_share_invite_code", "{code}"},
    {"ai_share_cta", ""},
    {"ai_share_disclaimer", ""},
    {"ai_share_text", "{coin} {link}"},
    {"ai_share_hint", ""},
    {"ai_share_copy_link", ""},
    {"ai_share_now", ""},
    {"ai_share_copied", ""},
    {"ai_share_failed", ""},
    {"ai_share_saved_hint", "{path}"},
    {"ai_share_load_failed", ""},
    {"ai_share_price", ""},
    {"ai_live_price", "{chg} {p} {t}"},
    {"ai_share_trend", ""},
    {"ai_share_pattern", ""},
    {"ai_share_volume", ""},
    {"ai_share_signal", ""},
    {"ai_share_risk", ""},
    {"chat_requests", ""},
    {"chat_accept", ""},
    {"chat_reject", ""},
    {"chat_pin", ""},
    {"chat_unpin", ""},
    {"chat_mute", ""},
    {"chat_unmute", ""},
    {"chat_recall", ""},
    {"chat_recall_failed", ""},
    {"chat_search_messages", ""},
    {"chat_search_no_result", ""},
    {"grp_settings", ""},
    {"grp_announcement", ""},
    {"grp_announcement_hint", ""},
    {"grp_join_mode", ""},
    {"grp_join_open", ""},
    {"grp_join_approval", ""},
    {"grp_join_invite", ""},
    {"grp_mute_all", ""},
    {"grp_join_requests", ""},
    {"grp_mute_10", ""},
    {"grp_mute_60", ""},
    {"grp_promote", ""},
    {"grp_demote", ""},
    {"grp_muted", ""},
    {"grp_updated", ""},
    {"grp_invite_link", ""},
    {"grp_transfer", ""},
    {"grp_dissolve", ""},
    {"grp_dissolve_confirm", ""},
    {"grp_search_members", ""},
    {"call_err_busy", ""},
    {"call_err_network", ""},
    {"call_no_answer", ""},
    {"call_rejected", ""},
    {"call_canceled_by_peer", ""},
    {"call_ended_peer", ""},
    {"call_peer_offline", ""},
    {"call_err_too_frequent", ""},
    {"call_err_not_friend", ""},
    {"call_failed_to_start", ""},
    {"call_no_audio_path", ""},
    {"call_conn_lost", ""},
    {"call_conn_timeout", ""},
    {"call_minimize", ""},
    {"call_diagnostics", ""},
    {"call_diag_close", ""},
    {"call_diag_copy", ""},
    {"call_diag_copied", ""},
    {"call_user_fallback", "{id}"},
    {"a11y_voice_call", ""},
    {"a11y_voice_message", ""},
    {"a11y_hold_to_record", ""},
    {"a11y_attach", ""},
    {"a11y_new_message", "{name} {text}"},
    {"a11y_message_sent", ""},
    {"a11y_unread", "{n}"},
    {"a11y_switch_pair", ""},
    {"a11y_bid_level", "{price} {amount}"},
    {"a11y_ask_level", "{price} {amount}"},
    {"a11y_trade_buy", "{time} {price} {amount}"},
    {"a11y_trade_sell", "{time} {price} {amount}"},
    {"a11y_market_rows", ""},
    {"msg_image", ""},
    {"msg_audio", ""},
    {"msg_video", ""},
    {"nav_group_market", ""},
    {"nav_group_content", ""},
    {"nav_group_account", ""},
    {"nav_market", ""},
    {"nav_deposit", ""},
    {"nav_withdraw", ""},
    {"nav_assets", ""},
    {"nav_overview", ""},
    {"nav_multi", ""},
    {"nav_liquidation", ""},
    {"nav_whale", ""},
    {"nav_funding_rate", ""},
    {"submit", ""},
    {"copy", ""},
    {"common_retry", ""},
    {"request_failed", ""},
    {"forced_logout", ""},
    {"a11y_back", ""},
    {"a11y_views", "{n}"},
    {"a11y_close", ""},
    {"a11y_refresh", ""},
    {"a11y_send", ""},
    {"a11y_more", ""},
    {"a11y_like", ""},
    {"a11y_liked", ""},
    {"a11y_bookmark", ""},
    {"a11y_bookmarked", ""},
    {"list_left_out", "{shown} {total}"},
    {"a11y_previous_day", ""},
    {"a11y_next_day", ""},
};

const KeySpec kBaseKeys[] = {
    {"app_name", ""},
    {"nav_home", ""},
    {"nav_news", ""},
    {"nav_team", ""},
    {"nav_chat", ""},
    {"nav_mine", ""},
    {"nav_finance", ""},
    {"user_center", ""},
    {"tab_profile", ""},
    {"tab_security", ""},
    {"tab_preference", ""},
    {"home_tab_overview", ""},
    {"home_tab_market", ""},
    {"home_tab_terminal", ""},
    {"home_tab_liquidation", ""},
    {"home_tab_whale", ""},
    {"home_tab_funding", ""},
    {"news", ""},
    {"flash", ""},
    {"notice", ""},
    {"share", ""},
    {"view", ""},
    {"coming_soon", ""},
    {"cancel", ""},
    {"save", ""},
    {"confirm", ""},
    {"exit", ""},
    {"enabled", ""},
    {"disabled", ""},
    {"update_failed", ""},
    {"status_set", ""},
    {"status_unset", ""},
    {"status_bound", ""},
    {"status_unbound", ""},
    {"change_avatar_hint", ""},
    {"nickname", ""},
    {"nickname_hint", ""},
    {"nickname_updated", ""},
    {"edit_nickname", ""},
    {"username", ""},
    {"email", ""},
    {"logout", ""},
    {"logout_confirm", ""},
    {"avatar_updated", ""},
    {"avatar_too_large", ""},
    {"avatar_upload_failed", ""},
    {"sec_account", ""},
    {"sec_login_password", ""},
    {"sec_fund_password", ""},
    {"sec_2fa", ""},
    {"sec_device_verify", ""},
    {"sec_email_verify", ""},
    {"sec_phone_verify", ""},
    {"sec_devices", ""},
    {"sec_anti_phishing", ""},
    {"delete_account", ""},
    {"delete_account_warn", ""},
    {"delete_account_pw_hint", ""},
    {"delete_account_confirm", ""},
    {"report", ""},
    {"report_title", ""},
    {"report_spam", ""},
    {"report_abuse", ""},
    {"report_fraud", ""},
    {"report_porn", ""},
    {"report_other", ""},
    {"report_done", ""},
    {"block_user", ""},
    {"block_title", ""},
    {"block_confirm", "{name}"},
    {"block_confirm_btn", ""},
    {"block_done", ""},
    {"blocked_users", ""},
    {"blocked_empty", ""},
    {"unblock", ""},
    {"unblock_done", ""},
    {"cp_title", ""},
    {"cp_old", ""},
    {"cp_new", ""},
    {"cp_confirm", ""},
    {"cp_submit", ""},
    {"cp_err_mismatch", ""},
    {"cp_err_short", ""},
    {"cp_done", ""},
    {"fp_title", ""},
    {"fp_new", ""},
    {"fp_old", ""},
    {"fp_confirm", ""},
    {"fp_login_pw", ""},
    {"fp_err_6", ""},
    {"fp_done", ""},
    {"totp_title", ""},
    {"totp_scan_hint", ""},
    {"totp_copy", ""},
    {"totp_copied", ""},
    {"totp_code", ""},
    {"totp_bind", ""},
    {"totp_unbind", ""},
    {"totp_bound", ""},
    {"totp_unbound", ""},
    {"ap_title", ""},
    {"ap_hint", ""},
    {"ap_input", ""},
    {"ap_done", ""},
    {"dev_title", ""},
    {"dev_current", ""},
    {"dev_offline", ""},
    {"dev_offline_confirm", ""},
    {"dev_empty", ""},
    {"dev_last", ""},
    {"pref_price_alert", ""},
    {"pref_general", ""},
    {"pref_language", ""},
    {"pref_currency", ""},
    {"pref_price_color", ""},
    {"pref_notify", ""},
    {"pref_about", ""},
    {"pref_notify_market", ""},
    {"pref_notify_notice", ""},
    {"color_green_up", ""},
    {"color_red_up", ""},
    {"language_select", ""},
    {"pa_new", ""},
    {"pa_symbol", ""},
    {"pa_up", ""},
    {"pa_down", ""},
    {"pa_target", ""},
    {"pa_add", ""},
    {"pa_triggered", ""},
    {"pa_empty", ""},
    {"pa_type_price", ""},
    {"pa_type_percent", ""},
    {"pa_percent_hint", ""},
    {"pa_err_percent", ""},
    {"pa_baseline", ""},
    {"pa_err_symbol", ""},
    {"pa_err_price", ""},
    {"pa_added", ""},
    {"pa_del_confirm", ""},
    {"pa_del_ok", ""},
    {"whale_notify", ""},
    {"whale_notify_desc", ""},
    {"whale_min_usd", ""},
    {"whale_saved", ""},
    {"live_watch", ""},
    {"live_watch_on", ""},
    {"live_watch_off", ""},
    {"live_watch_unsupported", ""},
    {"invite_recognized", ""},
    {"friend_request_body", "{name}"},
    {"deposit_credited_title", ""},
    {"deposit_credited_body", "{amount} {network}"},
    {"peer_default", ""},
    {"login_gate_title", "{name}"},
    {"login_gate_sub", ""},
    {"go_login", ""},
    {"ai_title", ""},
    {"ai_ask_something", ""},
    {"ai_ask_hint", ""},
    {"ai_q1", ""},
    {"ai_q2", ""},
    {"ai_q3", ""},
    {"ai_q4", ""},
    {"ai_input_hint", ""},
    {"ai_send", ""},
    {"ai_stop", ""},
    {"ai_thinking", ""},
    {"ai_disclaimer", ""},
    {"ai_empty_reply", ""},
    {"ai_conn_fail", ""},
    {"ai_analysis", ""},
    {"ai_report_title", ""},
    {"ai_analyzing", ""},
    {"ai_retry", ""},
    {"ai_insufficient", ""},
    {"ai_unavailable", ""},
    {"ai_cached_badge", ""},
    {"ai_sec_trend", ""},
    {"ai_sec_patterns", ""},
    {"ai_sec_levels", ""},
    {"ai_sec_volume", ""},
    {"ai_sec_signal", ""},
    {"ai_dir_bullish", ""},
    {"ai_dir_bearish", ""},
    {"ai_dir_neutral", ""},
    {"ai_act_buy", ""},
    {"ai_act_sell", ""},
    {"ai_act_hold", ""},
    {"ai_confidence", "{v}"},
    {"ai_support", ""},
    {"ai_resistance", ""},
    {"ai_stop_loss", ""},
    {"ai_take_profit", ""},
};

// Texts as the product gives them, byte for byte; nullptr where none is given.
struct GivenTexts {
  const char* key;
  std::array<const char*, 8> texts;  // zh-CN zh-TW en ja ko es pt hi
};

const GivenTexts kGivenTexts[] = {
    {"login_welcome_back",
     {"欢迎回到 Tidewell", "歡迎回到 Tidewell", "Welcome back to Tidewell", "Tidewellへようこそ", "Tidewell에 오신 것을 환영합니다", "Bienvenido de nuevo a Tidewell", "Bem-vindo de volta ao Tidewell", "Tidewell में वापसी पर स्वागत है"}},
    {"login_totp_hint",
     {"谷歌验证码（6 位）", "谷歌驗證碼（6 位）", "Authenticator code (6 digits)", "認証コード（6桁）", "인증 코드 (6자리)", "Código de autenticación (6 dígitos)", "Código do autenticador (6 dígitos)", "प्रमाणक कोड (6 अंक)"}},
    {"forgot_err_pwd_short",
     {"密码至少 8 位", "密碼至少 8 位", "Password must be at least 8 characters", "パスワードは8文字以上必要です", "비밀번호는 8자 이상이어야 합니다", "La contraseña debe tener al menos 8 caracteres", "A senha deve ter pelo menos 8 caracteres", "पासवर्ड कम से कम 8 अक्षरों का होना चाहिए"}},
    {"assets_commission_sub",
     {"订单#{order} 第{period}期 · 比例 {rate}%", "訂單#{order} 第{period}期 · 比例 {rate}%", "Order#{order} Period {period} · Rate {rate}%", "注文#{order} 第{period}期 · 比率 {rate}%", "주문#{order} {period}기 · 비율 {rate}%", "Pedido#{order} Período {period} · Tasa {rate}%", "Pedido#{order} Período {period} · Taxa {rate}%", "ऑर्डर#{order} अवधि {period} · दर {rate}%"}},
    {"assets_commission_from",
     {"来自 {name} · {gen}代返佣", "來自 {name} · {gen}代返佣", "From {name} · Gen {gen} commission", "{name} より · {gen}代報酬", "{name} · {gen}대 커미션", "De {name} · Comisión gen {gen}", "De {name} · Comissão gen {gen}", "{name} से · जन {gen} कमीशन"}},
    {"chat_reply_to",
     {"回复 {name}", "回覆 {name}", "Reply to {name}", "{name} に返信", "{name}에게 답장", "Responder a {name}", "Responder a {name}", "{name} को जवाब दें"}},
    {"assets_people",
     {"{n} 人", "{n} 人", "{n}", "{n} 人", "{n}명", "{n}", "{n}", "{n}"}},
    {"assets_team_level",
     {"团队 {n} 级", "團隊 {n} 級", "Team Lv{n}", "チーム Lv{n}", "팀 Lv{n}", "Equipo Nv{n}", "Equipe Nv{n}", "टीम Lv{n}"}},
    {"assets_available",
     {"可用: ", "可用: ", "Available: ", "利用可能: ", "사용 가능: ", "Disponible: ", "Disponível: ", "उपलब्ध: "}},
    {"login_agree_prefix",
     {"我已阅读并同意", "我已閱讀並同意", "I have read and agree to the ", "確認の上、同意します ", "읽었으며 동의합니다 ", "He leído y acepto los ", "Li e concordo com os ", "मैंने पढ़ लिया है और सहमत हूँ "}},
    {"login_terms",
     {"《用户协议》", "《使用者協議》", "Terms of Service", "利用規約", "이용약관", "Términos de servicio", "Termos de Serviço", "सेवा की शर्तें"}},
    {"login_agree_and",
     {"和", "和", " and ", "と", " 및 ", " y la ", " e a ", " और "}},
    {"login_privacy",
     {"《隐私政策》", "《隱私政策》", "Privacy Policy", "プライバシーポリシー", "개인정보 처리방침", "Política de privacidad", "Política de Privacidade", "गोपनीयता नीति"}},
    {"chat_delete_conversation_hint",
     {"删除后聊天记录将从列表隐藏", "刪除後聊天記錄將從列表隱藏", "Chat history will be hidden from the list", "削除後、履歴はリストから非表示になります", "삭제 후 채팅 기록이 목록에서 숨겨집니다", "El historial se ocultará de la lista", "O histórico ficará oculto da lista", "हटाने के बाद चैट इतिहास सूची से छिप जाएगा"}},
    {"ov_whale_body",
     {"巨鲸地址 {addr} 在 Hyperliquid {verb} {symbol}，仓位规模约 {usd}。", "巨鯨地址 {addr} 在 Hyperliquid {verb} {symbol}，倉位規模約 {usd}。", "Whale {addr} {verb} {symbol} on Hyperliquid, position ~{usd}.", "クジラ {addr} が Hyperliquid で {symbol} を{verb}、ポジション規模は約 {usd}。", "고래 {addr}가 Hyperliquid에서 {symbol} {verb}, 포지션 규모 약 {usd}.", "La ballena {addr} {verb} {symbol} en Hyperliquid, posición ~{usd}.", "A baleia {addr} {verb} {symbol} na Hyperliquid, posição ~{usd}.", "व्हेल {addr} ने Hyperliquid पर {symbol} {verb}, पोज़ीशन ~{usd}।"}},
    {"term_alt_change",
     {"24H {sign}{n} 点", "24H {sign}{n} 點", "24H {sign}{n} pts", "24H {sign}{n} 点", "24H {sign}{n}포인트", "24H {sign}{n} pts", "24H {sign}{n} pts", "24H {sign}{n} अंक"}},
    {"term_alt_gap_mock",
     {"距山寨爆发差 37 点", "距山寨爆發差 37 點", "37 pts to alt breakout", "アルト急騰まであと 37 点", "알트 급등까지 37포인트", "A 37 pts del boom de alts", "A 37 pts do boom das alts", "अल्ट ब्रेकआउट से 37 अंक दूर"}},
    {"liq_long_short_pct",
     {"多单 {long}% · 空单 {short}%", "多單 {long}% · 空單 {short}%", "Long {long}% · Short {short}%", "ロング {long}% · ショート {short}%", "롱 {long}% · 숏 {short}%", "Long {long}% · Short {short}%", "Long {long}% · Short {short}%", "लॉन्ग {long}% · शॉर्ट {short}%"}},
    {"term_liq_count",
     {"{n} 笔", "{n} 筆", "{n}", "{n} 件", "{n}건", "{n}", "{n}", "{n}"}},
    {"time_minutes_ago",
     {"{n}分钟前", "{n}分鐘前", "{n}m ago", "{n}分前", "{n}분 전", "hace {n} min", "há {n} min", "{n} मिनट पहले"}},
    {"fund_arb_formula",
     {"年化 = 8H费率×1095", "年化 = 8H費率×1095", "APY = 8H rate × 1095", "年率 = 8時間レート × 1095", "연율 = 8시간 수수료 × 1095", "APY = tasa 8H × 1095", "APY = taxa 8H × 1095", "APY = 8H रेट × 1095"}},
    {"fund_settle_cycle",
     {"结算周期 UTC 00/08/16", "結算週期 UTC 00/08/16", "Settlement cycle UTC 00/08/16", "決済サイクル UTC 00/08/16", "정산 주기 UTC 00/08/16", "Ciclo de liquidación UTC 00/08/16", "Ciclo de liquidação UTC 00/08/16", "सेटलमेंट साइकिल UTC 00/08/16"}},
    {"liq_ge_1k",
     {"≥ 1千", "≥ 1千", "≥ 1K", "≥ 1千", "≥ 1천", "≥ 1K", "≥ 1K", "≥ 1K"}},
    {"liq_ge_1w",
     {"≥ 1万", "≥ 1萬", "≥ 10K", "≥ 1万", "≥ 1만", "≥ 10K", "≥ 10K", "≥ 10K"}},
    {"liq_ge_10w",
     {"≥ 10万", "≥ 10萬", "≥ 100K", "≥ 10万", "≥ 10만", "≥ 100K", "≥ 100K", "≥ 100K"}},
    {"liq_ge_100w",
     {"≥ 100万", "≥ 100萬", "≥ 1M", "≥ 100万", "≥ 100만", "≥ 1M", "≥ 1M", "≥ 1M"}},
    {"liq_summary_24h_pre",
     {"最近24小时共记录 ", "最近24小時共記錄 ", "In the last 24h, ", "直近24時間で ", "최근 24시간 동안 ", "En las últimas 24h, ", "Nas últimas 24h, ", "पिछले 24 घंटों में "}},
    {"liq_summary_24h_mid",
     {"，爆仓总金额为 ", "，爆倉總金額為 ", " totaling ", "、清算総額は ", ", 총 청산 금액은 ", " con un total de ", " totalizando ", " कुल "}},
    {"liq_all_short",
     {"全", "全", "All", "全", "전체", "T", "T", "सभी"}},
    {"delete",
     {"删除", "刪除", "Delete", "削除", "삭제", "Eliminar", "Excluir", "हटाएँ"}},
    {"news_flash_24",
     {"7×24 快讯", "7×24 快訊", "7×24 Flash", "7×24 速報", "7×24 속보", "Flash 7×24", "Flash 7×24", "7×24 फ़्लैश"}},
    {"news_streaming",
     {"/ 自动流送中", "/ 自動流送中", "/ Live", "/ 自動配信中", "/ 자동 스트리밍 중", "/ En vivo", "/ Ao vivo", "/ लाइव"}},
    {"news_view_replies",
     {"查看 {n} 条回复", "查看 {n} 條回覆", "View {n} replies", "{n} 件の返信を見る", "답글 {n}개 보기", "Ver {n} respuestas", "Ver {n} respostas", "{n} उत्तर देखें"}},
    {"news_anon_initial",
     {"匿", "匿", "A", "匿", "익", "A", "A", "गु"}},
    {"news_no_comments",
     {"暂无评论, 来抢沙发", "暫無評論, 來搶沙發", "No comments yet, be the first", "コメントはまだありません", "댓글이 없습니다. 첫 댓글을 남겨보세요", "Sin comentarios, sé el primero", "Sem comentários, seja o primeiro", "अभी कोई टिप्पणी नहीं, पहले बनें"}},
    {"cal_weekdays",
     {"一,二,三,四,五,六,日", "一,二,三,四,五,六,日", "Mon,Tue,Wed,Thu,Fri,Sat,Sun", "月,火,水,木,金,土,日", "월,화,수,목,금,토,일", "lun,mar,mié,jue,vie,sáb,dom", "seg,ter,qua,qui,sex,sáb,dom", "सोम,मंगल,बुध,गुरु,शुक्र,शनि,रवि"}},
    {"cal_date_label",
     {"{date} 星期{week}", "{date} 星期{week}", "{date} {week}", "{date} ({week})", "{date} {week}", "{date} {week}", "{date} {week}", "{date} {week}"}},
    {"cal_history",
     {"历史走势 (近 {n} 期)", "歷史走勢 (近 {n} 期)", "History (last {n})", "過去の推移 (直近 {n} 期)", "과거 추이 (최근 {n}건)", "Historial (últimos {n})", "Histórico (últimos {n})", "इतिहास (पिछले {n})"}},
    {"mktd_high_24h",
     {"24H 最高", "24H 最高", "24H High", "24H 高値", "24H 최고", "Máx 24H", "Máx 24H", "24H उच्च"}},
    {"mktd_price_usdt",
     {"价格 (USDT)", "價格 (USDT)", "Price (USDT)", "価格 (USDT)", "가격 (USDT)", "Precio (USDT)", "Preço (USDT)", "मूल्य (USDT)"}},
    {"mktd_amount",
     {"数量 ({symbol})", "數量 ({symbol})", "Amount ({symbol})", "数量 ({symbol})", "수량 ({symbol})", "Cantidad ({symbol})", "Quantidade ({symbol})", "मात्रा ({symbol})"}},
    {"frd_delete_friend_hint",
     {"确定删除好友 {name} 吗?", "確定刪除好友 {name} 嗎?", "Delete friend {name}?", "友達 {name} を削除しますか?", "친구 {name}을(를) 삭제하시겠습니까?", "¿Eliminar al amigo {name}?", "Excluir o amigo {name}?", "क्या दोस्त {name} को हटाएँ?"}},
    {"grp_remove_member_hint",
     {"将「{name}」移出群聊?", "將「{name}」移出群聊?", "Remove \"{name}\" from the group?", "「{name}」をグループから削除しますか?", "\"{name}\"을(를) 그룹에서 제거하시겠습니까?", "¿Eliminar a \"{name}\" del grupo?", "Remover \"{name}\" do grupo?", "क्या \"{name}\" को समूह से हटाएँ?"}},
    {"call_invite",
     {"邀请你语音通话", "邀請你語音通話", "Invites you to a voice call", "音声通話に招待しています", "음성 통화 초대", "Te invita a una llamada de voz", "Convida você para uma chamada de voz", "आपको वॉयस कॉल के लिए आमंत्रित कर रहा है"}},
    {"dep_rules_2",
     {"单笔最低充值 {min} USDT, 低于此金额将无法到账且不予退回。", "單筆最低充值 {min} USDT, 低於此金額將無法到賬且不予退回。", "Minimum deposit is {min} USDT per transaction. Amounts below this will not be credited or refunded.", "1回の最低入金額は{min} USDTです。これ未満は着金せず返金もされません。", "1회 최소 입금액은 {min} USDT입니다. 이 미만은 입금되지 않으며 환불되지 않습니다.", "El depósito mínimo es {min} USDT por transacción. Montos menores no se acreditarán ni reembolsarán.", "O depósito mínimo é {min} USDT por transação. Valores abaixo disso não serão creditados nem reembolsados.", "प्रति लेनदेन न्यूनतम जमा {min} USDT है। इससे कम राशि क्रेडिट या रिफंड नहीं होगी।"}},
    {"dep_rules_3",
     {"充值需 {conf} 个区块确认后到账, 请耐心等待。", "充值需 {conf} 個區塊確認後到賬, 請耐心等待。", "Deposits are credited after {conf} block confirmations. Please wait patiently.", "入金は{conf}回のブロック確認後に着金します。しばらくお待ちください。", "입금은 {conf}개의 블록 확인 후 입금됩니다. 잠시만 기다려 주세요.", "Los depósitos se acreditan tras {conf} confirmaciones de bloque. Espera pacientemente.", "Os depósitos são creditados após {conf} confirmações de bloco. Aguarde pacientemente.", "जमा {conf} ब्लॉक पुष्टि के बाद क्रेडिट होता है। कृपया धैर्य रखें।"}},
    {"dep_rules_4",
     {"请勿向该地址充值任何非 USDT 资产, 否则资产将无法找回。", "請勿向該地址充值任何非 USDT 資產, 否則資產將無法找回。", "Do not deposit any non-USDT assets to this address, otherwise they cannot be recovered.", "このアドレスにUSDT以外の資産を入金しないでください。回復できません。", "이 주소로 USDT가 아닌 자산을 입금하지 마세요. 복구할 수 없습니다.", "No deposites activos que no sean USDT a esta dirección, no podrán recuperarse.", "Não deposite ativos que não sejam USDT neste endereço, pois não poderão ser recuperados.", "इस पते पर USDT के अलावा अन्य एसेट जमा न करें, वरना उन्हें वापस नहीं पाया जा सकता।"}},
    {"dep_claim_confirming",
     {"已找到交易, 确认中 ({conf}/{req})", "已找到交易, 確認中 ({conf}/{req})", "Transaction found, confirming ({conf}/{req})", "トランザクションが見つかりました、確認中({conf}/{req})", "트랜잭션 발견, 확인 중 ({conf}/{req})", "Transacción encontrada, confirmando ({conf}/{req})", "Transação encontrada, confirmando ({conf}/{req})", "लेनदेन मिला, पुष्टि हो रही है ({conf}/{req})"}},
    {"dep_warn_prefix",
     {"请确认您选择了 ", "請確認您選擇了 ", "Please confirm you selected ", "選択したネットワークが", "선택한 네트워크가 ", "Confirma que seleccionaste ", "Confirme que você selecionou ", "कृपया पुष्टि करें कि आपने चुना है "}},
    {"dep_warn_suffix",
     {" 网络, 选错网络资产将无法找回。", " 網路, 選錯網路資產將無法找回。", " network. Assets sent via the wrong network cannot be recovered.", "であることを確認してください。間違ったネットワークの資産は回復できません。", "인지 확인하세요. 잘못된 네트워크로 본낸 자산은 복구할 수 없습니다.", ". Los activos enviados por la red incorrecta no se pueden recuperar.", ". Ativos enviados pela rede errada não podem ser recuperados.", " नेटवर्क। गलत नेटवर्क से भेजी गई एसेट वापस नहीं पाई जा सकती।"}},
    {"wd_income_rule",
     {"收益账户可随时提现", "收益帳戶可隨時提現", "Income account can be withdrawn anytime", "収益口座はいつでも出金可能", "수익 계정은 언제든 출금 가능", "La cuenta de ingresos se puede retirar en cualquier momento", "A conta de rendimentos pode ser sacada a qualquer momento", "आय खाता कभी भी निकाला जा सकता है"}},
    {"wd_principal_rule",
     {"本金到期后可提现", "本金到期後可提現", "Principal can be withdrawn after maturity", "元本は満期後に出金可能", "원금은 만기 후 출금 가능", "El principal se puede retirar al vencimiento", "O principal pode ser sacado após o vencimento", "मूलधन परिपक्वता के बाद निकाला जा सकता है"}},
    {"wd_addr_hint_tron",
     {"以 T 开头的地址", "以 T 開頭的地址", "Address starting with T", "Tで始まるアドレス", "T로 시작하는 주소", "Dirección que empieza con T", "Endereço começando com T", "T से शुरू होने वाला पता"}},
    {"wd_confirm_line2",
     {"手续费: {service} + 网络费: {network_fee}", "手續費: {service} + 網路費: {network_fee}", "Service fee: {service} + Network fee: {network_fee}", "手数料: {service} + ネットワーク手数料: {network_fee}", "수수료: {service} + 네트워크 수수료: {network_fee}", "Comisión: {service} + Comisión de red: {network_fee}", "Taxa de serviço: {service} + Taxa de rede: {network_fee}", "सेवा शुल्क: {service} + नेटवर्क शुल्क: {network_fee}"}},
    {"prod_detail_line",
     {"日化 {rate}% · 期限 {days} 天 · {method}", "日化 {rate}% · 期限 {days} 天 · {method}", "Daily {rate}% · {days} days · {method}", "日利{rate}% · 期間{days}日 · {method}", "일일 {rate}% · 기간 {days}일 · {method}", "Diario {rate}% · {days} días · {method}", "Diário {rate}% · {days} dias · {method}", "दैनिक {rate}% · {days} दिन · {method}"}},
    {"prod_range_line",
     {"额度 {min}~{max} USDT {vip} {team}", "額度 {min}~{max} USDT {vip} {team}", "Amount {min}~{max} USDT {vip} {team}", "金額 {min}~{max} USDT {vip} {team}", "금액 {min}~{max} USDT {vip} {team}", "Monto {min}~{max} USDT {vip} {team}", "Valor {min}~{max} USDT {vip} {team}", "राशि {min}~{max} USDT {vip} {team}"}},
    {"comm_team_gap",
     {"距 {next} 级还差 {member_gap} 人/{holding_gap} 持仓", "距 {next} 級還差 {member_gap} 人/{holding_gap} 持倉", "{member_gap} members / {holding_gap} holding to Lv{next}", "Lv{next}まであと{member_gap}人/{holding_gap}保有", "Lv{next}까지 {member_gap}명/{holding_gap} 보유 남음", "{member_gap} miembros / {holding_gap} tenencia para Nv{next}", "{member_gap} membros / {holding_gap} posse para Nv{next}", "Lv{next} के लिए {member_gap} सदस्य / {holding_gap} होल्डिंग शेष"}},
    {"phish_later",
     {"7 天后再说", "7 天後再說", "Remind me in 7 days", "7日後に通知", "7일 후 알림", "Recordar en 7 días", "Lembrar em 7 dias", "7 दिन बाद याद दिलाएं"}},
    {"inv_poster_subtitle",
     {"扫码加入 Tidewell，查看实时行情与巨鲸异动", "掃碼加入 Tidewell，查看實時行情與巨鯨異動", "Scan to join Tidewell for live markets and whale alerts", "スキャンしてTidewellに参加し、リアルタイム相場と巨鯨アラートを確認", "스캔하여 Tidewell에 가입하고 실시간 시세와 고래 알림을 확인하세요", "Escanea para unirte a Tidewell y ver mercados y alertas de ballenas", "Escaneie para entrar no Tidewell e ver mercados e alertas de baleias", "Tidewell से जुड़ने और लाइव मार्केट व व्हेल अलर्ट देखने के लिए स्कैन करें"}},
    {"cm_title",
     {"星球", "星球", "Planet", "プラネット", "플래닛", "Planeta", "Planeta", "प्लैनेट"}},
    {"cm_topics_hint",
     {"话题标签，最多 3 个，用逗号分隔", "話題標籤，最多 3 個，用逗號分隔", "Topic tags, up to 3, comma separated", "トピックタグ（最大3個、カンマ区切り）", "토픽 태그 최대 3개, 쉼표로 구분", "Etiquetas de tema, hasta 3, separadas por comas", "Tags de tópico, até 3, separadas por vírgula", "विषय टैग, अधिकतम 3, कॉमा से अलग"}},
    {"chat_recall_failed",
     {"撤回失败（超过 2 分钟或网络异常）", "撤回失敗（超過 2 分鐘或網路異常）", "Recall failed (over 2 minutes or network error)", "取り消し失敗（2分超過または通信エラー）", "회수 실패(2분 초과 또는 네트워크 오류)", "No se pudo retirar (más de 2 min o error de red)", "Falha ao retirar (mais de 2 min ou erro de rede)", "वापस लेना विफल (2 मिनट से अधिक या नेटवर्क त्रुटि)"}},
    {"grp_mute_10",
     {"禁言 10 分钟", "禁言 10 分鐘", "Mute 10 min", "10分ミュート", "10분 음소거", "Silenciar 10 min", "Silenciar 10 min", "10 मिनट म्यूट"}},
    {"grp_mute_60",
     {"禁言 1 小时", "禁言 1 小時", "Mute 1 hour", "1時間ミュート", "1시간 음소거", "Silenciar 1 hora", "Silenciar 1 hora", "1 घंटा म्यूट"}},
    {"ai_quota_exceeded",
     {"今日次数已用完，明天 00:00 重置", "今日次數已用完，明天 00:00 重置", "Daily limit reached — resets at 00:00", "本日の上限に達しました。00:00 にリセットされます", "오늘 한도를 모두 사용했습니다. 00:00에 초기화됩니다", "Límite diario alcanzado — se reinicia a las 00:00", "Limite diário atingido — reinicia à 00:00", "दैनिक सीमा पूरी — 00:00 पर रीसेट"}},
    {"ai_invite_hint",
     {"邀请好友注册，+3 天", "邀請好友註冊，+3 天", "Invite a friend — +3 days", "友だちを招待して +3 日", "친구 초대 시 +3일", "Invita a un amigo — +3 días", "Convide um amigo — +3 dias", "मित्र आमंत्रित करें — +3 दिन"}},
    {"ai_pay_note",
     {"本金与收益余额均可支付；开通后不支持退款。", "本金與收益餘額均可支付；開通後不支援退款。", "Principal and income balance both accepted. No refunds after activation.", "元本・収益残高のどちらでも支払えます。開通後の返金はありません。", "원금·수익 잔액 모두 사용 가능하며, 개설 후 환불은 불가합니다.", "Se acepta saldo principal y de ingresos. Sin reembolsos tras la activación.", "Aceita saldo principal e de rendimentos. Sem reembolso após ativação.", "मूलधन और आय बैलेंस दोनों स्वीकार्य। सक्रियण के बाद कोई रिफ़ंड नहीं।"}},
    {"ai_status_line",
     {"{src} · 今日 {used}/{limit} 次 · 剩余 {left} 次", "{src} · 今日 {used}/{limit} 次 · 剩餘 {left} 次", "{src} · {used}/{limit} today · {left} left", "{src} · 本日 {used}/{limit} 回 · 残り {left} 回", "{src} · 오늘 {used}/{limit}회 · 남은 {left}회", "{src} · {used}/{limit} hoy · quedan {left}", "{src} · {used}/{limit} hoje · restam {left}", "{src} · आज {used}/{limit} · शेष {left}"}},
    {"ai_renew_desc",
     {"当前会员有效期至 {current}。确认续费后叠加 {days} 天，新到期时间 {next}。", "目前會員有效期至 {current}。確認續費後疊加 {days} 天，新到期時間 {next}。", "Current membership is valid until {current}. Renewing adds {days} days — new expiry {next}.", "現在の有効期限は {current} です。更新すると {days} 日追加され、新しい期限は {next} になります。", "현재 멤버십은 {current}까지입니다. 갱신하면 {days}일이 추가되어 새 만료일은 {next}입니다.", "La membresía actual vence el {current}. Al renovar se añaden {days} días — nueva fecha {next}.", "A assinatura atual é válida até {current}. Renovar adiciona {days} dias — novo vencimento {next}.", "वर्तमान सदस्यता {current} तक है। नवीनीकरण से {days} दिन जुड़ेंगे — नई समाप्ति {next}।"}},
    {"ai_live_price",
     {"现价 {p} · {chg} · 更新 {t}", "現價 {p} · {chg} · 更新 {t}", "Price {p} · {chg} · updated {t}", "現在値 {p} · {chg} · {t} 更新", "현재가 {p} · {chg} · {t} 갱신", "Precio {p} · {chg} · {t}", "Preço {p} · {chg} · {t}", "मूल्य {p} · {chg} · {t}"}},
    {"ai_share_story",
     {"竖版 9:16", "直式 9:16", "Story 9:16", "縦 9:16", "세로 9:16", "Vertical 9:16", "Vertical 9:16", "वर्टिकल 9:16"}},
    {"ai_share_square",
     {"方版 1:1", "方形 1:1", "Square 1:1", "正方形 1:1", "정사각 1:1", "Cuadrado 1:1", "Quadrado 1:1", "स्क्वायर 1:1"}},
    {"ai_share_text",
     {"Tidewell AI 分析：{coin}。一起用 AI 看盘：{link}", "Tidewell AI 分析：{coin}。一起用 AI 看盤：{link}", "Tidewell AI analysis: {coin}. Join me: {link}", "Tidewell AI分析：{coin}。一緒に：{link}", "Tidewell AI 분석: {coin}. 함께 보기: {link}", "Análisis IA de Tidewell: {coin}. Únete: {link}", "Análise IA do Tidewell: {coin}. Participe: {link}", "Tidewell AI विश्लेषण: {coin}। जुड़ें: {link}"}},
    {"request_failed",
     {"请求失败", "請求失敗", "Request failed", "リクエスト失敗", "요청 실패", "Solicitud fallida", "Falha na solicitação", "अनुरोध विफल"}},
    {"loading",
     {"加载中…", "載入中…", "Loading…", "読み込み中…", "로딩 중…", "Cargando…", "Carregando…", "लोड हो रहा है…"}},
    {"app_name",
     {"Tidewell", "Tidewell", "Tidewell", "Tidewell", "Tidewell", "Tidewell", "Tidewell", "Tidewell"}},
    {"logout_confirm",
     {"退出后聊天记录将保留在本机, 可随时重新登录.", nullptr, "Chat history stays on this device. You can log in again anytime.", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"avatar_too_large",
     {"图片超过 10MB", nullptr, "Image exceeds 10MB", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"cp_new",
     {"新密码 (至少 8 位)", nullptr, "New password (min 8 chars)", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"cp_err_short",
     {"新密码至少 8 位", nullptr, "New password must be at least 8 characters", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"fp_err_6",
     {"资金密码须为6位数字", nullptr, "Fund password must be 6 digits", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"totp_code",
     {"输入 6 位验证码", nullptr, "Enter 6-digit code", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ap_input",
     {"输入防钓鱼码(留空清除)", nullptr, "Enter code (empty to clear)", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_err_percent",
     {"请输入 0~100 的百分比", nullptr, "Enter a percent between 0 and 100", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_err_price",
     {"目标价须大于 0", nullptr, "Target price must be > 0", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"live_watch_unsupported",
     {"需要 iOS 16.1 或更高版本", nullptr, "Requires iOS 16.1 or later", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"block_confirm",
     {"拉黑后将解除好友关系, 双方无法互发消息. 确定拉黑 {name} 吗?", nullptr, "Blocking removes the friendship and you can no longer message each other. Block {name}?", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"friend_request_body",
     {"{name} 请求添加你为好友", nullptr, "{name} sent you a friend request", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"deposit_credited_body",
     {"{amount} USDT ({network}) 已入账本金账户", nullptr, "{amount} USDT ({network}) credited to principal account", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"login_gate_title",
     {"登录后使用{name}", nullptr, "Log in to use {name}", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ai_confidence",
     {"置信度 {v}%", nullptr, "Confidence {v}%", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ai_analyzing",
     {"AI 分析中, 约 10~20 秒…", nullptr, "Analyzing, about 10–20s…", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"color_green_up",
     {"绿涨红跌", nullptr, "Green up / Red down", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"color_red_up",
     {"红涨绿跌", nullptr, "Red up / Green down", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"sec_2fa",
     {"谷歌验证 (2FA)", nullptr, "Google Authenticator (2FA)", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_new",
     {"新建预警", nullptr, "New Alert", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_up",
     {"涨破", nullptr, "Above", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_down",
     {"跌破", nullptr, "Below", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_add",
     {"添加预警", nullptr, "Add Alert", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pa_triggered",
     {"已触发", nullptr, "Triggered", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"login_gate_sub",
     {"登录后继续", nullptr, "Sign in to continue", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"go_login",
     {"去登录", nullptr, "Log In", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"deposit_credited_title",
     {"充值到账", nullptr, "Deposit Credited", nullptr, nullptr, nullptr, nullptr, nullptr}},
};

constexpr int kLangs = 8;
const QStringList kAllLangs = {"zh-CN", "zh-TW", "en", "ja", "ko", "es", "pt", "hi"};

int slot(const QString& code) { return kAllLangs.indexOf(code); }

// The base table seen key first, like a page table.
PageTable baseByKey() {
  PageTable byKey;
  const i18n::BaseTables& base = i18n::baseTables();
  for (int lang = 0; lang < kLangs; ++lang)
    for (auto it = base[lang].cbegin(); it != base[lang].cend(); ++it) byKey[it.key()][lang] = *it;
  return byKey;
}

struct NamedTable {
  QString name;
  const PageTable* table;
};

// Every table, pages first and the base table last.
const std::vector<NamedTable>& allTables() {
  static const PageTable base = baseByKey();
  static const std::vector<NamedTable> tables = {
      {"pages_group1", &i18n::pagesGroup1()}, {"pages_group2", &i18n::pagesGroup2()},
      {"pages_group3", &i18n::pagesGroup3()}, {"pages_group4", &i18n::pagesGroup4()},
      {"pages_group5", &i18n::pagesGroup5()}, {"base_table", &base}};
  return tables;
}

const PageTable& tableNamed(const QString& name) {
  for (const NamedTable& t : allTables())
    if (t.name == name) return *t.table;
  qFatal("no table %s", qPrintable(name));
}

// The entry of a key, wherever it stands.
const PageEntry* entryOf(const QString& key) {
  for (const NamedTable& t : allTables()) {
    const auto it = t.table->constFind(key);
    if (it != t.table->cend()) return &*it;
  }
  return nullptr;
}

QString textOf(const QString& key, const QString& lang) {
  const PageEntry* entry = entryOf(key);
  return entry ? (*entry)[slot(lang)] : QString();
}

template <size_t N>
std::map<QString, QStringList> specMap(const KeySpec (&specs)[N]) {
  std::map<QString, QStringList> map;
  for (const KeySpec& s : specs)
    map[QString::fromUtf8(s.key)] =
        QString::fromUtf8(s.placeholders).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return map;
}

const std::map<QString, std::map<QString, QStringList>>& expectedKeys() {
  static const std::map<QString, std::map<QString, QStringList>> keys = {
      {"pages_group1", specMap(kGroup1Keys)}, {"pages_group2", specMap(kGroup2Keys)},
      {"pages_group3", specMap(kGroup3Keys)}, {"pages_group4", specMap(kGroup4Keys)},
      {"pages_group5", specMap(kGroup5Keys)}, {"base_table", specMap(kBaseKeys)}};
  return keys;
}

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// Faults of one text: placeholders other than `expected`, a placeholder
// twice, other braces, line breaks or tabs, emptiness.
QStringList textFaults(const QString& text, const QStringList& expected) {
  QStringList faults;
  if (text.isNull()) return {QStringLiteral("missing")};
  if (text.isEmpty()) faults << QStringLiteral("empty");
  if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
      text.contains(QLatin1Char('\t')))
    faults << QStringLiteral("line break or tab");
  static const QRegularExpression token(QStringLiteral("\\{([^{}]*)\\}"));
  static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_]*$"));
  QStringList found;
  QString rest = text;
  for (auto it = token.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (!name.match(m.captured(1)).hasMatch())
      faults << QStringLiteral("bad placeholder %1").arg(m.captured(0));
    if (found.contains(m.captured(0))) faults << QStringLiteral("%1 twice").arg(m.captured(0));
    found << m.captured(0);
    rest.replace(m.captured(0), QString());
  }
  if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
    faults << QStringLiteral("stray brace");
  found.removeDuplicates();
  if (sorted(found) != sorted(expected))
    faults << QStringLiteral("placeholders %1, want %2")
                  .arg(found.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
  return faults;
}

bool hasHan(const QString& text) {
  const QList<uint> ucs4 = text.toUcs4();
  for (uint c : ucs4)
    if (QChar::script(c) == QChar::Script_Han) return true;
  return false;
}

int graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

enum class Check { Equals, StartsWith, EndsWith, Contains, Lacks };

}  // namespace

Q_DECLARE_METATYPE(Check)

class TestTextTables : public QObject {
  Q_OBJECT

  QTemporaryDir dataDir;

 private slots:
  void initTestCase() {
    QVERIFY(dataDir.isValid());
    qputenv("ZR_DATA_DIR", dataDir.path().toUtf8());
    Prefs::reload();
  }

  void keySets_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("count");
    QTest::newRow("group 1") << "pages_group1" << 137;
    QTest::newRow("group 2") << "pages_group2" << 216;
    QTest::newRow("group 3") << "pages_group3" << 174;
    QTest::newRow("group 4") << "pages_group4" << 313;
    QTest::newRow("group 5") << "pages_group5" << 227;
    QTest::newRow("base") << "base_table" << 193;
  }
  // Exactly the listed keys, no more, no fewer.
  void keySets() {
    QFETCH(QString, table);
    QFETCH(int, count);
    const auto& expected = expectedKeys().at(table);
    QCOMPARE(int(expected.size()), count);
    QStringList missing, extra;
    for (const auto& [key, placeholders] : expected)
      if (!tableNamed(table).contains(key)) missing << key;
    for (auto it = tableNamed(table).cbegin(); it != tableNamed(table).cend(); ++it)
      if (!expected.count(it.key())) extra << it.key();
    QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));
    QVERIFY2(extra.isEmpty(), qPrintable("extra: " + extra.join(", ")));
    QCOMPARE(int(tableNamed(table).size()), count);
  }

  void entries_data() { keySets_data(); }
  // Eight non-empty texts per key, each with exactly the key's placeholders,
  // each once, no other braces, no line breaks or tabs.
  void entries() {
    QFETCH(QString, table);
    const auto& expected = expectedKeys().at(table);
    QStringList faults;
    for (auto it = tableNamed(table).cbegin(); it != tableNamed(table).cend(); ++it) {
      const auto want = expected.find(it.key());
      const QStringList placeholders = want == expected.end() ? QStringList() : want->second;
      for (int lang = 0; lang < kLangs; ++lang)
        for (const QString& fault : textFaults((*it)[lang], placeholders))
          faults << QStringLiteral("%1 [%2]: %3").arg(it.key(), kAllLangs[lang], fault);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // A key stands in one table only, so the lookup order never picks between texts.
  void keysStandOnce() {
    QHash<QString, QString> seen;
    QStringList twice;
    for (const NamedTable& t : allTables())
      for (auto it = t.table->cbegin(); it != t.table->cend(); ++it) {
        if (seen.contains(it.key()))
          twice << QStringLiteral("%1 (%2, %3)").arg(it.key(), seen[it.key()], t.name);
        seen.insert(it.key(), t.name);
      }
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(", ")));
    QCOMPARE(seen.size(), 1067 + 193);
  }

  void givenTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("texts");  // null where not given
    for (const GivenTexts& g : kGivenTexts) {
      QStringList texts;
      for (const char* t : g.texts) texts << (t ? QString::fromUtf8(t) : QString());
      QTest::newRow(g.key) << QString::fromUtf8(g.key) << texts;
    }
  }
  // The texts the product fixes, byte for byte, with their blanks and marks.
  void givenTexts() {
    QFETCH(QString, key);
    QFETCH(QStringList, texts);
    const PageEntry* entry = entryOf(key);
    QVERIFY2(entry, qPrintable(key));
    for (int lang = 0; lang < kLangs; ++lang) {
      if (texts[lang].isNull()) continue;
      QCOMPARE((*entry)[lang], texts[lang]);
    }
  }

  void rules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("langs");
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("fragment");
    const QStringList all = kAllLangs;
    const QStringList chinese = {"zh-CN", "zh-TW"};
    const QStringList notChinese = {"en", "ja", "ko", "es", "pt", "hi"};
    auto row = [](const char* name, const char* key, const QStringList& langs, Check check,
                  const QString& fragment) {
      QTest::newRow(name) << QString::fromUtf8(key) << langs << check << fragment;
    };
    // Sentence pieces: the screen adds nothing between them and its figures.
    row("liq_summary_24h_pre ends in blank", "liq_summary_24h_pre", all, Check::EndsWith, " ");
    row("liq_summary_24h_mid ends in blank", "liq_summary_24h_mid", all, Check::EndsWith, " ");
    row("liq_summary_24h_mid blank first", "liq_summary_24h_mid", {"en", "es", "pt", "hi"},
        Check::StartsWith, " ");
    row("liq_summary_24h_mid zh comma", "liq_summary_24h_mid", chinese, Check::StartsWith, "，");
    row("liq_summary_24h_mid ja comma", "liq_summary_24h_mid", {"ja"}, Check::StartsWith, "、");
    row("liq_summary_24h_mid ko comma", "liq_summary_24h_mid", {"ko"}, Check::StartsWith, ",");
    row("liq_largest_pre ends in blank", "liq_largest_pre", all, Check::EndsWith, " ");
    row("liq_largest_mid blank first", "liq_largest_mid", all, Check::StartsWith, " ");
    row("liq_largest_mid ends in blank", "liq_largest_mid", all, Check::EndsWith, " ");
    for (const char* key : {"assets_available", "assets_holding", "assets_pending", "chat_prefix_me"})
      row(key, key, all, Check::EndsWith, ": ");
    row("comm_user_prefix ends in blank", "comm_user_prefix", all, Check::EndsWith, " ");
    row("comm_user_prefix en", "comm_user_prefix", {"en"}, Check::Equals, "User ");
    row("dep_receive_suffix en", "dep_receive_suffix", {"en"}, Check::Equals, "receiving address");
    row("dep_warn_prefix blank", "dep_warn_prefix", {"zh-CN", "zh-TW", "en", "ko", "es", "pt", "hi"},
        Check::EndsWith, " ");
    row("dep_warn_prefix ja", "dep_warn_prefix", {"ja"}, Check::Lacks, " ");
    // Gauge ends and fixed quantities.
    row("fund_temp_low", "fund_temp_low", all, Check::EndsWith, "(-100%)");
    row("fund_temp_mid", "fund_temp_mid", all, Check::EndsWith, "(0%)");
    row("fund_temp_high", "fund_temp_high", all, Check::EndsWith, "(+100%)");
    row("term_alt_gap_mock", "term_alt_gap_mock", all, Check::Contains, "37");
    row("phish_later", "phish_later", all, Check::Contains, "7");
    row("fund_three_ex_avg zh", "fund_three_ex_avg", chinese, Check::Contains, "三");
    row("fund_three_ex_avg", "fund_three_ex_avg", notChinese, Check::Contains, "3");
    row("fund_col_rate zh", "fund_col_rate", chinese, Check::Contains, "三");
    row("fund_col_rate", "fund_col_rate", notChinese, Check::Contains, "3");
    row("comm_gen1 zh", "comm_gen1", chinese, Check::Equals, "一代");
    row("comm_gen2 zh", "comm_gen2", chinese, Check::Equals, "二代");
    row("comm_gen3 zh", "comm_gen3", chinese, Check::Equals, "三代");
    row("comm_gen1", "comm_gen1", notChinese, Check::Contains, "1");
    row("comm_gen2", "comm_gen2", notChinese, Check::Contains, "2");
    row("comm_gen3", "comm_gen3", notChinese, Check::Contains, "3");
    row("news_flash_24", "news_flash_24", all, Check::Contains, "7×24");
    row("news_streaming", "news_streaming", all, Check::StartsWith, "/ ");
    row("fund_per_8h", "fund_per_8h", all, Check::Equals, "/ 8h");
    // Ellipses: one character for waiting states, three dots for input hints.
    for (const char* key : {"mktd_waiting_orderbook", "mktd_waiting_trades", "call_ringing",
                            "call_connecting", "call_calling", "loading", "inv_poster_sharing",
                            "wc_generating", "wc_waiting", "wc_building", "wc_broadcasting",
                            "wc_claiming", "fund_loading"}) {
      row(key, key, all, Check::EndsWith, "…");
      row(QByteArray(key).append(" no dots").constData(), key, all, Check::Lacks, "...");
    }
    row("news_comment_hint", "news_comment_hint", all, Check::EndsWith, "...");
    row("news_reply_hint", "news_reply_hint", all, Check::EndsWith, "...");
    row("news_reply_hint at", "news_reply_hint", all, Check::Contains, "@{name}");
    row("news_reply_to at", "news_reply_to", all, Check::Contains, "@{name}");
    // "24H" before the word, after it in Spanish and Portuguese.
    for (const char* key : {"mktd_high_24h", "mktd_low_24h", "mktd_change_24h", "mktd_turnover_24h"}) {
      row(key, key, {"zh-CN", "zh-TW", "en", "ja", "ko", "hi"}, Check::StartsWith, "24H");
      row(QByteArray(key).append(" es pt").constData(), key, {"es", "pt"}, Check::EndsWith, "24H");
    }
    // Texts quoted where they are used.
    row("msg_image", "msg_image", {"en"}, Check::Equals, "[Image]");
    row("msg_audio", "msg_audio", {"en"}, Check::Equals, "[Voice]");
    row("msg_video", "msg_video", {"en"}, Check::Equals, "[Video]");
    row("login_terms zh", "login_terms", {"zh-CN"}, Check::StartsWith, "《");
    row("login_privacy zh", "login_privacy", {"zh-CN"}, Check::EndsWith, "》");
    row("no_data zh", "no_data", {"zh-CN"}, Check::Equals, "暂无数据");
    row("no_data en", "no_data", {"en"}, Check::Equals, "No data");
    row("no_data ko", "no_data", {"ko"}, Check::Equals, "데이터 없음");
    row("no_data hi", "no_data", {"hi"}, Check::Equals, "कोई डेटा नहीं");
    row("ai_member_until en", "ai_member_until", {"en"}, Check::Equals, "until {date}");
    row("ai_member_until ja", "ai_member_until", {"ja"}, Check::Equals, "{date} まで");
    row("ai_member_until ko", "ai_member_until", {"ko"}, Check::Equals, "{date}까지");
    row("nav_home en", "nav_home", {"en"}, Check::Equals, "Home");
    row("nav_home ko", "nav_home", {"ko"}, Check::Equals, "홈");
    row("dep_rules_4 hi", "dep_rules_4", {"hi"}, Check::Lacks, "以外的");
    row("liq_long_liq zh", "liq_long_liq", {"zh-CN"}, Check::Equals, "多头爆仓");
    row("liq_long_forced zh", "liq_long_forced", {"zh-CN"}, Check::Equals, "做多强平");
  }
  void rules() {
    QFETCH(QString, key);
    QFETCH(QStringList, langs);
    QFETCH(Check, check);
    QFETCH(QString, fragment);
    QVERIFY2(entryOf(key), qPrintable(key));
    for (const QString& lang : langs) {
      const QString text = textOf(key, lang);
      bool ok = false;
      switch (check) {
        case Check::Equals: ok = text == fragment; break;
        case Check::StartsWith: ok = text.startsWith(fragment); break;
        case Check::EndsWith: ok = text.endsWith(fragment); break;
        case Check::Contains: ok = text.contains(fragment); break;
        case Check::Lacks: ok = !text.contains(fragment); break;
      }
      QVERIFY2(ok, qPrintable(QStringLiteral("%1 [%2]: \"%3\"").arg(key, lang, text)));
    }
  }

  void sameEverywhere_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("sentiment index") << QStringList{"ov_sentiment_index", "term_sentiment_index"};
    QTest::newRow("weighted funding") << QStringList{"ov_funding_weighted", "term_funding_weighted"};
    QTest::newRow("8h settlement") << QStringList{"ov_settle_8h", "fund_settle_8h"};
    QTest::newRow("alt season") << QStringList{"ov_alt_season", "term_alt_season"};
    QTest::newRow("share") << QStringList{"liq_share", "liq_col_share"};
    QTest::newRow("all") << QStringList{"mkt_cat_all", "whale_filter_all", "liq_all"};
  }
  // Separate keys that read the same in every language.
  void sameEverywhere() {
    QFETCH(QStringList, keys);
    for (const QString& lang : kAllLangs)
      for (const QString& key : keys) QCOMPARE(textOf(key, lang), textOf(keys.first(), lang));
  }

  void sharedWording_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("english");      // the one English text of all of them
    QTest::addColumn<QStringList>("chinese");  // their simplified Chinese texts, in key order
    QTest::newRow("all") << QStringList{"liq_all", "liq_all_short"} << "All"
                         << QStringList{"全部", "全"};
    QTest::newRow("long liquidated") << QStringList{"liq_long_liq", "liq_long_forced"}
                                     << "Long liquidated" << QStringList{"多头爆仓", "做多强平"};
    QTest::newRow("market") << QStringList{"nav_group_market", "nav_market"} << "Market"
                            << QStringList{"市场", "行情"};
    QTest::newRow("post") << QStringList{"cm_compose", "cm_post"} << "Post"
                          << QStringList{"发布", "帖子"};
    QTest::newRow("credited") << QStringList{"dep_status_credited", "comm_credited"} << "Credited"
                              << QStringList{"已到账", "已入账"};
    QTest::newRow("expected return")
        << QStringList{"prod_expected_return", "prod_buy_ok_expected"} << "Expected return"
        << QStringList{"预计收益率", "预计收益"};
    QTest::newRow("got it") << QStringList{"dep_got_it", "prod_buy_ok_go"} << "Got it"
                            << QStringList{"我知道了", "知道了"};
    QTest::newRow("following")
        << QStringList{"cm_tab_following", "cm_following", "cm_following_count"} << "Following"
        << QStringList();
  }
  // Keys that share their English text and stay apart where Chinese differs.
  void sharedWording() {
    QFETCH(QStringList, keys);
    QFETCH(QString, english);
    QFETCH(QStringList, chinese);
    for (int i = 0; i < keys.size(); ++i) {
      QVERIFY2(entryOf(keys[i]), qPrintable(keys[i]));
      QCOMPARE(textOf(keys[i], "en"), english);
      if (!chinese.isEmpty()) QCOMPARE(textOf(keys[i], "zh-CN"), chinese[i]);
    }
  }

  // The whale screen tells a feed item's kind by comparing its verb with
  // these texts, so they differ in every language.
  void whaleVerbsDiffer() {
    for (const QString& lang : kAllLangs) {
      QSet<QString> verbs;
      for (const char* key : {"whale_verb_reduce", "whale_verb_add", "whale_verb_move"})
        verbs.insert(textOf(QString::fromUtf8(key), lang));
      QVERIFY2(verbs.size() == 3, qPrintable(lang));
    }
  }

  // The only group-2 key with one text in all eight languages is fund_per_8h;
  // the display name is written into exactly three page keys and app_name.
  void fixedWords() {
    QStringList sameInAll;
    const PageTable& group2 = i18n::pagesGroup2();
    for (auto it = group2.cbegin(); it != group2.cend(); ++it) {
      const QSet<QString> texts(it->begin(), it->end());
      if (texts.size() == 1) sameInAll << it.key();
    }
    QCOMPARE(sameInAll, QStringList{"fund_per_8h"});

    QStringList naming;
    for (const NamedTable& t : allTables())
      for (auto it = t.table->cbegin(); it != t.table->cend(); ++it) {
        int count = 0;
        for (const QString& text : *it) count += text.contains(QLatin1String("Tidewell"));
        if (count) {
          QVERIFY2(count == kLangs, qPrintable(it.key()));
          naming << it.key();
        }
      }
    QCOMPARE(sorted(naming),
             sorted({"login_welcome_back", "inv_poster_subtitle", "ai_share_text", "app_name"}));
  }

  // Texts derived from others by rule.
  void derivedTexts() {
    for (const QString& lang : kAllLangs) {
      // The EVM address hint reads like the TRON one, with "0x" for "T".
      const QString tron = textOf("wd_addr_hint_tron", lang);
      QCOMPARE(tron.count(QLatin1Char('T')), 1);
      QCOMPARE(textOf("wd_addr_hint_evm", lang), QString(tron).replace("T", "0x"));
      // The team screen's gap is the commission centre's, with blanks around
      // "/" in the languages that write it without them.
      const QString gap = textOf("comm_team_gap", lang);
      const QString toNext = textOf("team_to_next", lang);
      if (QStringList{"zh-CN", "zh-TW", "ja", "ko"}.contains(lang)) {
        QVERIFY2(!gap.contains(" / "), qPrintable(gap));
        QCOMPARE(toNext, QString(gap).replace("/", " / "));
      } else {
        QCOMPARE(toNext, gap);
      }
    }
    QCOMPARE(textOf("team_to_next", "en"), textOf("comm_team_gap", "en"));
  }

  // The calendar splits the weekday list; the avatar shows one character.
  void calendarAndAvatar() {
    for (const QString& lang : kAllLangs) {
      const QStringList days = textOf("cal_weekdays", lang).split(QLatin1Char(','));
      QCOMPARE(days.size(), 7);
      for (const QString& day : days) {
        QVERIFY2(!day.isEmpty() && day.trimmed() == day, qPrintable(lang));
      }
      QCOMPARE(graphemes(textOf("news_anon_initial", lang)), 1);
    }
    QCOMPARE(textOf("cal_weekdays", "en").split(',').first(), QStringLiteral("Mon"));
    QCOMPARE(textOf("cal_weekdays", "en").split(',').last(), QStringLiteral("Sun"));
  }

  // Group 3 writes ASCII "?", "(" and "," in Chinese and Japanese, with a
  // blank before "(" and after ",".
  void group3Punctuation() {
    QStringList faults;
    const PageTable& group3 = i18n::pagesGroup3();
    for (auto it = group3.cbegin(); it != group3.cend(); ++it)
      for (const QString& lang : {QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("ja")}) {
        const QString text = (*it)[slot(lang)];
        for (const char* wide : {"？", "（", "）", "，"})
          if (text.contains(QString::fromUtf8(wide))) faults << it.key() + " [" + lang + "]: " + text;
        const qsizetype paren = text.indexOf('(');
        if (paren > 0 && text[paren - 1] != ' ') faults << it.key() + " [" + lang + "]: " + text;
        if (lang != "ja" && it.key() != "cal_weekdays")
          for (qsizetype i = text.indexOf(','); i >= 0; i = text.indexOf(',', i + 1))
            if (i + 1 >= text.size() || text[i + 1] != ' ')
              faults << it.key() + " [" + lang + "]: " + text;
      }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // Group 4's Hindi deposit warning is formed while the table is built.
  void group4ComputedHindi() {
    const QString hindi = textOf("dep_rules_4", "hi");
    QVERIFY(!hasHan(hindi));
    QVERIFY(hindi.contains(QStringLiteral("USDT के अलावा अन्य एसेट")));
    for (const char* lang : {"zh-CN", "zh-TW", "ja"})
      QVERIFY(hasHan(textOf("dep_rules_4", lang)));
  }

  // Every key of every table comes back through tr in each of the eight
  // languages as that table's own text.
  void everyKeyThroughTr() {
    QStringList faults;
    for (int lang = 0; lang < kLangs; ++lang) {
      L10n::instance().setCode(kAllLangs[lang]);
      for (const NamedTable& t : allTables())
        for (auto it = t.table->cbegin(); it != t.table->cend(); ++it)
          if (zr::tr(it.key()) != (*it)[lang]) faults << it.key() + " [" + kAllLangs[lang] + "]";
    }
    L10n::instance().setCode(QStringLiteral("zh-CN"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
  }

  // The language order of the entries is the order of the language list.
  void languageOrder() {
    QCOMPARE(int(kLangOrder.size()), kLangs);
    for (int i = 0; i < kLangs; ++i) {
      QCOMPARE(QString::fromLatin1(kLangOrder[i]), kAllLangs[i]);
      QCOMPARE(supportedLangs()[i].code, kAllLangs[i]);
    }
  }
};

QTEST_GUILESS_MAIN(TestTextTables)
#include "test_text_tables.moc"
