#include "platform/report_page.h"

#include <gtest/gtest.h>

#include <QFile>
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
    layout.detailArea = {1000, 1000, 6000, 8000};
    Band band;
    band.number = 1;
    band.rect = {0, 0, 6000, 3000};
    band.controls.push_back(ReportControl::box({0, 0, 1000, 500}, {0, 0, 0}, ReportColour{0, 0, 0}));
    band.controls.push_back(ReportControl::constant({0, 2000, 3000, 300}, "HELLO", kArial10));
    band.controls.push_back(ReportControl::constant({3000, 2000, 3000, 300}, "WORLD", kArial10, Align::Right));
    layout.details.push_back(band);
    Report report(layout);
    testing::MemorySink sink;
    report.keepPagesIn(sink);
    EXPECT_TRUE(report.printBand(1, {}));
    EXPECT_TRUE(report.endPage());
    return sink.pages.at(0);
}

QImage render(const PageImage& page, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    page.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Bounding box of the dark pixels within a band of rows.
QRect inkWithin(const QImage& image, int top, int bottom, int left, int right) {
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
    EXPECT_GT(qGray(image.pixel(95, 125)), 200);
    EXPECT_GT(qGray(image.pixel(150, 156)), 200);

    // Texts at 3000 mils down: HELLO starts at x 100, WORLD ends at x 700.
    const QRect hello = inkWithin(image, 295, 340, 80, 400);
    const QRect world = inkWithin(image, 295, 340, 400, 760);
    ASSERT_FALSE(hello.isNull());
    ASSERT_FALSE(world.isNull());
    EXPECT_NEAR(hello.left(), 101, 3);
    EXPECT_NEAR(world.right(), 699, 3);
    EXPECT_NEAR(hello.top(), 302, 4);  // a cell top at y, not a baseline
    EXPECT_GT(qGray(image.pixel(5, 5)), 250) << "the sheet is white";
}

TEST(PageImageTest, DrawsScaledToAnySize) {
    const QImage thumb = render(samplePage(), QSize(85, 110));  // 10 pixels per inch
    EXPECT_LT(qGray(thumb.pixel(15, 12)), 100);
    EXPECT_GT(qGray(thumb.pixel(30, 12)), 200);
}

TEST(PageImageTest, SaveAndLoadKeepEveryStep) {
    gl::testing::TempDir dir;
    const PageImage page = samplePage();
    QString error;
    ASSERT_TRUE(page.save(QString::fromStdString(dir.file("p.glpage")), &error)) << error.toStdString();
    const std::optional<PageImage> back = PageImage::load(QString::fromStdString(dir.file("p.glpage")));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sizeMils(), page.sizeMils());
    EXPECT_EQ(back->number(), 1);
    ASSERT_EQ(back->steps().size(), page.steps().size());
    for (std::size_t k = 0; k < page.steps().size(); ++k) {
        const PageStep& a = page.steps()[k];
        const PageStep& b = back->steps()[k];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.rect, b.rect);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.font.weight, b.font.weight);
        EXPECT_EQ(a.align, b.align);
        EXPECT_EQ(a.fill.has_value(), b.fill.has_value());
    }
    EXPECT_EQ(render(*back, QSize(170, 220)), render(page, QSize(170, 220)));
}

TEST(PageImageTest, RejectsFilesThatAreNotPageImages) {
    gl::testing::TempDir dir;
    QString error;
    ASSERT_TRUE(samplePage().save(QString::fromStdString(dir.file("p.glpage")), &error));
    QFile whole(QString::fromStdString(dir.file("p.glpage")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();

    QFile cut(QString::fromStdString(dir.file("cut.glpage")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    QFile other(QString::fromStdString(dir.file("other.glpage")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("GIF89a not a page");
    other.close();

    EXPECT_FALSE(PageImage::load(QString::fromStdString(dir.file("cut.glpage"))).has_value());
    EXPECT_FALSE(PageImage::load(QString::fromStdString(dir.file("other.glpage"))).has_value());
    EXPECT_FALSE(PageImage::load(QString::fromStdString(dir.file("missing.glpage"))).has_value());
}

TEST(PageImageTest, NaturalSizeFollowsThePaper) {
    EXPECT_EQ(PageImage(QSize(8500, 11000), 1).naturalPixels(96), QSize(816, 1056));
    EXPECT_EQ(PageImage(QSize(11000, 8500), 1).naturalPixels(96), QSize(1056, 816));
}

}  // namespace
}  // namespace gl::platform
