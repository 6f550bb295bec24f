/*
 * Joins the list reports and the label layouts into one set addressed by name; the menu list and
 * the lookup both take list reports first, and running by name goes through the lookup.
 */
#include "reports/report_procedures.h"

#include "reports/labels.h"
#include "reports/list_reports.h"

namespace gl::reports {

std::vector<ReportProcedure> reportProcedures(const Captions& captions) {
    std::vector<ReportProcedure> out;
    for (const std::string& name : listReportNames()) out.push_back({name, listReportMenuText(name, captions)});
    for (const std::string& name : labelLayoutNames()) out.push_back({name, labelLayoutMenuText(name)});
    return out;
}

std::optional<ReportVariant> reportVariant(std::string_view name, const Captions& captions) {
    if (auto variant = listReportVariant(name, captions)) return variant;
    return labelLayoutVariant(name);
}

bool runReportProcedure(ReportContext& context, std::string_view name) {
    // Kept in a local for the whole call because ReportRun holds only a reference to its variant.
    const std::optional<ReportVariant> variant = reportVariant(name, context.state.FIELD);
    if (!variant) return false;
    runReport(context, *variant);
    return true;
}

}  // namespace gl::reports
