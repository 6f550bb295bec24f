/*
 * Settles the path in SHELFWRIGHTFILE and, at first start, opens or creates that catalogue. A
 * stored name is accepted without being opened, so false does not tell whether SHELFWRIGHT is
 * open. After the example opens, it stays open.
 */
#include "catalog/startup_choice.h"

#include <system_error>

#include "catalog/startup_catalogue.h"

namespace gl::catalog {

std::string storedStartCatalogue(const os::SettingsFiles& settings) {
    return settings.readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini");
}

bool chooseStartCatalogue(MainContext& ctx, const StartupFolders& folders, const std::filesystem::path& shipped) {
    ProgramState& s = ctx.state;
    s.SHELFWRIGHTFILE.set(storedStartCatalogue(ctx.settings));
    if (!s.SHELFWRIGHTFILE.blank()) return false;

    provideExample(folders.working, shipped);
    s.SHELFWRIGHTFILE.set((folders.working / "Example.grv").string());
    // Opened again at once; a failure shows in that open.
    if (ctx.SHELFWRIGHT.state & storage::kOpen) (void)ctx.ops.CLOSE(ctx.SHELFWRIGHT);
    if (ctx.ops.OPEN(ctx.SHELFWRIGHT, storage::kProgramOpenMode) == 0) return false;

    std::error_code ignored;
    // An error here is not reported by itself; a folder that is still missing shows in the create
    // that follows.
    std::filesystem::create_directories(folders.working, ignored);
    s.SHELFWRIGHTFILE.set((folders.working / "NewFile.grv").string());
    createEmptyCatalogue(ctx);
    return true;
}

}  // namespace gl::catalog
