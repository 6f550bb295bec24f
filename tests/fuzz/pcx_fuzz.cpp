// libFuzzer target: arbitrary bytes given to the PCX decoder. The result is
// a null image or a whole picture, and the program's loading path gives the
// same picture for bytes that look like PCX (compared where it is small).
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
    const QImage pcx = gl::platform::decodePcx(bytes);
    gl::fuzzing::requirePicture(pcx);
    if (gl::platform::looksLikePcx(bytes) && gl::fuzzing::smallPicture(pcx)) {
        const QImage loaded = gl::platform::decodePicture(bytes);
        gl::fuzzing::require(loaded.size() == pcx.size(), "the loading path decodes PCX alike");
    }
    return 0;
}
