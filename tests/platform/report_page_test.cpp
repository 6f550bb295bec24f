/*
 * Checks page images: drawing them into a picture, encoding them to bytes and back, and working
 * out their size in pixels. One sample page is laid out by the report engine and caught in a
 * memory sink, while the other is built step by step. Positions are in mils, thousandths of an
 * inch, so a picture of known resolution gives pixel positions that can be worked out by hand. The
 * drawing helper also serves the round trip, where a decoded page must draw the same picture as
 * its source.
 */
#include "platform/report_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/report_engine.h"
#include "tests/platform/report_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

const ReportFont kArial10{"Arial", 10, 700, false, {}};

// A one-page report: a black box, a left-aligned and a right-aligned text.
PageImage samplePage() {
    ReportLayout layout;
    // Controls are placed relative to the band, and the band starts at this area's corner. The box
    // at 0,0 therefore lands at 1000,1000 mils, and the texts at 2000 land 3000 mils down the
    // sheet.
    layout.detailArea = {1000, 1000, 6000, 8000};
    Band band;
    band.number = 1;
    band.rect = {0, 0, 6000, 3000};
    band.controls.push_back(ReportControl::box({0, 0, 1000, 500}, {0, 0, 0}, ReportColour{0, 0, 0}));
    band.controls.push_back(ReportControl::constant({0, 2000, 3000, 300}, "HELLO", kArial10));
    // The cell ends at 3000 + 3000 in the band, which is 7000 mils on the sheet or pixel 700 at
    // 100 pixels per inch.
    band.controls.push_back(ReportControl::constant({3000, 2000, 3000, 300}, "WORLD", kArial10, Align::Right));
    layout.details.push_back(band);
    Report report(layout);
    testing::MemorySink sink;
    report.keepPagesIn(sink);
    EXPECT_TRUE(report.printBand(1, {}));
    // Ending the page hands it to the sink. Without this call the sink could still be empty and
    // at(0) below would throw.
    EXPECT_TRUE(report.endPage());
    return sink.pages.at(0);
}

