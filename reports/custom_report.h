// The custom report: a stack of one-line bands per album, one for each item
// the user ticked in the options window, then a separator line; sorted by
// the field whose caption was chosen under "Sort By:" and narrowed to a range
// of its values. Also the range list the options window offers
// (CUSTOMQUEUE): every distinct value of the sort field in the catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalogue_declaration.h"
#include "catalog/program_state.h"
#include "reports/report_options.h"
#include "reports/report_style.h"
#include "reports/run_loop.h"

namespace gl::reports {

// A sort choice: the caption slot it is chosen by, the album field whose
// values fill the range list, the key the report follows, and the field's
// name as the range filter writes it.
struct CustomSortField {
    int slot;
    const char* field;
    catalog::AlbumKey key;
    const char* filterName;
};

// The first sort field whose current caption equals CUSTOMKEY (trailing
// blanks ignored); nullptr when none does (the buy price and lend date
// captions are offered but have no key).
const CustomSortField* customSortField(const std::string& CUSTOMKEY, const Captions& captions);

// Adds the sort field of the album in the record buffer to CUSTOMQUEUE
// unless the album is flagged, no sort field is chosen, or the value is
// blank. The list is put in order by sortCustomQueue.
void INSERTCUSTOMQUEUE(catalog::ProgramState& state, const ReportOptions& options);

// Puts CUSTOMQUEUE in ascending text order and removes repeated values.
void sortCustomQueue(catalog::Queue<catalog::CustomEntry>& queue);

// Rebuilds CUSTOMQUEUE from the catalogue: every record after the header
// record, read in record order inside a transaction. Opens the catalogue
// through the host when it is not open.
void buildCustomQueue(ReportContext& context);

// Ticks the item named by its current caption (or "Notes", "Songs"),
// letter case and trailing blanks ignored; false for a name no item has.
bool tickCustomItem(ReportOptions& options, std::string_view name, const Captions& captions);

// The report variant for the current options. Blank range bounds become "0"
// and "zzzzzzzzzzzz" in options first.
ReportVariant customReportVariant(ReportOptions& options, const Captions& captions);

// CUSTOMREPORT2: runs the custom report with the current options.
void CUSTOMREPORT2(ReportContext& context);

}  // namespace gl::reports
