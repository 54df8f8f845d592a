#include "demo/demo_data.h"

namespace zr::test {

void installDemoData(FakeBackend& backend) {
  installDemoAccount(backend);
  installDemoMarket(backend);
  installDemoCommunity(backend);
}

}  // namespace zr::test
