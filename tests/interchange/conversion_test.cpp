// TOCSV and FROMCSV against a catalogue kept in memory and real
// comma-delimited files: what is exported and imported, the field mapping,
// the target names, the step order, the local error box, closing on every
// way out, and that existing targets are never replaced silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "tests/interchange/memory_catalogue.h"
#include "tests/support/temp_dir.h"

namespace gl::interchange {
namespace {

using catalog::AlbumRecord;
using storage::Op;
using testing::MemoryCatalogueKind;

// Reads in binary mode so that CR LF survives for the comparisons. A file that can't be opened
// gives an empty text, not an error.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder, sorted; hidden temporary files included.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory iterator promises no order, so sorting is what lets the tests compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Splits at CR LF without looking at quotes, so a record whose notes hold a line break counts as
// two lines. A CR LF at the very end adds no empty line: "a\r\nb\r\n" gives two lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // Without a further CR LF the length is huge, and substr cuts it to what is left of the
        // text.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Stands in for the user: answers come from choice and replace, and what was asked or shown is
// kept for the tests. With no choice set, the file dialog counts as cancelled, and replacing is
// declined unless a test agrees to it.
class ScriptedDialogs : public ConversionDialogs {
public:
    std::optional<std::string> choice;
    bool replace = false;
    std::vector<std::string> titles, errors, replaceQuestions;

    std::optional<std::string> chooseFile(std::string_view title, std::string_view) override {
        titles.emplace_back(title);
        return choice;
    }
    void reportError(std::string_view message, int code, std::string_view) override {
        // Puts message and code in one text, so that a single comparison checks both and also that
        // no other box appeared. The third argument is not kept.
        errors.push_back("Error: " + std::string(message) + " #" + std::to_string(code));
    }
    bool confirmReplace(std::string_view path) override {
        // The question is noted before the answer is given, so a test can tell a refusal by the
        // user from a question that was never asked.
        replaceQuestions.emplace_back(path);
        return replace;
    }
    void reportTextConversion(std::string_view notice) override { notices.emplace_back(notice); }
    std::vector<std::string> notices;
};

// Keeps the order of the window's calls. The count is held apart and overwritten, so the event
// lists stay the same however many records are converted.
class ScriptedProgress : public ProgressWindow {
public:
    std::vector<std::string> events;
    std::int32_t count = 0;
    void prepare(std::string_view title) override { events.push_back("prepare " + std::string(title)); }
    void show() override { events.push_back("show"); }
    void setCount(std::int32_t c) override { count = c; }
    void close() override { events.push_back("close"); }
};

class CountingSound : public WarningSound {
public:
    int beeps = 0;
    void beep() override { ++beeps; }
};

// The notes hold a comma and a CR LF, so an exported album needs its quotes to be read back and
// takes two lines in linesOf.
AlbumRecord album(const std::string& title, const std::string& artist) {
    AlbumRecord record;
    record.clear();
    record.TITLE.set(title);
    record.ARTIST.set(artist);
    record.CATEGORY.set("Jazz");
    record.BUYPRICE.setHundredths(1250);
    record.CONTENTS.set("Notes, with a comma\r\nand a second line");
    record.CREATEDDATE.set(80000);
    record.CREATEDTIME.set(360001);
    record.BUILDKEYS();
    return record;
}

// The record that stands first in the test catalogues: no title, just dates and times. The
// conversions treat it as a record like the others and count it.
AlbumRecord header() {
    AlbumRecord record;
    record.clear();
    record.CREATEDDATE.set(80001);
    record.CREATEDTIME.set(1);
    record.CHANGEDDATE.set(80001);
    record.CHANGEDTIME.set(1);
    return record;
}

class ConversionTest : public ::testing::Test {
protected:
    // Sets the dialog's answer and runs the export; the request stays empty unless a test names a
    // target. The answer remains set for later calls in the same test.
    ConversionOutcome exportFrom(const std::string& source, ConversionRequest request = {}) {
        dialogs.choice = source;
        return TOCSV(services, request);
    }
    ConversionOutcome importFrom(const std::string& source, ConversionRequest request = {}) {
        dialogs.choice = source;
        return FROMCSV(services, request);
    }
    // A catalogue on disk (empty file) whose records are in the memory kind.
    std::string catalogue(const std::string& name, MemoryCatalogueKind::Records records) {
        const std::string path = dir.file(name);
        // One byte is enough to make the name exist on disk for the checks on real files. The
        // records themselves are looked up in memory under the same path.
        std::ofstream(path).put('\0');
        memory.at(path) = std::move(records);
        return path;
    }
    // Every OPEN of the catalogue kind was followed by its CLOSE.
    bool allClosed() const {
        // Labels are not told apart: source and target share one balance. Files of the CSV kind do
        // not appear in this list, so only catalogues are covered.
        int balance = 0;
        for (const auto& [label, op] : memory.performed) {
            if (op == Op::OPEN) ++balance;
            if (op == Op::CLOSE) --balance;
        }
        return balance == 0;
    }

