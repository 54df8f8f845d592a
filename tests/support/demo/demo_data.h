// Demo data for local runs: every area adds its routes here.
#pragma once

namespace zr::test {

class FakeBackend;

// Seeds the back-end with a demo account and data for every screen.
void installDemoData(FakeBackend& backend);

// One area each (demo/<area>.cpp).
void installDemoAccount(FakeBackend& backend);
void installDemoMarket(FakeBackend& backend);
void installDemoFinance(FakeBackend& backend);

}  // namespace zr::test
