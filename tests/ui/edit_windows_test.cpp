// The find window, the notes and song pages, the picture window, the field
// names window and the two information windows, driven through the
// scripted desktop.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "catalog/captions_names.h"
#include "catalog/startup_captions.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"
#include "tests/support/temp_dir.h"
#include "ui/captions_window.h"
#include "ui/file_command_windows.h"
#include "ui/find_window.h"
#include "ui/graphic_window.h"
#include "ui/notes_window.h"

namespace gl::ui {
namespace {

using platform::ScriptedInteraction;
using platform::Window;

// Calls the window procedures directly, without a main window. A test queues a handler under a
// window's name and then calls the procedure; while that call runs, the handler plays the user on
// the open window and closes it. Afterwards the test checks what reached the program state, its
// current record or the settings files. Handlers must be queued before the call, and several for
// one name are used in order. The picture layout is checked separately as plain arithmetic.
void click(Window& w, int control) { static_cast<QAbstractButton*>(w.controlWidget(control))->click(); }

// Selecting the old text first makes the typing replace it, which matters for entries that open
// already filled, such as the field names.
void type(Window& w, int control, const QString& text) {
    auto* line = static_cast<QLineEdit*>(w.controlWidget(control));
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

class EditWindowsTest : public ::testing::Test {
protected:
    EditWindowsTest() {
        // A problem met by the script becomes a test failure, without stopping the test at that
        // point.
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
        catalog::fillDefaultCaptions(s);
        catalog::resetCaptions(s);
        // Tests that expect an empty page rely on the record starting blank.
        s.MOV.clear();
    }
    // Members are built in the order declared, so script must stay ahead of desktop, which takes
    // it in its initializer.
    ScriptedInteraction script;
    platform::Desktop desktop{script};
    catalog::ProgramState s;
    // Has to precede settings, which is built from its path; being destroyed in reverse order, the
    // directory also outlives the settings object.
    gl::testing::TempDir settingsDir;
    os::SettingsFiles settings{settingsDir.path()};
};

TEST_F(EditWindowsTest, FindWindowKeepsWhatOkConfirms) {
    script.onWindow("GETFINDSTRING", [](Window& w) {
        EXPECT_EQ(w.caption(), "Find Matching Entries");
        type(w, kFindText, "beatles");
        static_cast<QCheckBox*>(w.controlWidget(kFindIgnoreCase))->click();
        click(w, kFindOk);
    });
    GETFINDSTRING(desktop, s);
    EXPECT_EQ(s.FINDSTRING.str(), "beatles");
    EXPECT_EQ(s.IGNORECASE, 1);

    script.onWindow("GETFINDSTRING", [](Window& w) {
        EXPECT_EQ(static_cast<QLineEdit*>(w.controlWidget(kFindText))->text(), "beatles");  // kept between finds
        click(w, kFindCancel);
    });
    GETFINDSTRING(desktop, s);
    // Cancel empties the search text but leaves the case choice as OK last set it.
    EXPECT_TRUE(s.FINDSTRING.blank());
    EXPECT_EQ(s.IGNORECASE, 1);
}

TEST_F(EditWindowsTest, FindTextScrollsOverThirtyCharacters) {
    script.onWindow("GETFINDSTRING", [](Window& w) {
        type(w, kFindText, QString(35, 'x'));
        click(w, kFindOk);
    });
    GETFINDSTRING(desktop, s);
    // Of the 35 characters typed, 30 reach the field and the other five are dropped.
    EXPECT_EQ(s.FINDSTRING.str(), std::string(30, 'x'));
}

TEST_F(EditWindowsTest, NotesTypedIntoABlankPageReachTheRecord) {
    s.MOV.TITLE.set("Blue");
    s.MOV.ARTIST.set("Joni Mitchell");
    // Runs after title and artist are set; the page heading expected below joins the same two
    // values.
    s.MOV.BUILDKEYS();
    script.onWindow("COMMENTWINDOW", [](Window& w) {
        EXPECT_EQ(w.caption(), "GrooveLedger Notes Page");
        EXPECT_EQ(w.text(kPageTitle), "Blue (Joni Mitchell)");
        auto* box = static_cast<QPlainTextEdit*>(w.controlWidget(kPageText));
        EXPECT_TRUE(box->toPlainText().isEmpty());
        QTest::keyClicks(box, "A case of you");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "River");
        click(w, kPageOk);
    });
    COMMENTWINDOW(desktop, settings, s.MOV);
    // The Return key arrives in the record as a single newline.
    EXPECT_EQ(s.MOV.CONTENTS.str(), "A case of you\nRiver");
}

TEST_F(EditWindowsTest, TextPagesKeepOnlyWhatTheirFieldHolds) {
    const struct {
        const char* window;
        std::size_t limit;
    } cases[] = {{"COMMENTWINDOW", 3000}, {"SONGSWINDOW", 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // Capturing c by reference works because the handler runs within the window call below, in
        // the same pass of the loop.
        script.onWindow(c.window, [&c](Window& w) {
            auto* box = static_cast<QPlainTextEdit*>(w.controlWidget(kPageText));
            // Exceeds the field by 250, so 3250 characters must come back as 3000 and 5250 as
            // 5000.
            box->setPlainText(QString(static_cast<int>(c.limit) + 250, 'y'));
            // The page is closed without pressing OK, and the text is still kept.
            w.post(platform::EventKind::CloseWindow);
        });
        // The limit also selects which window to open, so a change to the notes size must be made
        // here as well as in the table.
        if (c.limit == 3000) {
            COMMENTWINDOW(desktop, settings, s.MOV);
            EXPECT_EQ(s.MOV.CONTENTS.str().size(), c.limit);
        } else {
            SONGSWINDOW(desktop, settings, s.MOV);
            EXPECT_EQ(s.MOV.SONGS.str().size(), c.limit);
        }
    }
}

// The expected values are window width and height, then the left and top of OK. They fit a width
// of at least 100, a height of the picture plus 30 but at least 90, and OK at half of the width
// less 30 and 22 above the bottom. For 400 x 300 that gives 330, 370 / 2 = 185 and 330 - 22 = 308.
TEST(GraphicLayout, SizesFromThePicture) {
    EXPECT_EQ(graphicLayout(0, 0), (GraphicLayout{100, 90, 35, 68}));
    EXPECT_EQ(graphicLayout(400, 300), (GraphicLayout{400, 330, 185, 308}));
    EXPECT_EQ(graphicLayout(50, 200), (GraphicLayout{100, 230, 35, 208}));
    // Shows both roundings: 40 + 30 = 70 is raised to 90, and 171 / 2 drops to 85.
    EXPECT_EQ(graphicLayout(201, 40), (GraphicLayout{201, 90, 85, 68}));
}

TEST_F(EditWindowsTest, GraphicWindowWithoutAPictureIsTheSmallest) {
    // A blank path and a path to a missing file must give the same window.
    for (const char* path : {"", "/no/such/cover.jpg"}) {
        SCOPED_TRACE(path);
        s.MOV.GRAPHICFILE.set(path);
        script.onWindow("VIEWGRAPHIC", [](Window& w) {
            EXPECT_EQ(w.caption(), "Display Graphic");
            // 100 x 90, or wider where the title needs it, with OK centred.
            EXPECT_EQ(w.geometry().height(), 90);
            EXPECT_GE(w.geometry().width(), 100);
            const QRect ok = w.controlGeometry(kGraphicOk);
            EXPECT_EQ(ok.y(), 68);
            // One pixel of tolerance covers the halving of odd widths.
            EXPECT_NEAR(ok.center().x(), w.geometry().width() / 2, 1);
            click(w, kGraphicOk);
        });
        VIEWGRAPHIC(desktop, s.MOV);
    }
}

TEST_F(EditWindowsTest, GraphicDialogEditsThePicturePath) {
    script.answerFileDialog("/covers/blue.jpg");
    EXPECT_TRUE(pickGraphicFile(desktop, s.MOV));
    EXPECT_EQ(s.MOV.GRAPHICFILE.str(), "/covers/blue.jpg");
    EXPECT_EQ(script.fileDialogs()[0].title, "Pick a Graphic File");
    EXPECT_EQ(script.fileDialogs()[0].filter, kGraphicFilter);
    script.answerFileDialog(std::nullopt);
    EXPECT_FALSE(pickGraphicFile(desktop, s.MOV));
    // A cancelled dialog returns false and leaves the earlier path in the record.
    EXPECT_EQ(s.MOV.GRAPHICFILE.str(), "/covers/blue.jpg");
}

TEST_F(EditWindowsTest, RenamingSlot17AndPressingOkWritesTheSettings) {
    gl::testing::TempDir dir;
    // Hides the fixture's settings, so this test reads back only what it wrote itself.
    os::SettingsFiles settings(dir.path());
    script.onWindow("CUSTOMNAMES", [](Window& w) {
        EXPECT_EQ(w.caption(), "Set Field Names");
        EXPECT_EQ(w.text(kFirstDefaultText + 17), "Custom1");
        type(w, kFirstCaptionEntry + 17, "Composer");
        click(w, kCaptionsOk);
    });
    CUSTOMNAMES(desktop, s, settings);
    EXPECT_EQ(s.FIELD[17], "Composer");
    EXPECT_EQ(settings.readEntry("field17", "f17", "", "grooveledger.ini"), "Composer");
    // FC holds the captions with their colon, so it is brought up to date from FIELD before being
    // checked.
    catalog::FIELDCOMMA(s);
    EXPECT_EQ(s.FC[17], "Composer:");
    EXPECT_EQ(catalog::reportMenuText(s, 34), "Print Sorted by Composer - Short Report");
}

TEST_F(EditWindowsTest, ResetThenCancelKeepsDefaultsForTheRunOnly) {
    gl::testing::TempDir dir;
    os::SettingsFiles settings(dir.path());
    s.FIELD[17] = "Composer";
    catalog::writeCaptions(s, settings);
    script.onWindow("CUSTOMNAMES", [](Window& w) {
        EXPECT_EQ(static_cast<QLineEdit*>(w.controlWidget(kFirstCaptionEntry + 17))->text(), "Composer");
        click(w, kCaptionsReset);
    });
    // Reset brings the window up again, so the single CUSTOMNAMES call below uses both handlers.
    script.onWindow("CUSTOMNAMES", [](Window& w) {
        EXPECT_EQ(static_cast<QLineEdit*>(w.controlWidget(kFirstCaptionEntry + 17))->text(), "Custom1");
        click(w, kCaptionsCancel);
    });
    CUSTOMNAMES(desktop, s, settings);
    // Cancel does not undo the reset in memory, and the reset has not touched the settings, where
    // "Composer" still stands.
    EXPECT_EQ(s.FIELD[17], "Custom1");
    catalog::ProgramState next;  // the next start
    // Defaults go in first, so that the stored names then replace them.
    catalog::fillDefaultCaptions(next);
    catalog::readCaptions(next, settings);
    EXPECT_EQ(next.FIELD[17], "Composer");
}

TEST_F(EditWindowsTest, InformationWindowsCloseWithOk) {
    script.onWindow("PRESSADD", [](Window& w) {
        EXPECT_EQ(w.caption(), "How to Add Album Entries");
        EXPECT_EQ(w.text(1), "Please press ADD to enter a new Album.");
        click(w, kInformationOk);
    });
    PRESSADD(desktop);
    script.onWindow("NEWFILEOPENED", [](Window& w) {
        EXPECT_EQ(w.caption(), "New File Opened");
        EXPECT_EQ(w.text(1), "First Time User");
        // The trailing spaces belong to the expected text.
        EXPECT_EQ(w.text(3), "'NewFile.grv'.  ");
        click(w, kInformationOk);
    });
    NEWFILEOPENED(desktop);
    // Confirms that both queued handlers were used, so both windows did open.
    EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace gl::ui