    // Members are built from top to bottom and destroyed in reverse, so the folder outlives the
    // objects that use files in it.
    gl::testing::TempDir dir;
    // The file system gets a pointer to this plan, so a test can set a failure after the fixture
    // is built and still have it take effect.
    os::FaultPlan faults;
    os::FileSystem files{&faults};
    MemoryCatalogueKind memory{files};
    CsvFileKind csvKind{files};
    storage::FileOps ops;
    ScriptedDialogs dialogs;
    ScriptedProgress progress;
    CountingSound sound;
    // Comes last because it is put together from the members above.
    ConversionServices services{ops, memory, csvKind, files, {dialogs, progress, sound}};
};

TEST_F(ConversionTest, ExportOfAHeaderOnlyCatalogueIsOneLine) {
    const std::string source = catalogue("Jazz.grv", {header()});
    const ConversionOutcome outcome = exportFrom(source);
    EXPECT_EQ(outcome.result, ConversionResult::Done);
    // The header record counts, so a catalogue without albums still gives one.
    EXPECT_EQ(outcome.COUNT, 1);
    EXPECT_EQ(progress.count, 1);
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"Select File to Convert to .CSV"}));
    EXPECT_EQ(progress.events, (std::vector<std::string>{"prepare Converting File", "show", "close"}));
    // Texts are quoted even when empty, numbers are not, and prices have two decimals. The 0
    // before the first 80001 is column 21, the DELETED flag; the created and changed dates and
    // times follow it.
    EXPECT_EQ(contentsOf(dir.file("Jazz.CSV")),
              "\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
              "0,80001,1,80001,1,\"\",\"\",0,\"\",\"\",\"\"\r\n");
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(allClosed());
}

// The three fields are GIVENTO, DATEGIVEN and LISTBYSTARS. One album has all of them set, so a
// value left in place would show up in the text. Deleted and untitled albums are exported as well.
TEST_F(ConversionTest, ExportWritesEveryRecordAndClearsThreeFields) {
    AlbumRecord flagged = album("Old Version", "Quartet");
    flagged.DELETED = 1;
    AlbumRecord lent = album("Given Away", "Trio");
    lent.GIVENTO.set("Somebody");
    lent.DATEGIVEN.set("80100");
    lent.LISTBYSTARS = 1;
    AlbumRecord untitled = album("", "Nobody");
    const std::string source = catalogue("Jazz.grv", {header(), flagged, lent, untitled});
    EXPECT_EQ(exportFrom(source).COUNT, 4);
    EXPECT_EQ(sound.beeps, 4);
    const std::string text = contentsOf(dir.file("Jazz.CSV"));
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 7u) << "the albums' notes hold a line break";
    EXPECT_NE(lines[1].find("\"Old Version\""), std::string::npos);
    // DELETED is followed by the created date and time of album(), which ties the 1 to its column
    // and not to some other number.
    EXPECT_NE(lines[1].find("\"\",1,80000,360001,"), std::string::npos) << "column 21 holds the flag";
    EXPECT_EQ(text.find("Somebody"), std::string::npos);
    EXPECT_EQ(text.find("80100"), std::string::npos);
    // The two empty texts after the price are GIVENTO and DATEGIVEN, columns 4 and 5.
    EXPECT_NE(lines[3].find("\"Given Away\",\"\",12.50,\"\",\"\",\"Jazz\""), std::string::npos);
    EXPECT_NE(lines[3].find(",0,\"Notes, with a comma"), std::string::npos) << "LISTBYSTARS written as 0";
    // Searching backwards from position 0 can match only at the start, so this tests how the line
    // begins.
    EXPECT_EQ(lines[5].rfind("\"\",\"\",12.50,", 0), 0u) << "a blank title is exported too";
}

