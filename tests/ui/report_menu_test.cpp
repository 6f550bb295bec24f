// The Labels and Reports menus of the main window: every item runs its
// procedure over the open catalogue, the catalogue is reopened afterwards,
// and the custom report item opens its options window.
#include <gtest/gtest.h>

#include "ui/custom_options_window.h"
#include "ui/page_range_window.h"
#include "ui/report_preview.h"
#include "tests/ui/main_window_fixture.h"

namespace gl::ui {
namespace {

using platform::Event;
using platform::EventKind;
using platform::ScriptedInteraction;
using platform::Window;

class ReportMenuTest : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        writeFullCatalogue(folders.working / "Example.grv");
        start();
    }
    // Two albums with every field filled, so that every report lists them.
    void writeFullCatalogue(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(path.string());
        storage::FileDeclaration file = catalog::makeShelfwright(state, &kind);
        storage::FileOps ops;
        ops.CREATE(file);
        ops.OPEN(file, storage::kProgramOpenMode);
        state.MOV.clear();
        ops.ADD(file);
        for (const char* title : {"Blue Train", "Abbey Road"}) {
            catalog::AlbumRecord& r = state.MOV;
            r.clear();
            r.TITLE.set(title);
            for (auto* text : {&r.CATEGORY, &r.ARTIST, &r.LOCATION, &r.MEDIA, &r.PRODUCER, &r.CONDITION})
                text->set(std::string(title) + " text");
            for (auto* text : {&r.LENTTO, &r.LABEL, &r.COPYDATE, &r.ENGINEER, &r.CUSTOM1, &r.CUSTOM2})
                text->set("some");
            r.RATING.set("****");
            r.LENGTH.set("40:00");
            r.LENDDATE.set("80000");
            r.VALUE.setHundredths(1000);
            r.BUYPRICE.setHundredths(500);
            r.BUILDKEYS();
            ops.ADD(file);
        }
        ops.CLOSE(file);
    }
    // Answers one run: Print in the page range, timers until done, the preview's page text, Exit.
    void scriptOneRun(std::vector<std::string>* pageTexts) {
        script.onWindow("PRINTPAGE", ScriptedInteraction::post(EventKind::Accepted, ui::kPrintPageOk));
        script.onWindow("PROGRESSWINDOW", ScriptedInteraction::post(EventKind::Timer));
        script.onWindow("PREVIEW:WINDOW", [pageTexts](Window& w) {
            pageTexts->push_back(w.statusText(ui::kPreviewPageTextPart));
            w.post(EventKind::Accepted, ui::kPreviewExitButton);
        });
    }
};

TEST_F(ReportMenuTest, EveryLabelAndReportItemRunsItsProcedureAndTheCatalogueIsReopened) {
    std::vector<std::string> pageTexts;
    int items = 0;
    for (int item = catalog::kMenuFirstLabel; item <= catalog::kMenuLastReport; ++item) {
        if (item == catalog::kMenuCustomReport) continue;
        scriptOneRun(&pageTexts);
        deliver(Event{EventKind::Accepted, item, platform::kNoKey});
        ++items;
        EXPECT_EQ(main->state().GLOBALRESPONSE, 1) << "item " << item;
        EXPECT_TRUE(main->catalogue().state & storage::kOpen) << "item " << item;
        EXPECT_EQ(rows().size(), 2u) << "item " << item;
    }
    EXPECT_EQ(items, 23);
    ASSERT_EQ(pageTexts.size(), 23u);
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        // The note cards take a sheet each.
        EXPECT_EQ(pageTexts[i], i == 4 ? "Page 1 of 2" : "Page 1 of 1") << "item " << catalog::kMenuFirstLabel + i;
    }
}

TEST_F(ReportMenuTest, CustomReportItemOpensTheOptionsWindow) {
    script.onWindow("OPTIONS", [](Window& w) {
        EXPECT_EQ(w.caption(), "Set Custom Report Options");
        w.post(EventKind::Accepted, ui::kOptionsCancel);
    });
    deliver(Event{EventKind::Accepted, catalog::kMenuCustomReport, platform::kNoKey});
    EXPECT_TRUE(main->catalogue().state & storage::kOpen);
    EXPECT_EQ(rows().size(), 2u);
}

}  // namespace
}  // namespace gl::ui
