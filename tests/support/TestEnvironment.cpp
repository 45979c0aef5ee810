// Sets the variables a test executable needs (such as QT_QPA_PLATFORM=offscreen) before main()
// and every test, whether CTest starts it or a developer does. A variable already set is kept, so a
// developer can still choose, say, a real display.
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        std::istringstream lines(QUARNEL_TEST_ENVIRONMENT);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                setenv(line.substr(0, equals).c_str(), line.c_str() + equals + 1, 0);
            }
        }
    }
};

const TestEnvironment kTestEnvironment;

}  // namespace