QImage render(const PageImage& page, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // Grey is neither ink nor paper, so a white pixel later on shows that paint() drew the sheet
    // itself.
    image.fill(Qt::gray);
    QPainter painter(&image);
    page.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Bounding box of the dark pixels within a band of rows.
QRect inkWithin(const QImage& image, int top, int bottom, int left, int right) {
    // Starts as a null rectangle, which the first dark pixel replaces and later ones widen. It
    // stays null when nothing dark is found, and callers must test for that before using its
    // edges.
    QRect ink;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST(PageImageTest, RenderedPngShowsControlsWhereTheLayoutPutsThem) {
    gl::testing::TempDir dir;
    const QString png = QString::fromStdString(dir.file("page.png"));
    ASSERT_TRUE(render(samplePage(), QSize(850, 1100)).save(png));  // 100 pixels per inch
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(850, 1100));

    // The box covers 1000..2000 x 1000..1500 mils: pixels 100..200 x 100..150.
    EXPECT_LT(qGray(image.pixel(150, 125)), 60);
    // The probes outside the box stand a few pixels off its edges, 5 to the left and 6 below, so
    // that the outline cannot touch them.
    EXPECT_GT(qGray(image.pixel(95, 125)), 200);
    EXPECT_GT(qGray(image.pixel(150, 156)), 200);

    // Texts at 3000 mils down: HELLO starts at x 100, WORLD ends at x 700.
    const QRect hello = inkWithin(image, 295, 340, 80, 400);
    const QRect world = inkWithin(image, 295, 340, 400, 760);
    ASSERT_FALSE(hello.isNull());
    ASSERT_FALSE(world.isNull());
    EXPECT_NEAR(hello.left(), 101, 3);
    // QRect::right() is the last pixel inside, so an edge at 700 gives 699.
    EXPECT_NEAR(world.right(), 699, 3);
    EXPECT_NEAR(hello.top(), 302, 4);  // a cell top at y, not a baseline
    EXPECT_GT(qGray(image.pixel(5, 5)), 250) << "the sheet is white";
}

TEST(PageImageTest, DrawsScaledToAnySize) {
    // At this scale the box covers pixels 10..20 x 10..15, so 15,12 is inside it and 30,12 is
    // outside.
    const QImage thumb = render(samplePage(), QSize(85, 110));  // 10 pixels per inch
    EXPECT_LT(qGray(thumb.pixel(15, 12)), 100);
    EXPECT_GT(qGray(thumb.pixel(30, 12)), 200);
}

// Steps of every kind in three fonts, with plain, accented and euro-sign
// text (one byte a character for the first two, UTF-16 for the third).
PageImage mixedPage() {
    PageImage page(QSize(11000, 8500), 7);
    const ReportFont bold{"Arial", 12, 700, false, {}};
    const ReportFont italic{"Times New Roman", 8, 400, true, {0, 0, 128}};
    const ReportFont plain{"Arial", 9, 400, false, {}};
    auto text = [&](QRect rect, QString words, const ReportFont& font, Align align) {
        PageStep step;
        step.rect = rect;
        step.text = std::move(words);
        step.font = font;
        step.align = align;
        page.add(std::move(step));
    };
    text({500, 500, 4000, 200}, "Plain title", bold, Align::Left);
    text({500, 800, 4000, 160}, QString::fromUtf8("\u00c9l\u00e9onore \u00c5ngstr\u00f6m"), italic, Align::Right);
    text({500, 1000, 4000, 160}, QString::fromUtf8("Price \u20ac 12"), plain, Align::Center);
    // An empty text must survive as a step of its own, or the steps after it would shift.
    text({500, 1200, 4000, 160}, "", plain, Align::Left);
    text({500, 1400, 4000, 200}, "Plain title again", bold, Align::Left);
    PageStep line;
    line.kind = PageStep::Kind::Line;
    // A horizontal line has no height. Qt calls such a rectangle empty, yet it must be kept as it
    // is.
    line.rect = QRect(500, 2000, 6000, 0);
    line.penWidth = 20;
    page.add(line);
    PageStep box;
    box.kind = PageStep::Kind::Box;
    box.rect = QRect(500, 2500, 1000, 500);
    box.pen = {10, 20, 30};
    box.fill = ReportColour{200, 210, 220};
    page.add(box);
    // The same box without a fill, so that both states of the optional are encoded.
    box.fill.reset();
    page.add(box);
    return page;
}

TEST(PageImageTest, EncodeAndDecodeKeepEveryStep) {
    for (const PageImage& page : {samplePage(), mixedPage()}) {
        QByteArray bytes;
        page.encode(bytes);
        const std::optional<PageImage> back = PageImage::decode(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->sizeMils(), page.sizeMils());
        EXPECT_EQ(back->number(), page.number());
        ASSERT_EQ(back->steps().size(), page.steps().size());
        for (std::size_t k = 0; k < page.steps().size(); ++k) {
            const PageStep& a = page.steps()[k];
            const PageStep& b = back->steps()[k];
            EXPECT_EQ(a.kind, b.kind) << k;
            EXPECT_EQ(a.rect, b.rect) << k;
            EXPECT_EQ(a.align, b.align) << k;
            // Only fields that matter to the kind of step are compared.
            if (a.kind == PageStep::Kind::Text) {
                EXPECT_EQ(a.text, b.text) << k;
                EXPECT_EQ(a.font, b.font) << k;
            } else {
                EXPECT_EQ(a.penWidth, b.penWidth) << k;
                EXPECT_EQ(a.fill.has_value(), b.fill.has_value()) << k;
                if (a.fill && b.fill) {
                    EXPECT_EQ(a.fill->blue, b.fill->blue) << k;
                }
                EXPECT_EQ(a.pen.green, b.pen.green) << k;
            }
        }
        // Comparing the pictures also covers what is not compared above, such as the other colour
        // channels.
        EXPECT_EQ(render(*back, QSize(170, 220)), render(page, QSize(170, 220)));
    }
}

TEST(PageImageTest, FontsAreWrittenOncePerPage) {
    PageImage many(QSize(8500, 11000), 1);
    for (int k = 0; k < 100; ++k) {
        PageStep step;
        step.rect = QRect(0, k * 100, 1000, 100);
        step.text = "x";
        step.font = {"Times New Roman", 9, 400, false, {}};
        many.add(step);
    }
    QByteArray bytes;
    many.encode(bytes);
    EXPECT_EQ(bytes.count("Times New Roman"), 1);
    // Fewer than 30 bytes a step on average, with the font table included; the name alone would
    // take 15 in each step if it were repeated.
    EXPECT_LT(bytes.size(), 100 * 30);
}

TEST(PageImageTest, RejectsBytesThatAreNotAPageImage) {
    QByteArray bytes;
    mixedPage().encode(bytes);
    // Tries every shorter length from 0 up to one byte less than the whole, so decoding has to
    // notice even a single missing byte.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(PageImage::decode(QByteArrayView(bytes).first(cut)).has_value()) << "cut at " << cut;
    EXPECT_FALSE(PageImage::decode(QByteArrayView("GIF89a not a page")).has_value());
    QByteArray otherFont = bytes;
    // The offset follows the encoded layout of a text step, so a change to the fields stored ahead
    // of the text must be matched here.
    const qsizetype firstStep = bytes.indexOf("Plain title") - 4 - 1 - 2;  // its font number
    // The page uses three different fonts, so 9 cannot be a valid number.
    otherFont[firstStep] = char(9);
    EXPECT_FALSE(PageImage::decode(otherFont).has_value()) << "a font number past the table";
}

TEST(PageImageTest, NaturalSizeFollowsThePaper) {
    // 8.5 inches x 96 = 816 and 11 inches x 96 = 1056.
    EXPECT_EQ(PageImage(QSize(8500, 11000), 1).naturalPixels(96), QSize(816, 1056));
    EXPECT_EQ(PageImage(QSize(11000, 8500), 1).naturalPixels(96), QSize(1056, 816));
}

}  // namespace
}  // namespace gl::platform
