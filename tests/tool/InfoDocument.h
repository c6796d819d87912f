// `rtav info --json` of a recording, read: the tests' view of what a command left there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ToolProcess.h"

namespace tooltest {

inline nlohmann::json Info(const std::filesystem::path& folder)
{
    const ProcessResult info = RunRtav({"info", folder.string(), "--json"});
    EXPECT_EQ(info.status, 0) << info.err;
    return nlohmann::json::parse(info.out);
}

}  // namespace tooltest
