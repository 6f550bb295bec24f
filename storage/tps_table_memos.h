// TableMemos: the MEMO fields of a table's records, stored beside each data
// record as chunk records (tps_table_memos.cpp says how), and their part of
// the table's check.
#pragma once

#include <cstddef>

#include "storage/file_declaration.h"
#include "storage/tps_table_records.h"

namespace gl::storage {

struct TableCheckReport;

class TableMemos {
public:
    using TpsStatus = tps::TpsStatus;

    TableMemos(TableRecords& records, std::size_t memoCount) : m_records(records), m_memoCount(memoCount) {}

    TpsStatus write(const FileDeclaration& file, tps::RecordNumber record);
    TpsStatus load(FileDeclaration& file, tps::RecordNumber record);
    // Every memo chunk belongs to a declared memo of a data record.
    TpsStatus check(TableCheckReport& report);

private:
    TableRecords& m_records;
    std::size_t m_memoCount;
};

}  // namespace gl::storage
