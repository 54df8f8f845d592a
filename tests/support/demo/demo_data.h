// Demo data for local runs: every area adds its routes here.
#pragma once

namespace zr::test {

class FakeBackend;
class FakeWalletRelay;

// Seeds the back-end with a demo account and data for every screen.
void installDemoData(FakeBackend& backend);

// One area each (demo/<area>.cpp).
void installDemoAccount(FakeBackend& backend);
void installDemoMarket(FakeBackend& backend);
void installDemoCommunity(FakeBackend& backend);
// The deposit calls of wallet payments and the relay's demo wallet.
void installDemoWallet(FakeBackend& backend, FakeWalletRelay& relay);

}  // namespace zr::test
