// ABOUTSHELFWRIGHT, the about window of the Help menu, and the two home-page
// addresses the program opens in the web browser. The addresses are
// settings (section "HomePages" of the settings file) with placeholder
// values of our own when absent.
#pragma once

#include <string>

#include "platform/desktop.h"
#include "platform/os/settings.h"
#include "platform/window_definition.h"

namespace gl::ui {

struct HomePages {
    std::string product;  // the program's home page (Help, item 43)
    std::string maker;    // the maker's home page (Help, item 44, and the about window)
};

// Placeholder addresses of our own, used while the settings name none.
inline constexpr const char* kDefaultProductAddress = "https://grooveledger.example.org/";
inline constexpr const char* kDefaultMakerAddress = "https://quillon.example.com/";

HomePages homePages(const os::SettingsFiles& settings);

// Control numbers of the about window.
enum AboutControl : int { kAboutLink = 6, kAboutOk = 8 };

platform::WindowDef aboutDefinition(const std::string& makerAddress);

// Shows the about window until OK or its close box. The link button opens
// the maker's home page without waiting, once per press; a failure to start
// the browser is ignored and the window stays open.
void ABOUTSHELFWRIGHT(platform::Desktop& desktop, const std::string& makerAddress);

}  // namespace gl::ui
