/*
 * Prints one report or label layout of a catalogue into a PDF without showing windows.
 * runReportCommand parses the arguments and either lists the report names or calls writeReport,
 * which sets up captions, options and the report variant and then runs the report. CommandLineHost
 * stands in for the program's windows: it answers the run's questions from the request, collects
 * messages and holds the PDF sink. Each run draws into a temporary file and is repeated while a
 * writer changes the catalogue; the target is replaced only after a settled, successful run.
 */
#include "app/cli_report.h"

#include <QGuiApplication>
#include <QString>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/catalogue_declaration.h"
#include "catalog/program_state.h"
#include "catalog/startup_captions.h"
#include "messages/standard_warning.h"
#include "platform/code_page.h"
#include "platform/os/os_file.h"
#include "platform/widgets/print_output.h"
#include "platform/os/settings.h"
#include "reports/custom_report.h"
#include "reports/report_procedures.h"
#include "storage/committed_read.h"
#include "storage/error_state.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"

namespace gl::app {
namespace {

// Exit statuses. kHelp promises 1 and 2 to the user, so these values and that text have to change
// together.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kSynopsis =
    "usage: grooveledger report NAME CATALOGUE --pdf OUT.pdf [--pages FROM-TO] [--settings INI] [--force]\n"
    "       grooveledger report CUSTOMREPORT2 CATALOGUE --pdf OUT.pdf --fields F1,F2,... [--sort FIELD]\n"
    "                           [--range LOW..HIGH] [--pages FROM-TO] [--settings INI] [--force]\n"
    "       grooveledger report --list [--settings INI]\n";

constexpr const char* kHelp =
    "Writes one report or label layout of a catalogue to a PDF file, as the Reports\n"
    "and Labels menus print it. NAME is a procedure name (--list names them all).\n"
    "Albums the program would purge when it opens the catalogue are left out:\n"
    "superseded versions, discarded new entries and albums with a blank title.\n"
    "CUSTOMREPORT2 prints the fields named by their captions (and Notes, Songs),\n"
    "sorted by the field whose caption --sort names, from LOW to HIGH of it.\n"
    "An existing OUT.pdf is replaced only with --force. On any failure nothing is\n"
    "written and the exit status is 1; 2 means the command was not understood.\n";

constexpr const char* kCustomReport = "CUSTOMREPORT2";

struct ReportRequest {
    bool list = false;
    bool force = false;
    std::string name;
    std::string catalogue;
    std::string pdf;
    std::optional<std::string> settings;
    std::optional<std::string> fields;
    std::optional<std::string> sort;
    std::optional<std::string> range;
    // -1 is a value parsePageNumber refuses, so it marks a request without --pages. Both numbers
    // go unchanged to the run through PRINTPAGES.
    std::int32_t from = -1;
    std::int32_t to = -1;
};

bool parsePageNumber(std::string_view text, std::int32_t& number) {
    // The whole text has to be a number: "12" passes, "12x" stops before the end, an empty text is
    // an error, and "-3" is read but fails the test for 0 or more.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number >= 0;
}

// "FROM-TO", both page numbers.
bool parsePages(const std::string& text, std::int32_t& from, std::int32_t& to) {
    // The first dash splits the text. "3-5" gives 3 and 5; "5-" fails on the empty second half and
    // "5--3" on the negative one.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    return parsePageNumber(std::string_view(text).substr(0, dash), from) &&
           parsePageNumber(std::string_view(text).substr(dash + 1), to);
}

bool parseRequest(const std::vector<std::string>& args, ReportRequest& request, std::FILE* err) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--list" || arg == "--force") {
            (arg == "--list" ? request.list : request.force) = true;
            continue;
        }
        if (arg == "--pdf" || arg == "--pages" || arg == "--settings" || arg == "--fields" || arg == "--sort" ||
            arg == "--range") {
            if (i + 1 >= args.size()) {
                std::fprintf(err, "grooveledger report: %s needs a value\n", arg.c_str());
                return false;
            }
            // The next argument is taken as the value whatever it looks like, and ++i keeps the
            // loop from reading it again. An option given twice keeps the last value.
            const std::string& value = args[++i];
            if (arg == "--pdf") {
                request.pdf = value;
            } else if (arg == "--settings") {
                request.settings = value;
            } else if (arg == "--fields") {
                request.fields = value;
            } else if (arg == "--sort") {
                request.sort = value;
            } else if (arg == "--range") {
                request.range = value;
            } else if (!parsePages(value, request.from, request.to)) {
                std::fprintf(err, "grooveledger report: --pages wants FROM-TO, not %s\n", value.c_str());
                return false;
            }
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            std::fprintf(err, "grooveledger report: unknown option %s\n", arg.c_str());
            return false;
        }
        positional.push_back(arg);
    }
    // With --list no names are accepted and the checks below are left out. This line and the next
    // return false without a message of their own, as runReportCommand prints the synopsis
    // whenever parsing fails.
    if (request.list) return positional.empty();
    if (positional.size() != 2 || request.pdf.empty()) return false;
    request.name = positional[0];
    request.catalogue = positional[1];
    const bool custom = request.name == kCustomReport;
    // has_value() must equal `custom`: the custom report without --fields and another report with
    // them are both refused. --sort and --range may be missing for the custom report but may not
    // be given for another.
    if (custom != request.fields.has_value() || (!custom && (request.sort || request.range))) {
        std::fprintf(err, "grooveledger report: --fields, --sort and --range go with %s, and it needs --fields\n",
                     kCustomReport);
        return false;
    }
    if (request.range && request.range->find("..") == std::string::npos) {
        std::fprintf(err, "grooveledger report: --range wants LOW..HIGH, not %s\n", request.range->c_str());
        return false;
    }
    return true;
}

