// Picture files for the cover picture, the picture controls and the icons:
// GIF, JPEG, BMP and ICO through Qt's readers, PCX and WMF through decoders
// of our own, and the program's built-in pictures ("noimage.gif",
// "jnotes.ico", ...), which are drawn rather than read from disk. Anything
// that cannot be decoded gives a null QImage, never a crash.
#pragma once

#include <QByteArray>
#include <QImage>
#include <string>

namespace gl::platform {

// A built-in picture name (any letter case) or a file path.
QImage loadPicture(const std::string& nameOrPath);
// Decodes the bytes of a picture file of any supported format.
QImage decodePicture(const QByteArray& bytes);

// The built-in picture of that name (letter case ignored), or a null image.
QImage builtinPicture(const std::string& name);
// The same drawn at another size (the desktop icons of every size).
QImage builtinPicture(const std::string& name, QSize size);
bool isBuiltinPicture(const std::string& name);

// ZSoft PCX: run-length encoded, 1/2/4/8 bits per pixel in 1 to 4 planes,
// EGA header palette or 256-colour palette, 24/32-bit planes.
QImage decodePcx(const QByteArray& bytes);
bool looksLikePcx(const QByteArray& bytes);

// Windows metafile (placeable or plain), played through QPainter at 96 DPI.
QImage renderWmf(const QByteArray& bytes);
bool looksLikeWmf(const QByteArray& bytes);

}  // namespace gl::platform
