/*
 * Declares the catalogue file over the shared state, writes a new catalogue holding just its
 * header record, and opens a file with one retry and a warning for each kind of failure. The
 * declaration works on the state's own MOV, so the header is built in that buffer before ADD and
 * replaces the album that was there. In CHECKOPEN a return ends the matter, while a break leads to
 * the final test, where a code other than 0 gives warning 30.
 */
#include "catalog/startup_catalogue.h"

#include "catalog/catalogue_declaration.h"
#include "messages/standard_warning.h"
#include "platform/code_page.h"
#include "platform/os/date_serial.h"

namespace gl::catalog {

storage::FileDeclaration makeShelfwright(ProgramState& state, storage::FileKind* kind) {
    AlbumDeclarationOptions options;
    options.label = "SHELFWRIGHT";
    options.prefix = "MOV";
    options.nameVariable = std::span<const char>(state.SHELFWRIGHTFILE.bytes);
    options.buffer = &state.MOV;
    options.kind = kind;
    return makeAlbumDeclaration(options);
}

void createEmptyCatalogue(MainContext& ctx) {
    storage::FileOps& ops = ctx.ops;
    if (ops.CREATE(ctx.SHELFWRIGHT) != 0) ctx.CHECKERROR("Can't Create File");
    if (ops.OPEN(ctx.SHELFWRIGHT, storage::kProgramOpenMode) != 0) ctx.CHECKERROR("Can't Open New File");
    AlbumRecord& header = ctx.state.MOV;
    header.clear();
    // One clock reading serves both stamps, so created and changed are equal in a new catalogue.
    const os::Stamp now = ctx.clock();
    header.CREATEDDATE.set(now.date);
    header.CREATEDTIME.set(now.time);
    header.CHANGEDDATE = header.CREATEDDATE;
    header.CHANGEDTIME = header.CREATEDTIME;
    if (ops.ADD(ctx.SHELFWRIGHT) != 0) ctx.CHECKERROR("Can't Add First Record");
    // The steps above go on after a failure, so the file may not be open here.
    if ((ctx.SHELFWRIGHT.state & storage::kOpen) && ops.CLOSE(ctx.SHELFWRIGHT) != 0)
        ctx.CHECKERROR("Can't Create File");
    ctx.view.enable(kMenuNew, kMenuDuplicate);
    ctx.view.enable(kNewButton, kDuplicateButton);
}

// Both callbacks hold references, so desktop and errors must outlive the returned object.
CheckOpenWarnings standardWarnings(platform::Desktop& desktop, const storage::ErrorState& errors) {
    return CheckOpenWarnings{
        [&desktop, &errors](int warning, const std::string& text1) {
            return messages::STANDARDWARNING(messages::WarningContext{desktop, errors}, warning, text1);
        },
        [&desktop](const std::string& text) { desktop.halt(text); },
    };
}

void CHECKOPEN(storage::FileOps& ops, storage::FileDeclaration& file, int OVERRIDECREATE, int suppressNotFound,
               int OVERRIDEOPENMODE, int useSharedMode, const CheckOpenWarnings& warnings) {
    const int mode = useSharedMode ? storage::kProgramOpenMode : OVERRIDEOPENMODE;
    // Warnings are code-page text; the file's name is the system's.
    const std::string name = platform::pathToCodePage(file.name());
    // Without a STANDARDWARNING callback the answer is 0, which also keeps the final test from
    // halting.
    auto warn = [&](int id) { return warnings.STANDARDWARNING ? warnings.STANDARDWARNING(id, name) : 0; };

    int opened = ops.OPEN(file, mode);
    if (opened == 32) {
        ops.SEND(file, "Recover=10");
        opened = ops.OPEN(file, mode);
    }
    // A file still locked after the retry has no case of its own: 32 goes through default to
    // warning 30.
    switch (opened) {
    case 0:
    case 52: return;
    case 2:
        if (suppressNotFound) break;
        if (OVERRIDECREATE != 1) {
            warn(4);
            return;
        }
        if (ops.CREATE(file) != 0) {
            warn(4);
            return;
        }
        if (ops.OPEN(file, mode) == 0) return;
        warn(5);
        return;
    case 47: warn(1); return;
    case 46:
        warn(2);
        if (ops.BUILD(file) != 0) {
            warn(3);
            return;
        }
        // This result is not sorted into the cases again: 0 passes the final test, while 2 now
        // gives warning 30.
        opened = ops.OPEN(file, mode);
        break;
    default: break;
    }
    if (opened != 0 && warn(30) != 0 && warnings.halt) warnings.halt("Disk Error");
}

}  // namespace gl::catalog
