#include "platform/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "platform/code_page.h"

namespace gl::platform {

QImage decodePicture(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    if (looksLikeWmf(bytes)) return renderWmf(bytes);
    if (looksLikePcx(bytes)) return decodePcx(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    // Bound the work a damaged or hostile header can ask for.
    if (reader.size().isValid() &&
        static_cast<qint64>(reader.size().width()) * reader.size().height() > 64LL * 1024 * 1024) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage loadPicture(const std::string& nameOrPath) {
    // Paths come from fixed-width fields: the blanks after them are padding.
    const auto end = nameOrPath.find_last_not_of(' ');
    if (end == std::string::npos) return {};
    const std::string name = nameOrPath.substr(0, end + 1);
    if (isBuiltinPicture(name)) return builtinPicture(name);
    // A picture path is record text (code page), like every album field.
    QFile file(fromCodePage(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    constexpr qint64 kLargestPicture = 64LL * 1024 * 1024;
    if (file.size() > kLargestPicture) return {};
    return decodePicture(file.readAll());
}

}  // namespace gl::platform