// Takes awkward values through both directions: quotes and a comma in a title, a negative amount,
// a deleted album, and the same album twice, which must stay two records since no duplicate rule
// applies here.
TEST_F(ConversionTest, ExportThenImportGivesEqualRecordsInOrder) {
    AlbumRecord lent = album("Blue \"Moods\", Vol. 2", "The Trio");
    lent.GIVENTO.set("Somebody");
    lent.DATEGIVEN.set("80100");
    lent.LISTBYSTARS = 1;
    lent.DELETED = 1;
    // 5000 characters with a quote as the last one. The quote is doubled in the file, so the text
    // there is longer than the field it has to fit into again.
    lent.SONGS.set(std::string(4999, 's') + "\"");
    lent.VALUE.setHundredths(-9999999);
    const MemoryCatalogueKind::Records original{header(), album("A", "B"), lent, album("A", "B")};
    const std::string source = catalogue("Jazz.grv", original);
    ASSERT_EQ(exportFrom(source).result, ConversionResult::Done);
    // The empty first member leaves the source to the dialog, while the second names the target.
    // Without it the copy would go to Jazz.GRV, a name made from the source.
    const ConversionOutcome imported = importFrom(dir.file("Jazz.CSV"), {std::nullopt, dir.file("Copy.grv")});
    ASSERT_EQ(imported.result, ConversionResult::Done);
    EXPECT_EQ(imported.COUNT, 4);
    EXPECT_EQ(progress.events.back(), "close");
    const MemoryCatalogueKind::Records& copy = memory.at(dir.file("Copy.grv"));
    ASSERT_EQ(copy.size(), original.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
        AlbumRecord expected;
        // The copy can't equal the original byte for byte, because the conversion clears three
        // fields. The expected record is therefore made by the same assignment the conversion
        // offers.
        ASSIGNRECORD(original[i], expected);
        // Compares whole records, so a difference in a field that no test names is found too.
        EXPECT_EQ(std::memcmp(copy[i].bytes().data(), expected.bytes().data(), AlbumRecord::kSize), 0) << i;
    }
    EXPECT_TRUE(memory.performedOn("SHELFWRIGHT1", Op::APPEND));
    EXPECT_TRUE(memory.performedOn("SHELFWRIGHT1", Op::STREAM));
    EXPECT_TRUE(memory.performedOn("SHELFWRIGHT1", Op::BUILDfile));
    // The import appends the records and builds the file once afterwards, rather than adding them
    // one at a time. The operations are looked up under the label of the catalogue being written.
    EXPECT_FALSE(memory.performedOn("SHELFWRIGHT1", Op::ADD));
    EXPECT_TRUE(allClosed());
}

