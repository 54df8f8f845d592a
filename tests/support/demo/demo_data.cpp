/*
 * Fills one fake back-end with the whole demo data set by running each area's installer in a fixed
 * order.
 */
#include "demo/demo_data.h"

namespace zr::test {

void installDemoData(FakeBackend& backend) {
  installDemoAccount(backend);
  installDemoMarket(backend);
  installDemoChat(backend);
  installDemoAlerts(backend);
  installDemoAi(backend);
  installDemoFinance(backend);
  installDemoAiShare(backend);
  installDemoReferral(backend);
  installDemoNews(backend);
  installDemoCommunity(backend);
}

}  // namespace zr::test
