// The main window as a person uses it on a desktop: the filter box narrows
// the list at every keystroke (case and accents ignored) and Escape brings
// every album back; the letter buttons work within the filtered list; the
// window grows with the list while the form keeps its layout, and its size
// returns at the next start; the cover keeps its shape inside its box and
// never covers the letter buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "catalog/browse_selection.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/main_window_layout.h"

namespace gl::testing {
namespace {

using catalog::kAlbumList;
using catalog::kFirstLetter;
using platform::Event;
using platform::EventKind;

class FilterAndResizeTest : public MainWindowFixture {
protected:
    void startWithAlbums() {
        writeCatalogue(folders.working / "Mine.grv", {{"Kind of Grey", "Miles Davies", "Jazz"},
                                                      {"Caf\xE9 Noir", "Lena Ort", "Jazz"},       // Windows-1252 é
                                                      {"Ace of Spades", "Mot\xF6rhead", "Rock"},  // ö
                                                      {"Blue Train", "John Coalman", "Jazz"},
                                                      {"Zebra Dance", "Greta Lindqvist", "Pop"}});
        os::SettingsFiles(folders.settings)
            .writeEntry("CurrentFile", "ShelfwrightFile", (folders.working / "Mine.grv").string(), "grooveledger.ini");
        start();
        main->window().widget()->show();
        QApplication::setActiveWindow(main->window().widget());
    }
    QLineEdit* filterBox() { return qobject_cast<QLineEdit*>(main->window().controlWidget(ui::kFilterBox)); }
    // Runs the loop until no event is left (each keystroke posts one).
    void settle() {
        while (main->window().hasPendingEvents()) main->step();
    }
    std::vector<std::string> shown() {
        auto* view = qobject_cast<QListView*>(main->window().controlWidget(kAlbumList));
        std::vector<std::string> out;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            out.push_back(view->model()->index(row, 0).data().toString().toStdString());
        }
        return out;
    }
};

TEST_F(FilterAndResizeTest, TypingNarrowsTheListAndEscapeBringsItBack) {
    startWithAlbums();
    ASSERT_EQ(shown().size(), 5u);
    QTest::keyClick(main->window().widget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(filterBox()->hasFocus());
    EXPECT_EQ(filterBox()->placeholderText().toStdString(), "Filter\u2026");
    struct Step {
        const char* typed;
        std::size_t rows;
    };
    // Each keystroke narrows at once: "c", "ca", "caf", "cafe" (finds Café).
    for (const Step& step : {Step{"c", 4}, Step{"a", 1}, Step{"f", 1}, Step{"e", 1}}) {
        QTest::keyClicks(filterBox(), step.typed);
        settle();
        EXPECT_EQ(shown().size(), step.rows) << "after " << filterBox()->text().toStdString();
    }
    EXPECT_EQ(main->state().MOV.TITLE.str(), "Caf\xE9 Noir");  // the one left is on show
    filterBox()->selectAll();
    QTest::keyClicks(filterBox(), "MOTORHEAD");  // artist, other case, without the accent
    settle();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(main->state().MOV.ARTIST.str(), "Mot\xF6rhead");
    QTest::keyClick(filterBox(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(filterBox()->text().isEmpty());
    EXPECT_EQ(shown().size(), 5u);
    EXPECT_TRUE(main->window().isOpen());  // Escape does not close the main window
    QTest::keyClick(filterBox(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(main->window().isOpen());
}

// A field that claims every key it is offered (as a line edit claims Ctrl+U
// or Ctrl+A on X11) never takes Ctrl+F: the window knows it as its own
// shortcut, so the filter box gets the focus and the field no key.
TEST_F(FilterAndResizeTest, CtrlFReachesTheFilterBoxFromAFieldThatClaimsKeys) {
    startWithAlbums();
    struct ClaimsEveryKey : QObject {
        int keysTaken = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ShortcutOverride) event->accept();
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F) ++keysTaken;
            return false;
        }
    } claims;
    QWidget* title = main->window().controlWidget(599);
    title->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(title->hasFocus());
    const QString before = qobject_cast<QLineEdit*>(title)->text();
    title->installEventFilter(&claims);
    QTest::keyClick(title, Qt::Key_F, Qt::ControlModifier);
    title->removeEventFilter(&claims);
    EXPECT_TRUE(filterBox()->hasFocus());
    EXPECT_EQ(claims.keysTaken, 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(title)->text(), before);
}

TEST_F(FilterAndResizeTest, LetterButtonsJumpWithinTheFilteredList) {
    startWithAlbums();
    filterBox()->setFocus();
    QTest::keyClicks(filterBox(), "n");  // Kind of Grey, Café Noir, Blue Train, Zebra Dance, ... (not Ace)
    settle();
    const auto rows = shown();
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) EXPECT_NE(row.find_first_of("nN"), std::string::npos) << row;
    QTest::mouseClick(main->window().controlWidget(kFirstLetter + ('B' - 'A')), Qt::LeftButton);
    settle();
    EXPECT_EQ(main->state().MOV.TITLE.str(), "Blue Train");
    QTest::mouseClick(main->window().controlWidget(kFirstLetter), Qt::LeftButton);  // A: Ace is filtered out
    settle();
    EXPECT_NE(main->state().MOV.TITLE.str(), "Ace of Spades");
}

TEST_F(FilterAndResizeTest, TheListGrowsWithTheWindowAndTheSizeIsRemembered) {
    startWithAlbums();
    platform::Window& w = main->window();
    QWidget* list = w.controlWidget(kAlbumList);
    QWidget* panel = w.controlWidget(catalog::kFormPanel);
    QWidget* letterA = w.controlWidget(kFirstLetter);
    const QRect listBefore = list->geometry();
    const QRect panelBefore = panel->geometry();
    const QRect letterBefore = letterA->geometry();
    const QSize frameBefore = w.widget()->size();
    w.widget()->resize(frameBefore + QSize(200, 150));
    // Under a window manager the resize arrives when the manager has made
    // it: wait for it (up to 5 s) rather than for one round of events.
    for (int waited = 0; waited < 250 && list->geometry().size() != listBefore.size() + QSize(200, 150); ++waited) {
        QTest::qWait(20);
    }
    EXPECT_EQ(list->geometry().size(), listBefore.size() + QSize(200, 150));
    EXPECT_EQ(panel->geometry().topLeft(), panelBefore.topLeft() + QPoint(200, 0));
    EXPECT_EQ(panel->geometry().size(), panelBefore.size());  // the form keeps its layout
    EXPECT_EQ(letterA->geometry().topLeft(), letterBefore.topLeft() + QPoint(0, 150));
    EXPECT_GE(letterA->geometry().top(), list->geometry().bottom());
    const QSize grown = w.widget()->size();
    main->finish();
    main.reset();
    start();
    EXPECT_EQ(main->window().widget()->size(), grown);
}

TEST_F(FilterAndResizeTest, TheCoverKeepsItsShapeAndStaysAboveTheLetterButtons) {
    struct Case {
        QSize clientSize;
        QSize picture;
    };
    for (const Case& c : {Case{QSize(657, 397), QSize(300, 300)}, Case{QSize(657, 397), QSize(900, 300)},
                          Case{QSize(424, 256), QSize(300, 300)}}) {
        SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()));
        QImage image(c.picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto path = dir.path() / "cover.png";
        ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
        main.reset();
        writeCatalogue(folders.working / "Mine.grv", {{"Kind of Grey", "Miles Davies", "Jazz"}});
        os::SettingsFiles(folders.settings)
            .writeEntry("CurrentFile", "ShelfwrightFile", (folders.working / "Mine.grv").string(), "grooveledger.ini");
        start({}, c.clientSize);
        main->state().MOV.GRAPHICFILE.set(path.string());
        catalog::showCoverPicture(main->context());
        platform::Window& w = main->window();
        QWidget* cover = w.controlWidget(catalog::kCoverPicture);
        const QRect box = cover->geometry();
        for (int letter = 0; letter < 26; ++letter) {
            EXPECT_FALSE(box.intersects(w.controlWidget(kFirstLetter + letter)->geometry())) << letter;
        }
        EXPECT_FALSE(box.intersects(w.controlWidget(catalog::kAlbumList)->geometry()));
        // What is drawn keeps the picture's shape: the red area's sides
        // stand in the picture's proportion.
        const QImage drawn = cover->grab().toImage();
        int redWidth = 0;
        int redHeight = 0;
        for (int x = 0; x < drawn.width(); ++x)
            redWidth +=
                qRed(drawn.pixel(x, drawn.height() / 2)) > 200 && qGreen(drawn.pixel(x, drawn.height() / 2)) < 60;
        for (int y = 0; y < drawn.height(); ++y)
            redHeight +=
                qRed(drawn.pixel(drawn.width() / 2, y)) > 200 && qGreen(drawn.pixel(drawn.width() / 2, y)) < 60;
        ASSERT_GT(redHeight, 0);
        EXPECT_NEAR(double(redWidth) / redHeight, double(c.picture.width()) / c.picture.height(), 0.1);
    }
}

}  // namespace
}  // namespace gl::testing
