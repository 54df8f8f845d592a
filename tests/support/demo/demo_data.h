// Demo data for local runs: every area adds its routes here.
#pragma once

namespace zr::test {

class FakeBackend;
class FakeWalletRelay;
class FakeFinanceAccount;

// Seeds the back-end with a demo account and data for every screen.
void installDemoData(FakeBackend& backend);

// One area each (demo/<area>.cpp).
void installDemoAccount(FakeBackend& backend);
void installDemoMarket(FakeBackend& backend);
void installDemoFinance(FakeBackend& backend);
// Earn products, orders, settlements and the ledgers of the demo account.
void installDemoEarn(FakeFinanceAccount& account);
// Invite information and binding, the team level rules, commission records.
void installDemoReferral(FakeBackend& backend);
// Invite code, share records and poster uploads of the share posters.
void installDemoAiShare(FakeBackend& backend);
// Likes, favourites and comments of the news articles.
void installDemoNews(FakeBackend& backend);
void installDemoCommunity(FakeBackend& backend);
// The deposit calls of wallet payments and the relay's demo wallet.
void installDemoWallet(FakeBackend& backend, FakeWalletRelay& relay);
void installDemoChat(FakeBackend& backend);
void installDemoAlerts(FakeBackend& backend);
void installDemoAi(FakeBackend& backend);

}  // namespace zr::test
