// The names a mistyped word most likely meant, for "did you mean ...?".
#pragma once

#include <string>
#include <vector>

namespace rtavtool {

// The names nearest to `word` by edits (a letter left out, added, changed, or two letters
// swapped), when they are near enough to be meant (one edit in three letters); failing those,
// the names that begin with `word`. In the order of `names`; empty when none fits.
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names);

}  // namespace rtavtool
