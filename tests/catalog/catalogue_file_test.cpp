// The catalogue declaration stored in a TPS file: the definition a new
// catalogue carries, and a round trip of albums through close and reopen,
// read back in every key order.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "catalog/catalogue_declaration.h"
#include "storage/file_ops.h"
#include "storage/tps/definition_stream.h"
#include "storage/tps/key_encoding.h"
#include "storage/tps/records_layout.h"
#include "storage/tps_kind.h"
#include "storage/tps_table.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog {
namespace {

// Creates a real catalogue file in a temporary folder and checks both the definition stored in it
// and the albums read back from it. The declaration is bound to the one record buffer of the
// fixture: ADD stores what the buffer holds, while GET and NEXT overwrite it with the record they
// read. Tests therefore fill the buffer, add, and later look at the same buffer after each read.
// CREATE has to come before OPEN, and the file kind is built on fs, which is declared ahead of it.
class CatalogueFileTest : public ::testing::Test {
protected:
    CatalogueFileTest() {
        const std::string path = dir.file("albums.grv");
        name.fill(' ');
        std::memcpy(name.data(), path.data(), path.size());
        file = makeAlbumDeclaration({"SHELFWRIGHT", "MOV", std::span<const char>(name), &record, &kind, true, true});
    }

    // Clears the shared buffer first so that nothing from the previous album is left in it, and
    // calls BUILDKEYS after the fields are set and before ADD, because the key texts are derived
    // from those fields.
    void addAlbum(const char* title, const char* artist, const char* category, std::int64_t value) {
        record.clear();
        record.TITLE.set(title);
        record.ARTIST.set(artist);
        record.CATEGORY.set(category);
        record.VALUE.setHundredths(value);
        // Spreads the dates a little, out of title order: 1299 gives 80004, 999 gives 80005, and
        // -50 gives 79999 because the remainder keeps the sign. Both albums worth 0 share 80000.
        record.CREATEDDATE.set(80000 + static_cast<std::int32_t>(value % 7));
        record.BUILDKEYS();
        ops.ADD(file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }

    gl::testing::TempDir dir;
    os::FileSystem fs;
    storage::TpsFileKind kind{fs};
    storage::FileOps ops;
    std::array<char, 100> name{};
    AlbumRecord record{};
    storage::FileDeclaration file;
};

TEST_F(CatalogueFileTest, NewCatalogueStoresItsDefinition) {
    ops.CREATE(file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.OPEN(file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    tps::TpsFile* tpsFile = static_cast<storage::TpsTable&>(*file.kindState).file();
    std::vector<std::pair<std::uint16_t, tps::Bytes>> chunks;
    // The definition is split over numbered chunks. The loop asks for 0, 1, 2 and so on, and the
    // first number not found marks the end.
    for (std::uint16_t chunk = 0;; ++chunk) {
        std::optional<tps::TpsRecord> found;
        ASSERT_TRUE(tpsFile->findExact(tps::definitionKey(1, chunk), found).isOk());
        if (!found) break;
        chunks.emplace_back(chunk, tps::Bytes(found->data().begin(), found->data().end()));
    }
    ASSERT_GE(chunks.size(), 2u);
    const tps::Bytes stream = tps::joinDefinitionChunks(chunks);
    // Every chunk but the last carries 512 bytes. In the joined stream numbers stand low byte
    // first, so 0x55, 0x24 is 0x2455, or 9301.
    EXPECT_EQ(stream.size(), (chunks.size() - 1) * 512 + chunks.back().second.size());
    // version 1, record length 9301, 33 fields, no memos, 22 keys
    EXPECT_EQ(tps::Bytes(stream.begin(), stream.begin() + 10), (tps::Bytes{1, 0, 0x55, 0x24, 33, 0, 0, 0, 22, 0}));
    const tps::StoredDefinition stored = tps::readDefinition(stream);
    ASSERT_EQ(stored.keys.size(), 22u);
    for (std::size_t k = 0; k < stored.keys.size(); ++k) {
        const std::uint8_t expected = k == CREATEDKEY ? 0x01 : (k == STARSKEY || k == STARSKEYKEY) ? 0x67 : 0x07;
        EXPECT_EQ(tps::storedKeyFlags(file.keys[k]), expected) << k;
        EXPECT_EQ(stored.keys[k].label, file.keys[k].label);
        EXPECT_FALSE(stored.keys[k].externalName.has_value());
    }
    EXPECT_EQ(stored.keys[ARTISTKEYKEY].components.size(), 3u);
    EXPECT_EQ(stored.keys[ARTISTKEYKEY].components[0].field, 6);
    EXPECT_EQ(tps::compareDefinition({file.recordLength, file.fields, file.keys, file.memos}, stream),
              tps::DefinitionMatch::Equal);
    for (const auto flag : tps::overlayFlags(file.fields)) EXPECT_EQ(flag, 0);
}

TEST_F(CatalogueFileTest, AlbumsRoundTripInEveryKeyOrder) {
    ops.CREATE(file);
    ops.OPEN(file);
    record.clear();
    // The header record gets pointer 2, so the five albums below take 3 to 7, and the file holds
    // six records.
    ops.ADD(file);  // the header record: everything blank or zero
    EXPECT_EQ(ops.POINTER(file), 2);
    addAlbum("Kind of Blue", "Miles Davis", "Jazz", 1299);
    addAlbum("abbey road", "The Beatles", "Rock", 999);
    addAlbum("Abbey Road", "the beatles", "Rock", -50);
    addAlbum("Blue Train", "John Coltrane", "Jazz", 0);
    addAlbum("Untitled", "", "", 0);
    // Closing and reopening makes the reads below depend on what was stored, not on the state left
    // by the adds.
    ops.CLOSE(file);
    ops.OPEN(file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(ops.RECORDS(file), 6);

    const auto& layouts = static_cast<storage::TpsTable&>(*file.kindState).keyLayouts();
    const tps::Collation collation = tps::Collation::builtIn(false);
    for (int key = 0; key < kAlbumKeyCount; ++key) {
        if (key == STARSKEY || key == STARSKEYKEY) continue;
        std::size_t expected = 0;
        for (std::int32_t pointer = 2; pointer <= 7; ++pointer) {
            ops.GET(file, pointer);
            const tps::KeyLayout& layout = layouts[static_cast<std::size_t>(key)];
            // A key with the opt setting leaves out records whose key value is null, so the
            // expected count is worked out per key from the records themselves.
            if (!layout.opt() || !tps::isNullKey(layout, record.bytes())) ++expected;
        }
        ops.SETKEY(file, key);
        std::size_t read = 0;
        tps::Bytes previous;
        // The loop stops at any error, not just at the end of the file; comparing the number read
        // with the expected count catches a walk that ends early.
        for (ops.NEXT(file); ops.ERRORCODE() == 0; ops.NEXT(file)) {
            const tps::Bytes value =
                tps::encodeKeyValue(layouts[static_cast<std::size_t>(key)], record.bytes(), collation);
            // The key value is encoded again from each record read, so the order is checked byte
            // by byte; equal neighbours are allowed.
            EXPECT_LE(previous, value) << file.keys[static_cast<std::size_t>(key)].label;
            previous = value;
            ++read;
        }
        EXPECT_EQ(read, expected) << file.keys[static_cast<std::size_t>(key)].label;
        EXPECT_EQ(ops.RECORDSKEY(file, key), static_cast<std::int32_t>(expected));
    }
    ops.SETKEY(file, ARTISTKEYKEY);
    std::vector<std::string> titles;
    for (ops.NEXT(file); ops.ERRORCODE() == 0; ops.NEXT(file)) titles.push_back(record.TITLE.str());
    // By artist: the blank one first, then John Coltrane, Miles Davis and the two Beatles albums.
    // "Untitled" is in this key although its artist is blank, while the header record is not.
    EXPECT_EQ(titles, (std::vector<std::string>{"Untitled", "Blue Train", "Kind of Blue", "abbey road", "Abbey Road"}));
    storage::TableCheckReport report;
    EXPECT_TRUE(kind.checkTable(file, report).isOk());
    EXPECT_TRUE(report.ok) << report.violation;
}

}  // namespace
}  // namespace gl::catalog