// The lines are shorter than a full record, and one is empty. Fields a line doesn't reach stay at
// their empty values. Eighteen commas after the third field put the 1 in column 21, the DELETED
// flag.
TEST_F(ConversionTest, ImportKeepsWhatTheLinesSay) {
    const std::string source = dir.file("other.csv");
    std::ofstream(source, std::ios::binary)
        << "\"First Album\",\"\",12.5,\"given\",\"date\"\r\n\r\n\"Flagged\",\"\",\"3.00\"" << std::string(18, ',')
        << "1\r\n\"Twice\"\r\n\"Twice\"\r\n";
    const ConversionOutcome outcome = importFrom(source);
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"Select File to Convert from .CSV"}));
    EXPECT_EQ(outcome.TARGETNAME, dir.file("other.GRV"));
    const MemoryCatalogueKind::Records& records = memory.at(dir.file("other.GRV"));
    // Five lines give five records: the empty line becomes a blank record, and the repeated title
    // is kept twice.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].TITLE.str(), "First Album");
    EXPECT_EQ(records[0].BUYPRICE.hundredths(), 1250);
    // The fourth and fifth fields had text in the file, so the import drops them just as the
    // export does.
    EXPECT_TRUE(records[0].GIVENTO.blank());
    EXPECT_TRUE(records[0].DATEGIVEN.blank());
    EXPECT_TRUE(records[1].TITLE.blank());
    EXPECT_EQ(records[2].DELETED, 1);
    // The price was written in quotes, and quoted text is not read as a number here; the bare 12.5
    // of the first line gives 1250.
    EXPECT_EQ(records[2].BUYPRICE.hundredths(), 0);
    EXPECT_EQ(std::memcmp(records[3].bytes().data(), records[4].bytes().data(), AlbumRecord::kSize), 0);
}

// An import without lines is a success, not an error, and still leaves a catalogue on disk.
TEST_F(ConversionTest, EmptyFileImportsToACatalogueWithNoRecords) {
    const std::string source = dir.file("empty.csv");
    // Opening the stream is what creates the file; nothing is written to it.
    std::ofstream(source, std::ios::binary).flush();
    const ConversionOutcome outcome = importFrom(source);
    EXPECT_EQ(outcome.result, ConversionResult::Done);
    EXPECT_EQ(outcome.COUNT, 0);
    EXPECT_TRUE(memory.at(dir.file("empty.GRV")).empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("empty.GRV")));
}

// A dot counts as the start of an extension only after the last separator, which may be a slash or
// a backslash. So "my.music/jazz" gains an extension instead of losing half its folder, and
// "jazz.old.csv" loses just its last part.
TEST_F(ConversionTest, TargetNameKeepsFoldersWhole) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"C:\\Music\\Jazz.grv", ".CSV", "C:\\Music\\Jazz.CSV"},
        {"C:\\My.Music\\Jazz.grv", ".CSV", "C:\\My.Music\\Jazz.CSV"},
        {"C:\\My.Music\\Jazz", ".CSV", "C:\\My.Music\\Jazz.CSV"},
        {"/home/me/my.music/jazz", ".GRV", "/home/me/my.music/jazz.GRV"},
        {"/home/me/jazz.old.csv", ".GRV", "/home/me/jazz.old.GRV"},
        {"jazz.csv", ".GRV", "jazz.GRV"},
    };
    for (const auto& [source, extension, target] : cases) EXPECT_EQ(conversionTarget(source, extension), target);

    // The same rule on a real folder, with a catalogue that has no extension.
    std::filesystem::create_directory(dir.file("my.music"));
    const std::string source = catalogue("my.music/Jazz", {header()});
    EXPECT_EQ(exportFrom(source).result, ConversionResult::Done);
    EXPECT_TRUE(std::filesystem::exists(dir.file("my.music/Jazz.CSV")));
}

TEST_F(ConversionTest, APathLongerThanThePathTextsIsRefused) {
    // Cut to 260 characters it would name another file.
    const std::string longName = dir.file(std::string(250, 'n') + ".grv");
    // The file exists, so the refusal can come only from the length of its path: the name alone
    // has 254 characters, and the folder comes on top.
    std::ofstream(longName).put('x');
    const ConversionOutcome outcome = exportFrom(longName);
    EXPECT_EQ(outcome.result, ConversionResult::Failed);
    EXPECT_EQ(outcome.errorCode, 45);
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Error: Invalid Filename #45"}));
    // The refusal comes before any catalogue is opened.
    EXPECT_TRUE(memory.performed.empty());
}

