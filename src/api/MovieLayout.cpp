#include "api/MovieLayout.h"

#include <algorithm>

#include "ifo/Avfit.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

SectorSpan ExtentOf(const CMVobi& vobi)
{
    uint32_t start = 0;
    uint32_t size = 0;
    vobi.m_pTmapi->GetVobExtent(start, size);
    return {start, size};
}

bool Overlap(const SectorSpan& a, const SectorSpan& b)
{
    return a.count != 0 && b.count != 0 && a.first < b.first + b.count && b.first < a.first + a.count;
}

}  // namespace

void CMovieLayout::Remember(const CMAvfi& vobs)
{
    m_original.clear();
    m_removed.clear();
    for (const auto& vobi : vobs.m_listVobi)
        m_original[vobi.get()] = ExtentOf(*vobi);
}

void CMovieLayout::NoteRemoved(const CMVobi* vobi)
{
    const auto found = m_original.find(vobi);
    // A VOB the handle never saw in the file has no sectors there to take out.
    if (found == m_original.end())
        return;
    if (found->second.count != 0)
        m_removed.push_back(found->second);
    m_original.erase(found);
}

std::vector<SectorSpan> CMovieLayout::RemovedSpans(const CMAvfi& vobs) const
{
    std::vector<SectorSpan> removed = m_removed;
    std::sort(removed.begin(), removed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < removed.size(); ++i)
        if (Overlap(removed[i - 1], removed[i]))
            RaiseError(Win32Error::InvalidData);
    for (const auto& vobi : vobs.m_listVobi) {
        const auto original = m_original.find(vobi.get());
        if (original == m_original.end())
            RaiseError(Win32Error::InvalidData);
        uint64_t lowered = 0;
        for (const SectorSpan& span : removed) {
            if (Overlap(span, original->second))
                RaiseError(Win32Error::InvalidData);
            if (span.first < original->second.first)
                lowered += span.count;
        }
        if (ExtentOf(*vobi).first + lowered != original->second.first)
            RaiseError(Win32Error::InvalidData);
    }
    return removed;
}
