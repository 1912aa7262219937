#pragma once
// A test as the user meets it on a real desktop. Qt's own dialogs are not
// shown on the offscreen platform, so such a test runs itself again in a
// child process on an X server of its own (xvfb-run); the child does the
// work and the parent reports the child's result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/tests/TextTestSupport.h"

// True in the child, which goes on with the test; false in the parent
// (the child's failures are reported) and where no X server can be had
// (`skip` then says why). `logDir` is a folder for the child's output.
inline bool OnADesktop(const std::string& logDir, std::string& skip) {
    if (std::getenv("OMR_ON_A_DESKTOP")) return true;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        skip = "xvfb-run is not installed";
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char exe[4096] = {};
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
        skip = "the test program's own file is unknown";
        return false;
    }
    const std::string log = logDir + "child.log";
    const std::string command = "OMR_ON_A_DESKTOP=1 QT_QPA_PLATFORM=xcb xvfb-run -a -n 30 '" + std::string(exe) +
                                "' --gtest_filter=" + info->test_suite_name() + "." + info->name() + " >'" + log +
                                "' 2>&1";
    const int rc = std::system(command.c_str());
    const std::string out = ReadAll(log);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return false;
}
