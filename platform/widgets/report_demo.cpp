/*
 * Runs a demo album report from the command line and sends it to a printer or a PDF file.
 * demoReportLayout describes the bands, layOutDemoReport fills them with made-up rows, and
 * runPrintDemo reads the options and picks the output. With --pdf the pages go straight into a
 * PdfPageSink as they are made; otherwise they are kept as images first and then printed, or
 * written to a PDF with --keep-images-pdf. The exit code is 0 for success, 1 for a failed output
 * and 2 for wrong options.
 */
#include "platform/widgets/report_demo.h"

#include <QPrinterInfo>
#include <ostream>

#include "platform/code_page.h"
#include "platform/widgets/print_output.h"

namespace gl::platform {

namespace {

const ReportFont kCaption{"Arial", 9, 700, false, {}};
const ReportFont kField{"Arial", 9, 400, false, {}};
const ReportFont kTitle{"Arial", 16, 700, true, {128, 0, 0}};

// These numbers tie the layout to the data: printBand chooses a band by them, and the sum in the
// totals band refers to kAlbumBand.
constexpr int kAlbumBand = 1;
constexpr int kTotalsBand = 2;

const char* const kArtists[] = {"The Quiet Lanterns", "Marta Olsen Trio", "Blue Harbour",  "Kettle & Drum",
                                "Northern Static",    "Ana Ribeiro",      "The Paper Owls"};

}  // namespace

ReportLayout demoReportLayout() {
    ReportLayout layout;
    // Rectangles give left, top, width and height. The area ends at 2000 + 8000 = 10000, and the
    // footer starts just below it at 10005.
    layout.detailArea = {1000, 2000, 6000, 8000};

    Band header;
    header.rect = {1000, 600, 6000, 1063};
    // The captions share their left edges, 3354 and 4900, with the album band's fields, so a
    // column has to be moved in both bands.
    header.controls = {
        ReportControl::constant({21, 281, 4000, 406}, "GrooveLedger demo report", kTitle),
        ReportControl::box({21, 802, 5979, 260}, {0, 0, 0}, ReportColour{255, 255, 128}),
        ReportControl::constant({52, 844}, "Title", kCaption),
        ReportControl::constant({3354, 844}, "Artist", kCaption),
        ReportControl::constant({4900, 844, 1050, 208}, "Value", kCaption, Align::Right),
    };
    layout.header = header;

    Band footer;
    footer.rect = {1000, 10005, 6000, 167};
    footer.controls = {
        ReportControl::constant({5177, 21}, "Page #", {"Arial", 8, 400, false, {}}),
        ReportControl::pageNumber({5552, 10, 375, 208}, kField),
    };
    layout.footer = footer;

    Band album;
    album.number = kAlbumBand;
    album.rect = {0, 0, kAutoSize, 240};
    // The field names must match those layOutDemoReport sets, letter for letter, as they are the
    // link between layout and values.
    album.controls = {
        ReportControl::line({10, 10, 5979, 0}),
        ReportControl::fieldText({52, 52, 3271, 208}, "MOV:TITLE", "s45", kCaption),
        ReportControl::fieldText({3354, 52, 1500, 208}, "MOV:ARTIST", "s35", kField),
        ReportControl::fieldText({4900, 52, 1050, 208}, "MOV:VALUE", "N$9.2B", kField, Align::Right),
    };
    layout.details.push_back(album);

    Band totals;
    totals.number = kTotalsBand;
    totals.rect = {0, 0, kAutoSize, 510};
    // The sum stands at 4900 with a width of 1050, like the value field, so the right-aligned
    // amounts end at the same edge. It names the field and the band it adds up.
    totals.controls = {
        ReportControl::constant({3521, 94, 1369, 208}, "Total Value of Collection:", kCaption),
        ReportControl::sum({4900, 94, 1050, 208}, "MOV:VALUE", kAlbumBand, "N$12.2B", kCaption),
    };
    layout.details.push_back(totals);
    return layout;
}

// Stops at the first band the report refuses. With albums at 0 or below, the totals band alone is
// printed.
bool layOutDemoReport(Report& report, int albums) {
    for (int k = 1; k <= albums; ++k) {
        FieldValues values;
        values.setText("MOV:TITLE", "Demo album " + std::to_string(k));
        // The remainder runs through the seven names: album 1 gets the second, album 6 the last
        // and album 7 the first.
        values.setText("MOV:ARTIST", kArtists[k % std::size(kArtists)]);
        // Values repeat after nine albums: album 4 gets 13.00, album 8 gets 26.00 and album 9 gets
        // 0.
        values.setNumber("MOV:VALUE", (k % 9) * 3.25);
        if (!report.printBand(kAlbumBand, values)) return false;
    }
    // The totals band comes last, after the rows it sums, and endPage() then closes the page still
    // open.
    return report.printBand(kTotalsBand, {}) && report.endPage();
}

int runPrintDemo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    int albums = 100;
    int from = -1;
    int to = -1;
    std::string pdf;
    std::string imagesPdf;
    std::string job = "GrooveLedger demo report";
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& option = arguments[k];
        const bool hasValue = k + 1 < arguments.size();
        // Options come in pairs with their values, so a lone last argument stops here, even one
        // with an unknown name.
        if (!hasValue) {
            err << "print-demo: " << option << " needs a value\n";
            return 2;
        }
        // Steps over the value; the loop's own increment then moves to the next option.
        const std::string& value = arguments[++k];
        if (option == "--albums") {
            // atoi gives 0 for text that is not a number, so "--albums x" prints the totals band
            // alone.
            albums = std::atoi(value.c_str());
        } else if (option == "--from") {
            from = std::atoi(value.c_str());
        } else if (option == "--to") {
            to = std::atoi(value.c_str());
        } else if (option == "--pdf") {
            pdf = value;
        } else if (option == "--keep-images-pdf") {
            imagesPdf = value;
        } else if (option == "--job") {
            job = value;
        } else {
            err << "print-demo: unknown option " << option << "\n";
            return 2;
        }
    }

    Report report(demoReportLayout());
    report.setPagesToKeep(from, to);
    // --pdf takes precedence: --keep-images-pdf and --job have no effect when it is given.
    if (!pdf.empty()) {
        const os::FileSystem files;
        // The sink writes at the given path itself, while writePageImagesToPdf builds its file
        // beside the target first.
        PdfPageSink sink(files, pdf);
        report.keepPagesIn(sink);
        // finish() is called before success is reported, since the last block is written there and
        // may still fail. The message joins both error texts because either side may hold the
        // reason.
        if (!layOutDemoReport(report, albums) || !sink.finish()) {
            err << "print-demo: " << toUtf8(report.lastError()) << toUtf8(sink.error()) << "\n";
            return 1;
        }
        // The two counts can differ, as the report may make more pages than the chosen range
        // keeps.
        out << "wrote " << sink.pages() << " of " << report.pageNumber() << " pages to " << pdf << "\n";
        return 0;
    }

    PageImageList images;
    if (!report.keepPageImages(images) || !layOutDemoReport(report, albums)) {
        err << "print-demo: " << toUtf8(report.lastError()) << "\n";
        return 1;
    }
    // askPdfPath stays unset, so no dialog can open. Without a default printer printKeptPages then
    // returns Failed, and the message at the end adds the hint about --pdf.
    PrintSeams seams;
    seams.defaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    // The job name reaches the printer alone; the PDF route does not take one.
    const PrintResult result = imagesPdf.empty() ? printKeptPages(images, seams, fromCodePage(job))
                                                 : writePageImagesToPdf(images, fromOsPath(imagesPdf));
    switch (result.status) {
    case PrintStatus::Printed:
    case PrintStatus::SavedAsPdf:
        out << "sent " << result.pages << " pages to " << toUtf8(result.destination) << "\n";
        return 0;
    // An empty range is not an error and ends with 0, so scripts have to read the text to notice
    // it.
    case PrintStatus::NothingToPrint: out << "no page lies in the chosen range\n"; return 0;
    case PrintStatus::Cancelled:
    case PrintStatus::Failed: break;
    }
    err << "print-demo: " << (result.error.isEmpty() ? std::string("not printed") : toUtf8(result.error))
        << (seams.askPdfPath ? "" : " (use --pdf FILE to write a PDF file)") << "\n";
    return 1;
}

}  // namespace gl::platform
