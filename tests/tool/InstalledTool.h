// A test fixture of the tool as a user has it: this build installed once per test suite into a
// folder of its own, run from there, with ffmpeg (when installed) to make its sources.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace tooltest {

class InstalledTool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_installation = new TestFolder;
        s_installed = InstallInto(s_installation->path());
    }
    static void TearDownTestSuite()
    {
        delete s_installation;
        s_installation = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_installed.status, 0) << s_installed.out << s_installed.err; }

    static std::string Tool() { return (s_installation->path() / "bin/rtav").string(); }
    static ProcessResult Rtav(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{Tool()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }
    static ProcessResult Shell(const std::string& command) { return RunProcess({"/bin/sh", "-c", command}); }
    static bool Installed(const std::string& program) { return Shell("command -v " + program + " >/dev/null").status == 0; }
    // Whether this ffmpeg has an encoder (libx264 and libx265 are optional parts of it).
    static bool HasEncoder(const std::string& name)
    {
        return Shell("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q ' " + name + " '").status == 0;
    }

    static TestFolder* s_installation;
    static ProcessResult s_installed;
    TestFolder m_scratch;
};

inline TestFolder* InstalledTool::s_installation = nullptr;
inline ProcessResult InstalledTool::s_installed;

// Two seconds of a test picture and a tone, as ffmpeg's inputs: the sources the tests make.
inline const char* const kFfmpegTestInputs = "-f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=2 "
                                             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2";

}  // namespace tooltest
