/*
 * Checks the ways report pages leave the program: kept page images written to a PDF or sent to a
 * printer, and pages drawn straight into a PDF by a sink. The fixture lays out a report whose
 * bands fill a page each, so the number of bands printed is the number of pages expected. Choices
 * that need a printer or a user go through replaceable functions, and disk errors come from a
 * fault plan, so neither a printer nor a full disk is needed. Finished files are checked by
 * counting the page objects in them.
 */
#include "platform/widgets/print_output.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/widgets/test_driver.h"
#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

const ReportFont kArial9{"Arial", 9, 400, false, {}};

ReportLayout oneBandPerPage() {
    ReportLayout layout;
    // The area is 1000 mils high, exactly the height of the band below, so a second band never
    // fits and starts a new page.
    layout.detailArea = {1000, 1000, 6000, 1000};
    Band band;
    band.number = 1;
    band.rect = {0, 0, kAutoSize, 1000};
    band.controls.push_back(ReportControl::fieldText({0, 0, 3000, 200}, "MOV:TITLE", "s45", kArial9));
    layout.details.push_back(band);
    return layout;
}

// Counts the page objects in a PDF, or returns -1 if it cannot be opened, which no expected count
// can match.
int pdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
    // search.
    const QString text = QString::fromLatin1(file.readAll());
    // The last character class leaves out "/Type /Pages", the node that groups the pages and is
    // not a page itself.
    return static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

class PrintOutputTest : public ::testing::Test {
protected:
    // Keeps the images in the temporary folder and prints one band per page. The sink has to be
    // set up before the first band. It returns void because the ASSERT macros leave the function
    // without a value.
    void layOut(int pages) {
        ASSERT_TRUE(report.keepPageImages(list, QString::fromStdString(dir.path().string())));
        for (int k = 1; k <= pages; ++k) {
            FieldValues values;
            values.setText("MOV:TITLE", "Album " + std::to_string(k));
            ASSERT_TRUE(report.printBand(1, values));
        }
        // The last page is still open after the loop and is kept only when it is ended.
        ASSERT_TRUE(report.endPage());
    }
    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }

    // Declared first so that it is destroyed last: the list keeps its page images in this folder.
    gl::testing::TempDir dir;
    Report report{oneBandPerPage()};
    PageImageList list;
};

TEST_F(PrintOutputTest, PdfHasOnePagePerImage) {
    layOut(3);
    const PrintResult result = writePageImagesToPdf(list, path("out.pdf"));
    EXPECT_EQ(result.status, PrintStatus::SavedAsPdf);
    EXPECT_EQ(result.pages, 3);
    EXPECT_EQ(pdfPageCount(path("out.pdf")), 3);
}

TEST_F(PrintOutputTest, NoDefaultPrinterOffersToSaveAsPdf) {
    layOut(2);
    QString askedWith;
    PrintSeams seams;
    // An empty name means that there is no default printer, which leads to the question for a PDF
    // path.
    seams.defaultPrinterName = [] { return QString(); };
    seams.askPdfPath = [&](const QString& caption) -> std::optional<QString> {
        askedWith = caption;
        return path("chosen.pdf");
    };
    const PrintResult result = printKeptPages(list, seams);
    EXPECT_EQ(result.status, PrintStatus::SavedAsPdf);
    EXPECT_EQ(result.destination, path("chosen.pdf"));
    EXPECT_FALSE(askedWith.isEmpty());
    EXPECT_EQ(pdfPageCount(path("chosen.pdf")), 2);
}

TEST_F(PrintOutputTest, CancelledSaveDialogWritesNothing) {
    layOut(1);
    PrintSeams seams;
    seams.defaultPrinterName = [] { return QString(); };
    // No path stands for a dialog that the user cancelled, and this is reported apart from a
    // failure.
    seams.askPdfPath = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    EXPECT_EQ(printKeptPages(list, seams).status, PrintStatus::Cancelled);
}