// The captions of the given settings file, or of the usual one.
void loadCaptions(catalog::ProgramState& state, const std::optional<std::string>& settingsFile) {
    // The defaults are filled in first and the settings read over them; the other order would
    // overwrite the user's captions.
    catalog::fillDefaultCaptions(state);
    const os::SettingsFiles settings;
    if (settingsFile) {
        catalog::readCaptions(state, settings, std::filesystem::absolute(*settingsFile).string());
    } else {
        catalog::readCaptions(state, settings);
    }
}

// Answers the run without windows: the page range from the command line,
// warnings on the error stream, and the kept pages drawn straight into the
// PDF file.
class CommandLineHost : public reports::ReportHost {
public:
    // The pages go to `pdfPath` (a temporary file that takes the target's
    // place once the run is known to be good).
    CommandLineHost(storage::FileOps& ops, const os::FileSystem& files, const ReportRequest& request,
                    std::string pdfPath)
        : m_ops(ops), m_files(files), m_request(request), m_pdfPath(std::move(pdfPath)) {}

    // The report run looks at the error state the open left.
    void CHECKOPEN(storage::FileDeclaration& file) override {
        (void)m_ops.OPEN(file, storage::kAccessRead | storage::kDenyNone);
    }
    void STANDARDWARNING(int id, const std::string& text) override {
        messages::Warning warning;
        // A message is added only if describeWarning gives one, but m_warned is set in either
        // case, and writeReport then rejects the run.
        if (messages::describeWarning(m_ops.errors(), id, text, {}, warning)) {
            m_messages += "grooveledger report: " + platform::codePageToUtf8(warning.box.text) + "\n";
        }
        // A warning means the catalogue could not be read whole: the pages
        // would show only part of it.
        m_warned = true;
    }
    void runProgressWindow(reports::ReportRun& run) override { reports::runProgressWithoutWindow(run); }
    void showProgress(const reports::ProgressDisplay&) override {}
    void PRINTPAGES(reports::PageRangeAnswer& answer) override {
        answer.PRINTOK = 1;
        answer.PRINTPROPFROM = m_request.from;
        answer.PRINTPROPTO = m_request.to;
    }
    // The PDF file is made only once there is a report to keep pages of.
    bool keepPages(platform::Report& report, platform::PageImageList&) override {
        // m_pdf stays empty until here, which is why pages(), error() and printKeptPages() test it
        // first.
        m_pdf.emplace(m_files, m_pdfPath);
        report.keepPagesIn(*m_pdf);
        return true;
    }
    // writeReport takes this 1 as the sign that the run got as far as showing pages. With any
    // other value it reports that no album passes the filter.
    void REPORTPREVIEW(const platform::PageImageList&, std::int32_t& GLOBALRESPONSE) override { GLOBALRESPONSE = 1; }
    void printKeptPages(const platform::PageImageList&) override { m_written = m_pdf && m_pdf->finish(); }
    void pagesNotKept(const std::string& reason) override {
        m_messages += "grooveledger report: " + m_request.pdf + ": " + platform::codePageToUtf8(reason) + "\n";
        m_notKept = true;
    }

    bool warned() const { return m_warned; }
    bool pagesLost() const { return m_notKept; }
    const std::string& messages() const { return m_messages; }

    bool written() const { return m_written; }
    int pages() const { return m_pdf ? m_pdf->pages() : 0; }
    QString error() const { return m_pdf ? m_pdf->error() : QString(); }

private:
    // These are references, so the FileOps, the file system and the request have to outlive the
    // host. writeReport builds a new host in each pass, after all three.
    storage::FileOps& m_ops;
    const os::FileSystem& m_files;
    const ReportRequest& m_request;
    std::string m_pdfPath;
    std::optional<platform::PdfPageSink> m_pdf;
    bool m_written = false;
    bool m_warned = false;
    bool m_notKept = false;
    std::string m_messages;
};

