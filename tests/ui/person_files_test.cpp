// The File menu as a person uses it: conversions next to the open
// catalogue, Save As and New without an extension, a catalogue another
// program holds; each checked in the files left on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "catalog/browse_open.h"
#include "catalog/file_commands.h"
#include "interchange/conversion.h"
#include "tests/ui/person_fixture.h"

namespace gl::testing {
namespace {

using namespace gl::catalog;

constexpr int kTitleField = 599;

class PersonFilesTest : public PersonFixture {
public:
    std::string storedCatalogueName() {
        return os::SettingsFiles(folders.settings).readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini");
    }
};

// Convert From .CSV names Example.GRV next to Example.CSV, which the engine
// resolves to the open Example.grv: it is refused, and the open catalogue
// keeps the album added after the export.
TEST_F(PersonFilesTest, ImportNeverRebuildsTheOpenCatalogue) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    script.answerFileDialog(catalogue.string());
    chooseMenu(kMenuFile, kMenuToCsv);
    const auto csv = folders.working / "Example.CSV";
    ASSERT_TRUE(std::filesystem::exists(csv));

    clickButton(kNewButton);
    typeOn("Giant Steps");
    press(Qt::Key_S, Qt::ControlModifier);

    script.answerFileDialog(csv.string());
    script.answerMessage(platform::kButtonOk);
    chooseMenu(kMenuFile, kMenuFromCsv);
    ASSERT_FALSE(script.messages().empty());
    EXPECT_EQ(script.messages().back().text,
              "Error: " + interchange::openTargetText((folders.working / "Example.GRV").string()));
    EXPECT_EQ(rows().size(), 3u);
    clickRow(1);
    clickRow(3);  // every album still reads: no "Record Not Found"
    closeWindow();
    EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Blue Train", "Giant Steps", "Kind of Blue"}));
    EXPECT_FALSE(std::filesystem::exists(folders.working / "Example.GRV"));
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

// Another existing catalogue is replaced only after Yes; No is the default.
TEST_F(PersonFilesTest, ImportAsksBeforeReplacingAnotherCatalogue) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    const auto other = folders.working / "Other.GRV";
    writeCatalogue(other, {{"Keep Me", "", ""}});
    const auto csv = folders.working / "Other.csv";
    std::filesystem::copy_file(std::filesystem::path(std::getenv("GL_SOURCE_DIR")) / "data" / "example.csv", csv);
    script.answerFileDialog(csv.string());
    script.answerMessage(platform::kButtonNo);
    chooseMenu(kMenuFile, kMenuFromCsv);
    ASSERT_FALSE(script.messages().empty());
    EXPECT_EQ(script.messages().back().buttons, platform::kButtonYes + platform::kButtonNo);
    EXPECT_EQ(script.messages().back().defaultButton, platform::kButtonNo);
    closeWindow();
    EXPECT_EQ(storedTitles(other), std::vector<std::string>{"Keep Me"});
}

// Save As and New add ".grv" to a name without an extension; the caption and
// the settings file name the file that was written.
TEST_F(PersonFilesTest, SaveAsAndNewAddTheCatalogueExtension) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    const auto bare = folders.working / "MyCollection";
    script.answerFileDialog(bare.string());
    chooseMenu(kMenuFile, kMenuSaveAs);
    const auto written = folders.working / "MyCollection.grv";
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(folders.working / "MyCollection.TPS"));
    EXPECT_NE(main->window().caption().find("(" + written.string() + ")"), std::string::npos);
    EXPECT_EQ(storedCatalogueName(), written.string());
    EXPECT_EQ(rows().size(), 1u);

    script.answerFileDialog((folders.working / "Fresh").string());
    chooseMenu(kMenuFile, kMenuNewFile);
    EXPECT_TRUE(std::filesystem::exists(folders.working / "Fresh.grv"));
    EXPECT_EQ(storedCatalogueName(), (folders.working / "Fresh.grv").string());
    closeWindow();
    EXPECT_EQ(storedTitles(written), std::vector<std::string>{"Blue Train"});
}

