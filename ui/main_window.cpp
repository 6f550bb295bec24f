#include "ui/main_window.h"

#include <QApplication>
#include <QScreen>

#include "catalog/browse_lists.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/captions_names.h"
#include "catalog/file_commands.h"
#include "catalog/pick_lists.h"
#include "catalog/startup_captions.h"
#include "catalog/startup_catalogue.h"
#include "catalog/startup_choice.h"
#include "catalog/text_search.h"
#include "ui/about.h"
#include "ui/backup_window.h"
#include "ui/collection_handlers.h"
#include "ui/edit_handlers.h"
#include "ui/main_window_layout.h"
#include "ui/report_menu.h"
#include "ui/splash.h"
#include "ui/window_settings.h"

namespace gl::ui {

using namespace gl::catalog;
using platform::Event;
using platform::EventKind;

namespace {

// Interval of the window timer while the window has the focus (0.2 s).
constexpr int kFocusTimer = 20;

// Where the main window's size and place are kept between runs.
constexpr const char* kMainWindowEntry = "Main";

// Narrows the shown list to the rows holding the filter box's text; when the
// album on show is filtered out, the first row left is shown instead.
void applyFilter(MainContext& ctx, platform::Window& w) {
    const std::string needle = searchFold(w.text(kFilterBox));
    if (needle.empty()) {
        w.setListFilter(kAlbumList, {});
    } else {
        w.setListFilter(kAlbumList, [&ctx, needle](int row) { return foldedContains(ctx.actList.text(row), needle); });
    }
    ctx.state.SELECTEDROW = w.selectedRow(kAlbumList);
    if (w.shownRowCount(kAlbumList) > 0 && ctx.state.SELECTEDROW == 0) {
        ctx.selectRow(1);
        listNewSelection(ctx);
    }
}

QSize screenUnits(const platform::Window& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    return platform::pixelsToUnits(screen->availableGeometry().size(), window.baseUnits());
}

}  // namespace

MainWindow::MainWindow(platform::Desktop& desktop, MainWindowSetup setup)
    : m_desktop(desktop),
      m_setup(std::move(setup)),
      m_settings(m_setup.folders.settings),
      m_shelfwright(makeShelfwright(m_state, m_setup.catalogueKind)),
      m_window(std::make_unique<platform::Window>(desktop, mainWindowDefinition(m_state))),
      m_view(std::make_unique<WindowMainView>(*m_window)),
      m_context(std::make_unique<MainContext>(m_state, m_ops, m_shelfwright, *m_view, m_settings)) {
    m_window->setListSource(kCategoryField, &m_context->categories);
    m_window->setListSource(kArtistField, &m_context->artists);
    if (m_setup.answerSecondPrograms) {
        m_beacon = std::make_unique<platform::CatalogueBeacon>([this] { m_window->comeForward(); });
    }
    installHandlers();
}

MainWindow::~MainWindow() = default;

void MainWindow::start() {
    MainContext& ctx = *m_context;
    platform::Window& w = *m_window;
    m_desktop.setHelpFile("groove.hlp");
    fillDefaultCaptions(m_state);
    readCaptions(m_state, m_settings);
    // The splash stays up while the window is laid out and the catalogue
    // opens, and no longer.
    FILMSPLASH splash(m_desktop);

    w.setIcon("jnotes.ico");
    const QSize size = m_setup.clientSize.value_or(initialClientSize(screenUnits(w)));
    w.setSize(size.width(), size.height());
    m_scaled = wantsScaledLayout(w.geometry().width());
    if (m_scaled) {
        RESOLUTION(w);
    } else {
        placeCoverInDesignedLayout(w);
    }
    anchorMainLayout(w);
    restoreWindowPlace(w, m_settings, kMainWindowEntry);

    w.disable(kMenuUndo);
    w.disable(kUndoButton);
    FIELDPRINTMENU(m_state, *m_view);
    BUILDFIELDQUEUE(m_state);
    FIELDCOMMA(m_state);
    w.redraw();
    ctx.selectTab(kAllTab);

    bool newFile = false;
    if (!m_setup.catalogue.empty() && m_setup.catalogue.string().size() <= decltype(m_state.SHELFWRIGHTFILE)::size()) {
        m_state.SHELFWRIGHTFILE.set(m_setup.catalogue.string());
    } else {
        newFile = chooseStartCatalogue(ctx, m_setup.folders, m_setup.shippedExample);
    }
    splash.poll();
    OPENSHELFWRIGHT(ctx);
    splash.close();
    m_recent.load();
    m_recent.showIn(w);
    refreshDesktopCommands(*this, m_recent);
    answerForOpenCatalogue();
    announceOverdueLoans(*this);
    w.focus(kNewButton);
    w.redraw();
    if (newFile) ctx.run(ctx.routines.NEWFILEOPENED);
    offerAnotherCatalogue(ctx);
}

bool MainWindow::step() {
    const auto event = m_window->waitEvent();
    if (!event) return false;
    handle(*event);
    return true;
}

namespace {

// Commands after which the form shows another album or the catalogue is
// closed and reopened, so that the album shown must be left first (the row,
// tab, letter and sort handlers leave it themselves; Delete keeps edits its
// own way).
bool leavesShownAlbum(const Event& event) {
    if (event.kind != EventKind::Accepted) return false;
    const int c = event.control;
    return (c >= kMenuNewFile && c <= kMenuFromCsv) || c == kMenuNew || c == kMenuDuplicate || c == kMenuFind ||
           (c >= kMenuFirstLabel && c <= kMenuLastReport) || c == kNewButton || c == kDuplicateButton ||
           c == kFindButton || c == kMenuStatistics || c == kMenuLoans || c == kMenuLend ||
           c == kMenuImportSpreadsheet || c == kMenuFindDuplicates || c == kMenuRestoreBackup;
}

}  // namespace

void MainWindow::handle(const Event& event) {
    m_view->takeSelection(m_state);
    const bool closing = event.kind == EventKind::CloseWindow;
    if (closing && !mayClose()) {
        m_window->keepOpen();
    } else if (!leavesShownAlbum(event) || leaveShownAlbum(*m_context)) {
        m_dispatch.dispatch(event);
    }
    followState();
}

bool MainWindow::mayClose() { return leaveShownAlbum(*m_context, LeaveRule::SaveIfChanged); }

void MainWindow::followState() {
    platform::Window& w = *m_window;
    const bool findMode = m_state.PENDINGFIND != 0;
    if (findMode != m_formReadOnly) {
        w.setReadOnly(kFirstField, kLastField, findMode);
        m_formReadOnly = findMode;
    }
    // The cursor is still in a field after a command that showed the album
    // again (Ctrl+S, say): the user is still in the form, and what they type
    // next is saved like any edit.
    const int focused = w.controlOf(QApplication::focusWidget());
    if (!findMode && !m_state.RECORDCHANGED && !m_state.ALLQUEUE.empty() && focused >= kFirstField &&
        focused <= kLastField && w.isOpen()) {
        w.enable(kMenuSave);
        w.enable(kSaveButton);
        m_state.RECORDCHANGED = 1;
    }
}

void MainWindow::fieldRejected(int field) {
    platform::Window& w = *m_window;
    reselectShownAlbum(*m_context);
    m_desktop.messageBox(expectedEntryText(field), w.text(field - 1), platform::MessageIcon::Exclamation);
    w.focus(field);
    w.selectTextRange(field, 1, static_cast<int>(w.text(field).size()));
}

void MainWindow::runEventLoop() {
    while (step()) {
    }
}

void MainWindow::finish() {
    if (m_window->isOpen()) {
        saveWindowPlace(*m_window, m_settings, kMainWindowEntry);
    }
    if (m_beacon) m_beacon->answerFor({});
    // What the catalogue still buffers reaches the disk at the close: a
    // failure is said before the program ends.
    if ((m_shelfwright.state & storage::kOpen) && m_ops.CLOSE(m_shelfwright) != 0) {
        m_context->CHECKERROR("Can't Close GrooveLedger");
    }
    m_window->close();
}

void MainWindow::installHandlers() {
    installBrowseHandlers();
    installEditHandlers(*this);
    installReportHandlers(*this);
    installDesktopCommands(*this, m_recent);
    installCollectionHandlers(*this);
    installBackupCommands(*this, m_setup.folders.working, m_setup.backupProgressFrom);
    m_dispatch.beforeEach([this] { m_view->takeSelection(m_state); });
    m_dispatch.afterEach([this] {
        refreshDesktopCommands(*this, m_recent);
        answerForOpenCatalogue();
    });
}

void MainWindow::answerForOpenCatalogue() {
    if (!m_beacon) return;
    m_beacon->answerFor((m_shelfwright.state & storage::kOpen) ? m_state.SHELFWRIGHTFILE.str() : std::string());
}

void MainWindow::installBrowseHandlers() {
    MainDispatch& d = m_dispatch;
    MainContext& ctx = *m_context;
    d.on(0, EventKind::GainFocus, [this](const Event&) { m_window->setTimer(kFocusTimer); });
    d.on(0, EventKind::LoseFocus, [this](const Event&) { m_window->setTimer(0); });
    d.on(kMenuExit, EventKind::Accepted, [this](const Event&) {
        if (mayClose()) m_window->close();
    });
    d.onRange(kFirstField, kLastField, EventKind::Rejected, [this](const Event& e) { fieldRejected(e.control); });
    d.on(kSheet, EventKind::NewSelection, [&ctx](const Event&) { sheetNewSelection(ctx); });
    d.on(kFilterBox, EventKind::NewSelection, [this, &ctx](const Event&) { applyFilter(ctx, *m_window); });
    d.on(kAlbumList, EventKind::NewSelection, [&ctx](const Event&) { listNewSelection(ctx); });
    d.on(kAlbumList, EventKind::AlertKey, [&ctx](const Event& e) { listAlertKey(ctx, e.key); });
    d.on(kLetterGroup, EventKind::Accepted, [&ctx](const Event&) { letterAccepted(ctx); });
    d.on(kSortByArtist, EventKind::Accepted, [&ctx](const Event&) { sortByArtistAccepted(ctx); });
    d.onRange(kFirstField, kLastField, EventKind::Selected, [this](const Event&) { fieldGainsFocus(); });
    d.on(kMenuHomePage, EventKind::Accepted,
         [this](const Event&) { m_desktop.openWebAddress(homePages(m_settings).product); });
    d.on(kMenuMakerPage, EventKind::Accepted,
         [this](const Event&) { m_desktop.openWebAddress(homePages(m_settings).maker); });
    d.on(kMenuAbout, EventKind::Accepted,
         [this](const Event&) { ABOUTSHELFWRIGHT(m_desktop, homePages(m_settings).maker); });
}

void MainWindow::fieldGainsFocus() {
    platform::Window& w = *m_window;
    if (m_state.PENDINGFIND != 0) {
        w.disable(kMenuSave);
        w.disable(kSaveButton);
    } else if (!m_state.ALLQUEUE.empty()) {
        w.enable(kMenuSave);
        w.enable(kSaveButton);
        m_state.RECORDCHANGED = 1;
    } else {
        m_context->run(m_context->routines.PRESSADD);
        // The window asks to press ADD; the focus goes there, so that the
        // field getting it back does not bring the window up again at once.
        w.focus(kNewButton);
    }
}

void PICTUREMARSHAL(platform::Desktop& desktop, MainWindowSetup setup) {
    MainWindow window(desktop, std::move(setup));
    window.start();
    window.runEventLoop();
    window.finish();
}

}  // namespace gl::ui