int listReports(const ReportRequest& request, std::FILE* out) {
    catalog::ProgramState state;
    loadCaptions(state, request.settings);
    for (const reports::ReportProcedure& procedure : reports::reportProcedures(state.FIELD)) {
        std::fprintf(out, "%s\t%s\n", procedure.name.c_str(), procedure.menuText.c_str());
    }
    return kDone;
}

// The custom report's options from the command line: the ticked fields,
// the sort caption and the range, all named in the terminal's text.
bool customOptions(const ReportRequest& request, const reports::Captions& captions, reports::ReportOptions& options,
                   std::FILE* err) {
    std::string_view fields = *request.fields;
    while (!fields.empty()) {
        // Splits at commas: "A,B" gives A, then B, and a trailing comma adds nothing, since the
        // rest is then empty. A doubled comma gives an empty name, which goes to tickCustomItem
        // like the others.
        const std::size_t comma = fields.find(',');
        // Captions are code-page text, so each name is converted before it is looked up, and back
        // again for the message.
        const std::string name = platform::utf8ToCodePage(fields.substr(0, comma)).text;
        fields = comma == std::string_view::npos ? std::string_view() : fields.substr(comma + 1);
        if (!reports::tickCustomItem(options, name, captions)) {
            std::fprintf(err, "grooveledger report: %s has no field \"%s\" (the captions and Notes, Songs)\n",
                         kCustomReport, platform::codePageToUtf8(name).c_str());
            return false;
        }
    }
    if (request.sort) options.CUSTOMKEY = platform::utf8ToCodePage(*request.sort).text;
    if (request.range) {
        // parseRequest has made sure the dots are there, and the first pair splits. In "A..M" they
        // are at 1, so RANGELOW is "A" and RANGEHIGH starts at 3 with "M".
        const std::size_t dots = request.range->find("..");
        options.RANGELOW = platform::utf8ToCodePage(request.range->substr(0, dots)).text;
        options.RANGEHIGH = platform::utf8ToCodePage(request.range->substr(dots + 2)).text;
    }
    return true;
}

bool targetIsFree(const ReportRequest& request, std::FILE* err) {
    std::error_code ignored;
    if (request.force || !std::filesystem::exists(request.pdf, ignored)) return true;
    std::fprintf(err, "grooveledger report: %s exists; --force replaces it\n", request.pdf.c_str());
    return false;
}

