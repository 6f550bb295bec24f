/*
 * Ties the editing, file, find, picture, text, caption and conversion commands to their menu items
 * and buttons. Each handler runs when its control is accepted and works on the shared context of
 * the main window. Commands that open a window on the shown album edit s.MOV in place and then
 * save the record. The handlers hold references to the context, desktop and settings, so these
 * must outlive the dispatch table.
 */
#include "ui/edit_handlers.h"

#include <memory>

#include "catalog/captions_names.h"
#include "catalog/edit_commands.h"
#include "catalog/file_commands.h"
#include "catalog/find_commands.h"
#include "catalog/undo_commands.h"
#include "interchange/csv_file_kind.h"
#include "platform/os/os_file.h"
#include "ui/captions_window.h"
#include "ui/conversion_windows.h"
#include "ui/desktop_commands.h"
#include "ui/file_command_windows.h"
#include "ui/find_window.h"
#include "ui/graphic_window.h"
#include "ui/main_window.h"
#include "ui/notes_window.h"

namespace gl::ui {

using namespace gl::catalog;
using platform::Event;
using platform::EventKind;

namespace {

// The comma-delimited file kind the conversions write and read through.
struct ConversionKinds {
    // csv is constructed from files, so files must be declared first; members are built in this
    // order and destroyed in reverse.
    os::FileSystem files;
    interchange::CsvFileKind csv{files};
};

// The album shown, saved again after a window edited it (nothing when the
// catalogue shows none).
void saveShownAlbum(MainContext& ctx) {
    if (ctx.state.CURRENTPOINTER != 0) SAVERECORD(ctx);
}

}  // namespace

void installEditHandlers(MainWindow& mw) {
    MainDispatch& d = mw.dispatch();
    MainContext& ctx = mw.context();
    platform::Desktop& desktop = mw.desktop();
    const os::SettingsFiles& settings = mw.settings();
    ProgramState& s = ctx.state;

    MainRoutines& r = ctx.routines;
    r.PRESSADD = [&desktop](MainContext&) { PRESSADD(desktop); };
    r.NEWFILEOPENED = [&desktop](MainContext&) { NEWFILEOPENED(desktop); };

    // Registers one action for several controls, so a menu item and its button cannot drift apart.
    // Each entry keeps its own copy of the action; the dispatch table is used only during
    // installation.
    const auto on = [&d](std::initializer_list<int> controls, const std::function<void()>& action) {
        for (int control : controls) d.on(control, EventKind::Accepted, [action](const Event&) { action(); });
    };
    on({kMenuNewFile}, [&ctx] { newCatalogue(ctx); });
    on({kMenuOpenFile}, [&ctx] { openCatalogue(ctx); });
    on({kMenuSaveAs}, [&ctx] { saveCatalogueAs(ctx); });

    on({kMenuNew, kNewButton}, [&ctx] { newAlbum(ctx); });
    on({kMenuDuplicate, kDuplicateButton}, [&ctx] { duplicateAlbum(ctx); });
    on({kMenuDelete, kDeleteButton}, [&ctx] { deleteAlbum(ctx); });
    on({kMenuSave, kSaveButton}, [&ctx] { saveAlbum(ctx); });
    on({kMenuUndo, kUndoButton}, [&ctx] { undoLast(ctx); });
    on({kMenuFind, kFindButton},
       [&ctx, &desktop, &s] { findAlbums(ctx, [&desktop, &s] { GETFINDSTRING(desktop, s); }); });

    // The record is saved after the picture window whatever happened in it, as VIEWGRAPHIC gives
    // no result to test here.
    on({kMenuViewGraphic}, [&ctx, &desktop, &s] {
        VIEWGRAPHIC(desktop, s.MOV);
        saveShownAlbum(ctx);
    });
    on({kViewGraphicButton}, [&desktop, &s] { VIEWGRAPHIC(desktop, s.MOV); });
    on({kMenuNewGraphic, kAddGraphicButton}, [&ctx, &desktop, &s] {
        // The album is saved only if a picture was picked; otherwise the record is not written.
        if (pickGraphicFile(desktop, s.MOV)) saveShownAlbum(ctx);
    });
    // Cancel in a text page leaves the album as it was: nothing to save.
    on({kNotesButton}, [&ctx, &desktop, &s, &settings] {
        if (COMMENTWINDOW(desktop, settings, s.MOV)) saveShownAlbum(ctx);
    });
    on({kSongsButton}, [&ctx, &desktop, &s, &settings] {
        if (SONGSWINDOW(desktop, settings, s.MOV)) saveShownAlbum(ctx);
    });

    // The new captions feed several derived things, so each is refreshed after the window:
    // FIELDCOMMA, the redrawn view, the print menu and the field queue that the custom report's
    // sort list reads. This happens even if the captions were left unchanged.
    on({kMenuCustomNames}, [&ctx, &desktop, &s, &settings] {
        CUSTOMNAMES(desktop, s, settings);
        FIELDCOMMA(s);
        ctx.view.redraw();
        FIELDPRINTMENU(s, ctx.view);
        BUILDFIELDQUEUE(s);
    });

    // The file kinds must live as long as the two conversion commands, well past the end of this
    // function. Both handlers hold a copy of convert and with it a share in this one object, which
    // also keeps the link from csv to files intact.
    auto kinds = std::make_shared<ConversionKinds>();
    const auto convert = [&ctx, &desktop, kinds](bool exporting) {
        // The setup holds references and is built anew for each run, so it takes the kind the
        // catalogue has at that moment.
        const ConversionSetup setup{ctx.ops, *ctx.SHELFWRIGHT.kind, kinds->csv, kinds->files};
        const interchange::ConversionOutcome outcome =
            exporting ? convertToCsv(desktop, setup) : convertFromCsv(desktop, setup);
        // An outcome that is not Done gives an empty message, which clears any earlier line from
        // the status bar.
        ctx.view.setStatusText(conversionMessage(outcome));
    };
    on({kMenuToCsv}, [convert] { convert(true); });
    on({kMenuFromCsv}, [convert] { convert(false); });
}

}  // namespace gl::ui
