// `--program 1,3,5-8`: the programs extract takes, as numbers and ranges.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rtavtool {

class ProgramList {
public:
    // std::invalid_argument, saying what is wrong, for text that is no such list.
    explicit ProgramList(const std::string& text);

    // The programs named, each once, in the order first named; UsageError for a number past
    // the recording's `count` programs.
    std::vector<int> Select(int count) const;

private:
    std::vector<std::pair<int, int>> m_ranges;  // first and last, both named
};

}  // namespace rtavtool
