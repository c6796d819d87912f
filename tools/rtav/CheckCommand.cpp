// `rtav check`: the structural checker over a whole recording, streamed VOB by VOB. The text
// form lists a page of violations (every kind's first among them), the notes, then a summary with
// the violations by kind; the JSON form gives every violation the checker kept. Exit status 1 on
// any violation.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>

#include "Commands.h"
#include "Library.h"
#include "TerminalText.h"

#include "VroCheck.h"

namespace rtavtool {

namespace {

using nlohmann::json;

// The violations a terminal shows without --all: a page.
constexpr size_t kPage = 20;

// A deletion killed after its commit point is completed by opening the recording, as every other
// command does, before the checker reads the files as they are. A recording that is not there is
// named as such; any other failure of the opening is the checker's to report in detail.
void CompleteInterruptedEdit(const RecordingPath& path)
{
    Handle handle;
    const int opened = RtavOpen(handle.get(), Utf8ToWide(path.given()).c_str());
    if (opened == RTAV_E_INCOMPLETE_EDIT)
        Check(opened, "completing an interrupted edit of the recording in " + path.Name());
    if (opened != RTAV_OK)
        if (const std::optional<std::string> missing = path.Missing())
            throw ToolError(*missing);
}

std::string Line(const VroCheck::Violation& v) { return "pack " + std::to_string(v.pack) + ": " + v.message; }

// The indices of the violations on the page: every kind's first (as far as they fit), then the
// earliest of the others.
std::vector<size_t> Page(const VroCheck::Report& report, const std::vector<VroCheck::Report::Kind>& kinds)
{
    std::vector<bool> chosen(report.violations.size());
    size_t count = 0;
    const auto choose = [&](size_t i) {
        if (count < kPage && !chosen[i]) {
            chosen[i] = true;
            ++count;
        }
    };
    for (const VroCheck::Report::Kind& kind : kinds)
        choose(kind.first);
    for (size_t i = 0; i < chosen.size(); ++i)
        choose(i);
    std::vector<size_t> page;
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i])
            page.push_back(i);
    return page;
}

void PrintText(const RecordingPath& path, const VroCheck::Report& report, bool all, std::ostream& out)
{
    const std::vector<VroCheck::Report::Kind> kinds = report.Kinds();
    std::vector<size_t> shown(report.violations.size());
    std::iota(shown.begin(), shown.end(), size_t{0});
    if (!all)
        shown = Page(report, kinds);
    // In the order of the packs (a VOB's findings against its time map come after its packs'),
    // the report's order among equals.
    std::stable_sort(shown.begin(), shown.end(),
                     [&](size_t a, size_t b) { return report.violations[a].pack < report.violations[b].pack; });
    for (size_t i : shown)
        out << Line(report.violations[i]) << "\n";
    const uint64_t total = report.ViolationCount();
    if (total > shown.size()) {
        const uint64_t kept = report.violations.size() - shown.size();
        out << Counted(total - shown.size(), "more violation") << " not shown";
        if (kept > 0)
            out << "; rtav check --all lists " << (report.unlistedViolations > 0 ? std::to_string(kept) + " of them" : "them");
        if (report.unlistedViolations > 0)
            out << "; the checker keeps only the first " << VroCheck::Report::kKeptPerKind << " of each kind";
        out << "\n";
    }
    for (const VroCheck::Violation& v : report.notes)
        out << "pack " << v.pack << ": note: " << v.message << "\n";
    out << "Checked the recording in " << path.Name() << ": " << Counted(report.vobCount, "VOB") << ", "
        << Counted(report.vobus.size(), "VOBU") << ", " << Counted(report.packs, "pack") << ": ";
    if (report.ok()) {
        out << "no violations\n";
        return;
    }
    out << Counted(total, "violation") << " of " << Counted(kinds.size(), "kind") << "\n";
    uint64_t most = 0;
    for (const VroCheck::Report::Kind& kind : kinds)
        most = std::max(most, kind.count);
    const size_t width = std::to_string(most).size();
    for (const VroCheck::Report::Kind& kind : kinds) {
        const std::string count = std::to_string(kind.count);
        out << "  " << std::string(width - count.size(), ' ') << count << " like " << Line(report.violations[kind.first])
            << "\n";
    }
}

json Violations(const std::vector<VroCheck::Violation>& violations)
{
    json list = json::array();
    for (const VroCheck::Violation& v : violations)
        list.push_back({{"pack", v.pack}, {"text", v.message}});
    return list;
}

json ReportJson(const RecordingPath& path, const VroCheck::Report& report)
{
    json kinds = json::array();
    for (const VroCheck::Report::Kind& kind : report.Kinds())
        kinds.push_back({{"count", kind.count},
                         {"first", {{"pack", report.violations[kind.first].pack},
                                    {"text", report.violations[kind.first].message}}}});
    return {{"ok", report.ok()},
            {"folder", path.given()},
            {"recording", path.Name()},
            {"counts",
             {{"vobs", report.vobCount},
              {"vobus", report.vobus.size()},
              {"packs", report.packs},
              {"violations", report.ViolationCount()},
              {"unlisted", report.unlistedViolations}}},
            {"kinds", std::move(kinds)},
            {"violations", Violations(report.violations)},
            {"notes", Violations(report.notes)}};
}

}  // namespace

int RunCheck(const std::string& folder, bool all, bool json)
{
    const RecordingPath path(folder);
    CompleteInterruptedEdit(path);
    const VroCheck::Report report =
        VroCheck::CheckRecording(path.File(RTAV_FILE_IFO), path.File(RTAV_FILE_MOVIE));
    if (json)
        std::cout << JsonText(ReportJson(path, report));
    else
        PrintText(path, report, all, std::cout);
    return report.ok() ? 0 : 1;
}

}  // namespace rtavtool
