// PCX decoding. Layout of the 128-byte header (little-endian):
//   0 manufacturer (0x0A)   1 version   2 encoding (1 = run-length)
//   3 bits per pixel        4 xmin, ymin, xmax, ymax (4 x u16)
//   16 EGA palette (16 x RGB)   65 number of planes   66 bytes per plane line
// Scan lines follow as one run-length stream: a byte with both top bits set
// repeats the next byte (its low six bits times); any other byte is itself.
// Each line holds the planes one after the other. An 8-bit single-plane
// image may end with 0x0C and a 256-colour palette.
#include <QColor>
#include <cstring>
#include <vector>

#include "platform/pictures.h"

namespace gl::platform {

namespace {

constexpr int kHeaderSize = 128;
constexpr int kLargestSide = 16384;
constexpr qint64 kLargestArea = 64LL * 1024 * 1024;
constexpr qint64 kLargestShortStream = 1024 * 1024;  // decoded bytes a short stream may still fill with zeros

int u16(const QByteArray& bytes, int at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

int u8(const QByteArray& bytes, qsizetype at) { return static_cast<unsigned char>(bytes[at]); }

// Reads the scan-line stream; a stream cut short reads as zeros.
class RunLengthReader {
public:
    RunLengthReader(const QByteArray& bytes, bool encoded) : m_bytes(bytes), m_at(kHeaderSize), m_encoded(encoded) {}
    unsigned char next() {
        if (!m_encoded) return raw();
        while (m_runLeft == 0) {
            if (m_at >= m_bytes.size()) return 0;
            const unsigned char b = raw();
            if ((b & 0xC0) != 0xC0) return b;
            m_runLeft = b & 0x3F;
            m_runByte = raw();
        }
        --m_runLeft;
        return m_runByte;
    }

    // Every byte from here on reads as zero.
    bool exhausted() const { return m_runLeft == 0 && m_at >= m_bytes.size(); }

private:
    unsigned char raw() { return m_at < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_at++]) : 0; }

    const QByteArray& m_bytes;
    qsizetype m_at;
    bool m_encoded;
    int m_runLeft = 0;
    unsigned char m_runByte = 0;
};

}  // namespace

bool looksLikePcx(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize || u8(bytes, 0) != 0x0A || u8(bytes, 2) > 1) return false;
    const int version = u8(bytes, 1);
    const int bits = u8(bytes, 3);
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

QImage decodePcx(const QByteArray& bytes) {
    if (!looksLikePcx(bytes)) return {};
    const bool encoded = u8(bytes, 2) == 1;
    const int bits = u8(bytes, 3);
    const int width = u16(bytes, 8) - u16(bytes, 4) + 1;
    const int height = u16(bytes, 10) - u16(bytes, 6) + 1;
    const int planes = u8(bytes, 65);
    const int bytesPerLine = u16(bytes, 66);
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide ||
        static_cast<qint64>(width) * height > kLargestArea) {
        return {};
    }
    const bool packed = planes == 1;
    const bool truecolour = bits == 8 && (planes == 3 || planes == 4);
    const bool planar = bits == 1 && planes >= 1 && planes <= 4;
    if (!(packed || truecolour || planar)) return {};
    if (static_cast<qint64>(bytesPerLine) * 8 < static_cast<qint64>(width) * bits) return {};
    // One run-length byte pair gives at most 63 bytes, so a file far shorter
    // than that allows cannot hold the large image its header declares: a
    // tiny damaged file would otherwise decode a huge blank picture. (A short
    // stream of a small image still reads as zeros.)
    const qint64 decoded = static_cast<qint64>(planes) * bytesPerLine * height;
    if (decoded > kLargestShortStream && decoded > static_cast<qint64>(bytes.size() - kHeaderSize) * 63) return {};

    RunLengthReader reader(bytes, encoded);
    std::vector<unsigned char> line(static_cast<std::size_t>(planes) * static_cast<std::size_t>(bytesPerLine));
    const auto palette16 = [&](int index) {
        const int base = 16 + 3 * (index & 15);
        return qRgb(u8(bytes, base), u8(bytes, base + 1), u8(bytes, base + 2));
    };
    std::vector<QRgb> palette256;
    if (packed && bits == 8) {
        const qsizetype marker = bytes.size() - 769;
        const bool hasPalette = marker >= kHeaderSize && u8(bytes, marker) == 0x0C;
        for (int i = 0; i < 256; ++i) {
            palette256.push_back(hasPalette ? qRgb(u8(bytes, marker + 1 + 3 * i), u8(bytes, marker + 2 + 3 * i),
                                                   u8(bytes, marker + 3 + 3 * i))
                                            : qRgb(i, i, i));
        }
    }

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Once the stream has ended every line reads as zeros and comes out as
    // the first such line did: copied, not decoded again.
    int zeroLine = -1;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const bool pastTheEnd = reader.exhausted();
        if (pastTheEnd && zeroLine >= 0) {
            std::memcpy(out, image.constScanLine(zeroLine), static_cast<std::size_t>(width) * sizeof(QRgb));
            continue;
        }
        if (pastTheEnd) zeroLine = y;
        for (auto& b : line) b = reader.next();
        // One loop per layout, chosen once per line rather than per pixel.
        const auto at = [&](int i) { return line[static_cast<std::size_t>(i)]; };
        if (truecolour) {
            for (int x = 0; x < width; ++x) out[x] = qRgb(at(x), at(bytesPerLine + x), at(2 * bytesPerLine + x));
        } else if (packed && bits == 8) {
            for (int x = 0; x < width; ++x) out[x] = palette256[at(x)];
        } else if (packed && bits == 1) {
            // Monochrome: set bits are white.
            for (int x = 0; x < width; ++x)
                out[x] = (at(x / 8) >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        } else if (packed) {
            const int perByte = 8 / bits;
            for (int x = 0; x < width; ++x) {
                const int shift = (perByte - 1 - x % perByte) * bits;
                out[x] = palette16((at(x / perByte) >> shift) & ((1 << bits) - 1));
            }
        } else {
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int plane = 0; plane < planes; ++plane)
                    index |= ((at(plane * bytesPerLine + x / 8) >> (7 - x % 8)) & 1) << plane;
                out[x] = palette16(index);
            }
        }
    }
    return image;
}

}  // namespace gl::platform
