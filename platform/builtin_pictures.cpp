// The program's built-in pictures and icons, drawn at first use so the
// program needs no artwork files beside it. Only their names and sizes are
// fixed; the drawings are simple and legible at their sizes.
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cctype>
#include <functional>
#include <map>

#include "platform/dialog_units.h"
#include "platform/pictures.h"

namespace gl::platform {

namespace {

using Painting = std::function<void(QPainter&, const QSize&)>;

// A drawing and the size it was designed for. That size is also the coordinate space of paint: the
// fixed numbers in the drawings below are only right within it, and builtinPicture scales the
// painter to reach other sizes.
struct Artwork {
    QSize size;
    Painting paint;
};

// The size is in pixels of the drawing's own space, not in points, so letters keep their
// proportion to the shapes around them at any scale. Where the named family is not installed, Qt
// picks a substitute and widths may differ slightly.
QFont artFont(int pixels, bool bold = true) {
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws the background and border, and leaves its pen and brush set on the painter, so a drawing
// that follows must choose its own. It has to come first, since it covers the whole picture.
void roundedTile(QPainter& p, const QSize& size, QColor fill) {
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    // A pen one unit wide is centred on its path. Running the path from 0.5 to 31.5 on a 32-unit
    // tile keeps the border wholly inside the picture instead of cutting off half of it.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 4, 4);
}

void letterTile(QPainter& p, const QSize& size, QChar letter) {
    roundedTile(p, size, QColor(230, 236, 250));
    p.setPen(QColor(0, 0, 128));
    // Whole-number arithmetic: a tile 16 high gets letters of 10 pixels.
    p.setFont(artFont(size.height() * 2 / 3));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString(letter));
}

void symbolTile(QPainter& p, const QSize& size, QColor fill, const QString& symbol) {
    roundedTile(p, size, fill);
    p.setPen(Qt::white);
    p.setFont(artFont(size.height() / 2));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, symbol);
}

// Draws a note inside box, mostly in fractions of its size. For the box (6, 4, 20, 24) the pen is
// 2 wide, the head is 7.6 by 5.76 with its corner at (8.4, 21.24), the stem stands at x = 15 and
// the flag ends at (24, 10.72).
void noteGlyph(QPainter& p, QRectF box, QColor colour) {
    p.setPen(QPen(colour, box.width() / 10));
    p.setBrush(colour);
    const double headW = box.width() * 0.38;
    const double headH = box.height() * 0.24;
    const QRectF head(box.left() + box.width() * 0.12, box.bottom() - headH - 1, headW, headH);
    p.drawEllipse(head);
    // One unit inside the head's right edge, so stem and head overlap without a gap.
    const double stemX = head.right() - 1;
    p.drawLine(QPointF(stemX, head.center().y()), QPointF(stemX, box.top() + 1));
    p.drawLine(QPointF(stemX, box.top() + 1), QPointF(box.right() - 2, box.top() + box.height() * 0.28));
}

// Built once, by the first call, and unchanged afterwards, so references and iterators into it
// stay good until the program exits. Keys must be written in lower case, because lookups pass
// their names through lowered; a key with a capital would never be found.
const std::map<std::string, Artwork>& catalogue() {
    static const std::map<std::string, Artwork> pictures = [] {
        std::map<std::string, Artwork> art;
        // The placeholder of an album without a picture, and of one whose
        // picture file is no longer where the album says.
        const auto placeholder = [](const char* words) {
            // Captures the pointer, not the characters, so words must live as long as the
            // catalogue. String literals do.
            return [words](QPainter& p, const QSize& s) {
                p.fillRect(QRect(QPoint(0, 0), s), QColor(240, 240, 240));
                p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
                // An outline drawn with a pen extends one unit beyond the rectangle's size, hence
                // the - 1: for 80 by 100 it runs from 0 to 79 and from 0 to 99.
                p.drawRect(QRect(0, 0, s.width() - 1, s.height() - 1));
                // 36 wide at x = 22 leaves 22 on each side of the 80, and the box ends at y = 58,
                // clear of the words that start at 62.
                noteGlyph(p, QRectF(22, 18, 36, 40), QColor(170, 170, 170));
                p.setPen(QColor(110, 110, 110));
                p.setFont(artFont(10, false));
                p.drawText(QRect(0, 62, s.width(), 36), Qt::AlignCenter | Qt::TextWordWrap, words);
            };
        };
        art["noimage.gif"] = {{80, 100}, placeholder("No Image")};
        art["notfound.gif"] = {{80, 100}, placeholder("Picture not found")};
        art["cleff.gif"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                                roundedTile(p, s, QColor(255, 250, 225));
                                noteGlyph(p, QRectF(6, 4, 20, 24), QColor(0, 0, 128));
                            }};
        art["jnotes.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                                 roundedTile(p, s, QColor(0, 0, 128));
                                 noteGlyph(p, QRectF(7, 5, 18, 22), QColor(255, 215, 0));
                             }};
        art["acopy.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                                roundedTile(p, s, QColor(245, 245, 245));
                                p.setPen(QPen(QColor(0, 0, 128), 2));
                                p.setBrush(Qt::white);
                                p.drawRect(5, 5, 14, 17);
                                // Drawn after the first sheet and filled white, so it hides the
                                // corner they share and looks as if it lay in front.
                                p.drawRect(12, 10, 14, 17);
                                (void)s;
                            }};
        art["cancel.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) { symbolTile(p, s, QColor(190, 30, 30), "X"); }};
        art["save.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                               roundedTile(p, s, QColor(40, 70, 160));
                               p.fillRect(8, 5, 16, 9, Qt::white);
                               p.fillRect(10, 19, 12, 8, QColor(200, 200, 200));
                           }};
        art["undo.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                               roundedTile(p, s, QColor(245, 245, 245));
                               p.setPen(QPen(QColor(0, 110, 0), 3));
                               p.setBrush(Qt::NoBrush);
                               // Qt measures arcs in sixteenths of a degree, counterclockwise from
                               // three o'clock. This one starts at the top (90) and, the span
                               // being negative, runs clockwise through 200 degrees to just past
                               // the bottom.
                               p.drawArc(QRect(8, 9, 16, 16), 90 * 16, -200 * 16);
                               // A filled triangle with its tip at (6, 12), pointing left beside
                               // the start of the arc.
                               QPainterPath head;
                               head.moveTo(6, 12);
                               head.lineTo(14, 6);
                               head.lineTo(14, 16);
                               head.closeSubpath();
                               p.fillPath(head, QColor(0, 110, 0));
                           }};
        art["gfind.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                                roundedTile(p, s, QColor(245, 245, 245));
                                p.setPen(QPen(QColor(0, 0, 128), 3));
                                p.setBrush(Qt::NoBrush);
                                p.drawEllipse(QRect(7, 6, 13, 13));
                                p.drawLine(18, 18, 26, 26);
                            }};
        art["write.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                                roundedTile(p, s, QColor(255, 250, 225));
                                p.setPen(QPen(QColor(120, 120, 120), 1));
                                // Gives four ruled lines, at 9, 14, 19 and 24. The thick stroke
                                // comes later so that it lies over them.
                                for (int y = 9; y <= 24; y += 5) p.drawLine(6, y, 20, y);
                                p.setPen(QPen(QColor(0, 0, 128), 3));
                                p.drawLine(14, 26, 26, 8);
                            }};
        art["recken.gif"] = {{48, 48}, [](QPainter& p, const QSize& s) {
                                 p.setRenderHint(QPainter::Antialiasing);
                                 p.setBrush(QColor(20, 20, 20));
                                 p.setPen(Qt::NoPen);
                                 p.drawEllipse(QRect(QPoint(1, 1), s - QSize(2, 2)));
                                 p.setPen(QPen(QColor(70, 70, 70), 1));
                                 p.setBrush(Qt::NoBrush);
                                 // Rings of radius 8, 11, 14, 17 and 20. The smallest lies just
                                 // outside the red label of radius 7, the largest inside the disc
                                 // of radius 23.
                                 for (int r = 8; r < 22; r += 3) p.drawEllipse(QPoint(24, 24), r, r);
                                 p.setBrush(QColor(190, 30, 30));
                                 p.setPen(Qt::NoPen);
                                 p.drawEllipse(QPoint(24, 24), 7, 7);
                                 p.setBrush(Qt::white);
                                 p.drawEllipse(QPoint(24, 24), 2, 2);
                             }};
        art["quillon.gif"] = {{96, 48}, [](QPainter& p, const QSize& s) {
                                  p.fillRect(QRect(QPoint(0, 0), s), QColor(0, 0, 128));
                                  p.setPen(QColor(255, 215, 0));
                                  p.setFont(artFont(30));
                                  p.drawText(QRect(0, 0, 44, s.height()), Qt::AlignCenter, "Q");
                                  p.setFont(artFont(11));
                                  // Starts at 40, a little inside the area of the big letter, and
                                  // is 54 wide, which leaves 2 units free at the right edge.
                                  p.drawText(QRect(40, 0, s.width() - 42, s.height()), Qt::AlignVCenter | Qt::AlignLeft,
                                             "Quillon");
                              }};
        // The print preview's tool buttons.
        art["print.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                                roundedTile(p, s, QColor(245, 245, 245));
                                p.setPen(QPen(QColor(60, 60, 60), 1));
                                p.setBrush(Qt::white);
                                p.drawRect(10, 4, 12, 9);  // the sheet going in
                                p.setBrush(QColor(0, 0, 128));
                                // Overlaps the sheet above it by one unit, and is itself covered
                                // by the sheet drawn next. Changing the order of the three shapes
                                // would spoil the effect of paper passing through.
                                p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);  // the printer
                                p.setBrush(Qt::white);
                                p.drawRect(9, 20, 14, 8);  // the printed sheet
                                p.setPen(QPen(QColor(120, 120, 120), 1));
                                p.drawLine(11, 23, 21, 23);
                                p.drawLine(11, 25, 19, 25);
                            }};
        art["exit.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                               roundedTile(p, s, QColor(245, 245, 245));
                               p.setPen(QPen(QColor(100, 60, 20), 2));
                               p.setBrush(QColor(230, 200, 150));
                               p.drawRect(6, 5, 13, 22);  // a door
                               p.setPen(QPen(QColor(190, 30, 30), 3));
                               p.drawLine(15, 16, 27, 16);  // and the way out of it
                               p.drawLine(23, 12, 27, 16);
                               p.drawLine(23, 20, 27, 16);
                           }};
        art["zoom.ico"] = {{32, 32}, [](QPainter& p, const QSize& s) {
                               roundedTile(p, s, QColor(245, 245, 245));
                               p.setPen(QPen(QColor(0, 0, 128), 3));
                               p.setBrush(Qt::white);
                               p.drawEllipse(QRect(6, 5, 15, 15));
                               p.drawLine(19, 19, 27, 27);
                               p.setPen(QPen(QColor(0, 0, 128), 2));
                               p.drawLine(10, 12, 17, 12);  // a plus: larger
                               p.drawLine(13, 9, 13, 16);
                           }};
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // Each letter is named after its lower-case form, "b.ico" for B, except A, which is
            // "la.ico". The name "a.ico" is therefore not in the catalogue.
            const std::string name =
                std::string(letter == 'A' ? "la" : std::string(1, static_cast<char>(std::tolower(letter)))) + ".ico";
            // The letter is captured by value, since the painting runs long after the loop
            // variable is gone.
            art[name] = {{16, 16}, [letter](QPainter& p, const QSize& s) { letterTile(p, s, QChar(letter)); }};
        }
        return art;
    }();
    return pictures;
}