// A catalogue another program holds is not shown as an empty catalogue of
// that name: the program says so and offers Open or New.
TEST_F(PersonFilesTest, ACatalogueInUseElsewhereIsSaidPlainly) {
    catalogue = folders.working / "Example.grv";
    writeCatalogue(catalogue, {{"Blue Train", "Coltrane", "Jazz"}});
    os::SettingsFiles(folders.settings)
        .writeEntry("CurrentFile", "ShelfwrightFile", catalogue.string(), "Grooveledger.ini");
    os::FileSystem otherProgram;
    os::File held;
    ASSERT_TRUE(otherProgram.open(catalogue.string(), os::kAccessReadWrite | os::kShareDenyWrite, held).isOk());
    script.answerMessage(platform::kButtonCancel, kInUseTitle);
    startShown();
    ASSERT_FALSE(script.messages().empty());
    EXPECT_EQ(script.messages().back().text, inUseText(catalogue.string()));
    EXPECT_NE(main->window().caption().find(kInUseCaption), std::string::npos);
    EXPECT_FALSE(main->window().isEnabled(kNewButton));
    EXPECT_FALSE(main->window().isEnabled(kMenuNew));

    // No: a new catalogue, and the window works on it.
    held.close();
    ASSERT_TRUE(otherProgram.open(catalogue.string(), os::kAccessReadWrite | os::kShareDenyWrite, held).isOk());
    script.answerFileDialog(catalogue.string());
    script.answerMessage(platform::kButtonNo, kInUseTitle);
    script.answerFileDialog((folders.working / "Mine").string());
    chooseMenu(kMenuFile, kMenuOpenFile);
    EXPECT_TRUE(main->window().isEnabled(kNewButton));
    clickButton(kNewButton);
    typeOn("Giant Steps");
    press(Qt::Key_S, Qt::ControlModifier);
    closeWindow();
    held.close();
    EXPECT_EQ(storedTitles(folders.working / "Mine.grv"), std::vector<std::string>{"Giant Steps"});
    EXPECT_EQ(storedTitles(catalogue), std::vector<std::string>{"Blue Train"});
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

// A catalogue that cannot be opened is said with what is wrong with it (not a
// bare "File Not Found (2)" for a file that is there); Yes opens another.
TEST_F(PersonFilesTest, ACatalogueThatCannotBeOpenedIsSaidWithWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        const char* said;
    };
    // Four bytes of the header overwritten, as a bad sector or another program would.
    const auto overwriteAt = [](std::streamoff offset) {
        return [offset](const std::filesystem::path& path) {
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(offset);
            file.write("\xFF\xFF\xFF\xFF", 4);
        };
    };
    const std::vector<Case> cases = {
        {"empty", [](const std::filesystem::path& path) { std::ofstream(path, std::ios::trunc).flush(); },
         "File Not Found (2): the file is empty (0 bytes) and holds no catalogue."},
        {"table name damaged", overwriteAt(0x130),
         "File Not Found (2): the file is there but holds no catalogue table; its header or tree may be damaged."},
        {"header damaged", overwriteAt(0x00C),
         "Invalid Data File (36): its header does not describe a catalogue: it is another kind of file, or its header "
         "is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartIn(c.name);
        catalogue = folders.working / "Mine.grv";
        writeCatalogue(catalogue, {{"Blue Train", "Coltrane", "Jazz"}});
        c.damage(catalogue);
        const auto other = folders.working / "Other.grv";
        writeCatalogue(other, {{"Giant Steps", "Coltrane", "Jazz"}});
        os::SettingsFiles(folders.settings)
            .writeEntry("CurrentFile", "ShelfwrightFile", catalogue.string(), "grooveledger.ini");
        script.answerMessage(platform::kButtonYes, kNotOpenedTitle);
        script.answerFileDialog(other.string());
        startShown();
        EXPECT_TRUE(script.finished()) << script.leftOver();
        ASSERT_FALSE(script.messages().empty());
        const std::string said = script.messages().back().text;
        EXPECT_EQ(said.rfind("The GrooveLedger file " + catalogue.string() + " cannot be opened: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(rows(), std::vector<std::string>{"Giant Steps (Coltrane)"});
        closeWindow();
    }
}

}  // namespace
}  // namespace gl::testing
