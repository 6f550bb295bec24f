/*
 * Picks out, once per layout, the album fields its bands print, then refills them for each record.
 * The constructor gathers control names from the bands and the continued title and keeps those
 * that resolve to an album field; of() walks that list. It returns a reference to one shared
 * member, so the next call overwrites what an earlier caller still holds.
 */
#include "reports/album_values.h"

#include <algorithm>

#include "reports/filter_text.h"

namespace gl::reports {
namespace {

constexpr std::string_view kPrefix = "MOV:";

void collect(const platform::Band& band, std::vector<std::string>& names) {
    for (const platform::ReportControl& control : band.controls) {
        if (!control.field.empty()) names.push_back(control.field);
    }
}

}  // namespace

AlbumValues::AlbumValues(const platform::ReportLayout& layout) {
    std::vector<std::string> names;
    if (layout.header) collect(*layout.header, names);
    if (layout.footer) collect(*layout.footer, names);
    for (const platform::Band& band : layout.details) collect(band, names);
    if (layout.continuedTitle && !layout.continuedTitle->field.empty()) names.push_back(layout.continuedTitle->field);
    // std::unique drops only neighbouring repeats, so the names must be sorted first; a field
    // shown in two bands is then filled once per album.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        // A name shorter than the prefix also fails here, so the substr below cannot start past
        // its end.
        if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        const int index = catalog::albumFieldIndex(std::string_view(name).substr(kPrefix.size()));
        if (index >= 0) m_fields.emplace_back(name, index);
    }
}

const platform::FieldValues& AlbumValues::of(const catalog::AlbumRecord& record) {
    const auto* raw = reinterpret_cast<const char*>(record.bytes().data());
    for (const auto& [name, index] : m_fields) {
        const catalog::AlbumField& field = catalog::kAlbumFields[static_cast<std::size_t>(index)];
        if (field.type == catalog::AlbumFieldType::String || field.type == catalog::AlbumFieldType::Group) {
            std::string_view text(raw + field.offset, field.size);
            while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
            m_values.setText(name, std::string(text));
        } else {
            m_values.setNumber(name, albumNumber(record, index));
        }
    }
    return m_values;
}

}  // namespace gl::reports