// The cast matters: tolower is undefined for negative values, which a plain char can hold for
// accented letters. Only the case changes, so a name with a folder in front of it does not match.
std::string lowered(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool isBuiltinPicture(const std::string& name) { return catalogue().count(lowered(name)) != 0; }

// Draws at the design size, or returns a null image for an unknown name, so callers can test
// isNull.
QImage builtinPicture(const std::string& name) {
    const auto it = catalogue().find(lowered(name));
    return it == catalogue().end() ? QImage() : builtinPicture(name, it->second.size);
}

// Draws afresh on each call and keeps no copy, so a caller that paints often may want to hold on
// to the result. An unknown name, or a size with a width or height of zero or less, gives a null
// image.
QImage builtinPicture(const std::string& name, QSize size) {
    const auto it = catalogue().find(lowered(name));
    if (it == catalogue().end() || size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing them also leaves the area outside the rounded
    // corners transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn at its own size on a scaled painter: sharp at any size.
    painter.scale(double(size.width()) / it->second.size.width(), double(size.height()) / it->second.size.height());
    // Gets the design size, not the requested one, because the scaling is already in the painter.
    // Width and height scale separately: an 80 by 100 picture asked for at 40 by 40 is drawn at
    // 0.5 and 0.4, so it is squeezed to fit.
    it->second.paint(painter, it->second.size);
    painter.end();
    return image;
}

}  // namespace gl::platform
