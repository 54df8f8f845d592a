#include "demo/demo_data.h"

namespace zr::test {

void installDemoData(FakeBackend& backend) {
  installDemoAccount(backend);
  installDemoMarket(backend);
  installDemoNews(backend);
}

}  // namespace zr::test
