#include "screens_registry.h"

#include "pages/anti_phishing_page.h"
#include "pages/change_password_page.h"
#include "pages/forgot_password_page.h"
#include "pages/login_page.h"

namespace zr {

// Each screen file offers its own registerXxx(); one line per screen here.
void registerScreens() {
  registerLoginPage();
  registerForgotPasswordPage();
  registerAntiPhishingPage();
  registerChangePasswordPage();
}

}  // namespace zr
