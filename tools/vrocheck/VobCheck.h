// The check of one VOB with the VOBU policy's reading of it done elsewhere (CPolicyReadings, on
// a thread of its own): for the checks of a movie file and of a recording, where one thread reads
// VOB after VOB ahead of the format's check.
#pragma once

#include <functional>

#include "VobuPolicy.h"
#include "VroCheck.h"

namespace VroCheck {

// `policy` gives the policy's reading of the same bytes, once the format's check has read them.
Report CheckVob(IPackReader& movie, uint64_t offset, uint64_t length, const Options& options,
                const std::function<PolicyReading()>& policy);

}  // namespace VroCheck
