#include <clocale>

#include "app/QuarnelApp.h"

int main(int argc, char** argv) {
    // The user's locale decides the character set of the text sent to the service.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    quarnel::QuarnelApp app;
    app.InitInstance(argc, argv);
    return app.ExitInstance();
}
