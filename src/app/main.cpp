#include "app/QuarnelApp.h"

int main(int argc, char** argv) {
    quarnel::QuarnelApp app;
    app.InitInstance(argc, argv);
    return app.ExitInstance();
}
