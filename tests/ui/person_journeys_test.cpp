// The main journeys a person takes through the program, with the keyboard
// and the mouse on the real main window: the first start, albums added by
// typing, delete and undo from the keyboard, a find and leaving it, captions
// renamed, conversions both ways, Save As, and the next start reopening the
// same catalogue.
#include <gtest/gtest.h>

#include "catalog/file_commands.h"
#include "ui/captions_window.h"
#include "ui/find_window.h"
#include "ui/main_window_layout.h"
#include "tests/ui/person_fixture.h"

namespace gl::testing {
namespace {

using namespace gl::catalog;

// Control numbers on the main window. The first four are edit fields reached through line(), which
// also finds the edit inside a combo box; kCustom1Caption is read with window().text().
constexpr int kTitleField = 599;
constexpr int kCategoryField = 601;
constexpr int kArtistField = 603;
constexpr int kLabelField = 615;
constexpr int kCustom1Caption = 620;

class PersonJourneysTest : public PersonFixture {
public:
    // The program ends and starts again with the same folders.
    void restart() {
        // Unlike restartIn, this keeps the folders, so the next run finds the catalogue and
        // settings of the last one. The old program is destroyed before the new one starts, so
        // nothing held in its memory can make a check pass.
        if (main && main->window().isOpen()) closeWindow();
        main.reset();
        startShown();
    }
};

TEST_F(PersonJourneysTest, FirstStartThreeAlbumsTypedAndTheNextStartReopensThem) {
    startShown();
    EXPECT_EQ(newFileWindows, 1);
    const auto made = folders.working / "NewFile.grv";
    QTest::mouseClick(line(kTitleField), Qt::LeftButton);
    settle();
    EXPECT_EQ(pressAddWindows, 1);  // an empty catalogue: press ADD first

    const std::vector<TestAlbum> albums = {
        {"Blue Train", "Coltrane", "Jazz"}, {"Abbey Lane", "The Band", "Rock"}, {"Kind of Blue", "Davis", "Jazz"}};
    // Each round relies on the focus: New must put it in the title field, and Tab must lead to
    // category and then artist, because typeOn types into whatever widget has the focus. The
    // checks between the steps stop the test before text lands in the wrong field.
    for (const TestAlbum& album : albums) {
        clickButton(kNewButton);
        ASSERT_EQ(focused(), line(kTitleField));
        typeOn(QString::fromStdString(album.title));
        press(Qt::Key_Tab);
        ASSERT_EQ(main->window().controlOf(focused()), kCategoryField);
        typeOn(QString::fromStdString(album.category));
        press(Qt::Key_Tab);

        ASSERT_EQ(main->window().controlOf(focused()), kArtistField);
        typeOn(QString::fromStdString(album.artist));
        press(Qt::Key_S, Qt::ControlModifier);
    }
    // The rows come sorted by title, not in the order typed: Blue Train was entered first but is
    // listed second.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Abbey Lane (The Band)", "Blue Train (Coltrane)", "Kind of Blue (Davis)"}));
    // Jazz is used by two albums but gives one tab, so three albums make two category tabs plus
    // ALL.
    EXPECT_EQ(main->window().tabCount(kSheet), 3);  // ALL, Jazz, Rock
    EXPECT_EQ(state().TOTALENTRIES, 3);

    restart();
    // The counter belongs to the fixture and runs on across restart(); still 1 means the second
    // start opened the stored catalogue without asking for a new one.
    EXPECT_EQ(newFileWindows, 1);
    EXPECT_EQ(state().SHELFWRIGHTFILE.str(), made.string());
    EXPECT_EQ(rows().size(), 3u);
    closeWindow();
    EXPECT_EQ(stored(made, "Abbey Lane").ARTIST.str(), "The Band");
    EXPECT_EQ(stored(made, "Kind of Blue").CATEGORY.str(), "Jazz");
}

TEST_F(PersonJourneysTest, DeleteAndUndoFromTheKeyboard) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    // Rows count from 1, so this is Kind of Blue. The click also gives the list the focus, which
    // is where press() sends the key.
    clickRow(2);
    press(Qt::Key_Delete);  // on the list: the Delete command
    EXPECT_EQ(rows(), std::vector<std::string>{"Blue Train (Coltrane)"});
    EXPECT_EQ(focused(), widget(kAlbumList));
    press(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(rows().size(), 2u);
    // Undo also puts the restored album back on show, not just back in the list.
    EXPECT_EQ(line(kTitleField)->text(), "Kind of Blue");
    clickRow(1);
    press(Qt::Key_Delete);
    closeWindow();
    // storedTitles leaves out records flagged as deleted, so this holds whether or not the deleted
    // record still takes up room in the file.
    EXPECT_EQ(storedTitles(catalogue), std::vector<std::string>{"Kind of Blue"});
}

TEST_F(PersonJourneysTest, FindThenLeaveTheFoundAlbumsAndEditAgain) {
    startOn(
        {{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}, {"Abbey Lane", "The Band", "Rock"}});
    // Set before the Find button is clicked, because the find window opens and is answered inside
    // clickButton.
    script.onWindow("GETFINDSTRING", [](platform::Window& w) {
        QTest::keyClicks(w.controlWidget(ui::kFindText), "blue");
        QTest::mouseClick(w.controlWidget(ui::kFindIgnoreCase), Qt::LeftButton);
        QTest::mouseClick(w.controlWidget(ui::kFindOk), Qt::LeftButton);
    });
    QTest::mouseClick(line(kTitleField), Qt::LeftButton);
    settle();
    clickButton(kFindButton);
    ASSERT_NE(state().PENDINGFIND, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)", "Kind of Blue (Davis)"}));
    // Row 2 of the found albums is Kind of Blue, while row 2 of the full list would be Blue Train;
    // the title check shows that the click follows the filtered rows.
    clickRow(2);
    EXPECT_EQ(line(kTitleField)->text(), "Kind of Blue");
    clickTab(1);  // ALL: the find tab goes
    EXPECT_EQ(state().PENDINGFIND, 0);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_TRUE(main->window().isEnabled(kNewButton));
    typeInto(kLabelField, "Columbia");
    clickRow(1);  // the row change saves
    closeWindow();
    // The label must land on Abbey Lane, first in the full list, and not on Blue Train, first
    // among the found albums.
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "");
    EXPECT_EQ(stored(catalogue, "Abbey Lane").LABEL.str(), "Columbia");
}

TEST_F(PersonJourneysTest, CaptionsRenamedStayRenamedAtTheNextStart) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    script.onWindow("CUSTOMNAMES", [](platform::Window& w) {
        // Entries are numbered on from kFirstCaptionEntry; the one at offset 17 supplies the text
        // checked at kCustom1Caption below.
        auto* entry = static_cast<QLineEdit*>(w.controlWidget(ui::kFirstCaptionEntry + 17));
        QTest::mouseClick(entry, Qt::LeftButton);
        QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(entry, "Composer");
        QTest::mouseClick(w.controlWidget(ui::kCaptionsOk), Qt::LeftButton);
    });
    chooseMenu(ui::kMenuCustomFields, kMenuCustomNames);
    EXPECT_NE(main->window().text(kCustom1Caption).find("Composer"), std::string::npos);
    restart();
    EXPECT_NE(main->window().text(kCustom1Caption).find("Composer"), std::string::npos);
    closeWindow();
}

