// Export and import against real catalogue files: the round trip keeps every
// record and its order, and an import cut short by a failing disk leaves a
// catalogue that opens and reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/catalogue_declaration.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::interchange {
namespace {

// Opens in binary mode so that CR LF pairs and zero bytes come back unchanged. A file that cannot
// be opened gives an empty string, just as an empty file does, so equal contents alone do not
// prove that the file is there.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using catalog::AlbumRecord;

// Plays the user: messages are kept in lists for the test to look at, and the question about
// replacing a file is answered with whatever `replace` holds at that moment.
class QuietDialogs : public ConversionDialogs {
public:
    std::vector<std::string> errors, asked, notices;
    bool replace = true;
    // Answers as if no file was picked; the conversions below get both names through their
    // request.
    std::optional<std::string> chooseFile(std::string_view, std::string_view) override { return std::nullopt; }
    void reportError(std::string_view message, int, std::string_view) override { errors.emplace_back(message); }
    // The path is noted whatever the answer is, so a declined question can still be checked by the
    // name it showed.
    bool confirmReplace(std::string_view path) override {
        asked.emplace_back(path);
        return replace;
    }
    void reportTextConversion(std::string_view notice) override { notices.emplace_back(notice); }
};

class NoProgress : public ProgressWindow {
public:
    void prepare(std::string_view) override {}
    void show() override {}
    void setCount(std::int32_t) override {}
    void close() override {}
};

class NoSound : public WarningSound {
public:
    void beep() override {}
};

// Reads or writes one catalogue through a fresh engine of its own.
class Catalogue {
public:
    // The declaration holds a view of m_name's characters and the addresses of MOV and m_kind. An
    // object must therefore stay where it was built: a copy would carry a declaration that still
    // points into the first object.
    Catalogue(const std::string& path, os::FaultPlan* faults = nullptr) : m_name(path), m_files(faults) {
        m_file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(m_name.data(), m_name.size()), &MOV, &m_kind, true, true});
    }
    // A failed ASSERT returns from this method only, possibly with the file still open, and the
    // calling test runs on.
    void create(const std::vector<AlbumRecord>& records) {
        m_ops.CREATE(m_file);
        ASSERT_EQ(m_ops.ERRORCODE(), 0);
        m_ops.OPEN(m_file);
        ASSERT_EQ(m_ops.ERRORCODE(), 0);
        for (const AlbumRecord& record : records) {
            // ADD gets no record as an argument; it takes the one in MOV, the buffer named in the
            // declaration, so MOV must be filled first.
            MOV = record;
            m_ops.ADD(m_file);
            ASSERT_EQ(m_ops.ERRORCODE(), 0);
        }
        m_ops.CLOSE(m_file);
    }
    // Every record in record-number order; the error code of the first failure.
    int readAll(std::vector<AlbumRecord>& records) {
        m_ops.OPEN(m_file);
        if (m_ops.ERRORCODE() != 0) return m_ops.ERRORCODE();
        m_ops.SET(m_file);
        for (m_ops.NEXT(m_file); m_ops.ERRORCODE() == 0; m_ops.NEXT(m_file)) records.push_back(MOV);
        // Code 33 is the normal end of the file and counts as success. It is fetched before CLOSE,
        // which posts a code of its own.
        const int code = m_ops.ERRORCODE() == 33 ? 0 : m_ops.ERRORCODE();
        m_ops.CLOSE(m_file);
        return code;
    }
    // Gives the number of records reached through the key, or the negated error code. The loop
    // stops only on a code other than 0, so a result of 0 means a key without entries and never an
    // error.
    int countByKey(int key) {
        m_ops.OPEN(m_file);
        int count = 0;
        m_ops.SETKEY(m_file, key);
        for (m_ops.NEXT(m_file); m_ops.ERRORCODE() == 0; m_ops.NEXT(m_file)) ++count;
        const int code = m_ops.ERRORCODE();
        m_ops.CLOSE(m_file);
        return code == 33 ? count : -code;
    }
    AlbumRecord MOV{};

private:
    std::string m_name;
    // Must stay above m_kind, which is built from it: members are initialised in the order of
    // their declaration.
    os::FileSystem m_files;
    storage::TpsFileKind m_kind{m_files};
    storage::FileOps m_ops;
    storage::FileDeclaration m_file;
};

// Builds a record whose values depend only on i, so a record out of place shows up. For i = 5 the
// artist holds quotes, the category is Jazz, SONGS has 205 characters, the price is 5 * 7 - 500 =
// -465 hundredths and DELETED is 1. Prices are negative up to i = 71. Quotes, commas and the CR LF
// in CONTENTS are what a comma-delimited line has to protect.
AlbumRecord album(int i) {
    AlbumRecord record;
    record.clear();
    record.TITLE.set("Album " + std::to_string(i));
    record.ARTIST.set(i % 3 ? "Trio \"Three\"" : "Solo, Alone");
    record.CATEGORY.set(i % 2 ? "Jazz" : "Folk");
    record.CONTENTS.set("Notes of " + std::to_string(i) + "\r\nsecond line, with comma");
    record.SONGS.set(std::string(static_cast<std::size_t>(200 + i % 4000), 's'));
    record.BUYPRICE.setHundredths(i * 7 - 500);
    record.GIVENTO.set("cleared by the mapping");
    record.LISTBYSTARS = 1;
    record.DELETED = i % 5 == 0 ? 1 : 0;
    record.CREATEDDATE.set(80000 + i);
    record.CREATEDTIME.set(i * 100 + 1);
    record.BUILDKEYS();
    return record;
}

