// Shared by the picture fuzz targets (each includes it once): a Qt
// application on the offscreen platform (the metafile player draws text with
// Qt's fonts), and the check every decoded picture must pass.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"

namespace gl::fuzzing {

inline void startQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    // The font database loads at the first text drawn, and keeps what it
    // loaded: done here, before any input, it is not taken for a leak.
    QImage warm(8, 8, QImage::Format_RGB32);
    QPainter painter(&warm);
    painter.drawText(0, 8, "A");
}

// A picture is either nothing (a null image) or a whole one.
inline void requirePicture(const QImage& image) {
    if (image.isNull()) return;
    require(image.width() > 0 && image.height() > 0, "a decoded picture has pixels");
    require(image.constBits() != nullptr, "a decoded picture has its pixel memory");
}

// The loading path chooses a decoder by the bytes, never by the picture's
// size: comparing its result on small pictures checks that choice without
// decoding every large one twice.
inline bool smallPicture(const QImage& image) { return image.width() * image.height() <= 256 * 256; }

}  // namespace gl::fuzzing

// The font configuration library keeps caches it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
