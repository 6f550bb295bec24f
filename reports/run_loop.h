// The report procedure: the one shape every list report, label layout and
// the custom report runs in. It opens the catalogue if it is not in use,
// reads it through a filtered view in key order while a progress window
// counts the albums, asks which pages to keep, lays out the variant's detail
// bands for each album (25 albums per timer event so that Cancel stays
// responsive), shows the kept pages in the preview and prints them when the
// user asks for it there. The variants differ only in their ReportVariant.
//
// Everything that reaches the person at the screen or the print system goes
// through a ReportHost: the desktop program's host opens real windows, the
// command line's and the tests' hosts answer without any.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/program_state.h"
#include "platform/report_engine.h"
#include "platform/report_layout.h"
#include "reports/album_values.h"
#include "reports/filter_text.h"
#include "reports/report_options.h"
#include "reports/view_catalogue.h"
#include "storage/file_declaration.h"
#include "storage/file_ops.h"

namespace gl::reports {

// The variant items of one report procedure.
struct ReportVariant {
    std::string name;  // procedure name, e.g. "JUSTARTISTREPORT"
    platform::ReportLayout layout;
    std::optional<int> key;          // AlbumKey; empty for record-number order
    std::string filter;              // filter text over MOV:... (and range names)
    std::vector<int> albumBands{1};  // detail bands printed per album, in order, kept together
    std::optional<int> closingBand;  // printed once after the last album
    // Text globals the filter may name besides the album fields.
    std::vector<std::pair<std::string, const std::string*>> textNames;
};

// What the progress window shows.
struct ProgressDisplay {
    std::string caption = "Progress...";
    std::string userString;
    std::string pctText;
    int thermometer = 0;  // PROGRESS:THERMOMETER, 0 to 100
};

// Texts of the warnings a run raises.
inline constexpr int kWarningReadFailed = 35;     // a read other than end of data failed
inline constexpr int kWarningFilterIgnored = 36;  // the view could not be set up
inline constexpr const char* kCatalogueWarningText = "GrooveLedger";

class ReportRun;

class ReportHost {
public:
    virtual ~ReportHost() = default;
    // Opens the catalogue with recovery: CHECKOPEN(SHELFWRIGHT, 1, 0, 0, 1).
    virtual void CHECKOPEN(storage::FileDeclaration& file) = 0;
    virtual void STANDARDWARNING(int id, const std::string& text) = 0;
    // Runs the progress window's loop: first run.windowOpened(), then
    // run.timer() (or run.cancel() when Cancel is pressed) until
    // run.windowOpen() is false.
    virtual void runProgressWindow(ReportRun& run) = 0;
    // The progress texts changed: show them at once.
    virtual void showProgress(const ProgressDisplay& display) = 0;
    virtual void PRINTPAGES(PageRangeAnswer& answer) = 0;
    // Switches report to keeping its finished pages, naming them in list.
    // false when nothing can be kept.
    virtual bool keepPages(platform::Report& report, platform::PageImageList& list) {
        return report.keepPageImages(list);
    }
    virtual void REPORTPREVIEW(const platform::PageImageList& list, std::int32_t& GLOBALRESPONSE) = 0;
    virtual void printKeptPages(const platform::PageImageList& list) = 0;
    // The finished pages could not be kept (a full disk, a vanished folder):
    // the run ends as cancelled rather than show or print part of the report.
    virtual void pagesNotKept(const std::string& reason) = 0;
};

// The catalogue file as the report procedures share it.
struct CatalogueFile {
    storage::FileOps& ops;
    storage::FileDeclaration& SHELFWRIGHT;
    std::int32_t& USED;  // SHELFWRIGHT::USED: uses held by running procedures
};

struct ReportContext {
    catalog::ProgramState& state;  // MOV buffer, GLOBALREQUEST, GLOBALRESPONSE, captions
    CatalogueFile catalogue;
    ReportOptions& options;
    ReportHost& host;
};

// One run of a report procedure.
class ReportRun {
public:
    ReportRun(ReportContext& context, const ReportVariant& variant);
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // The whole procedure; GLOBALRESPONSE holds its outcome afterwards
    // (1 completed, 2 nothing laid out, cancelled or page range not confirmed).
    void run();

    // Events of the progress window.
    void windowOpened();
    void timer();
    void cancel();
    bool windowOpen() const { return m_windowOpen; }
    const ProgressDisplay& progress() const { return m_progress; }

    static constexpr std::int32_t kRecordsToProcess = 500;
    static constexpr std::int32_t kRecordsPerCycle = 25;

private:
    void GETNEXTRECORD();
    void VALIDATERECORD();
    void PROCEDURERETURN();
    bool printAlbum();
    void closeWindow() { m_windowOpen = false; }
    void failToKeepPages(std::string reason);

    ReportContext& m_context;
    const ReportVariant& m_variant;
    FilterNames m_names;
    CatalogueView m_view;
    AlbumValues m_values;
    std::unique_ptr<platform::Report> m_report;
    platform::PageImageList PRINTPREVIEWQUEUE;
    ProgressDisplay m_progress;
    bool m_windowOpen = false;
    std::string m_keepFailure;  // why pages could not be kept; empty while they can

    std::int32_t LOCALRESPONSE = 2;
    std::int32_t FILESOPENED = 0;
    std::int32_t RECORDSPROCESSED = 0;
    std::uint8_t PERCENTPROGRESS = 0;
    std::uint8_t RECORDSTATUS = 0;
};

// Runs a report procedure once.
void runReport(ReportContext& context, const ReportVariant& variant);

// A progress loop without a window: delivers the window-opened event and then
// timer events until the run closes its window.
void runProgressWithoutWindow(ReportRun& run);

// The percentage text: the number right-aligned in three characters (picture
// "N3") followed by "% Completed".
std::string percentText(int percent);

}  // namespace gl::reports
