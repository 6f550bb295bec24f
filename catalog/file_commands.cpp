/*
 * Runs New, Open and Save As for the catalogue file, and all three follow one path. A command
 * settles the target path first: the dialog, then the length check and, where a file would be
 * written, the replace question. Only after that does it close the current catalogue, so backing
 * out leaves the open one untouched. The new name then goes into SHELFWRIGHTFILE and openChosen
 * opens it. If that open fails, the user is offered Open or New again, so the commands can call
 * each other repeatedly until a catalogue opens or the user cancels.
 */
#include "catalog/file_commands.h"

#include <filesystem>
#include <system_error>

#include "catalog/browse_open.h"
#include "catalog/startup_catalogue.h"
#include "catalog/undo_commands.h"
#include "platform/code_page.h"
#include "platform/desktop.h"

namespace gl::catalog {

namespace {

// Asks before an existing file is replaced; true when it may be written.
bool mayReplace(platform::Desktop& desktop, const std::string& path, const std::string& title) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    return desktop.messageBox(replaceQuestion(path), title, platform::MessageIcon::Question,
                              platform::kButtonYes + platform::kButtonNo, platform::kButtonNo) == platform::kButtonYes;
}

// Taken from the field's own declaration, so the length check and its message follow a change of
// the field's width.
constexpr std::size_t kPathWidth = decltype(ProgramState::SHELFWRIGHTFILE)::size();

// True when the path fits the catalogue's path text; otherwise says so.
bool pathFits(platform::Desktop& desktop, const std::string& path, const std::string& title) {
    // Counts bytes, as the field does; a path of exactly kPathWidth bytes still fits.
    if (path.size() <= kPathWidth) return true;
    desktop.messageBox(pathTooLongText(path), title, platform::MessageIcon::Exclamation);
    return false;
}

// Closes the catalogue before another is opened (one held elsewhere was
// never opened).
void closeCatalogue(MainContext& c) {
    if ((c.SHELFWRIGHT.state & storage::kOpen) && c.ops.CLOSE(c.SHELFWRIGHT) != 0) {
        c.CHECKERROR("Can't Close GrooveLedger");
    }
}

// Opens the catalogue now named by SHELFWRIGHTFILE; entries of the undo list
// made in another catalogue go.
void openChosen(MainContext& c) {
    // The offer comes last because it reads the in-use and problem state of this open.
    OPENSHELFWRIGHT(c);
    dropForeignUndoEntries(c);
    offerAnotherCatalogue(c);
}

}  // namespace

std::string replaceQuestion(const std::string& path) {
    return "The file " + platform::pathToCodePage(path) + " already exists. Do you want to replace it?";
}

std::string pathTooLongText(const std::string& path) {
    return "The name " + platform::pathToCodePage(path) + " is longer than " + std::to_string(kPathWidth) +
           " characters. Choose a shorter name or a folder nearer the top.";
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Two existing files are compared by identity, so a link and its target count as one.
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
        return std::filesystem::equivalent(a, b, error);
    }
    // With a file missing there is no identity to compare, so the full paths are: the part that
    // exists has its links resolved, the rest is only normalized.
    const auto resolved = [&error](const std::string& path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    };
    return resolved(a) == resolved(b);
}

std::string withCatalogueExtension(const std::string& path) {
    // Only the last path component counts: "jazz" becomes "jazz.grv", "vol.2" stays as it is, and
    // a dot in a folder name is ignored.
    return std::filesystem::path(path).has_extension() ? path : path + ".grv";
}

void offerAnotherCatalogue(MainContext& c) {
    const ProgramState& s = c.state;
    // Nothing is asked after a good open, which ends the chain of offers.
    if (!s.SHELFWRIGHTINUSE && s.SHELFWRIGHTPROBLEM.empty()) return;
    const std::string path = platform::pathToCodePage(s.SHELFWRIGHTFILE.str());
    const int answer = c.view.desktop().messageBox(
        s.SHELFWRIGHTINUSE ? inUseText(path) : notOpenedText(path, s.SHELFWRIGHTPROBLEM),
        s.SHELFWRIGHTINUSE ? kInUseTitle : kNotOpenedTitle, platform::MessageIcon::Exclamation,
        platform::kButtonYes + platform::kButtonNo + platform::kButtonCancel, platform::kButtonYes);
    // Cancel matches neither test and returns with no catalogue chosen.
    if (answer == platform::kButtonYes) openCatalogue(c);
    if (answer == platform::kButtonNo) newCatalogue(c);
}

void newCatalogue(MainContext& c) {
    ProgramState& s = c.state;
    platform::Desktop& desktop = c.view.desktop();
    std::string path = s.SHELFWRIGHTFILE.str();
    if (!desktop.fileDialog(kNewCatalogueTitle, path, kCatalogueFilter, true, true)) return;
    // Added before the checks, so that they test the name that will really be written.
    path = withCatalogueExtension(path);
    if (!pathFits(desktop, path, kNewCatalogueTitle)) return;
    if (!mayReplace(desktop, path, kNewCatalogueTitle)) return;
    closeCatalogue(c);
    s.SHELFWRIGHTFILE.set(path);
    createEmptyCatalogue(c);
    openChosen(c);
}

void openCatalogue(MainContext& c) {
    std::string path = c.state.SHELFWRIGHTFILE.str();
    if (!c.view.desktop().fileDialog(kOpenCatalogueTitle, path, kCatalogueFilter, false)) return;
    openCatalogueAt(c, path);
}

void openCatalogueAt(MainContext& c, const std::string& path) {
    // Checked here and not in openCatalogue, so paths that skip the dialog are covered too.
    if (!pathFits(c.view.desktop(), path, kOpenCatalogueTitle)) return;
    closeCatalogue(c);
    c.state.SHELFWRIGHTFILE.set(path);
    openChosen(c);
}

void saveCatalogueAs(MainContext& c) {
    ProgramState& s = c.state;
    platform::Desktop& desktop = c.view.desktop();
    std::string path = s.CHANGEFILE.str();
    if (!desktop.fileDialog(kSaveCatalogueAsTitle, path, kCatalogueFilter, true, true)) return;
    path = withCatalogueExtension(path);
    if (!pathFits(desktop, path, kSaveCatalogueAsTitle)) return;
    // Kept even if the save is refused below, so the next Save As dialog starts from this name.
    s.CHANGEFILE.set(path);
    // Tested before the replace question, since agreeing to that would let the copy overwrite its
    // own source.
    if (sameFile(path, s.SHELFWRIGHTFILE.str())) {
        desktop.messageBox(kSaveOntoItselfText, kSaveCatalogueAsTitle, platform::MessageIcon::Exclamation);
        return;
    }
    if (!mayReplace(desktop, path, kSaveCatalogueAsTitle)) return;
    if (c.ops.CLOSE(c.SHELFWRIGHT) != 0) c.CHECKERROR("Can't Close GrooveLedger");
    if (c.ops.COPY(c.SHELFWRIGHT, s.CHANGEFILE.str()) != 0) c.CHECKERROR("Can't Copy GrooveLedger");
    // Switched only after the copy, which is made while SHELFWRIGHTFILE still names the source.
    s.SHELFWRIGHTFILE = s.CHANGEFILE;
    openChosen(c);
}

}  // namespace gl::catalog
