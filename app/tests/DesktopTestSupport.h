#pragma once
// A test as the user meets it on a real desktop. Qt's own dialogs are not
// shown on the offscreen platform, so such a test runs itself again in a
// child process on an X server of its own (xvfb-run); the child does the
// work and the parent reports the child's result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/tests/TextTestSupport.h"

// True in the child, which goes on with the test; false in the parent
// (the child's failures are reported) and where no X server can be had
// (`skip` then says why). `logDir` is a folder for the child's output.
// With `windowManager`, openbox manages the windows there (it stacks them
// and keeps a window over the window it belongs to, as a desktop does),
// key auto-repeat is off, and the child may drive the windows with xdotool
// and read them with xprop.
inline bool OnADesktop(const std::string& logDir, std::string& skip, bool windowManager = false) {
    if (std::getenv("OMR_ON_A_DESKTOP")) return true;
    for (const char* tool : {"xvfb-run", "openbox", "xdotool", "xprop", "xset"}) {
        if (!windowManager && std::string(tool) != "xvfb-run") continue;
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
            skip = std::string(tool) + " is not installed";
            return false;
        }
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char exe[4096] = {};
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
        skip = "the test program's own file is unknown";
        return false;
    }
    const std::string log = logDir + "child.log";
    const std::string environment = "OMR_ON_A_DESKTOP=1 QT_QPA_PLATFORM=xcb ";
    const std::string child = "'" + std::string(exe) + "' --gtest_filter=" + info->test_suite_name() + "." + info->name();
    std::string command = environment + "xvfb-run -a -n 30 " + child;
    if (windowManager) {
        const std::string script = logDir + "desktop.sh";
        std::FILE* f = std::fopen(script.c_str(), "w");
        if (!f) {
            skip = "the desktop's start script cannot be written";
            return false;
        }
        std::fprintf(f,
                     "openbox >/dev/null 2>&1 &\n"
                     "wm=$!\n"
                     "i=0\n"
                     "while [ $i -lt 600 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do\n"
                     "  sleep 0.05; i=$((i+1))\n"
                     "done\n"
                     "xset r off\n"
                     "%s\n"
                     "rc=$?\n"
                     "kill $wm 2>/dev/null\n"
                     "exit $rc\n",
                     child.c_str());
        std::fclose(f);
        command = environment + "xvfb-run -a -n 30 -s '-screen 0 1024x768x24' sh '" + script + "'";
    }
    const int rc = std::system((command + " >'" + log + "' 2>&1").c_str());
    const std::string out = ReadAll(log);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return false;
}
