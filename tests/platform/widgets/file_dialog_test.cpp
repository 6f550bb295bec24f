// The stock file dialog as the program sets it up: a save dialog onto an
// existing file asks its own question only when the program does not ask;
// the dialog opens in the path's folder, else in the catalogue's folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "platform/widgets/qt_interaction.h"
#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

// Types the name into the dialog and presses Enter; returns whether the
// dialog asked before replacing (such a question is answered Yes).
bool questionsOnEnter(QFileDialog& dialog, const QString& name) {
    bool asked = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
        }
    });
    answer.start();
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    EXPECT_NE(edit, nullptr);
    if (edit == nullptr) return false;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
    return asked;
}

TEST(FileDialogTest, ReplacingAFileIsAskedOnceWhetherTheProgramOrTheDialogAsks) {
    gl::testing::TempDir dir;
    const std::string existing = (dir.path() / "Old.grv").string();
    std::ofstream(existing) << "x";
    struct Case {
        bool programAsks;
        bool dialogShouldAsk;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        QFileDialog dialog;
        configureFileDialog(
            dialog,
            FileDialogRequest{
                "Save GrooveLedger File As ...", existing, "GrooveLedger|*.grv|ALL|*.*", true, !c.programAsks, {}});
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(questionsOnEnter(dialog, "Old.grv"), c.dialogShouldAsk) << "program asks: " << c.programAsks;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(dialog.selectedFiles().size(), 1);
        EXPECT_EQ(dialog.selectedFiles().front().toStdString(), existing);
    }
}

TEST(FileDialogTest, OpensInThePathsFolderElseInTheCataloguesFolder) {
    gl::testing::TempDir dir;
    const auto music = dir.path() / "Music";
    const auto other = dir.path() / "Other";
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(other);
    struct Case {
        std::string path;
        std::filesystem::path expected;
    };
    for (const Case& c : {Case{"", music}, Case{"Export.CSV", music}, Case{(other / "x.grv").string(), other}}) {
        QFileDialog dialog;
        configureFileDialog(dialog, FileDialogRequest{"Open", c.path, "ALL|*.*", false, true, music.string()});
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()), c.expected) << c.path;
    }
}

}  // namespace
}  // namespace gl::platform
