#include "screens_registry.h"

#include "pages/anti_phishing_page.h"
#include "pages/change_password_page.h"
#include "pages/forgot_password_page.h"
#include "pages/login_page.h"
#include "pages/devices_page.h"
#include "pages/language_page.h"
#include "pages/legal_page.h"
#include "pages/profile_page.h"
#include "pages/totp_page.h"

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
}

}  // namespace zr
