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
#include "pages/intel/home_liquidation_page.h"
#include "pages/intel/home_whale_page.h"
#include "pages/community/community_home_page.h"
#include "pages/community/post_detail_page.h"

namespace zr {

// Each screen file offers its own registerXxx(); one line per screen here.
void registerScreens() {
  registerLoginPage();
  registerForgotPasswordPage();
  registerAntiPhishingPage();
  registerChangePasswordPage();
  registerLegalPage();
  registerProfilePage();
  registerTotpPage();
  registerDevicesPage();
  registerLanguagePage();
  registerHomeOverviewPage();
  registerHomeMarketPage();
  registerHomeTerminalPage();
  registerWalletConnectPage();
  registerLiquidationPage();
  registerWhalePage();
  registerCommunityHomePage();
  registerPostDetailPage();
}

}  // namespace zr
