/*
 * Fills the screen registry that Routes::build reads, through one plain sequence of register
 * calls. The screens themselves are not created here; a factory runs when its name is asked for. A
 * call left out still compiles, and shows at run time as the placeholder page for that screen.
 */
#include "frame/screens_registry.h"

#include "pages/account/anti_phishing_page.h"
#include "pages/account/change_password_page.h"
#include "pages/account/forgot_password_page.h"
#include "pages/account/login_page.h"
#include "pages/account/devices_page.h"
#include "pages/account/language_page.h"
#include "pages/account/legal_page.h"
#include "pages/account/profile_page.h"
#include "pages/account/totp_page.h"
#include "pages/market/home_market_page.h"
#include "pages/market/home_overview_page.h"
#include "pages/market/home_terminal_page.h"
#include "pages/finance/wallet_pay_page.h"
#include "pages/intel/home_funding_page.h"
#include "pages/intel/home_liquidation_page.h"
#include "pages/intel/home_whale_page.h"
#include "pages/call/call_history_page.h"
#include "pages/chat/blocked_users_page.h"
#include "pages/chat/chat_page.h"
#include "pages/chat/group_info_page.h"
#include "pages/market/market_detail_page.h"
#include "pages/market/price_alerts_page.h"
#include "pages/ai/home_ai_page.h"
#include "pages/finance/assets_page.h"
#include "pages/finance/deposit_page.h"
#include "pages/finance/finance_tabs_page.h"
#include "pages/finance/funds_page.h"
#include "pages/finance/orders_page.h"
#include "pages/finance/products_page.h"
#include "pages/finance/vip_page.h"
#include "pages/finance/wallet_matrix_page.h"
#include "pages/finance/invite_page.h"
#include "pages/finance/commission_page.h"
#include "pages/finance/team_page.h"
#include "pages/finance/convert_sheet.h"
#include "pages/finance/withdraw_page.h"
#include "pages/ai/share_posters.h"
#include "pages/news/macro_calendar_page.h"
#include "pages/news/news_detail_page.h"
#include "pages/news/news_page.h"
#include "pages/community/community_home_page.h"
#include "pages/community/post_detail_page.h"
#include "pages/community/user_profile_page.h"
#include "pages/community/community_notifications_page.h"
#include "pages/community/community_topics_page.h"
#include "pages/community/community_search_page.h"
#include "pages/community/community_drafts_page.h"
#include "pages/community/service_tickets_page.h"
#include "pages/community/community_appeals_page.h"
#include "pages/community/community_announcements_page.h"

namespace zr {

// Each screen file offers its own registerXxx(); one line per screen here.
void registerScreens() {
  // Routes::buildRoute builds "LoginPage" in place of a guarded route while logged out, so this
  // factory has to be in place before the first such route is opened.
  registerLoginPage();
  registerForgotPasswordPage();
  registerAntiPhishingPage();
  registerChangePasswordPage();
  registerLegalPage();
  registerProfilePage();
  registerTotpPage();
  registerDevicesPage();
  registerLanguagePage();
  // The route table holds no home screens, and Routes::buildRoute returns null for a name it does
  // not know. Screens outside that table are reached by class name, through Routes::build or
  // pushScreenNamed.
  registerHomeOverviewPage();
  registerHomeMarketPage();
  registerHomeTerminalPage();
  registerWalletConnectPage();
  registerLiquidationPage();
  registerWhalePage();
  registerChatPage();
  registerGroupInfoPage();
  registerBlockedUsersPage();
  registerCallHistoryPage();
  registerMarketDetailPage();
  registerPriceAlertsPage();
  registerHomeAiPage();
  registerAssetsPage();
  registerFinanceTabsPage();
  registerWalletMatrixPage();
  // The nine calls from here to registerWithdrawPage, with registerWalletConnectPage and
  // registerWalletMatrixPage above, match the eleven guarded routes by name. The text each
  // registers under must equal the table's screen name exactly, case included: "/deposit" looks up
  // "DepositPage", and any other spelling would end at the placeholder.
  registerDepositPage();
  registerFundsPage();
  registerProductsPage();
  registerOrdersPage();
  registerVipPage();
  registerInvitePage();
  registerCommissionPage();
  registerTeamPage();
  registerWithdrawPage();
  registerConvertSheet();
  registerFundingPage();
  registerSharePosters();
  registerNewsPage();
  registerNewsDetailPage();
  registerMacroCalendarPage();
  registerCommunityHomePage();
  registerPostDetailPage();
  registerUserProfilePage();
  registerCommunityNotificationsPage();
  registerCommunityTopicsPage();
  registerCommunitySearchPage();
  registerCommunityDraftsPage();
  registerServiceTicketsPages();
  registerCommunityAppealsPage();
  // A further screen needs its header included above and its call in this function; it needs a
  // line in the route table as well if it is to open by route.
  registerCommunityAnnouncementsPage();
}

}  // namespace zr
