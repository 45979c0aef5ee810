// Saves a picture of the whole screen of the display in DISPLAY as PNG: the demo's record of
// each stage of the session.
//
// Usage: quarnel-screenshot FILE.png

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quarnel-screenshot FILE.png\n", stderr);
        return 2;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "quarnel-screenshot: cannot save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