class ConversionTpsTest : public ::testing::Test {
protected:
    // Each call has its own file system, file kinds and operations, so nothing stays open between
    // two conversions and a fault plan counts the writes of this conversion alone. Only the
    // dialogs, progress and sound objects are shared.
    ConversionOutcome convert(bool exporting, const std::string& source, const std::string& target,
                              os::FaultPlan* faults = nullptr) {
        os::FileSystem files(faults);
        storage::TpsFileKind catalogueKind(files);
        CsvFileKind csvKind(files);
        storage::FileOps ops;
        ConversionServices services{ops, catalogueKind, csvKind, files, {dialogs, progress, sound}};
        const ConversionRequest request{source, target};
        return exporting ? TOCSV(services, request) : FROMCSV(services, request);
    }

    gl::testing::TempDir dir;
    QuietDialogs dialogs;
    NoProgress progress;
    NoSound sound;
};

TEST_F(ConversionTpsTest, RoundTripKeepsRecordsAndOrder) {
    AlbumRecord header;
    header.clear();
    // The title stays blank, which is what sets this record apart in the key counts at the end.
    header.CREATEDDATE.set(80000);
    std::vector<AlbumRecord> original{header};
    for (int i = 1; i <= 300; ++i) original.push_back(album(i));
    Catalogue(dir.file("source.grv")).create(original);

    ASSERT_EQ(convert(true, dir.file("source.grv"), dir.file("source.CSV")).COUNT, 301);
    const ConversionOutcome imported = convert(false, dir.file("source.CSV"), dir.file("copy.grv"));
    ASSERT_EQ(imported.result, ConversionResult::Done) << (dialogs.errors.empty() ? "" : dialogs.errors[0]);
    std::vector<AlbumRecord> copy;
    Catalogue copied(dir.file("copy.grv"));
    ASSERT_EQ(copied.readAll(copy), 0);
    ASSERT_EQ(copy.size(), original.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
        AlbumRecord expected;
        // The import is compared with the original after ASSIGNRECORD and not with the original
        // itself, so fields the mapping changes do not count as differences.
        ASSIGNRECORD(original[i], expected);
        ASSERT_EQ(std::memcmp(copy[i].bytes().data(), expected.bytes().data(), AlbumRecord::kSize), 0) << i;
    }
    // readAll has closed the file again, so the same object can open it for each count.
    EXPECT_EQ(copied.countByKey(catalog::CREATEDKEY), 301) << "keys built at the end of the import";
    EXPECT_EQ(copied.countByKey(catalog::TITLEKEYKEY), 300) << "the blank header is left out of an optional key";
}

TEST_F(ConversionTpsTest, ImportCutShortByAFullDiskKeepsTheOldCatalogue) {
    std::vector<AlbumRecord> original;
    for (int i = 1; i <= 600; ++i) original.push_back(album(i));
    Catalogue(dir.file("source.grv")).create(original);
    ASSERT_EQ(convert(true, dir.file("source.grv"), dir.file("source.CSV")).result, ConversionResult::Done);
    Catalogue(dir.file("cut.grv")).create({album(1), album(2)});
    const std::string before = contentsOf(dir.file("cut.grv"));

    os::FaultPlan faults;
    // The 40th write of the import is refused. The two checks on COUNT hold this number in place:
    // if buffering changes and the fault moves before or after the record loop, they fail and
    // another number is needed.
    faults.failWrite(40, os::FaultPlan::Effect::Fail, ENOSPC);
    dialogs.replace = true;
    const ConversionOutcome imported = convert(false, dir.file("source.CSV"), dir.file("cut.grv"), &faults);
    ASSERT_EQ(imported.result, ConversionResult::Failed);
    EXPECT_EQ(imported.errorCode, os::kDiskFull);
    EXPECT_GT(imported.COUNT, 0) << "cut short inside the loop";
    EXPECT_LT(imported.COUNT, 600);

    // The old catalogue is byte for byte what it was, and sound.
    EXPECT_EQ(contentsOf(dir.file("cut.grv")), before);
    std::vector<AlbumRecord> kept;
    Catalogue cut(dir.file("cut.grv"));
    EXPECT_EQ(cut.readAll(kept), 0);
    EXPECT_EQ(kept.size(), 2u);
    // The three are source.grv, source.CSV and cut.grv; a leftover work file would be a fourth.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3)
        << "no temporary file stays behind";
}

TEST_F(ConversionTpsTest, ExistingCatalogueIsFoundUnderTheNameTheEngineGivesIt) {
    // A catalogue named without extension is the file with the default one.
    Catalogue(dir.file("plain.TPS")).create({album(1), album(2)});
    ASSERT_EQ(convert(true, dir.file("plain.TPS"), dir.file("plain.csv")).result, ConversionResult::Done);
    dialogs.replace = false;
    EXPECT_EQ(convert(false, dir.file("plain.csv"), dir.file("plain")).result, ConversionResult::Declined);
    // A single entry also shows that the export asked nothing, as its target did not exist yet.
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{dir.file("plain.TPS")}));
    std::vector<AlbumRecord> kept;
    EXPECT_EQ(Catalogue(dir.file("plain.TPS")).readAll(kept), 0);
    EXPECT_EQ(kept.size(), 2u);
}

}  // namespace
}  // namespace gl::interchange
