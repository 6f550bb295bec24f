// The main window used as a person uses it: real catalogue files, the window
// shown and active, typing, shortcuts and clicks sent to the widgets that have
// the focus (QTest), the close box; then the file reopened to see what is
// stored. Message boxes and file dialogs are answered by the script, and any
// box the test did not expect fails it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/browse_context.h"
#include "tests/ui/main_window_fixture.h"

namespace gl::testing {

class PersonFixture : public MainWindowFixture {
public:  // tables of cases call these from lambdas
    // Starts the program on a catalogue of these albums, shows the window,
    // makes it the active one and lets it settle.
    void startOn(const std::vector<TestAlbum>& albums) {
        catalogue = folders.working / "Example.grv";
        writeCatalogue(catalogue, albums);
        startShown();
    }
    void startShown() {
        start();
        ASSERT_TRUE(main->step());  // shows the window: its first event
        QApplication::setActiveWindow(main->window().widget());
        settle();
    }

    // Lets Qt deliver what is pending and the main window handle every event
    // that is queued, as its loop would.
    void settle() {
        QCoreApplication::processEvents();
        while (main->window().isOpen() && main->window().hasPendingEvents()) {
            if (!main->step()) break;
            QCoreApplication::processEvents();
        }
        // A modal window that closed gives the activation back, as a window
        // manager does.
        if (QApplication::activeWindow() == nullptr && main->window().isOpen()) {
            QApplication::setActiveWindow(main->window().widget());
            QCoreApplication::processEvents();
        }
    }

    // A fresh program run in a folder of its own, for tables of cases.
    void restartIn(const std::string& name) {
        if (main && main->window().isOpen()) main->finish();
        main.reset();
        folders = catalog::StartupFolders{dir.path() / name / "work", dir.path() / name / "settings"};
    }

    catalog::ProgramState& state() { return main->state(); }
    QWidget* widget(int control) { return main->window().controlWidget(control); }
    QLineEdit* line(int control) {
        QWidget* w = widget(control);
        if (auto* box = qobject_cast<QComboBox*>(w)) return box->lineEdit();
        return qobject_cast<QLineEdit*>(w);
    }
    QWidget* focused() { return QApplication::focusWidget(); }

    // Clicks into a field and types over what it holds (Ctrl+A selects all).
    void typeInto(int field, const QString& text) {
        QLineEdit* edit = line(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    // Types at the cursor of the focused widget.
    void typeOn(const QString& text) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClicks(focused(), text);
    }
    // A key (with modifiers) to the focused widget, then the window settles.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), key, modifiers);
        settle();
    }
    void clickButton(int control) {
        QTest::mouseClick(widget(control), Qt::LeftButton);
        settle();
    }
    void clickRow(int row) {
        auto* list = static_cast<QListView*>(widget(catalog::kAlbumList));
        const QRect at = list->visualRect(list->model()->index(row - 1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        settle();
    }
    // Opens a menu of the menu bar with the mouse and clicks one of its items.
    void chooseMenu(int menuControl, int itemControl) {
        auto* bar = main->window().widget()->findChild<QMenuBar*>("menubar");
        auto* menu = main->window().widget()->findChild<QMenu*>(QString("ctl_%1").arg(menuControl));
        auto* item = menu->findChild<QAction*>(QString("ctl_%1").arg(itemControl));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        settle();
    }
    void clickTab(int position) {
        auto* tabs = static_cast<QTabWidget*>(widget(catalog::kSheet));
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(position - 1).center());
        settle();
    }
    // The close box; then the program closes the catalogue as it ends.
    void closeWindow() {
        main->window().widget()->close();
        settle();
        EXPECT_FALSE(main->step()) << "the window is still open";
        main->finish();
    }

    // The live albums stored in a catalogue file (header record and flagged
    // records left out), in record order; the file is opened on its own.
    std::vector<catalog::AlbumRecord> storedAlbums(const std::filesystem::path& file) {
        os::FileSystem ownFiles;
        storage::TpsFileKind ownKind{ownFiles};
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(file.string());
        storage::FileDeclaration decl = catalog::makeShelfwright(state, &ownKind);
        storage::FileOps ops;
        ops.OPEN(decl, storage::kAccessRead | storage::kDenyNone);
        std::vector<catalog::AlbumRecord> out;
        if (ops.ERRORCODE() != 0) {
            ADD_FAILURE() << file << ": " << ops.ERROR();
            return out;
        }
        ops.SET(decl);
        ops.NEXT(decl);  // the header record
        for (;;) {
            ops.NEXT(decl);
            if (ops.ERRORCODE() != 0) break;
            if (state.MOV.DELETED == 0) out.push_back(state.MOV);
        }
        ops.CLOSE(decl);
        return out;
    }
    std::vector<std::string> storedTitles(const std::filesystem::path& file) {
        std::vector<std::string> titles;
        for (const auto& album : storedAlbums(file)) titles.push_back(album.TITLE.str());
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    // The stored album of that title (a blank record when there is none).
    catalog::AlbumRecord stored(const std::filesystem::path& file, const std::string& title) {
        for (const auto& album : storedAlbums(file)) {
            if (album.TITLE.str() == title) return album;
        }
        ADD_FAILURE() << "no stored album titled " << title;
        catalog::AlbumRecord none;
        none.clear();
        return none;
    }

    std::filesystem::path catalogue;
};

}  // namespace gl::testing
