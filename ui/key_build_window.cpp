/*
 * Rebuilds the unbuilt keys of the open catalogue behind a progress window. BUILDUNBUILTKEYS asks
 * the file's kind which keys need building and returns before any window exists if there are none.
 * Otherwise it describes them with keysBeingBuiltText, shows the window, runs the single build and
 * closes the window before reporting a failure.
 */
#include "ui/key_build_window.h"

namespace gl::ui {

namespace {

constexpr std::size_t kKeysNamed = 3;

// "MOV:TITLEKEYKEY" is shown as "TITLEKEYKEY".
std::string keyName(const storage::FileDeclaration& file, int key) {
    const std::string& label = file.keys[static_cast<std::size_t>(key)].label;
    // A label without a colon comes back whole: find gives npos, and npos + 1 wraps round to 0.
    return label.substr(label.find(':') + 1);
}

}  // namespace

// Names up to three keys and counts the rest. Two keys read "A and B", three "A, B and C", and 22
// "A, B, C and 19 more keys"; a single album or a single further key takes the singular.
std::string keysBeingBuiltText(const storage::FileDeclaration& file, const std::vector<int>& keys,
                               std::int32_t albums) {
    std::string text;
    for (std::size_t i = 0; i < keys.size() && i < kKeysNamed; ++i) {
        if (i > 0) text += i + 1 == keys.size() ? " and " : ", ";
        text += keyName(file, keys[i]);
    }
    if (keys.size() > kKeysNamed) {
        const std::size_t more = keys.size() - kKeysNamed;
        text += " and " + std::to_string(more) + (more == 1 ? " more key" : " more keys");
    }
    return text + ", over " + std::to_string(albums) + (albums == 1 ? " album" : " albums");
}

platform::WindowDef keyBuildWindowDefinition() {
    using namespace platform;
    WindowDef def;
    def.name = "KEYBUILD";
    def.caption = kKeyBuildTitle;
    def.width = 300;
    def.height = 62;
    def.centred = true;
    def.closeBox = false;
    def.controls = {
        text(kKeyBuildIntro, 6, 5, "A change to this catalogue was interrupted.", 288, 10),
        text(kKeyBuildIntro2, 6, 15, "Its keys are built again before it is listed:", 288, 10),
        text(kKeyBuildKey, 6, 29, "", 288, 10),
        progressBar(kKeyBuildBar, 6, 43, 288, 11, Binding{}),
    };
    return def;
}

KeyBuildProgress::KeyBuildProgress(platform::Desktop& desktop) : m_window(desktop, keyBuildWindowDefinition()) {}

void KeyBuildProgress::show(const std::string& keysText) {
    m_window.setText(kKeyBuildKey, keysText);
    m_window.setRange(kKeyBuildBar, 0, 0);  // busy: one build does every key
    m_window.centre();
    m_window.widget()->show();
    m_window.redraw();
    // Painted now rather than at the next turn of the event loop, because the caller starts the
    // build straight after this returns.
    m_window.widget()->repaint();
}

void BUILDUNBUILTKEYS(platform::Desktop& desktop, catalog::MainContext& ctx) {
    storage::FileDeclaration& file = ctx.SHELFWRIGHT;
    std::vector<int> keys;
    // The kind is tested for null first, as the next test calls through it.
    if (file.kind == nullptr || !file.kind->keysToBuild(file, keys) || keys.empty()) return;
    const std::int32_t albums = std::max(0, ctx.ops.RECORDS(file) - 1);  // the header record is no album
    KeyBuildProgress progress(desktop);
    progress.show(keysBeingBuiltText(file, keys, albums));
    const int failed = ctx.ops.BUILD(file);
    progress.window().close();
    if (failed != 0) ctx.CHECKERROR(kKeyBuildFailedCaption);
}

}  // namespace gl::ui
