// Installs the poster shares behind the AI hooks: the market chart poster
// (ShareCard::share) and the AI share sheet.
#pragma once

namespace zr {

void registerSharePosters();

}  // namespace zr