// Cancelling is an outcome of its own, without an error box. The window has been prepared by then
// and must still be closed, but it is never shown.
TEST_F(ConversionTest, CancellingTheDialogCreatesNothing) {
    dialogs.choice.reset();
    EXPECT_EQ(TOCSV(services).result, ConversionResult::Cancelled);
    EXPECT_EQ(FROMCSV(services).result, ConversionResult::Cancelled);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(memory.performed.empty());
    EXPECT_EQ(progress.events, (std::vector<std::string>{"prepare Converting File", "close",
                                                         "prepare Converting File from .CSV", "close"}));
}

// If the target were created first, a mistyped source would leave an empty file behind. Both
// directions are tried, and each must give one error box.
TEST_F(ConversionTest, SourceIsOpenedBeforeTheTargetIsCreated) {
    const ConversionOutcome exported = exportFrom(dir.file("missing.grv"));
    EXPECT_EQ(exported.result, ConversionResult::Failed);
    EXPECT_EQ(exported.errorCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.CSV")));
    const ConversionOutcome imported = importFrom(dir.file("missing.csv"));
    EXPECT_EQ(imported.errorCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.GRV")));
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Error: File Not Found #2", "Error: File Not Found #2"}));
    EXPECT_EQ(progress.events.back(), "close");
}

TEST_F(ConversionTest, ExistingTargetIsReplacedOnlyWhenTheUserAgrees) {
    const std::string source = catalogue("Jazz.grv", {header(), album("A", "B")});
    const std::string target = dir.file("Jazz.CSV");
    std::ofstream(target) << "precious";
    dialogs.replace = false;
    // Declining is reported apart from failing and shows no error. The file keeps its text, and
    // the source catalogue is closed on this way out too.
    EXPECT_EQ(exportFrom(source).result, ConversionResult::Declined);
    EXPECT_EQ(contentsOf(target), "precious");
    EXPECT_EQ(dialogs.replaceQuestions, (std::vector<std::string>{target}));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(allClosed());

    dialogs.replace = true;
    EXPECT_EQ(exportFrom(source).result, ConversionResult::Done);
    // One line for the header and two for the album; the old text is gone.
    EXPECT_EQ(linesOf(contentsOf(target)).size(), 3u);
}

// The import of Jazz.csv would go to Jazz.GRV, which the test holds open as a running window
// would. The check for this has to come before the question and before anything is created.
TEST_F(ConversionTest, ACatalogueHeldOpenIsNeverReplaced) {
    const std::string csv = dir.file("Jazz.csv");
    std::ofstream(csv, std::ios::binary) << "\"A\"\r\n";
    const std::string held = catalogue("Jazz.GRV", {header(), album("Kept", "Safe")});
    os::File mainWindow;
    ASSERT_TRUE(files.open(held, os::kAccessReadWrite | os::kShareDenyWrite, mainWindow).isOk());
    // The user would agree, so the refusal can't be mistaken for a declined question.
    dialogs.replace = true;
    const ConversionOutcome outcome = importFrom(csv);
    EXPECT_EQ(outcome.result, ConversionResult::Failed);
    EXPECT_EQ(outcome.errorCode, 5);
    EXPECT_TRUE(dialogs.replaceQuestions.empty()) << "no question when the answer cannot be yes";
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Error: Access Denied #5"}));
    // The records in memory are untouched, and no CREATE reached the new catalogue's label.
    EXPECT_EQ(memory.at(held).size(), 2u);
    EXPECT_FALSE(memory.performedOn("SHELFWRIGHT1", Op::CREATE));

    // Naming the source itself as the target is refused the same way.
    const ConversionOutcome onItself = importFrom(csv, {std::nullopt, csv});
    EXPECT_EQ(onItself.errorCode, 5);
    EXPECT_EQ(contentsOf(csv), "\"A\"\r\n");
}

TEST_F(ConversionTest, FailedAppendStopsClosesAndLeavesNoPartialCatalogue) {
    const std::string source = dir.file("many.csv");
    {
        // The inner block closes the stream, so all five lines are in the file before the import
        // reads it.
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < 5; ++i) out << "\"Album " << i << "\"\r\n";
    }
    // The fourth APPEND fails with error 5, which leaves a count of three.
    memory.failures[Op::APPEND] = {4, 5};
    const ConversionOutcome outcome = importFrom(source);
    EXPECT_EQ(outcome.result, ConversionResult::Failed);
    EXPECT_EQ(outcome.COUNT, 3);
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Error: Access Denied #5"}));
    // The records appended so far went to a temporary file, which is gone:
    // no partial catalogue takes the target's name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("many.GRV")));
    // The listing includes hidden names, so a leftover temporary file would fail the test.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"many.csv"}));
    // After a failed append the import must not go on to build the file.
    EXPECT_FALSE(memory.performedOn("SHELFWRIGHT1", Op::BUILDfile));
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(progress.events.back(), "close");
}

// Forty albums of 4000 characters make the export some 160,000 characters long, too much for a
// single write. The second write fails, so part of the new text has already gone out when the disk
// is full.
TEST_F(ConversionTest, AFullDiskDuringAnExportKeepsTheEarlierFile) {
    MemoryCatalogueKind::Records records{header()};
    for (int i = 0; i < 40; ++i) {
        AlbumRecord big = album("Album " + std::to_string(i), "Band");
        big.SONGS.set(std::string(4000, 'x'));
        records.push_back(big);
    }
    const std::string source = catalogue("big.grv", records);
    const std::string earlier = dir.file("big.CSV");
    std::ofstream(earlier, std::ios::binary) << "\"Earlier export\"\r\n";
    dialogs.replace = true;
    // Set after the files above were made. Those went through standard streams and not through the
    // faulty file system, so they don't use up its count of writes.
    faults.failWrite(2, os::FaultPlan::Effect::Fail, ENOSPC);
    const ConversionOutcome outcome = exportFrom(source);
    EXPECT_EQ(outcome.result, ConversionResult::Failed);
    EXPECT_EQ(outcome.errorCode, os::kDiskFull);
    // The message names the file the user asked for, not the temporary one that was being written.
    EXPECT_EQ(dialogs.errors,
              (std::vector<std::string>{"Error: Disk Full: no space left on the disk for " + earlier + " #39"}));
    // The earlier export is untouched and no temporary file stays behind.
    EXPECT_EQ(contentsOf(earlier), "\"Earlier export\"\r\n");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"big.CSV", "big.grv"}));
    EXPECT_TRUE(allClosed());
}

// Two records fit in the buffer, so the first write comes only at the end, after each record has
// seemed to succeed. An export that ignored the result of that last step would report a file that
// isn't there.
TEST_F(ConversionTest, AFailedFinalFlushIsNotAFinishedExport) {
    const std::string source = catalogue("Jazz.grv", {header(), album("A", "B")});
    faults.failWrite(1, os::FaultPlan::Effect::Fail, EIO);
    const ConversionOutcome outcome = exportFrom(source);
    EXPECT_EQ(outcome.result, ConversionResult::Failed);
    // EIO is 5, the program's Access Denied: it must not pass for it.
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Error: I/O Error: the disk reported an error reading or "
                                                        "writing " +
                                                        dir.file("Jazz.CSV") + " #1117"}));
    // There was no earlier export here, so after the failure the name must not exist at all.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Jazz.CSV")));
}

}  // namespace
}  // namespace gl::interchange
