// The demo's installer: a small window that says what it installs, a pause as if it were
// installing, and a record of the one argument it was started with, so the demo can show that the
// installer received the session's identity. Exits 0 ("installed").
//
// Usage: quarnel-demo-installer DOWNLOAD_ID=<session id>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kInstallMilliseconds = 2000;
constexpr int kShowResultMilliseconds = 700;

// Each argument on a line of its own, so that a second argument would show.
bool RecordArguments(int argc, char** argv) {
    std::ofstream record(QUARNEL_DEMO_FOLDER "/installer-arguments.txt", std::ios::trunc);
    for (int index = 1; index < argc; ++index) {
        record << argv[index] << "\n";
    }
    return static_cast<bool>(record);
}

}  // namespace

int main(int argc, char** argv) {
    if (!RecordArguments(argc, argv)) {
        std::fputs("quarnel-demo-installer: cannot record the arguments\n", stderr);
        return 1;
    }
    // Qt sees only the program's name: the one argument belongs to the installer.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QLabel window(QStringLiteral("Installing the Quarnel Demo Suite ..."));
    window.setWindowTitle(QStringLiteral("Quarnel demo installer"));
    window.setAlignment(Qt::AlignCenter);
    window.setMinimumSize(420, 160);
    window.show();
    QTimer::singleShot(kInstallMilliseconds, &window, [&window] {
        window.setText(QStringLiteral("The Quarnel Demo Suite is installed."));
        QTimer::singleShot(kShowResultMilliseconds, qApp, &QApplication::quit);
    });
    return QApplication::exec();
}
