// The notes and song pages as a person uses them from the main window: typing
// into the focused text box, then OK, Cancel, Escape or the close box; the
// catalogue reopened to see what is stored. And resizing them: the text box
// grows, the buttons stay centred under it, and the next start opens the page
// as it was left.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "ui/notes_window.h"
#include "tests/ui/person_fixture.h"

namespace gl::testing {
namespace {

using namespace gl::catalog;
using platform::Window;

class PersonPagesTest : public PersonFixture {
public:
    // The page in front and active, as the window manager leaves it; types
    // into the widget that has the focus, then ends the page.
    static platform::ScriptedInteraction::Step typeThen(const QString& typed, std::function<void(Window&)> finish) {
        return [typed, finish](Window& w) {
            QApplication::setActiveWindow(w.widget());
            QCoreApplication::processEvents();
            QWidget* box = QApplication::focusWidget();
            ASSERT_EQ(box, w.controlWidget(ui::kPageText)) << "the text box has the focus";
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);  // after what is there
            QTest::keyClicks(box, typed);
            finish(w);
        };
    }
    static void pressOk(Window& w) { QTest::mouseClick(w.controlWidget(ui::kPageOk), Qt::LeftButton); }
    static void pressCancel(Window& w) { QTest::mouseClick(w.controlWidget(ui::kPageCancel), Qt::LeftButton); }
    static void pressEscape(Window&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }
    static void closeBox(Window& w) { w.widget()->close(); }
    // Resizes as a person does, once the window is on show, and waits until
    // the window has that size. Under X the window manager answers later, and
    // while it is still placing a window just mapped, it may send the old size
    // back: the resize is then asked again.
    static void resizeTo(QWidget* frame, QSize size) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        for (int attempt = 0; attempt < 3 && frame->size() != size; ++attempt) {
            frame->resize(size);
            QTest::qWaitFor([&] { return frame->size() == size; }, 1000);
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(PersonPagesTest, OkAndTheCloseBoxKeepTheTextCancelAndEscapeLeaveTheStoredOne) {
    struct Case {
        const char* name;
        int button;
        const char* window;
        void (*finish)(Window&);
        bool kept;
    };
    const Case cases[] = {
        {"notes OK", kNotesButton, "COMMENTWINDOW", pressOk, true},
        {"notes close box", kNotesButton, "COMMENTWINDOW", closeBox, true},
        {"notes Cancel", kNotesButton, "COMMENTWINDOW", pressCancel, false},
        {"notes Escape", kNotesButton, "COMMENTWINDOW", pressEscape, false},
        {"songs OK", kSongsButton, "SONGSWINDOW", pressOk, true},
        {"songs Escape", kSongsButton, "SONGSWINDOW", pressEscape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartIn(c.name);
        startOn({{"Blue", "Joni Mitchell", "Folk"}});
        script.onWindow(c.window, typeThen("First take", pressOk));
        clickButton(c.button);
        script.onWindow(c.window, typeThen(", second take", c.finish));
        clickButton(c.button);
        EXPECT_TRUE(script.finished()) << script.leftOver();
        const std::string expected = c.kept ? "First take, second take" : "First take";
        const auto& field = c.button == kNotesButton ? state().MOV.CONTENTS.str() : state().MOV.SONGS.str();
        EXPECT_EQ(field, expected) << "in the album on show";
        closeWindow();
        const AlbumRecord album = stored(catalogue, "Blue");
        EXPECT_EQ(c.button == kNotesButton ? album.CONTENTS.str() : album.SONGS.str(), expected);
        EXPECT_EQ(c.button == kNotesButton ? album.SONGS.str() : album.CONTENTS.str(), "");
    }
}

// Escape in the notes page cancels only the page: what the main window's
// fields hold stays there, unsaved, as before the page opened.
TEST_F(PersonPagesTest, EscapeLeavesTheMainWindowsTypingAlone) {
    startOn({{"Blue", "Joni Mitchell", "Folk"}});
    typeInto(615, "Reprise");  // the label field
    script.onWindow("COMMENTWINDOW", typeThen("never kept", pressEscape));
    clickButton(kNotesButton);
    EXPECT_EQ(line(615)->text(), "Reprise");
    EXPECT_EQ(stored(catalogue, "Blue").LABEL.str(), "") << "Cancel saved the album";
    closeWindow();  // closing saves the pending edit, as it always did
    EXPECT_EQ(stored(catalogue, "Blue").LABEL.str(), "Reprise");
    EXPECT_EQ(stored(catalogue, "Blue").CONTENTS.str(), "");
}

TEST_F(PersonPagesTest, APageGrowsWithItsWindowAndOpensAsItWasLeft) {
    startOn({{"Blue", "Joni Mitchell", "Folk"}});
    QSize grownTo;
    script.onWindow("SONGSWINDOW", [&grownTo](Window& w) {
        QWidget* frame = w.widget();
        QWidget* box = w.controlWidget(ui::kPageText);
        QWidget* ok = w.controlWidget(ui::kPageOk);
        QWidget* cancel = w.controlWidget(ui::kPageCancel);
        QWidget* client = ok->parentWidget();
        EXPECT_LE(cancel->geometry().right(), client->width()) << "the page opens whole";
        EXPECT_LE(cancel->geometry().bottom(), client->height()) << "the page opens whole";
        EXPECT_TRUE(client->rect().contains(box->geometry()));
        const QSize boxBefore = box->size();
        const QSize before = frame->size();
        resizeTo(frame, before + QSize(240, 160));
        grownTo = frame->size();
        EXPECT_EQ(grownTo, before + QSize(240, 160)) << "the page is resizable";
        EXPECT_EQ(box->size(), boxBefore + QSize(240, 160));
        const int middle = (ok->geometry().left() + cancel->geometry().right()) / 2;
        EXPECT_NEAR(middle, box->geometry().center().x(), 2) << "the buttons stay centred under the text";
        EXPECT_GT(ok->geometry().top(), box->geometry().bottom());
        EXPECT_LE(ok->geometry().bottom(), ok->parentWidget()->height());
        frame->resize(before - QSize(100, 100));  // not smaller than its layout
        QTest::qWait(50);
        EXPECT_GE(box->width(), boxBefore.width());
        resizeTo(frame, grownTo);
        pressOk(w);
    });
    clickButton(kSongsButton);
    ASSERT_TRUE(grownTo.isValid());
    closeWindow();
    const std::string saved = os::SettingsFiles(folders.settings).readEntry("Windows", "Songs", "", "grooveledger.ini");
    EXPECT_FALSE(saved.empty());

    startShown();  // the next run
    QSize reopened;
    script.onWindow("SONGSWINDOW", [&reopened](Window& w) {
        reopened = w.widget()->size();
        pressCancel(w);
    });
    clickButton(kSongsButton);
    EXPECT_EQ(reopened, grownTo);
    EXPECT_TRUE(script.finished()) << script.leftOver();
    closeWindow();
}

}  // namespace
}  // namespace gl::testing
