/*
 * Builds ready-made controls for a layout's bands: each function starts from a default control,
 * marks its kind and stores what it was passed. Whatever a function takes no parameter for keeps
 * its default, such as a line width of 10 mils, and can still be changed on the returned control
 * before it goes into a band.
 */
#include "platform/report_layout.h"

namespace gl::platform {

ReportControl ReportControl::constant(MilRect rect, std::string text, ReportFont font, Align align) {
    ReportControl c;
    c.kind = BandControlKind::Text;
    c.rect = rect;
    c.text = std::move(text);
    c.font = std::move(font);
    c.align = align;
    return c;
}

ReportControl ReportControl::fieldText(MilRect rect, std::string field, std::string picture, ReportFont font,
                                       Align align) {
    ReportControl c;
    c.kind = BandControlKind::Field;
    c.rect = rect;
    c.field = std::move(field);
    c.picture = std::move(picture);
    c.font = std::move(font);
    c.align = align;
    return c;
}

ReportControl ReportControl::line(MilRect rect, ReportColour color) {
    ReportControl c;
    c.kind = BandControlKind::Line;
    c.rect = rect;
    c.lineColor = color;
    return c;
}

// An empty fill is stored as it is and stands for an outline with nothing painted inside.
ReportControl ReportControl::box(MilRect rect, ReportColour outline, std::optional<ReportColour> fill) {
    ReportControl c;
    c.kind = BandControlKind::Box;
    c.rect = rect;
    c.lineColor = outline;
    c.fill = fill;
    return c;
}

// The constant text stays empty and the alignment left; the words come from the named field.
ReportControl ReportControl::multiLine(MilRect rect, std::string field, ReportFont font) {
    ReportControl c;
    c.kind = BandControlKind::MultiLineText;
    c.rect = rect;
    c.field = std::move(field);
    c.font = std::move(font);
    return c;
}

ReportControl ReportControl::pageNumber(MilRect rect, ReportFont font, Align align) {
    ReportControl c;
    c.kind = BandControlKind::PageNumber;
    c.rect = rect;
    c.font = std::move(font);
    c.align = align;
    return c;
}

// The band is named by its number, so the control can be built before that band exists.
ReportControl ReportControl::sum(MilRect rect, std::string field, int sumBand, std::string picture, ReportFont font,
                                 Align align) {
    ReportControl c;
    c.kind = BandControlKind::Sum;
    c.rect = rect;
    c.field = std::move(field);
    c.sumBand = sumBand;
    c.picture = std::move(picture);
    c.font = std::move(font);
    c.align = align;
    return c;
}

}  // namespace gl::platform
