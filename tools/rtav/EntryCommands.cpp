// `rtav entry add|remove`: entry points (chapters) of a program's cell after recording.
#include <iostream>

#include "Info.h"
#include "TerminalText.h"
#include "Reshape.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

// Adds an entry point to a cell or removes one from it, saves the recording and prints the
// outcome. Both commands open an EditSession, look the cell up, change the recording through the
// library on the session's handle, call Save and end in Report. The helpers query that same
// handle, and library results go through Check.
RtavCellRecord CellOf(RtavHandle handle, int program, int cell)
{
    RtavCellRecord record{};
    record.cbSize = sizeof record;
    Check(RtavGetCellInfo(handle, 0, program, cell, &record),
          "reading cell " + std::to_string(cell) + " of program " + std::to_string(program), handle);
    return record;
}

// Gives a time on the same clock as the cell's startPtm; callers subtract startPtm to get the
// offset they report.
uint64_t EntryPtm(RtavHandle handle, int program, int cell, int entry)
{
    RtavEntryPointRecord record{};
    record.cbSize = sizeof record;
    Check(RtavGetEntryPointInfo(handle, 0, program, cell, entry, &record),
          "reading entry point " + std::to_string(entry), handle);
    return record.ptm;
}

std::string Where(const EntryOptions& options)
{
    return "cell " + std::to_string(options.cell) + " of program " + std::to_string(options.program);
}

// The count is the one after the edit. In the text form any kind other than "add" prints as
// "Removed".
void Report(const EntryOptions& options, const char* kind, int entry, uint64_t offset, uint32_t count)
{
    if (options.edit.json) {
        std::cout << JsonText({{"kind", kind},
                               {"program", options.program},
                               {"cell", options.cell},
                               {"entry", entry},
                               {"offset", TicksToSeconds(offset)},
                               {"entryPoints", count}});
        return;
    }
    std::cout << (std::string(kind) == "add" ? "Added" : "Removed") << " entry point " << entry << " at "
              << FormatTime(offset) << " of " << Where(options) << " of " << options.edit.folder << " ("
              << Counted(count, "entry point") << " now)\n";
}

}  // namespace

void RunEntryAdd(const EntryOptions& options)
{
    const auto time = static_cast<uint64_t>(ParseTime(options.time));
    EditSession session(options.edit);
    // The returned cell is not used; the lookup runs before the library is asked to change
    // anything.
    session.Read().CellNumbered(options.program, options.cell);
    int entry = 0;
    Check(RtavAddEntryPoint(session.get(), 0, options.program, options.cell, time, session.maker(), &entry),
          "adding an entry point at " + FormatTime(time) + " of " + Where(options), session.get());
    session.Save();
    const RtavCellRecord cell = CellOf(session.get(), options.program, options.cell);
    // Read back instead of repeating the requested time, so the report shows the position the
    // library holds.
    const uint64_t ptm = EntryPtm(session.get(), options.program, options.cell, entry);
    Report(options, "add", entry, ptm - cell.startPtm, cell.entryPointCount);
}

void RunEntryRemove(const EntryOptions& options)
{
    EditSession session(options.edit);
    session.Read().CellNumbered(options.program, options.cell);
    const RtavCellRecord before = CellOf(session.get(), options.program, options.cell);
    // Entry numbers run from 1 to the count: with 3 points, 0 and 4 are refused, and with none
    // every number is.
    if (options.entry < 1 || static_cast<uint32_t>(options.entry) > before.entryPointCount)
        throw ToolError(Where(options) + " has " + Counted(before.entryPointCount, "entry point") +
                        ": there is no entry point " + std::to_string(options.entry));
    // Must come before the removal, after which this number no longer stands for the removed
    // point.
    const uint64_t ptm = EntryPtm(session.get(), options.program, options.cell, options.entry);
    Check(RtavRemoveEntryPoint(session.get(), 0, options.program, options.cell, options.entry, session.maker()),
          "removing entry point " + std::to_string(options.entry) + " of " + Where(options), session.get());
    session.Save();
    // The range check above ensures at least one point, so the subtraction cannot wrap.
    Report(options, "remove", options.entry, ptm - before.startPtm, before.entryPointCount - 1);
}

}  // namespace rtavtool
