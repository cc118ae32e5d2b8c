// Compiled into every test program (see tests/CMakeLists.txt): sets the test
// settings from the build's values before any test runs, unless the caller
// set them. The shared fixtures are named only when their folder exists.
#include <sys/stat.h>

#include <cstdlib>

namespace {

struct MorvaTestEnvironment {
    MorvaTestEnvironment() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("MORVA_SOURCE_DIR", MORVA_BUILD_SOURCE_DIR, 0);
        struct stat st {};
        if (stat(MORVA_BUILD_SHARED_FIXTURES, &st) == 0 && S_ISDIR(st.st_mode))
            setenv("MORVA_SHARED_FIXTURES", MORVA_BUILD_SHARED_FIXTURES, 0);
    }
};

const MorvaTestEnvironment morva_test_environment;

}  // namespace