int writeReport(const ReportRequest& request, std::FILE* out, std::FILE* err, os::FaultPlan* faults) {
    catalog::ProgramState state;
    loadCaptions(state, request.settings);
    reports::ReportOptions options;
    std::optional<reports::ReportVariant> variant;
    if (request.name == kCustomReport) {
        if (!customOptions(request, state.FIELD, options, err)) return kUsage;
        variant = reports::customReportVariant(options, state.FIELD);
    } else {
        variant = reports::reportVariant(request.name, state.FIELD);
    }
    if (!variant) {
        std::fprintf(err, "grooveledger report: unknown report %s (\"grooveledger report --list\" names them)\n",
                     request.name.c_str());
        return kUsage;
    }
    // Asked before the work so that a refusal comes at once. It is asked again just before
    // finish(), since the file may have appeared while the report ran.
    if (!targetIsFree(request, err)) return kFailed;
    // What the main window's open would purge is not printed either.
    variant->filter += " AND MOV:TITLE <> ''";
    state.SHELFWRIGHTFILE.set(request.catalogue);
    os::FileSystem files(faults);
    // Lives outside the pass, so each run draws into the path this one object gives, and the
    // target is not replaced until finish(). A return before that leaves the target alone.
    os::FileReplacement replacement(files);
    if (const os::OsStatus begun = replacement.begin(files.fullPath(request.pdf)); !begun.isOk()) {
        storage::ErrorState problem;
        problem.post(begun.code(), "PDF", request.pdf);
        std::fprintf(err, "grooveledger report: %s: %s (%d)\n", request.pdf.c_str(),
                     platform::codePageToUtf8(problem.ERROR()).c_str(), begun.code());
        return kFailed;
    }
    // One run of the report over the catalogue; what it found is kept until
    // the next run replaces it. The run is repeated while a writer changes
    // the catalogue under it.
    std::string failure;
    int pages = 0;
    const auto pass = [&]() -> bool {
        failure.clear();
        pages = 0;
        storage::TpsFileKind kind(files);
        storage::FileOps ops;
        // The file name and the record buffer are in `state`, which outlives the pass, while kind,
        // ops and the declaration are new each time.
        storage::FileDeclaration SHELFWRIGHT = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(state.SHELFWRIGHTFILE.bytes), &state.MOV, &kind, true, false});
        // Denies other programs nothing, so a report can run while the catalogue is being written
        // to; readOneCommittedState notices a state that changes meanwhile.
        if (ops.OPEN(SHELFWRIGHT, storage::kAccessRead | storage::kDenyNone) != 0) {
            failure = "grooveledger report: " + request.catalogue + ": " +
                      platform::codePageToUtf8(storage::errorMessage(ops.errors())) + " (" +
                      std::to_string(ops.ERRORCODE()) + ")\n";
            return false;
        }
        // Incomplete keys would print a report of only some albums.
        std::vector<int> unbuilt;
        if (!kind.unbuiltKeys(SHELFWRIGHT, unbuilt).isOk() || !unbuilt.empty()) {
            (void)ops.CLOSE(SHELFWRIGHT);  // opened for reading only; the refusal is what is reported
            failure = "grooveledger report: " + request.catalogue +
                      ": its keys are not built; run \"grooveledger check --repair " + request.catalogue + "\"\n";
            return false;
        }
        std::int32_t used = 1;  // this command holds the catalogue for the run
        CommandLineHost host(ops, files, request, replacement.temporaryPath());
        reports::ReportContext context{state, reports::CatalogueFile{ops, SHELFWRIGHT, used}, options, host};
        reports::runReport(context, *variant);
        // Opened for reading only: nothing a failing close could lose.
        (void)ops.CLOSE(SHELFWRIGHT);
        // Copied because the host ends with the pass. Messages are added only along with m_warned
        // or m_notKept, so a run that gets past the next test goes on with an empty text.
        failure = host.messages();
        if (host.warned() || host.pagesLost()) return false;
        // Has to come before the test of written(): with no album there is no PDF sink, so
        // written() would be false too and the message would blame the file.
        if (state.GLOBALRESPONSE != 1) {
            failure += "grooveledger report: no album passes the filter of " + request.name + "; nothing written\n";
            return false;
        }
        if (!host.written()) {
            failure += "grooveledger report: " + request.pdf + ": " + platform::toUtf8(host.error()) + "\n";
            return false;
        }
        // A PDF can be finished and still hold no page, as with --pages 50-60 on a three-page
        // report. That counts as a failure, so a PDF without pages does not replace the target.
        if (host.pages() == 0) {
            failure += "grooveledger report: no page of " + request.name + " lies in the range; nothing written\n";
            return false;
        }
        pages = host.pages();
        return true;
    };
    const storage::CommittedRead read = storage::readOneCommittedState(files, files.fullPath(request.catalogue), pass);
    // An unsettled read is reported alone: `failure` may describe a state that was changing under
    // the run, so it is not printed.
    if (!read.settled) {
        std::fprintf(err,
                     "grooveledger report: %s: the catalogue changed while it was read, %d times in a row; "
                     "try again when no program is saving to it\n",
                     request.catalogue.c_str(), read.attempts);
        return kFailed;
    }
    std::fputs(failure.c_str(), err);
    if (!read.passOk) {
        std::fprintf(err, "grooveledger report: nothing written\n");
        return kFailed;
    }
    if (!targetIsFree(request, err)) return kFailed;
    if (const os::OsStatus finished = replacement.finish(); !finished.isOk()) {
        storage::ErrorState problem;
        problem.post(finished.code(), "PDF", request.pdf);
        std::fprintf(err, "grooveledger report: %s: %s (%d)\ngrooveledger report: nothing written\n",
                     request.pdf.c_str(), platform::codePageToUtf8(problem.ERROR()).c_str(), finished.code());
        return kFailed;
    }
    std::fprintf(out, "%d pages written to %s\n", pages, request.pdf.c_str());
    return kDone;
}

}  // namespace

int runReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, os::FaultPlan* faults) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fprintf(out, "%s\n%s", kSynopsis, kHelp);
        return kDone;
    }
    ReportRequest request;
    // parseRequest may have printed a reason of its own; the synopsis follows in either case and
    // kUsage is returned.
    if (!parseRequest(args, request, err)) {
        std::fprintf(err, "%s", kSynopsis);
        return kUsage;
    }
    return request.list ? listReports(request, out) : writeReport(request, out, err, faults);
}

int runReportProgram(int argc, char** argv, const std::vector<std::string>& args) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no window is ever shown
    // The platform setting has to be in place before this object is built, since Qt reads it then;
    // the 0 in setenv keeps a value the user has already set. The object has to exist before the
    // report draws text into the PDF.
    QGuiApplication application(argc, argv);
    return runReportCommand(args, stdout, stderr);
}

}  // namespace gl::app
