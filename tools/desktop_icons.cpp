// desktop_icons FOLDER: writes the program's icon ("jnotes.ico") in the
// freedesktop hicolor sizes, FOLDER/hicolor/NxN/apps/grooveledger.png, for
// the install (the scalable one is data/desktop/grooveledger.svg).
#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <iostream>

#include "platform/pictures.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: desktop_icons FOLDER\n";
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QImage icon = gl::platform::builtinPicture("jnotes.ico", QSize(size, size));
        if (!QDir().mkpath(folder) || icon.isNull() || !icon.save(folder + "/grooveledger.png")) {
            std::cerr << "desktop_icons: cannot write " << folder.toStdString() << "/grooveledger.png\n";
            return 1;
        }
    }
    return 0;
}