TEST_F(PrintOutputTest, EmptyListPrintsNothingAndAsksNothing) {
    // Only pages 7 to 9 are to be kept, and the two printed are pages 1 and 2, so the list stays
    // empty. The range must be set before the pages are laid out.
    report.setPagesToKeep(7, 9);
    layOut(2);
    ASSERT_TRUE(list.empty());
    bool asked = false;
    PrintSeams seams;
    // Both functions set the flag, so the test also fails if the printer is looked up before the
    // list is found to be empty.
    seams.defaultPrinterName = [&] {
        asked = true;
        return QString("lp");
    };
    seams.askPdfPath = [&](const QString&) -> std::optional<QString> {
        asked = true;
        return std::nullopt;
    };
    EXPECT_EQ(printKeptPages(list, seams).status, PrintStatus::NothingToPrint);
    EXPECT_FALSE(asked);
}

TEST_F(PrintOutputTest, UnreadablePageImageFails) {
    layOut(2);
    QFile spool(list.spoolPath());
    ASSERT_TRUE(spool.resize(spool.size() - 10));  // the second page cut short
    const PrintResult result = writePageImagesToPdf(list, path("broken.pdf"));
    EXPECT_EQ(result.status, PrintStatus::Failed);
    // The first page is whole and was written before the second one could not be read.
    EXPECT_EQ(result.pages, 1);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST_F(PrintOutputTest, DesktopSeamsAskThroughTheSaveDialog) {
    ScriptedInteraction script;
    Desktop desktop(script);
    // The answers are used in the order they are queued: first a chosen path, then a cancelled
    // dialog.
    script.answerFileDialog(dir.file("asked.pdf"));
    script.answerFileDialog(std::nullopt);
    const PrintSeams seams = desktopPrintSeams(desktop);
    EXPECT_EQ(seams.askPdfPath("Save the report"), QString::fromStdString(dir.file("asked.pdf")));
    EXPECT_EQ(seams.askPdfPath("Save the report"), std::nullopt);
    ASSERT_EQ(script.fileDialogs().size(), 2u);
    EXPECT_TRUE(script.fileDialogs()[0].save);
    EXPECT_EQ(script.fileDialogs()[0].title, "Save the report");
    EXPECT_NE(script.fileDialogs()[0].filter.find("*.pdf"), std::string::npos);
}

TEST_F(PrintOutputTest, UnknownPrinterFailsWithoutPrinting) {
    layOut(1);
    const PrintResult result = printPageImagesOn(list, "no-such-printer-here", "test");
    EXPECT_EQ(result.status, PrintStatus::Failed);
}

TEST_F(PrintOutputTest, PdfSinkWritesPagesWithoutImages) {
    const gl::os::FileSystem files;
    PdfPageSink sink(files, dir.file("direct.pdf"));
    report.keepPagesIn(sink);
    // Each band after the first pushes the page before it out to the sink, which makes three
    // pages; endPage() delivers the fourth.
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(report.printBand(1, {}));
    ASSERT_TRUE(report.endPage());
    ASSERT_TRUE(sink.finish());
    EXPECT_EQ(sink.pages(), 4);
    // The pages went straight to the file, so no images were kept on the way.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(pdfPageCount(path("direct.pdf")), 4);
}

// The disk fills while the pages are drawn: a write refused outright, or
// one the disk takes only part of. The page then being kept is refused with
// the disk's message and the file cannot be completed.
TEST_F(PrintOutputTest, PdfSinkStopsWhenTheDiskIsFull) {
    for (const gl::os::FaultPlan::Effect effect : {gl::os::FaultPlan::Effect::Fail, gl::os::FaultPlan::Effect::Short}) {
        gl::os::FaultPlan faults;
        // The second write is the one that fails, so the file has been started by the time the
        // error arrives.
        faults.failWrite(2, effect, ENOSPC);
        const gl::os::FileSystem files(&faults);
        // Each round uses a report of its own, because the one before has already stopped with an
        // error.
        Report pages{oneBandPerPage()};
        PdfPageSink sink(files, dir.file("full.pdf"));
        pages.keepPagesIn(sink);
        FieldValues values;
        values.setText("MOV:TITLE", std::string(3000, 'x'));
        // The limit of 5000 ends the loop even if the disk error never reaches printBand().
        int printed = 0;
        while (printed < 5000 && pages.printBand(1, values)) ++printed;
        EXPECT_LT(printed, 5000) << "the full disk stopped the run";
        EXPECT_NE(pages.lastError().indexOf("Disk Full"), -1) << pages.lastError().toStdString();
        // The sink must remember the failure, or finish() would report a broken file as complete.
        EXPECT_FALSE(sink.finish());
        EXPECT_FALSE(sink.error().isEmpty());
    }
}

TEST_F(PrintOutputTest, PdfSinkToAMissingFolderFails) {
    const gl::os::FileSystem files;
    PdfPageSink sink(files, dir.file("missing/direct.pdf"));
    report.keepPagesIn(sink);
    // This succeeds despite the missing folder, as the page goes to the sink only when it is
    // ended.
    ASSERT_TRUE(report.printBand(1, {}));
    EXPECT_FALSE(report.endPage()) << "the page cannot be kept";
    EXPECT_FALSE(report.lastError().isEmpty());
    EXPECT_FALSE(sink.finish());
}

// Saving the kept pages over an earlier PDF on a disk that fills up (a
// refused write, a write the disk takes only part of, a refused flush): the
// save fails saying so, the earlier file stays byte for byte, and nothing
// else is left in the folder.
TEST_F(PrintOutputTest, PdfSavedOnAFullDiskLeavesTheEarlierFileAndNoOther) {
    layOut(40);
    std::filesystem::create_directory(dir.file("pdf"));  // apart from the kept pages
    const std::string target = dir.file("pdf/saved.pdf");
    const std::string earlier = "%PDF-1.4 an earlier report\n";
    using gl::os::FaultPlan;
    // Each entry sets up one kind of failure, on the first write or the first flush; the index in
    // the trace tells which one was running.
    const std::vector<std::function<void(FaultPlan&)>> fullDisks = {
        [](FaultPlan& faults) { faults.failWrite(1, FaultPlan::Effect::Fail, ENOSPC); },
        [](FaultPlan& faults) { faults.failWrite(1, FaultPlan::Effect::Short, ENOSPC); },
        [](FaultPlan& faults) { faults.failFlush(1, ENOSPC); },
    };
    for (std::size_t kind = 0; kind < fullDisks.size(); ++kind) {
        SCOPED_TRACE(kind);
        { std::ofstream(target, std::ios::binary) << earlier; }
        // A new plan for each round, so that its count of writes and flushes starts again. It is
        // passed by address and must outlive the save.
        FaultPlan faults;
        fullDisks[kind](faults);
        const PrintResult result = writePageImagesToPdf(list, QString::fromStdString(target), &faults);
        EXPECT_EQ(result.status, PrintStatus::Failed);
        EXPECT_NE(result.error.indexOf("Disk Full"), -1) << result.error.toStdString();
        std::ifstream kept(target, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), {}) == earlier)
            << "the earlier file is unchanged";
        // Lists what is left in the folder, so a partly written file under another name would show
        // up here.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("pdf")))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"saved.pdf"});
    }
    // The same list is saved once more without faults. This shows that the failed attempts did not
    // use up the kept pages and that the earlier file can still be replaced.
    const PrintResult saved = writePageImagesToPdf(list, QString::fromStdString(target));
    EXPECT_EQ(saved.status, PrintStatus::SavedAsPdf);
    EXPECT_EQ(pdfPageCount(QString::fromStdString(target)), 40);
}

TEST_F(PrintOutputTest, PdfToUnwritablePlaceFails) {
    layOut(1);
    EXPECT_EQ(writePageImagesToPdf(list, "/nonexistent/dir/out.pdf").status, PrintStatus::Failed);
}

}  // namespace
}  // namespace gl::platform
