// The context every routine of the main window works in: the program state,
// the file operation frame, the catalogue's declaration, the main window's
// view (main_view.h), the settings files, and the list sources the window's
// list box and drop-downs show. One per main window; tests build their own
// over a view double.
//
// The windows ui/ provides (the how-to-add window, the first-start window,
// what follows an open) are reached through `routines`: each must be
// installed before it runs; an empty one stops a debug build at once and is
// skipped in a release build. The procedures themselves are called directly.
// The clock the procedures stamp albums with is the system's unless a test
// fixes it.
#pragma once

#include <cassert>
#include <functional>
#include <string>

#include "catalog/main_view.h"
#include "catalog/program_state.h"
#include "platform/os/date_serial.h"
#include "platform/os/settings.h"
#include "platform/window_definition.h"
#include "storage/file_declaration.h"
#include "storage/file_ops.h"

namespace gl::catalog {

// Control numbers of the main window that the routines address.
enum MainControl : int {
    kMenuFile = 1,
    kMenuNewFile = 2,
    kMenuOpenFile = 3,
    kMenuSaveAs = 4,
    kMenuToCsv = 5,
    kMenuFromCsv = 6,
    kMenuExit = 7,
    kMenuAlbum = 8,
    kMenuNew = 9,
    kMenuDuplicate = 10,
    kMenuDelete = 11,
    kMenuSave = 12,
    kMenuUndo = 13,
    kMenuFind = 14,
    kMenuViewGraphic = 15,
    kMenuNewGraphic = 16,
    kMenuFirstLabel = 17,  // 17 ... 23
    kMenuLastLabel = 23,
    kMenuCustomReport = 24,
    kMenuTitleList = 25,
    kMenuFirstReport = 26,  // 26 ... 40
    kMenuLastReport = 40,
    kMenuCustomNames = 41,
    kMenuHelp = 42,
    kMenuHomePage = 43,
    kMenuMakerPage = 44,
    kMenuAbout = 45,
    kSheet = 46,
    kAllTab = 47,  // category tab i is kAllTab + i
    kLetterGroup = 547,
    kFirstLetter = 548,  // A; Z is 573
    kNewButton = 574,
    kDuplicateButton = 575,
    kDeleteButton = 576,
    kSaveButton = 577,
    kUndoButton = 578,
    kFindButton = 579,
    kNotesButton = 580,
    kSongsButton = 581,
    kFirstButtonText = 582,  // 582 ... 589
    kCoverPicture = 590,
    kViewGraphicButton = 591,
    kAddGraphicButton = 592,
    kAlbumList = 593,
    kFormPanel = 594,
    kSortByArtist = 595,
    kTotalCaption = 596,
    kTotalCount = 597,
    kFirstField = 599,  // captions and fields alternate from 598 to 633
    kLastField = 633,
    kCategoryField = 601,
    kArtistField = 603,
    // Commands beyond the original menus, numbered apart so they never meet
    // the numbers computed from positions above.
    kMenuStatistics = 900,
    kMenuLoans = 901,
    kMenuLend = 902,
    kMenuImportSpreadsheet = 903,
    kMenuFindDuplicates = 904,
    kMenuRestoreBackup = 905,
};

// The rows of the list box: the field ACT:SORTKEY names, of the list
// ACTQUEUE names, with trailing blanks removed.
class ActListSource : public platform::ListSource {
public:
    explicit ActListSource(const ProgramState& state) : m_state(state) {}
    int count() const override;
    std::string text(int row) const override;

private:
    const ProgramState& m_state;
};

// The entries of a pick list as drop-down rows.
template <typename Entry, auto Field>
class PickListSource : public platform::ListSource {
public:
    explicit PickListSource(const Queue<Entry>& queue) : m_queue(queue) {}
    int count() const override { return static_cast<int>(m_queue.RECORDS()); }
    std::string text(int row) const override { return (m_queue.at(static_cast<std::size_t>(row)).*Field).str(); }

private:
    const Queue<Entry>& m_queue;
};

struct MainContext;
using Routine = std::function<void(MainContext&)>;

// The windows of the main window that ui/ provides.
struct MainRoutines {
    Routine PRESSADD;       // the how-to-add window
    Routine NEWFILEOPENED;  // the first-start new-file window
    // What the desktop does with a catalogue just opened, before it is read:
    // builds the keys a crash left unbuilt, and copies the catalogue to its
    // backups before its first change.
    Routine CATALOGUEOPENED;
};

// The date and time the procedures stamp albums with.
using Clock = std::function<os::Stamp()>;

struct MainContext {
    MainContext(ProgramState& programState, storage::FileOps& fileOps, storage::FileDeclaration& catalogue,
                MainView& mainView, const os::SettingsFiles& settingsFiles)
        : state(programState),
          ops(fileOps),
          SHELFWRIGHT(catalogue),
          view(mainView),
          settings(settingsFiles),
          actList(programState),
          categories(programState.CATEGORYQUEUE),
          artists(programState.ARTISTQUEUE) {
        state.SELECTEDTAB = kAllTab;  // the sheet starts on ALL
    }
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // Runs a window ui/ provides (see MainRoutines).
    void run(const Routine& routine) {
        assert(routine && "a main-window routine is run before ui/ installed it");
        if (routine) routine(*this);
    }
    // Reports the error the last file operation left, under the caption:
    // ten blanks and the engine's message; nothing after a success.
    void CHECKERROR(const std::string& caption);

    // What the window selects, kept in the state as the window answers it.
    void selectRow(int row) { state.SELECTEDROW = view.selectRow(row); }
    void showRowsAgain() { state.SELECTEDROW = view.showRowsAgain(); }
    void selectTab(int tab) {
        view.selectTab(tab);
        state.SELECTEDTAB = static_cast<std::int16_t>(tab);
    }
    void removeTab(int tab) { state.SELECTEDTAB = static_cast<std::int16_t>(view.removeTab(tab)); }

    ProgramState& state;
    storage::FileOps& ops;
    storage::FileDeclaration& SHELFWRIGHT;
    MainView& view;
    const os::SettingsFiles& settings;
    MainRoutines routines;
    Clock clock = os::nowStamp;

    ActListSource actList;
    PickListSource<CategoryEntry, &CategoryEntry::CATEGORY> categories;
    PickListSource<ArtistEntry, &ArtistEntry::ARTIST> artists;
};

}  // namespace gl::catalog
