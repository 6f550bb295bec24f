// TableBuilder: key builds (BUILDfile, BUILDkey, BUILDdyn, PACK). A build
// reads the table's data records once from the keys' start record, sorts
// the entries it makes (in sorted runs set aside in a temporary file when
// they outgrow its memory, tps_build_runs.h) and inserts them in key order,
// so the tree grows at one end instead of at random places.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/tps_table_records.h"

namespace gl::storage {

struct FileDeclaration;
class EntrySpill;

class TableBuilder {
public:
    using TpsStatus = tps::TpsStatus;

    explicit TableBuilder(TableRecords& records) : m_records(records) {}

    // SEND FULLBUILD: builds start every key afresh and replace the collation.
    bool fullBuild() const { return m_fullBuild; }
    void setFullBuild(bool on) { m_fullBuild = on; }

    // Writes the built-in collation in place of the stored one.
    TpsStatus replaceCollation();
    // Completes the keys (by position); a unique key that met equal values
    // stays incomplete and the build fails with 40, the others are built.
    TpsStatus buildKeys(const std::vector<int>& keys);
    TpsStatus buildKey(int key);
    // Sets a dynamic index's components from its text and builds it.
    TpsStatus buildDynamic(FileDeclaration& file, int key, const std::string& text);

private:
    struct KeyBuild;  // one key's build in progress (tps_table_build.cpp)
    TpsStatus prepareBuild(int key, std::optional<KeyBuild>& out);
    TpsStatus collectEntries(std::vector<KeyBuild>& builds, std::uint64_t batchRecords, EntrySpill& spill);
    TpsStatus insertEntries(KeyBuild& build, EntrySpill& spill);

    TableRecords& m_records;
    bool m_fullBuild = false;
};

}  // namespace gl::storage
