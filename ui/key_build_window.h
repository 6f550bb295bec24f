// The keys an interrupted import or key build left unbuilt (their
// valid-below mark still set) list only part of the albums. The desktop
// builds them when it opens such a catalogue, before it lists it, with the
// progress window "Rebuilding Keys" naming the keys being built. They are
// built in one build, which reads the albums once for many keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/browse_context.h"
#include "platform/desktop.h"
#include "platform/widgets/window.h"
#include "platform/window_definition.h"

namespace gl::ui {

inline constexpr const char* kKeyBuildTitle = "Rebuilding Keys";
inline constexpr const char* kKeyBuildFailedCaption = "Can't Build GrooveLedger Keys";

enum KeyBuildControl : int { kKeyBuildIntro = 1, kKeyBuildIntro2 = 2, kKeyBuildKey = 3, kKeyBuildBar = 4 };

// KEYBUILD: what is done, the keys being built ("TITLEKEYKEY, ARTISTKEYKEY
// and 20 more keys, over 1063 albums") and a busy bar.
platform::WindowDef keyBuildWindowDefinition();

// "TITLEKEYKEY, ARTISTKEYKEY and 20 more keys, over 1063 albums".
std::string keysBeingBuiltText(const storage::FileDeclaration& file, const std::vector<int>& keys, std::int32_t albums);

// The window, shown while the build runs.
class KeyBuildProgress {
public:
    explicit KeyBuildProgress(platform::Desktop& desktop);
    // Shows the window naming the keys being built, painted at once.
    void show(const std::string& keysText);
    platform::Window& window() { return m_window; }

private:
    platform::Window m_window;
};

// Builds every unbuilt key of the open catalogue, showing the progress
// window while it works; a failure is reported under kKeyBuildFailedCaption.
// Nothing happens when every key is complete.
void BUILDUNBUILTKEYS(platform::Desktop& desktop, catalog::MainContext& ctx);

}  // namespace gl::ui
