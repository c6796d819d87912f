/*
 * Finds the candidates for a mistyped word by edit distance, keeping those tied for the smallest
 * distance within a limit, and falls back on names that start with the word.
 */
#include "NearestNames.h"

#include <algorithm>

namespace rtavtool {

namespace {

// The optimal string alignment distance: insertions, deletions, substitutions and swaps of
// neighbours, each one edit.
size_t EditDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // "ab" to "ba" costs 1 here instead of two substitutions.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names)
{
    std::vector<std::string> nearest;
    // The limit grows with the word: 8 letters allow 2 edits, and words under 6 letters allow 1.
    size_t best = std::max<size_t>(1, word.size() / 3);
    for (const std::string& name : names) {
        const size_t distance = EditDistance(word, name);
        if (distance < best)
            nearest.clear();
        if (distance <= best) {
            best = distance;
            nearest.push_back(name);
        }
    }
    // "play" is 4 edits from "playlist", beyond its limit of 1, but is found here as its
    // beginning.
    if (nearest.empty() && !word.empty())
        for (const std::string& name : names)
            if (name.rfind(word, 0) == 0)
                nearest.push_back(name);
    return nearest;
}

}  // namespace rtavtool
