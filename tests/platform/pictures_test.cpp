/*
 * Builds small pictures in memory and checks what the platform's picture decoders make of them.
 * The PCX builders and WmfWriter put each file together from little-endian words. Their pixels
 * come from simple formulas, so a test can work out the expected colour of a pixel instead of
 * storing a reference image. Many tests go through decodePicture(), which gets nothing but the
 * bytes and must tell the format from them, while others call decodePcx() or renderWmf() directly
 * to pin down one decoder. The same builders supply the seeds for the mutation test at the end, so
 * a change to a builder also changes what is fuzzed.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#include "platform/pictures.h"
#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

// --- small fixtures, written here byte by byte

void putU16(QByteArray& out, int v) {
    // Low byte first. The masks also make negative values come out in two's complement, which the
    // metafile records rely on: -180 is 0xFF4C and is written as 4C FF.
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// The low word goes first, so the whole value is little-endian: 0x9AC6CDD7 becomes D7 CD C6 9A.
void putU32(QByteArray& out, std::uint32_t v) {
    putU16(out, static_cast<int>(v & 0xFFFF));
    putU16(out, static_cast<int>(v >> 16));
}

// Run-length encodes one scan line's bytes the way PCX writers do.
void pcxEncode(QByteArray& out, const std::vector<std::uint8_t>& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        // A count byte has its two top bits set and keeps six bits for the length, so a run stops
        // at 63 and a longer stretch of equal bytes is split into several runs.
        std::size_t run = 1;
        while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
        // A single byte normally stands for itself, but one of 0xC0 or more would be read as a
        // count, so it gets a count of one in front. Four bytes 0x80 become C4 80, a lone 0xE0
        // becomes C1 E0 and a lone 0x12 stays 12.
        if (run > 1 || (line[i] & 0xC0) == 0xC0) out.append(static_cast<char>(0xC0 | run));
        out.append(static_cast<char>(line[i]));
        i += run;
    }
}

// Writes the fixed 128-byte PCX header: 16 bytes up to the palette, 48 bytes of palette, 6 bytes
// of layout fields and 58 bytes of filler. The scan line data has to start right after it, so a
// field added here must be taken off the filler.
QByteArray pcxHeader(int bits, int planes, int width, int height, int bytesPerLine, const std::vector<QRgb>& ega = {}) {
    QByteArray out;
    out.append('\x0A');
    out.append('\x05');
    out.append('\x01');
    out.append(static_cast<char>(bits));
    putU16(out, 0);
    putU16(out, 0);
    // PCX stores the last column and row, not the size, so a width of 7 is written as 6. These two
    // words are bytes 8 to 11 of the file, which ImpossibleHeadersAreRefused overwrites by offset.
    putU16(out, width - 1);
    putU16(out, height - 1);
    putU16(out, 96);
    putU16(out, 96);
    for (int i = 0; i < 16; ++i) {
        // The header always has sixteen entries; those the caller did not give are written as
        // black.
        const QRgb c = i < static_cast<int>(ega.size()) ? ega[static_cast<std::size_t>(i)] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append('\0');
    out.append(static_cast<char>(planes));
    putU16(out, bytesPerLine);
    putU16(out, 1);
    out.append(QByteArray(58, '\0'));
    return out;
}

// Each channel depends on the coordinates in its own way, so swapped channels, swapped axes or a
// shifted line change the colour. Values wrap at 256: x = 7 gives red 280 & 0xFF = 24.
QRgb pattern(int x, int y) { return qRgb((x * 40) & 0xFF, (y * 60) & 0xFF, ((x + y) * 25) & 0xFF); }

QByteArray pcx24(int width, int height) {
    // Each plane's line is padded to an even number of bytes, so a width of 7 takes 8 bytes per
    // plane.
    QByteArray out = pcxHeader(8, 3, width, height, width + (width & 1));
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line;
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < width + (width & 1); ++x) {
                // The padding byte repeats the last pixel, because column 7 of a 7-pixel line is
                // clamped to 6. The three planes follow one another in the same buffer, all of
                // red, then green, then blue, before the line is encoded, so a run may go on from
                // one plane into the next.
                const QRgb c = pattern(std::min(x, width - 1), y);
                line.push_back(static_cast<std::uint8_t>(plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c)));
            }
        }
        pcxEncode(out, line);
    }
    return out;
}

QByteArray pcx256(int width, int height) {
    // The width serves as bytes per line without padding, so callers should pass an even width, as
    // the present ones do with 70 and 12.
    QByteArray out = pcxHeader(8, 1, width, height, width);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line;
        for (int x = 0; x < width; ++x) line.push_back(static_cast<std::uint8_t>((x + 3 * y) % 256));
        pcxEncode(out, line);
    }
    // The 256-colour palette comes after the pixel data, announced by the byte 0x0C and followed
    // by 256 RGB triples, 768 bytes up to the end of the file.
    out.append('\x0C');
    for (int i = 0; i < 256; ++i) {
        out.append(static_cast<char>(i));
        out.append(static_cast<char>(255 - i));
        out.append(static_cast<char>(i / 2));
    }
    return out;
}

std::vector<QRgb> egaPalette() {
    std::vector<QRgb> colours;
    // The sixteen colours all differ, and entry 0 is (0, 255, 0) rather than black. This lets a
    // test tell a pixel of index 0 from one that was never painted.
    for (int i = 0; i < 16; ++i) colours.push_back(qRgb(i * 16, 255 - i * 16, (i * 37) & 0xFF));
    return colours;
}

// Four one-bit planes: pixel x of row y has colour index (x + y) % 16.
QByteArray pcxEga(int width, int height) {
    // Whole bytes for one plane, rounded up to an even count: 19 pixels need 3 bytes and get 4,
    // while 11 pixels need 2 and stay at 2.
    const int bytesPerLine = (width + 7) / 8 + ((width + 7) / 8 & 1);
    QByteArray out = pcxHeader(1, 4, width, height, bytesPerLine, egaPalette());
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line(static_cast<std::size_t>(4 * bytesPerLine), 0);
        for (int x = 0; x < width; ++x) {
            const int index = (x + y) % 16;
            for (int plane = 0; plane < 4; ++plane) {
                // Plane 0 carries the lowest bit of the index and the leftmost pixel is the
                // highest bit of a byte. Pixel 10 with index 5 sets mask 0x20 in byte 1 of planes
                // 0 and 2.
                if (index & (1 << plane))
                    line[static_cast<std::size_t>(plane * bytesPerLine + x / 8)] |= 0x80 >> (x % 8);
            }
        }
        pcxEncode(out, line);
    }
    return out;
}

QByteArray pcxMono(int width, int height) {
    // Two bytes hold at most 16 pixels, so a wider picture would write past the end of the line.
    const int bytesPerLine = 2;
    QByteArray out = pcxHeader(1, 1, width, height, bytesPerLine);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line(bytesPerLine, 0);
        for (int x = 0; x < width; ++x) {
            // Row 0 of a 10-pixel picture becomes 0x55 0x40: the odd columns are set, and column 9
            // is the second-highest bit of the second byte.
            if ((x + y) % 2) line[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
        }
        pcxEncode(out, line);
    }
    return out;
}

// A metafile writer for the tests: records of u16 words.
class WmfWriter {
public:
    void record(int function, std::vector<int> words) {
        // A record's size is counted in words and includes its own three: two for the size and one
        // for the function number. A record with two parameters therefore says 5.
        putU32(m_records, static_cast<std::uint32_t>(3 + words.size()));
        putU16(m_records, function);
        for (int w : words) putU16(m_records, w);
    }
    // Appends a colour as two words, red in the low byte and green in the high byte of the first,
    // blue in the second. The green (0, 160, 0) becomes 0xA000, 0.
    void colour(std::vector<int>& words, QRgb c) {
        words.push_back(qRed(c) | (qGreen(c) << 8));
        words.push_back(qBlue(c));
    }
    QByteArray build(bool placeable, int objects, QRect box = {}, int inch = 1440) {
        QByteArray out;
        if (placeable) {
            putU32(out, 0x9AC6CDD7u);
            putU16(out, 0);
            putU16(out, box.left());
            putU16(out, box.top());
            // Uses left plus width because QRect::right() is one less than that, which would make
            // the box a unit too small.
            putU16(out, box.left() + box.width());
            putU16(out, box.top() + box.height());
            putU16(out, inch);
            // The reserved field and the checksum are left at zero, and the placeable test still
            // expects a picture, so the decoder must not insist on a matching checksum.
            putU32(out, 0);
            putU16(out, 0);
        }
        // Works on a copy so that the closing record, three words long with function 0, does not
        // end up in m_records, and build() can be called again.
        QByteArray records = m_records;
        putU32(records, 3);
        putU16(records, 0);
        putU16(out, 1);
        putU16(out, 9);
        putU16(out, 0x0300);
        // The file length is given in words and covers the 18-byte header and the records, but not
        // the 22-byte placeable header in front.
        putU32(out, static_cast<std::uint32_t>((18 + records.size()) / 2));
        putU16(out, objects);
        putU32(out, 64);
        putU16(out, 0);
        out.append(records);
        return out;
    }

private:
    QByteArray m_records;
};

// A 1.5 x 1 inch picture: red rectangle on the left, blue ellipse on the
// right, a green triangle at the bottom, a black text line at the top.
QByteArray sampleWmf(bool placeable) {
    WmfWriter w;
    w.record(0x020B, {0, 0});        // window origin
    w.record(0x020C, {1440, 2160});  // window extent (y, x)
    std::vector<int> pen{0, 0, 0};
    w.colour(pen, qRgb(0, 0, 0));
    w.record(0x02FA, pen);  // object 0: pen
    // A brush is a style word, two colour words and a hatch word, hence the trailing zero pushed
    // after the colour.
    std::vector<int> red{0};
    w.colour(red, qRgb(255, 0, 0));
    red.push_back(0);
    w.record(0x02FC, red);  // object 1: red brush
    std::vector<int> blue{0};
    w.colour(blue, qRgb(0, 0, 255));
    blue.push_back(0);
    w.record(0x02FC, blue);  // object 2: blue brush
    std::vector<int> green{0};
    w.colour(green, qRgb(0, 160, 0));
    green.push_back(0);
    w.record(0x02FC, green);  // object 3: green brush
    // Objects are selected by the order in which they were created, so inserting or moving a
    // creation record changes every number after it. The pen stays selected from here on, which
    // gives all the shapes a black outline.
    w.record(0x012D, {0});
    w.record(0x012D, {1});
    w.record(0x041B, {1000, 900, 300, 100});  // rectangle bottom, right, top, left
    w.record(0x012D, {2});
    w.record(0x0418, {1000, 2000, 300, 1200});  // ellipse
    w.record(0x012D, {3});
    w.record(0x0324, {3, 100, 1400, 1000, 1100, 1900, 1400});  // polygon x, y pairs
    w.record(0x0102, {1});                                     // transparent text background
    std::vector<int> font{-180, 0, 0, 0, 700, 0, 0, 0, 0};
    const char face[] = "Liberation Sans";
    QByteArray faceBytes(face);
    // The face name fills a fixed 32-byte field, so it is padded with zeros and always yields
    // sixteen words after the nine font words.
    faceBytes.append(QByteArray(32 - faceBytes.size(), '\0'));
    for (int i = 0; i < 32; i += 2)
        font.push_back(static_cast<std::uint8_t>(faceBytes[i]) | (static_cast<std::uint8_t>(faceBytes[i + 1]) << 8));
    w.record(0x02FB, font);  // object 4: font
    w.record(0x012D, {4});
    const QByteArray words("GROOVE");
    std::vector<int> text{static_cast<int>(words.size())};
    // Two characters are packed into a word, and reading words[i + 1] requires the text to have an
    // even length, as GROOVE has with six.
    for (int i = 0; i < words.size(); i += 2) text.push_back(words[i] | (words[i + 1] << 8));
    text.push_back(40);   // y
    text.push_back(100);  // x
    w.record(0x0521, text);
    // The object count covers the pen, three brushes and the font. The box equals the window
    // extent, and at the default 1440 units per inch it is 1.5 x 1 inch.
    return w.build(placeable, 5, QRect(0, 0, 2160, 1440));
}

// Compares the colour channels one by one and ignores alpha. The slack is the largest difference
// allowed in a single channel.
bool near(QRgb a, QRgb b, int slack = 8) {
    return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack &&
           std::abs(qBlue(a) - qBlue(b)) <= slack;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage sampleImage() {
    QImage image(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) image.setPixel(x, y, pattern(x, y));
    }
    return image;
}

// --- the formats Qt reads

TEST(PicturesTest, QtFormatsDecodeFromTheirBytes) {
    for (const char* format : {"BMP", "ICO", "PNG"}) {
        const QImage image = decodePicture(encoded(sampleImage(), format));
        ASSERT_FALSE(image.isNull()) << format;
        EXPECT_EQ(image.size(), QSize(8, 6)) << format;
        // These formats are lossless, so the pixel may differ by no more than 1. The point (5, 4)
        // lies off the diagonal and off the middle row, and its colour (200, 240, 225) would
        // change if the picture were flipped or its channels swapped.
        EXPECT_TRUE(near(image.pixel(5, 4), pattern(5, 4), 1)) << format;
    }
    // JPEG changes the colours, so only the size is compared.
    const QImage jpeg = decodePicture(encoded(sampleImage().scaled(64, 48), "JPEG"));
    EXPECT_EQ(jpeg.size(), QSize(64, 48));
}

TEST(PicturesTest, GifDecodes) {
    // One red pixel: palette red, black; LZW codes clear, 0, end.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The array contains zero bytes, so the length has to be passed; taken as a C string it would
    // end at the first of them.
    const QImage image = decodePicture(QByteArray(reinterpret_cast<const char*>(gif), sizeof gif));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1, 1));
    EXPECT_TRUE(near(image.pixel(0, 0), qRgb(255, 0, 0), 0));
}

TEST(PicturesTest, LoadsFilesAndBuiltInNamesIgnoringPaddingBlanks) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("cover.bmp");
    ASSERT_TRUE(sampleImage().save(QString::fromStdString(path), "BMP"));
    EXPECT_EQ(loadPicture(path + "     ").size(), QSize(8, 6));
    // The test creates no file of this name, so the size must come from the built-in picture. The
    // upper-case spelling shows that the lookup of built-in names ignores case.
    EXPECT_EQ(loadPicture("noimage.gif").size(), QSize(80, 100));
    EXPECT_EQ(loadPicture("NOIMAGE.GIF").size(), QSize(80, 100));
    for (const char* name : {"cleff.gif", "jnotes.ico", "LA.ICO", "B.ICO", "Z.ICO", "acopy.ICO", "cancel.ICO",
                             "save.ICO", "undo.ICO", "gFind.ICO", "write.ico", "RecKen.gif", "quillon.gif"}) {
        EXPECT_FALSE(loadPicture(name).isNull()) << name;
    }
    EXPECT_TRUE(loadPicture("").isNull());
    EXPECT_TRUE(loadPicture("    ").isNull());
    EXPECT_TRUE(loadPicture(dir.file("missing.gif")).isNull());
}

// --- PCX

TEST(PcxTest, TwentyFourBitPlanes) {
    // The odd width is deliberate: each plane then has a padding byte, and a decoder that stepped
    // by the width instead of the bytes per line would shift green and blue.
    const QImage image = decodePicture(pcx24(7, 5));
    ASSERT_EQ(image.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) ASSERT_EQ(image.pixel(x, y), pattern(x, y)) << x << "," << y;
    }
}

TEST(PcxTest, TwoHundredFiftySixColourPalette) {
    // The indices reach 69 + 3 * 2 = 75, so this checks the first 76 palette entries.
    const QImage image = decodePicture(pcx256(70, 3));
    ASSERT_EQ(image.size(), QSize(70, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 70; ++x) {
            const int i = (x + 3 * y) % 256;
            ASSERT_EQ(image.pixel(x, y), qRgb(i, 255 - i, i / 2)) << x << "," << y;
        }
    }
}

TEST(PcxTest, EgaPlanesUseTheHeaderPalette) {
    // 19 pixels go past the first sixteen, so row 0 shows every palette entry and then starts over
    // at 0, and the third byte of each plane is only partly used.
    const QImage image = decodePicture(pcxEga(19, 4));
    ASSERT_EQ(image.size(), QSize(19, 4));
    const auto palette = egaPalette();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 19; ++x) ASSERT_EQ(image.pixel(x, y), palette[static_cast<std::size_t>((x + y) % 16)]);
    }
}

TEST(PcxTest, FourBitPackedPixelsUseTheHeaderPalette) {
    // 5 x 1: two pixels per byte, high nibble first.
    QByteArray bytes = pcxHeader(4, 1, 5, 1, 4, egaPalette());
    // The line has 4 bytes although 5 pixels need only 3. The nibbles read 1, 2, 3, 15, 14; the
    // low nibble of 0xE0 and the last byte are padding.
    pcxEncode(bytes, {0x12, 0x3F, 0xE0, 0x00});
    const QImage image = decodePcx(bytes);
    ASSERT_EQ(image.size(), QSize(5, 1));
    const auto palette = egaPalette();
    const int expected[] = {1, 2, 3, 15, 14};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixel(x, 0), palette[static_cast<std::size_t>(expected[x])]) << x;
}

TEST(PcxTest, MonochromeSetBitsAreWhite) {
    // pcxMono() leaves the header palette black throughout, so white has to come from the
    // decoder's own rule for one-bit pictures and not from the palette.
    const QImage image = decodePicture(pcxMono(10, 2));
    ASSERT_EQ(image.size(), QSize(10, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
}

TEST(PcxTest, RunsMayCrossPlanesAndLinesAndShortStreamsReadAsZero) {
    // 2 x 2, 8-bit greys without a palette: one run of four 0x80 bytes.
    QByteArray bytes = pcxHeader(8, 1, 2, 2, 2);
    bytes.append('\xC4');
    bytes.append('\x80');
    QImage image = decodePcx(bytes);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(1, 1), qRgb(128, 128, 128));
    // Removes the whole run and leaves a bare 128-byte header. This must still give a picture,
    // with every pixel read as 0.
    bytes.chop(2);
    image = decodePcx(bytes);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    // Lines past the stream's end are index 0 of the palette, whatever it is,
    // down to the last line; a line cut short keeps the bytes it got.
    QByteArray cut = pcxHeader(4, 1, 4, 6, 2, egaPalette());
    // A line of four 4-bit pixels takes 2 bytes, so six lines would need 12 and only 3 are
    // supplied. Row 0 reads 1, 2, 3, 4, row 1 reads 5, 6, 0, 0, and the other rows are all 0.
    // Since entry 0 of this palette is green, filling the missing part with black would fail.
    pcxEncode(cut, {0x12, 0x34, 0x56});
    image = decodePcx(cut);
    ASSERT_EQ(image.size(), QSize(4, 6));
    const auto palette = egaPalette();
    EXPECT_EQ(image.pixel(3, 0), palette[4]);
    EXPECT_EQ(image.pixel(1, 1), palette[6]);
    EXPECT_EQ(image.pixel(2, 1), palette[0]);
    for (int y = 2; y < 6; ++y) {
        for (int x = 0; x < 4; ++x) ASSERT_EQ(image.pixel(x, y), palette[0]) << x << "," << y;
    }
}

TEST(PcxTest, ImpossibleHeadersAreRefused) {
    QByteArray tooWide = pcxHeader(8, 1, 2, 2, 1);  // bytes per line shorter than the width
    EXPECT_TRUE(decodePcx(tooWide).isNull());
    QByteArray planes = pcxHeader(4, 3, 2, 2, 2);  // 4 bits in 3 planes is no PCX layout
    EXPECT_TRUE(decodePcx(planes).isNull());
    // Sets the last column and row to 65535, which claims a 65536 x 65536 picture with only 2
    // bytes per line. It must be refused, not allocated.
    QByteArray huge = pcxHeader(8, 1, 2, 2, 2);
    huge[8] = '\xFF';
    huge[9] = '\xFF';
    huge[10] = '\xFF';
    huge[11] = '\xFF';
    EXPECT_TRUE(decodePcx(huge).isNull());
    // Ten bytes are too few for the 128-byte header, even though the first one is the right PCX
    // mark.
    EXPECT_TRUE(decodePcx(QByteArray(10, '\x0A')).isNull());
}

// --- WMF

TEST(WmfTest, PlaceableMetafileDrawsAtItsSizeInInches) {
    const QImage image = decodePicture(sampleWmf(true));
    ASSERT_EQ(image.size(), QSize(144, 96));  // 2160 x 1440 twips at 96 DPI
    // One pixel is 1440 / 96 = 15 units. The rectangle from (100, 300) to (900, 1000) has its
    // centre at about (33, 43), and the ellipse has its own at about (107, 43). The point (67, 90)
    // lies within the triangle, and (140, 5) is bare background.
    EXPECT_TRUE(near(image.pixel(33, 43), qRgb(255, 0, 0))) << std::hex << image.pixel(33, 43);
    EXPECT_TRUE(near(image.pixel(107, 43), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(image.pixel(67, 90), qRgb(0, 160, 0)));
    EXPECT_TRUE(near(image.pixel(140, 5), qRgb(255, 255, 255)));
    EXPECT_TRUE(near(image.pixel(6, 43), qRgb(0, 0, 0), 60));  // the rectangle's black outline
    // Counts dark pixels where the text should be instead of comparing glyphs, since their exact
    // shape depends on the fonts and the rasteriser. The text starts at (100, 40) units, about (7,
    // 3) in pixels.
    int dark = 0;
    for (int y = 2; y < 18; ++y) {
        for (int x = 6; x < 80; ++x) dark += qGray(image.pixel(x, y)) < 100;
    }
    EXPECT_GT(dark, 40) << "the text line was not drawn";
}

TEST(WmfTest, PlainMetafileDrawsOnePixelPerLogicalUnit) {
    // Without the placeable header there is no physical size, so the window extent gives the
    // pixels directly. The two points below are the centres of the rectangle and the ellipse in
    // logical units.
    const QImage image = renderWmf(sampleWmf(false));
    ASSERT_EQ(image.size(), QSize(2160, 1440));
    EXPECT_TRUE(near(image.pixel(500, 650), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(image.pixel(1600, 650), qRgb(0, 0, 255)));
}

TEST(WmfTest, DeviceIndependentBitmapsAreDrawn) {
    WmfWriter w;
    w.record(0x020C, {40, 40});
    // STRETCHDIB: rop, usage, src h, w, y, x, dest h, w, y, x, then the DIB.
    QByteArray bmp = encoded(QImage(2, 2, QImage::Format_RGB32), "BMP");
    QImage blue(2, 2, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    bmp = encoded(blue, "BMP");
    // Drops the 14-byte BMP file header, because the record holds only the info header and the
    // pixels.
    const QByteArray dib = bmp.mid(14);
    // The raster operation 0x00CC0020, a plain copy, is split with its low word first. The 2 x 2
    // source is stretched to 20 x 20 at (10, 10), so (20, 20) is covered and (5, 5) is not.
    std::vector<int> words{0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, 20, 10, 10};
    for (int i = 0; i + 1 < dib.size(); i += 2)
        words.push_back(static_cast<std::uint8_t>(dib[i]) | (static_cast<std::uint8_t>(dib[i + 1]) << 8));
    w.record(0x0F43, words);
    const QImage image = renderWmf(w.build(false, 0));
    ASSERT_EQ(image.size(), QSize(40, 40));
    EXPECT_TRUE(near(image.pixel(20, 20), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(image.pixel(5, 5), qRgb(255, 255, 255)));
}

// Far-off points are cut before drawing (the painter took seconds over
// shapes hundreds of thousands of pixels across); what lies inside the
// picture is drawn as before.
TEST(WmfTest, ShapesReachingFarOutsideThePictureDrawWhatLiesInside) {
    WmfWriter w;
    w.record(0x020C, {100, 100});  // window extent: one pixel per unit
    std::vector<int> brush{0};
    w.colour(brush, qRgb(0, 160, 0));
    brush.push_back(0);
    w.record(0x02FC, brush);  // object 0: green brush
    w.record(0x012D, {0});
    w.record(0x0324, {3, 60, 60, 32000, 60, 60, 32000});        // polygon: a right angle at (60, 60)
    w.record(0x0325, {3, 10, 20, -32000, 20, -32000, -32000});  // polyline: along y = 20 to the left
    w.record(0x0214, {-32000, 40});                             // move to (40, far above)
    w.record(0x0213, {32000, 40});                              // line to (40, far below)
    const QImage image = renderWmf(w.build(false, 1));
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_TRUE(near(image.pixel(80, 80), qRgb(0, 160, 0)));
    EXPECT_TRUE(near(image.pixel(50, 80), qRgb(255, 255, 255)));
    // A one-pixel line on a pixel edge greys the two pixels beside it.
    const auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    EXPECT_TRUE(inked(5, 19) && inked(5, 20));  // the polyline
    EXPECT_TRUE(near(image.pixel(5, 25), qRgb(255, 255, 255)));
    EXPECT_TRUE(inked(39, 90) && inked(40, 90));  // the line
    EXPECT_TRUE(near(image.pixel(45, 90), qRgb(255, 255, 255)));
    // The polyline starts at x = 10 and runs left. Cutting off its far end must not lengthen it
    // the other way, so x = 20 on the same row stays white.
    EXPECT_TRUE(near(image.pixel(20, 20), qRgb(255, 255, 255)));  // beyond where the polyline started
}

TEST(WmfTest, PlainMetafileWithoutWindowExtentHasNoSize) {
    WmfWriter w;
    // A rectangle alone does not set the picture's size: there is neither a placeable box nor a
    // window extent, and the renderer must not derive one from the shape.
    w.record(0x041B, {10, 10, 0, 0});
    EXPECT_TRUE(renderWmf(w.build(false, 0)).isNull());
}

// --- damaged input never crashes

TEST(PicturesTest, UndecodableBytesGiveNoPicture) {
    const QByteArray cases[] = {QByteArray(),
                                QByteArray("GIF89a"),
                                QByteArray("BM\x10\x00"),
                                QByteArray(200, '\xFF'),
                                QByteArray("\xD7\xCD\xC6\x9A", 4),
                                QByteArray("\x01\x00\x09\x00\x00\x03", 6)};
    for (const auto& bytes : cases) EXPECT_TRUE(decodePicture(bytes).isNull()) << bytes.toHex().toStdString();
}

// Bounded mutation fuzzing of our own decoders: flipped bytes, truncations
// and spliced garbage over valid fixtures must decode or refuse, never crash
// or read out of bounds (the sanitizer build checks the latter).
TEST(PicturesFuzzTest, MutatedFilesDecodeOrAreRefused) {
    const QByteArray seeds[] = {pcx24(9, 7),    pcx256(12, 5),   pcxEga(11, 3),
                                pcxMono(10, 4), sampleWmf(true), sampleWmf(false)};
    // The fixed seed makes the generator deliver the same sequence on every run, so a failure can
    // be repeated. Six seeds with 300 rounds each give 1800 damaged files.
    std::mt19937 random(20240601);
    int decoded = 0;
    for (const QByteArray& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = seed;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // The position is taken modulo the current size, which must not be zero. That is
                // why truncation below keeps at least one byte.
                const auto at = static_cast<qsizetype>(random() % static_cast<std::uint32_t>(bytes.size()));
                switch (random() % 4) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                case 1: bytes.truncate(std::max<qsizetype>(1, at)); break;
                case 2:
                    bytes.insert(at, QByteArray(static_cast<int>(random() % 16), static_cast<char>(random())));
                    break;
                default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
                }
                if (bytes.isEmpty()) bytes = seed;
            }
            if (!decodePicture(bytes).isNull()) ++decoded;
        }
    }
    // Either outcome is fine for a single file, but if none decoded, the damage would be stopping
    // every file before the pixel code was reached.
    EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace gl::platform
