// Details a person notices on the main window and its small windows: one
// question before a file is replaced, renamed captions shown whole with their
// colon beside their field, the File menu's double rule, the splash's frame
// inside its window.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <fstream>

#include "catalog/captions_names.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/main_window_layout.h"
#include "ui/splash.h"

namespace gl::testing {
namespace {

using catalog::kMenuFile;
using catalog::kMenuNewFile;
using platform::Event;
using platform::EventKind;

class WindowDetailsTest : public MainWindowFixture {};

TEST_F(WindowDetailsTest, NewOntoAnExistingFileAsksOnce) {
    const auto existing = dir.path() / "work" / "Old.grv";
    writeCatalogue(existing, {{"Kind of Grey", "Miles Davies", "Jazz"}});
    start();
    script.answerFileDialog(existing.string());
    script.answerMessage(platform::kButtonNo, "Create a New GrooveLedger File");
    const std::size_t before = script.messages().size();
    deliver(Event{EventKind::Accepted, kMenuNewFile});
    ASSERT_FALSE(script.fileDialogs().empty());
    EXPECT_FALSE(script.fileDialogs().back().dialogAsksToReplace);  // the program asks instead
    EXPECT_EQ(script.messages().size(), before + 1);
}

// The label shows its whole caption and colon inside its own box, and the box
// ends before the field begins.
void expectWholeCaption(platform::Window& w, int caption, int field, const std::string& text, bool whole) {
    auto* label = qobject_cast<QLabel*>(w.controlWidget(caption));
    ASSERT_NE(label, nullptr);
    const QString shown = label->text().trimmed();
    EXPECT_TRUE(shown.endsWith(':')) << shown.toStdString();
    if (whole) {
        EXPECT_EQ(shown.toStdString(), text + ":");
    }
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
    EXPECT_LT(label->geometry().right(), w.controlWidget(field)->geometry().left()) << text;
    // The caption shares its field's middle, so both texts sit on one line.
    EXPECT_EQ(label->geometry().center().y(), w.controlWidget(field)->geometry().center().y()) << text;
}

TEST_F(WindowDetailsTest, NineCharacterCaptionsShowWithTheirColon) {
    struct Case {
        QSize clientSize;
        std::size_t slot;
        int caption;
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {QSize(424, 256), 17, 620, "Composers", true},   // right column, designed layout
        {QSize(424, 256), 11, 618, "Composers", false},  // left column: only up to the frame, then elided
        {QSize(424, 256), 11, 618, "MMMMMMMMM", false},  // too wide for any space: elided in the middle
        {QSize(657, 397), 17, 620, "MMMMMMMMM", true},   // scaled layout: room up to the field
        {QSize(657, 397), 11, 618, "Composers", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in slot " + std::to_string(c.slot));
        main.reset();
        start({}, c.clientSize);
        main->state().FIELD[c.slot] = c.text;
        catalog::FIELDCOMMA(main->state());
        main->window().redraw();
        expectWholeCaption(main->window(), c.caption, c.caption + 1, c.text, c.whole);
    }
}

TEST_F(WindowDetailsTest, TheFileMenusTwoRulesBothShow) {
    start();
    auto* file = main->window().widget()->findChild<QMenu*>(QString("ctl_%1").arg(kMenuFile));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->separatorsCollapsible());
    // The open catalogue is the first recent one, shown between the rules.
    EXPECT_EQ(main->window().text(ui::kMenuFirstRecent), "&1 " + main->state().SHELFWRIGHTFILE.str());
    // With no recent catalogue, the two rules stand next to each other, both drawn.
    main->window().hide(ui::kMenuFirstRecent, ui::kMenuFirstRecent + ui::kRecentCount - 1);
    QList<QAction*> shown;
    for (QAction* action : file->actions()) {
        if (action->isVisible()) shown.push_back(action);
    }
    int rulesInARow = 0;
    for (int i = 1; i < shown.size(); ++i) rulesInARow += shown[i]->isSeparator() && shown[i - 1]->isSeparator();
    EXPECT_EQ(rulesInARow, 1);
}

TEST_F(WindowDetailsTest, TheSplashFramesLieInsideTheWindow) {
    platform::Window splash(desktop, ui::splashDefinition());
    const QRect client = splash.widget()->findChild<QWidget*>("client")->rect();
    for (QFrame* frame : splash.widget()->findChildren<QFrame*>()) {
        if (qobject_cast<QLabel*>(frame) != nullptr) continue;
        EXPECT_TRUE(client.contains(frame->geometry())) << frame->objectName().toStdString();
    }
}

}  // namespace
}  // namespace gl::testing
