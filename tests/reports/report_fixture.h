// A report run without windows for tests: a catalogue in memory, the
// program state, and a host that answers the page range, the preview and the
// printer from a script and records what the run asked for and showed.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalog/catalogue_declaration.h"
#include "catalog/program_state.h"
#include "platform/report_page.h"
#include "reports/run_loop.h"
#include "tests/reports/memory_catalogue.h"

namespace gl::reports::testing {

// Keeps the first pages it is given and refuses the rest, as a full disk would.
// A list report of one title per band, in title order over live albums; a
// band of 1000 mils puts eight bands on a page of the 8000-mil detail area.
inline ReportVariant titleListVariant(int bandHeight) {
    ReportVariant variant;
    variant.name = "TESTLIST";
    variant.layout.detailArea = {1000, 1000, 6000, 8000};
    platform::Band band;
    band.number = 1;
    band.rect = {0, 0, platform::kAutoSize, bandHeight};
    band.controls.push_back(platform::ReportControl::fieldText({0, 0, 6000, 200}, "MOV:TITLE", "s45", {}));
    variant.layout.details.push_back(band);
    variant.key = catalog::TITLEKEYKEY;
    variant.filter = "MOV:Deleted = 0";
    return variant;
}

class RefusingSink : public platform::PageSink {
public:
    explicit RefusingSink(int accept) : m_accept(accept) {}
    bool takePage(const platform::PageImage&) override { return m_accept-- > 0; }
    QString error() const override { return QStringLiteral("no space left"); }

private:
    int m_accept;
};

class ScriptedHost : public ReportHost {
public:
    // Script.
    std::uint8_t answerPrintOk = 1;
    std::int32_t answerFrom = -1;
    std::int32_t answerTo = -1;
    std::int32_t answerPreview = 1;  // 1 = Print, 2 = Exit
    int cancelAfterTimers = -1;      // press Cancel after this many timer events
    catalog::ProgramState* state = nullptr;
    std::optional<RefusingSink> refusingSink;  // set: pages go there instead of the spool

    // Record.
    std::vector<std::string> calls;          // "CHECKOPEN", "PRINTPAGES", "REPORTPREVIEW", "PRINT", "WARNING 35 ..."
    std::vector<std::string> progressTexts;  // each text shown, with the album title then in the buffer
    ProgressDisplay lastProgress;
    std::vector<platform::PageImage> previewed;  // pages the preview was given
    std::size_t printedPages = 0;
    int timers = 0;

    void CHECKOPEN(storage::FileDeclaration& file) override {
        calls.push_back("CHECKOPEN");
        ops->OPEN(file);
    }
    void STANDARDWARNING(int id, const std::string& text) override {
        calls.push_back("WARNING " + std::to_string(id) + " " + text);
    }
    void runProgressWindow(ReportRun& run) override {
        lastProgress = run.progress();
        run.windowOpened();
        while (run.windowOpen()) {
            if (cancelAfterTimers >= 0 && timers == cancelAfterTimers) {
                run.cancel();
                break;
            }
            ++timers;
            run.timer();
        }
        lastProgress = run.progress();
    }
    void showProgress(const ProgressDisplay& display) override {
        progressTexts.push_back(display.pctText + "@" + (state ? state->MOV.TITLE.str() : ""));
        lastProgress = display;
    }
    void PRINTPAGES(PageRangeAnswer& answer) override {
        calls.push_back("PRINTPAGES");
        answer.PRINTOK = answerPrintOk;
        answer.PRINTPROPFROM = answerFrom;
        answer.PRINTPROPTO = answerTo;
    }
    bool keepPages(platform::Report& report, platform::PageImageList& list) override {
        if (!refusingSink) return ReportHost::keepPages(report, list);
        report.keepPagesIn(*refusingSink);
        return true;
    }
    void REPORTPREVIEW(const platform::PageImageList& list, std::int32_t& GLOBALRESPONSE) override {
        calls.push_back("REPORTPREVIEW");
        previewed.clear();
        for (std::size_t index = 0; index < list.size(); ++index) {
            auto page = list.page(index);
            EXPECT_TRUE(page.has_value()) << "kept page " << index + 1;
            if (page) previewed.push_back(*page);
        }
        GLOBALRESPONSE = answerPreview;
    }
    void printKeptPages(const platform::PageImageList& list) override {
        calls.push_back("PRINT");
        printedPages = list.size();
    }
    void pagesNotKept(const std::string& reason) override { calls.push_back("NOT KEPT " + reason); }

    storage::FileOps* ops = nullptr;
};

class ReportFixture : public ::testing::Test {
protected:
    ReportFixture() {
        path.set("memory.grv");
        SHELFWRIGHT = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(path.bytes), &state.MOV, &catalogue, true, true});
        host.ops = &ops;
        host.state = &state;
        catalog::AlbumRecord header{};
        header.clear();
        catalogue.store(header);
    }

    // Adds a live album; returns its record number.
    std::int32_t add(const std::string& title, const std::string& artist = "", int deleted = 0) {
        catalog::AlbumRecord r{};
        r.clear();
        r.TITLE.set(title);
        r.ARTIST.set(artist);
        r.DELETED = static_cast<std::uint8_t>(deleted);
        r.BUILDKEYS();
        return catalogue.store(r);
    }
    catalog::AlbumRecord& stored(std::int32_t number) {
        return catalogue.records[static_cast<std::size_t>(number - 1)].record;
    }

    void run(const ReportVariant& variant) {
        ReportContext context{state, CatalogueFile{ops, SHELFWRIGHT, used}, options, host};
        runReport(context, variant);
    }

    // Every text drawn on a page, in drawing order.
    static std::vector<std::string> texts(const platform::PageImage& page) {
        std::vector<std::string> out;
        for (const platform::PageStep& step : page.steps())
            if (step.kind == platform::PageStep::Kind::Text) out.push_back(step.text.toStdString());
        return out;
    }
    static bool hasText(const platform::PageImage& page, const std::string& text) {
        for (const std::string& t : texts(page))
            if (t == text) return true;
        return false;
    }
    // The steps whose text is exactly text.
    static std::vector<platform::PageStep> stepsWith(const platform::PageImage& page, const std::string& text) {
        std::vector<platform::PageStep> out;
        for (const platform::PageStep& step : page.steps())
            if (step.kind == platform::PageStep::Kind::Text && step.text.toStdString() == text) out.push_back(step);
        return out;
    }

    catalog::Text<100> path{};
    catalog::ProgramState state;
    MemoryCatalogue catalogue;
    storage::FileDeclaration SHELFWRIGHT;
    storage::FileOps ops;
    std::int32_t used = 0;
    ReportOptions options;
    ScriptedHost host;
};

}  // namespace gl::reports::testing
