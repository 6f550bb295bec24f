// The values a report band shows for the album in the record buffer: each
// field the layout names ("MOV:TITLE") as text or, for the money and number
// fields, as a number. The names are looked up once per layout, so filling
// the values for an album only copies the fields the layout prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "catalog/album_record.h"
#include "platform/report_engine.h"
#include "platform/report_layout.h"

namespace gl::reports {

class AlbumValues {
public:
    // The album fields (prefix "MOV") that the layout's controls show or sum,
    // and the one its continued title repeats.
    explicit AlbumValues(const platform::ReportLayout& layout);

    // The shown fields of record.
    const platform::FieldValues& of(const catalog::AlbumRecord& record);

private:
    std::vector<std::pair<std::string, int>> m_fields;  // name, index into kAlbumFields
    platform::FieldValues m_values;
};

}  // namespace gl::reports
