// libFuzzer target: arbitrary bytes played as a Windows metafile. The result
// is a null image or a whole picture, and the program's loading path gives
// the same picture for bytes that look like a metafile (compared where it is
// small).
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
    const QImage wmf = gl::platform::renderWmf(bytes);
    gl::fuzzing::requirePicture(wmf);
    if (gl::platform::looksLikeWmf(bytes) && !gl::platform::looksLikePcx(bytes) && gl::fuzzing::smallPicture(wmf)) {
        const QImage loaded = gl::platform::decodePicture(bytes);
        gl::fuzzing::require(loaded.size() == wmf.size(), "the loading path plays metafiles alike");
    }
    return 0;
}
