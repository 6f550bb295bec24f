// Find over a real catalogue file: the albums found, their order and their
// entries are those of reading the file record by record (SET, then NEXT to
// the end, the header record passed over, sorted insertion by sort text),
// over leaves of many sizes, flagged versions, blank titles, equal sort
// texts, accented letters, matches across two fields, and changes of a
// transaction not yet committed. The record buffer keeps its album.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalog/edit_support.h"
#include "catalog/find_commands.h"
#include "catalog/startup_catalogue.h"
#include "catalog/text_compare.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog {
namespace {

// What reading every record in turn finds.
std::vector<TabEntry> foundRecordByRecord(storage::FileOps& ops, storage::FileDeclaration& file, ProgramState& s) {
    const AlbumRecord kept = s.MOV;
    std::vector<TabEntry> found;
    EXPECT_EQ(ops.SET(file), 0);
    bool header = true;
    while (ops.NEXT(file) == 0) {
        if (std::exchange(header, false) || s.MOV.DELETED != 0) continue;
        if (!recordMatches(s.MOV, s.FINDSTRING.str(), s.IGNORECASE != 0)) continue;
        TabEntry entry = blankTabEntry();
        entry.POINTER = ops.POINTER(file);
        const bool byTitle = !s.MOV.TITLEKEY.blank();
        entry.SORTKEY.set(byTitle ? s.MOV.TITLEKEY.raw() : s.MOV.ARTISTKEY.raw());
        entry.KEYTYPE = byTitle ? 1 : 2;
        found.push_back(entry);
    }
    std::stable_sort(found.begin(), found.end(), [](const TabEntry& a, const TabEntry& b) {
        return compareText(a.SORTKEY.raw(), b.SORTKEY.raw()) < 0;
    });
    s.MOV = kept;
    return found;
}

class FindCatalogueFileTest : public ::testing::Test {
protected:
    FindCatalogueFileTest() {
        s.SHELFWRIGHTFILE.set(dir.file("albums.grv"));
        file = makeShelfwright(s, &kind);
        EXPECT_EQ(ops.CREATE(file), 0);
        EXPECT_EQ(ops.OPEN(file, storage::kProgramOpenMode), 0);
        s.MOV.clear();
        EXPECT_EQ(ops.ADD(file), 0);  // the header record
    }
    ~FindCatalogueFileTest() override { (void)ops.CLOSE(file); }

    void add(const std::string& title, const std::string& artist, std::size_t notes, std::uint8_t deleted = 0) {
        s.MOV.clear();
        s.MOV.TITLE.set(title);
        s.MOV.ARTIST.set(artist);
        std::string text;
        while (text.size() < notes) text += words[rng() % std::size(words)] + std::string(rng() % 7 ? " " : "\r\n");
        s.MOV.CONTENTS.set(text.substr(0, notes));
        s.MOV.DELETED = deleted;
        s.MOV.BUILDKEYS();
        ASSERT_EQ(ops.ADD(file), 0) << ops.ERROR();
    }

    // Every needle, with and without letter case, finds what reading the
    // file record by record finds.
    void expectFindsAsRecordByRecord() {
        const char* const needles[] = {"Beatles", "BEATLES", "sj\xF6", "SJ\xD6", "\xE9mile", "lights",
                                       "AB",      "Ob",      "zz",     "Live",   " ",        "xylophone"};
        for (const char* needle : needles) {
            for (const bool ignoreCase : {false, true}) {
                SCOPED_TRACE(std::string(needle) + (ignoreCase ? " ignoring case" : ""));
                s.IGNORECASE = ignoreCase;
                s.FINDSTRING.set(ignoreCase ? upperCased(needle) : std::string(needle));
                const std::vector<TabEntry> expected = foundRecordByRecord(ops, file, s);
                s.MOV.TITLE.set("in the buffer");
                const AlbumRecord buffer = s.MOV;
                collectFindMatches(ops, file, s);
                EXPECT_EQ(std::memcmp(&s.MOV, &buffer, AlbumRecord::kSize), 0);
                const BlockList<TabEntry>& got = s.TABQUEUE.entries();
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].POINTER, expected[i].POINTER) << "row " << i + 1;
                    EXPECT_EQ(got[i].SORTKEY.raw(), expected[i].SORTKEY.raw()) << "row " << i + 1;
                    EXPECT_EQ(got[i].KEYTYPE, expected[i].KEYTYPE) << "row " << i + 1;
                }
            }
        }
    }

    static constexpr const char* words[] = {"live",   "Lights", "session", "Beatles", "Sj\xF6", "SJ\xD6",  "\xC9mile",
                                            "studio", "drums",  "blue",    "notes",   "zz",     "remaster"};
    gl::testing::TempDir dir;
    os::FileSystem files;
    storage::TpsFileKind kind{files};
    storage::FileOps ops;
    ProgramState s;
    storage::FileDeclaration file;
    std::mt19937 rng{3};
};

TEST_F(FindCatalogueFileTest, FindsWhatReadingRecordByRecordFinds) {
    // Leaves of many size classes (notes of any length), several versions
    // of one album (the old ones flagged), equal sort texts, blank titles
    // sorted by artist, and a match across the end of the title.
    for (int i = 0; i < 400; ++i) {
        const std::string title = i % 37 == 0 ? "" : std::string(words[rng() % std::size(words)]) + " " + words[i % 5];
        add(title,
            i % 3 ? "The Beatles"
                  : "\xC9mile Sj\xF6"
                    "berg",
            rng() % 4 == 0 ? rng() % 3000 : rng() % 80, i % 11 == 0);
    }
    s.MOV.clear();
    s.MOV.TITLE.set(std::string(99, 'x') + "A");
    s.MOV.LENDDATE.set("B");
    s.MOV.BUILDKEYS();
    ASSERT_EQ(ops.ADD(file), 0);
    // Closed and opened again: every leaf is read from the disk.
    ASSERT_EQ(ops.CLOSE(file), 0);
    ASSERT_EQ(ops.OPEN(file, storage::kProgramOpenMode), 0);
    expectFindsAsRecordByRecord();
}

TEST_F(FindCatalogueFileTest, FindsTheChangesOfATransactionNotYetCommitted) {
    for (int i = 0; i < 120; ++i) add(std::string(words[i % std::size(words)]) + " album", "Anon", rng() % 2000);
    ASSERT_EQ(ops.LOGOUT(1, {&file}), 0);
    for (int i = 0; i < 30; ++i) add("Beatles for sale " + std::to_string(i), "The Beatles", rng() % 2000);
    ASSERT_EQ(ops.GET(file, 5), 0);
    s.MOV.DELETED = 1;
    ASSERT_EQ(ops.PUT(file), 0);
    expectFindsAsRecordByRecord();
    EXPECT_EQ(ops.COMMIT(), 0);
}

}  // namespace
}  // namespace gl::catalog
