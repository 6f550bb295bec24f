// Accented album text typed into the real form: stored as Windows-1252 bytes
// (one byte a character), shown again as typed in the field and the list; a
// character the code page lacks is refused at entry, typed or pasted, with a
// notice naming it, and never stored as something else.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QListView>

#include "platform/code_page.h"
#include "tests/ui/person_fixture.h"

namespace gl::testing {
namespace {

constexpr int kTitleField = 599;
constexpr int kLabelField = 615;

class CodePageEntryTest : public PersonFixture {
protected:
    // Clicks into a field and types over what it holds, one key per
    // character (QTest's own typing knows only ASCII keys).
    void typeAccented(int field, const QString& text) {
        QLineEdit* edit = line(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QString listRow(int row) {
        auto* list = static_cast<QListView*>(widget(catalog::kAlbumList));
        return list->model()->index(row - 1, 0).data().toString();
    }
};

TEST_F(CodePageEntryTest, TypedAccentedTextIsStoredAsCodePageBytesAndShownAsTyped) {
    const struct {
        QString typed;
        std::string stored;
    } cases[] = {
        {QStringLiteral("Sj\u00F6berg \u00D6resund"),
         "Sj\xF6"
         "berg \xD6resund"},
        {QStringLiteral("Caf\u00E9 \u00C9lan"), "Caf\xE9 \xC9lan"},
        {QStringLiteral("Ni\u00F1o Pe\u00F1a"),
         "Ni\xF1o Pe\xF1"
         "a"},
        {QStringLiteral("\u00C6ther d\u00E6mon"), "\xC6ther d\xE6mon"},
        {QStringLiteral("Stra\u00DFe"),
         "Stra\xDF"
         "e"},
        {QStringLiteral("\u0152uvre c\u0153ur"), "\x8Cuvre c\x9Cur"},
        {QStringLiteral("\u20AC 20 Euro"), "\x80 20 Euro"},
        {QStringLiteral("\u201CCurly\u201D it\u2019s"),
         "\x93"
         "Curly\x94 it\x92s"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        restartIn("run" + std::to_string(++run));
        startOn({{"Blue Train", "Coltrane", "Jazz"}});
        typeAccented(kTitleField, c.typed);
        typeAccented(kLabelField, c.typed);
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(line(kTitleField)->text(), c.typed);
        EXPECT_EQ(listRow(1), c.typed + QStringLiteral(" (Coltrane)"));
        EXPECT_TRUE(main->window().lastRefusal().isEmpty());
        closeWindow();
        const catalog::AlbumRecord album = stored(catalogue, c.stored);
        EXPECT_EQ(album.LABEL.str(), c.stored);
        EXPECT_EQ(album.TITLEKEY.str(), c.stored + " (Coltrane)");
    }
}

// A field holds as many accented letters as its width says: 100 é in the
// title, not 50 two-byte sequences, and the cut never leaves half a letter.
TEST_F(CodePageEntryTest, FieldWidthsCountCharacters) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    typeAccented(kTitleField, QString(120, QChar(0x00E9)));
    EXPECT_EQ(line(kTitleField)->text(), QString(100, QChar(0x00E9)));
    press(Qt::Key_S, Qt::ControlModifier);
    closeWindow();
    EXPECT_EQ(stored(catalogue, std::string(100, '\xE9')).TITLE.str(), std::string(100, '\xE9'));
}

TEST_F(CodePageEntryTest, CharactersOutsideTheCodePageAreRefusedAtEntry) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    typeAccented(kTitleField, QStringLiteral("\u0141ukasz"));  // Łukasz: the Ł is refused
    EXPECT_EQ(line(kTitleField)->text(), QStringLiteral("ukasz"));
    EXPECT_TRUE(main->window().lastRefusal().contains(QStringLiteral("\u201C\u0141\u201D (U+0141)")))
        << main->window().lastRefusal().toStdString();
    EXPECT_TRUE(main->window().lastRefusal().contains(QStringLiteral("Windows-1252")));

    // A pasted Japanese title is refused whole; the field keeps its text.
    QGuiApplication::clipboard()->setText(QStringLiteral(" \u65E5\u672C"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line(kTitleField)->text(), QStringLiteral("ukasz"));
    EXPECT_TRUE(main->window().lastRefusal().contains(QStringLiteral("(U+65E5)")));

    press(Qt::Key_S, Qt::ControlModifier);
    closeWindow();
    EXPECT_EQ(stored(catalogue, "ukasz").TITLE.str(), "ukasz");
    EXPECT_EQ(storedAlbums(catalogue).size(), 1u);
}

}  // namespace
}  // namespace gl::testing