// Export, import under another name, Save As, and the next start opens the
// copy that Save As made.
TEST_F(PersonJourneysTest, ConversionsBothWaysAndSaveAsThenRestart) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    script.answerFileDialog(catalogue.string());
    chooseMenu(kMenuFile, kMenuToCsv);
    const auto copy = folders.working / "Copy.csv";
    // The import names its catalogue after the CSV file, so Copy.csv becomes Copy.GRV. Importing
    // Example.CSV itself would aim at the open catalogue.
    std::filesystem::copy_file(folders.working / "Example.CSV", copy);
    script.answerFileDialog(copy.string());
    chooseMenu(kMenuFile, kMenuFromCsv);
    EXPECT_EQ(storedTitles(folders.working / "Copy.GRV"), (std::vector<std::string>{"Blue Train", "Kind of Blue"}));

    script.answerFileDialog((folders.working / "Copy.GRV").string());
    chooseMenu(kMenuFile, kMenuOpenFile);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)", "Kind of Blue (Davis)"}));

    // No extension is given, and the restart below expects Kept.grv.
    script.answerFileDialog((folders.working / "Kept").string());
    chooseMenu(kMenuFile, kMenuSaveAs);
    restart();
    EXPECT_EQ(state().SHELFWRIGHTFILE.str(), (folders.working / "Kept.grv").string());
    EXPECT_EQ(rows().size(), 2u);
    closeWindow();
    // All four queued dialog answers must have been used: export, import, Open and Save As.
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

}  // namespace
}  // namespace gl::testing
