// The editing, undo, find, file, caption, notes and conversion commands as
// the main window runs them, over real catalogue files.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>

#include "catalog/browse_context.h"
#include "catalog/file_commands.h"
#include "catalog/startup_catalogue.h"
#include "interchange/conversion.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/captions_window.h"
#include "ui/conversion_windows.h"
#include "ui/find_window.h"
#include "ui/notes_window.h"

namespace gl::testing {
namespace {

using catalog::AlbumRecord;
using platform::Event;
using platform::EventKind;
using platform::Window;

// Each catalogue test writes a catalogue, starts the main window on it and delivers events to it,
// then compares the visible rows, the program state and the records read back from disk. Answers
// for dialogs and child windows are queued on script before the command that opens them, since
// they are used while that command runs. Reading the file separately matters because an edit can
// leave the list looking right while the stored records differ. The progress window test stands
// apart, with its own script and desktop and no catalogue.
void click(Window& w, int control) { static_cast<QAbstractButton*>(w.controlWidget(control))->click(); }
// The control must be a QLineEdit, as the cast is unchecked. Return makes the line edit report
// that editing has finished, which keystrokes alone do not.
void type(Window& w, int control, const QString& text) {
    auto* line = static_cast<QLineEdit*>(w.controlWidget(control));
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

class EditHandlersTest : public MainWindowFixture {
protected:
    // The catalogue has to be on disk before start(). No settings entry is written here; the test
    // that uses another file name writes one itself.
    void startWith(const std::vector<TestAlbum>& albums) {
        path = folders.working / "Example.grv";
        writeCatalogue(path, albums);
        start();
    }
    // Delivers the event straight to the window's handling instead of clicking, so menu items and
    // buttons can be driven the same way.
    void accept(int control) { deliver(Event{EventKind::Accepted, control}); }
    // The records of a catalogue file in record-number order.
    std::vector<AlbumRecord> records(const std::filesystem::path& file) {
        // A private state gives this reader its own record buffer, leaving the buffer and
        // selection of the window under test alone.
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(file.string());
        storage::FileDeclaration decl = catalog::makeShelfwright(state, &kind);
        storage::FileOps ops;
        // Nothing is denied to others, because the running window can have the same file open.
        ops.OPEN(decl, storage::kAccessRead | storage::kDenyNone);
        std::vector<AlbumRecord> out;
        // No key is given, so reading follows record order and after.back() in a test is the
        // record added last.
        ops.SET(decl);
        for (;;) {
            ops.NEXT(decl);
            // Tested before the record is stored; otherwise the failed read at the end would add
            // one more entry.
            if (ops.ERRORCODE() != 0) break;
            // Nothing is filtered: the header and records flagged as deleted are returned too, so
            // the size of the result is not the number of albums.
            out.push_back(state.MOV);
        }
        ops.CLOSE(decl);
        return out;
    }
    int live(const std::filesystem::path& file) {
        int n = 0;
        // The comparison adds 1 or 0. A file with one album gives 1 although records() also
        // returns the header.
        for (const AlbumRecord& r : records(file)) n += r.DELETED == 0 && !r.TITLE.blank();
        return n;
    }
    catalog::ProgramState& state() { return main->state(); }
    std::filesystem::path path;
};

TEST_F(EditHandlersTest, NewTitleSaveThenUndoTwice) {
    startWith({{"Abbey Road", "The Beatles", "Rock"}});
    accept(catalog::kMenuNew);
    type(main->window(), catalog::kFirstField, "Revolver");
    accept(catalog::kSaveButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Road (The Beatles)", "Revolver ()"}));
    EXPECT_EQ(live(path), 2);

    accept(catalog::kMenuUndo);
    // The first undo takes back only the save. The blank entry made by New is still there, and its
    // empty text sorts ahead of Abbey Road.
    EXPECT_EQ(rows(), (std::vector<std::string>{"", "Abbey Road (The Beatles)"}));
    accept(catalog::kUndoButton);
    EXPECT_EQ(state().CURRENTSORTKEY.str(), "Abbey Road (The Beatles)");
    // New and Save made two undo steps, and both are now used up.
    EXPECT_FALSE(main->window().isEnabled(catalog::kMenuUndo));
}

TEST_F(EditHandlersTest, ClickingIntoAFieldThenAnotherRowSavesANewVersion) {
    startWith({{"Abbey Road", "The Beatles", "Rock"}, {"Blue", "Joni Mitchell", "Folk"}});
    const std::size_t before = records(path).size();
    deliver(Event{EventKind::Selected, catalog::kFirstField});
    main->window().selectRow(catalog::kAlbumList, 2);
    // selectRow only moves the selection in the control; this event is what makes the window act
    // on it.
    deliver(Event{EventKind::NewSelection, catalog::kAlbumList});
    const std::vector<AlbumRecord> after = records(path);
    // Entering the field is enough to start an edit, even with nothing typed. Saving appends a
    // record, while the live count stays at 2 because the earlier version no longer counts.
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().TITLE.str(), "Abbey Road");
    EXPECT_EQ(live(path), 2);
    EXPECT_EQ(state().CURRENTSORTKEY.str(), "Blue (Joni Mitchell)");
}

TEST_F(EditHandlersTest, DeleteThenUndoBringsTheCategoryTabBack) {
    startWith({{"Abbey Road", "The Beatles", "Rock"}, {"Kind of Blue", "Miles Davis", "Jazz"}});
    // The All tab plus one for each category, Jazz and Rock, makes 3.
    EXPECT_EQ(main->window().tabCount(catalog::kSheet), 3);
    // Category tabs follow All in alphabetical order: Jazz is +1 and Rock is +2.
    main->window().selectTab(catalog::kAllTab + 2);  // Rock
    deliver(Event{EventKind::NewSelection, catalog::kSheet});
    accept(catalog::kDeleteButton);  // its only album
    EXPECT_EQ(main->window().tabCount(catalog::kSheet), 2);
    EXPECT_EQ(live(path), 1);
    accept(catalog::kMenuUndo);
    EXPECT_EQ(main->window().tabCount(catalog::kSheet), 3);
    EXPECT_EQ(live(path), 2);
}

TEST_F(EditHandlersTest, NotesTypedAreSavedToTheFile) {
    startWith({{"Blue", "Joni Mitchell", "Folk"}});
    script.onWindow("COMMENTWINDOW", [](Window& w) {
        auto* box = static_cast<QPlainTextEdit*>(w.controlWidget(ui::kPageText));
        QTest::keyClicks(box, "Recorded in 1971");
        click(w, ui::kPageOk);
    });
    accept(catalog::kNotesButton);
    int found = 0;
    for (const AlbumRecord& r : records(path)) {
        // Only the live version counts, since saving an edit can leave an older version of the
        // album in the file.
        if (r.DELETED == 0 && r.CONTENTS.str() == "Recorded in 1971") ++found;
    }
    EXPECT_EQ(found, 1);
}

TEST_F(EditHandlersTest, FindThroughTheFindWindow) {
    startWith({{"The Beatles", "", "Rock"}, {"BEATLES", "", "Rock"}, {"Blue", "Joni Mitchell", "Folk"}});
    script.onWindow("GETFINDSTRING", [](Window& w) {
        type(w, ui::kFindText, "beatles");
        // Needed for a match: neither title contains "beatles" in lower case.
        click(w, ui::kFindIgnoreCase);
        click(w, ui::kFindOk);
    });
    accept(catalog::kFindButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"BEATLES ()", "The Beatles ()"}));
    // PENDINGFIND holds a control number, here that of the control labelled with the search.
    EXPECT_EQ(main->window().text(state().PENDINGFIND), "Has \"beatles\"");
}

TEST_F(EditHandlersTest, RenamingSlot17ChangesTheFormAndTheMenu) {
    startWith({{"Blue", "Joni Mitchell", "Folk"}});
    script.onWindow("CUSTOMNAMES", [](Window& w) {
        // The offset is the slot number itself, with no subtraction of one.
        type(w, ui::kFirstCaptionEntry + 17, "Composer");
        click(w, ui::kCaptionsOk);
    });
    accept(catalog::kMenuCustomNames);
    // The form label adds a colon, while the menu text and the settings entry use the bare name.
    EXPECT_EQ(main->window().text(620), "Composer:");
    EXPECT_EQ(main->window().text(34), "Print Sorted by Composer - Short Report");
    EXPECT_EQ(main->settings().readEntry("field17", "f17", "", "grooveledger.ini"), "Composer");
}

TEST_F(EditHandlersTest, SaveAsContinuesWithTheCopyAndLeavesTheSourceAsItWas) {
    startWith({{"Abbey Road", "The Beatles", "Rock"}, {"Blue", "Joni Mitchell", "Folk"}});
    accept(catalog::kDeleteButton);  // flagged in the source
    // Counted after the delete, so the later comparison shows what Save As alone did to the
    // source.
    const std::size_t sourceRecords = records(path).size();
    const std::filesystem::path copy = dir.path() / "copy.grv";
    script.answerFileDialog(copy.string());
    accept(catalog::kMenuSaveAs);
    EXPECT_EQ(state().SHELFWRIGHTFILE.str(), copy.string());
    EXPECT_NE(main->window().caption().find("(" + copy.string() + ")"), std::string::npos);
    EXPECT_EQ(main->settings().readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini"), copy.string());
    EXPECT_EQ(records(path).size(), sourceRecords);
    // The flagged record is not carried over: two albums less the deleted one, plus the header,
    // gives 2.
    EXPECT_EQ(records(copy).size(), 2u);  // header and the live album
}

TEST_F(EditHandlersTest, CancellingNewKeepsTheCatalogue) {
    startWith({{"Blue", "Joni Mitchell", "Folk"}});
    // An empty answer stands for a cancelled dialog.
    script.answerFileDialog(std::nullopt);
    accept(catalog::kMenuNewFile);
    EXPECT_EQ(state().SHELFWRIGHTFILE.str(), path.string());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
}

TEST_F(EditHandlersTest, ConvertToCsvAndBackNeverReplaceTheOpenCatalogue) {
    // The upper-case extension matters. Converting albums.CSV back targets albums.GRV, which is
    // exactly the open file even where file names are case-sensitive.
    path = folders.working / "albums.GRV";
    writeCatalogue(path, {{"Blue", "Joni Mitchell", "Folk"}});
    os::SettingsFiles(folders.settings).writeEntry("CurrentFile", "ShelfwrightFile", path.string(), "grooveledger.ini");
    start();
    ASSERT_EQ(state().SHELFWRIGHTFILE.str(), path.string());

    script.answerFileDialog(path.string());
    accept(catalog::kMenuToCsv);
    const std::filesystem::path csv = folders.working / "albums.CSV";
    ASSERT_TRUE(std::filesystem::exists(csv));
    EXPECT_EQ(script.fileDialogs().back().title, "Select File to Convert to .CSV");
    EXPECT_EQ(script.beeps(), 0);  // no beep per record
    EXPECT_EQ(main->window().statusText(1), "1 album written to " + csv.string());

    script.answerFileDialog(csv.string());
    script.answerMessage(platform::kButtonOk);  // the target is held open: refused
    accept(catalog::kMenuFromCsv);
    EXPECT_EQ(script.messages().back().text, "Error: " + interchange::openTargetText(path.string()));
    EXPECT_EQ(live(path), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
}

TEST_F(EditHandlersTest, ExportAsksBeforeReplacingAnExistingFile) {
    startWith({{"Blue", "Joni Mitchell", "Folk"}});
    const std::filesystem::path csv = folders.working / "Example.CSV";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // export looks at the file.
    std::ofstream(csv) << "keep me\n";
    script.answerFileDialog(path.string());
    script.answerMessage(platform::kButtonNo, ui::kReplaceTitle);
    accept(catalog::kMenuToCsv);
    EXPECT_EQ(script.messages().back().text, catalog::replaceQuestion(csv.string()));
    // Seven characters and a newline make 8 bytes, so an unchanged size means No left the file
    // alone.
    EXPECT_EQ(std::filesystem::file_size(csv), 8u);

    script.answerFileDialog(path.string());
    script.answerMessage(platform::kButtonYes, ui::kReplaceTitle);
    accept(catalog::kMenuToCsv);
    EXPECT_GT(std::filesystem::file_size(csv), 8u);
}

TEST(ProgressWindow, ShowsTheRecordCount) {
    platform::ScriptedInteraction script;
    platform::Desktop desktop(script);
    ui::WindowProgress progress(desktop);
    progress.prepare("Converting File from .CSV");
    // Must be a fatal check, because the following lines dereference the pointer.
    ASSERT_NE(progress.window(), nullptr);
    EXPECT_EQ(progress.window()->caption(), "Converting File from .CSV");
    EXPECT_EQ(progress.window()->text(ui::kProgressLabel), "Converting Record #:");
    progress.show();
    progress.setCount(1234);
    progress.window()->redraw(ui::kProgressCount);
    // The count is right-aligned in eight places with a thousands separator: three spaces and the
    // five characters of 1,234.
    EXPECT_EQ(progress.window()->text(ui::kProgressCount), "   1,234");
    EXPECT_EQ(progress.window()->geometry().size(), QSize(107, 33));
    progress.close();
    EXPECT_EQ(progress.window(), nullptr);
}

}  // namespace
}  // namespace gl::testing
