// libFuzzer target: arbitrary bytes through the program's own picture
// loading path (GIF, JPEG, BMP and ICO through Qt's readers, PCX and WMF
// through ours). The result is a null image or a whole picture in one of the
// two formats the program draws with.
#include <QByteArray>
#include <cstdint>

#include "platform/pictures.h"
#include "tests/fuzz/picture_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gl::fuzzing::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage image = gl::platform::decodePicture(bytes);
    gl::fuzzing::requirePicture(image);
    if (!image.isNull()) {
        gl::fuzzing::require(image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32,
                             "pictures come in the formats the program draws with");
    }
    return 0;
}
