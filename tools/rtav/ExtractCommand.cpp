// `rtav extract`: programs or a play list copied out of VR_MOVIE.VRO, each as one plain program
// stream: into files named from a template in a folder, into one file, or onto standard output.
// Each cell is taken in whole VOBUs; unless --raw, the packs that open them become navigation
// packs, the audio at each end is cut to whole frames and each cell's clock runs on from the one
// before. --chapters writes the entry points beside each file.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChapterFile.h"
#include "Commands.h"
#include "Info.h"
#include "Library.h"
#include "MovieCopy.h"
#include "NameTemplate.h"
#include "OutputFile.h"
#include "PackTimeShift.h"
#include "ProgramList.h"
#include "Recording.h"

namespace rtavtool {

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kNtscFieldTicks = 450450;  // the time map counts in video fields
constexpr uint64_t kPalFieldTicks = 540000;
constexpr int kMostSuffixes = 9999;
// One 2048-byte pack at the mux rate of 10.08 Mbit/s, rounded up: the least SCR step.
constexpr int64_t kPackTicks = 43886;
constexpr int64_t kTimeStampTicks = 300;  // one 90 kHz period
constexpr const char* kExtension = ".mpg";
constexpr const char* kChapterExtension = ".ffmeta";

// The VOBUs taken for a movie cell: from the one that holds its start to the one that holds its
// last tick, whole.
struct CellSpan {
    const Cell* cell = nullptr;
    SectorRange sectors;
    uint64_t startPtm = 0;  // the first VOBU's start
    uint64_t endPtm = 0;    // the last VOBU's end
};

// One file to write: a program or a play list.
struct Output {
    std::string what;  // in messages: "program 2", "play list 1"
    bool playlist = false;
    int number = 0;
    const std::vector<Cell>* cells = nullptr;
    NameFields fields;
};

struct Written {
    std::string file;  // "-": standard output
    std::optional<std::string> chapters;
    uint64_t bytes = 0;
    size_t cells = 0;
};

uint64_t FieldTicks(const Recording& recording, const Vob& vob)
{
    for (const StreamSet& set : recording.streamSets)
        if (set.number == vob.streamSet)
            return set.video.lines625 ? kPalFieldTicks : kNtscFieldTicks;
    return kNtscFieldTicks;
}

// The VOBU of the VOB that holds `ptm`: its sectors from the VOB's first and its times.
struct VobuPlace {
    uint64_t first = 0, end = 0;
    uint64_t startPtm = 0, endPtm = 0;
};

VobuPlace FindVobuAt(RtavHandle handle, const Recording& recording, const Vob& vob, uint64_t ptm)
{
    uint64_t time = ptm - vob.startPtm;
    RtavVobuRecord vobu{};
    vobu.cbSize = sizeof vobu;
    Check(RtavFindVobu(handle, vob.number, &time, &vobu), "finding the VOBUs of VOB " + std::to_string(vob.number));
    const uint64_t unit = FieldTicks(recording, vob);
    const uint64_t start = vob.startPtm + time - std::min<uint64_t>(time, uint64_t{vobu.offset} * unit);
    return {vobu.address, std::min<uint64_t>(uint64_t{vobu.address} + vobu.size, vob.sectorCount), start,
            std::min(start + uint64_t{vobu.playbackTime} * unit, vob.endPtm)};
}

CellSpan FindSpan(RtavHandle handle, const Recording& recording, const Cell& cell)
{
    const Vob* vob = recording.FindVob(cell.vob);
    if (!vob)
        throw ToolError("cell " + std::to_string(cell.number) + " plays VOB " + std::to_string(cell.vob) +
                        ", which the recording does not hold");
    CellSpan span{&cell, {vob->startSector, 0}, vob->startPtm, vob->startPtm};
    if (cell.endPtm <= cell.startPtm || cell.endPtm <= vob->startPtm || cell.startPtm >= vob->endPtm)
        return span;  // plays nothing of its VOB
    uint64_t first = 0, end = vob->sectorCount;
    span.endPtm = vob->endPtm;
    if (cell.startPtm > vob->startPtm) {
        const VobuPlace vobu = FindVobuAt(handle, recording, *vob, cell.startPtm);
        first = vobu.first;
        span.startPtm = vobu.startPtm;
    }
    if (cell.endPtm < vob->endPtm) {
        const VobuPlace vobu = FindVobuAt(handle, recording, *vob, cell.endPtm - 1);
        end = vobu.end;
        span.endPtm = vobu.endPtm;
    }
    span.sectors = {vob->startSector + first, end > first ? end - first : 0};
    return span;
}

std::vector<CellSpan> FindSpans(RtavHandle handle, const Recording& recording, const std::vector<Cell>& cells)
{
    std::vector<CellSpan> spans;
    for (const Cell& cell : cells)
        if (!cell.still)
            spans.push_back(FindSpan(handle, recording, cell));
    return spans;
}

std::optional<int64_t> ReadScr(const MovieFile& movie, uint64_t sector)
{
    std::array<char, kSectorSize> pack;
    if (movie.Read(sector, 1, pack.data()) != 1)
        return std::nullopt;
    return PackTimeShift::Scr(std::span<const uint8_t, kSectorSize>(reinterpret_cast<const uint8_t*>(pack.data()), kSectorSize));
}

// A whole number of 90 kHz periods, up.
int64_t WholeTimeStamps(int64_t ticks)
{
    return ticks >= 0 ? (ticks + kTimeStampTicks - 1) / kTimeStampTicks * kTimeStampTicks
                      : -(-ticks / kTimeStampTicks * kTimeStampTicks);
}

// The shift of each span's time stamps: the first keeps its own; each later one is presented
// from where the one before ends, and its first pack comes after the last one before on the
// clock (the presentation waits where the two disagree). Nothing moves for the recording's own
// packs, nor where cells follow each other in their VOB.
std::vector<int64_t> PlanShifts(const MovieFile& movie, const std::vector<CellSpan>& spans, bool raw)
{
    std::vector<int64_t> shifts;
    int64_t end = 0, lastScr = 0;  // on the output's clock
    bool anyScr = false;
    for (const CellSpan& span : spans) {
        const SectorRange& range = span.sectors;
        int64_t shift = 0;
        const std::optional<int64_t> first = range.count ? ReadScr(movie, range.first) : std::nullopt;
        if (!shifts.empty() && !raw) {
            shift = end - static_cast<int64_t>(span.startPtm);
            if (first && anyScr)
                shift = std::max(shift, lastScr + kPackTicks - *first);
            shift = WholeTimeStamps(shift);
        }
        shifts.push_back(shift);
        end = static_cast<int64_t>(span.endPtm) + shift;
        if (const auto last = range.count ? ReadScr(movie, range.first + range.count - 1) : std::nullopt) {
            lastScr = *last + shift;
            anyScr = true;
        }
    }
    return shifts;
}

// The entry points within each cell, at their places in the file; the first chapter starts the
// file, so that the VOBU before a cut cell's start belongs to it.
ChapterFile Chapters(const Output& output, const std::vector<CellSpan>& spans, const std::vector<int64_t>& shifts)
{
    std::vector<Chapter> chapters;
    const int64_t origin = spans.empty() ? 0 : static_cast<int64_t>(spans.front().startPtm);
    auto place = [&](size_t span, uint64_t ptm) {
        return static_cast<uint64_t>(std::max<int64_t>(static_cast<int64_t>(ptm) + shifts[span] - origin, 0));
    };
    for (size_t s = 0; s < spans.size(); ++s) {
        const CellSpan& span = spans[s];
        for (const EntryPoint& point : span.cell->entryPoints)
            if (point.ptm >= span.cell->startPtm && point.ptm < span.cell->endPtm && point.ptm >= span.startPtm) {
                const std::string name = !point.title.empty() ? point.title : point.label;
                chapters.push_back(
                    {place(s, point.ptm), name.empty() ? "Chapter " + std::to_string(chapters.size() + 1) : name});
            }
    }
    if (!chapters.empty())
        chapters.front().start = 0;
    const std::string title = !output.fields.title.empty() ? output.fields.title : output.fields.label;
    return ChapterFile(title, std::move(chapters), spans.empty() ? 0 : place(spans.size() - 1, spans.back().endPtm));
}

std::optional<RtavSystemTime> FirstRecorded(const Recording& recording, const std::vector<Cell>& cells)
{
    for (const Cell& cell : cells)
        if (const Vob* vob = cell.still ? nullptr : recording.FindVob(cell.vob))
            return KnownTime(vob->recorded);
    return std::nullopt;
}

std::vector<Output> ProgramOutputs(const Recording& recording, const std::vector<int>& numbers)
{
    std::vector<Output> outputs;
    for (int number : numbers) {
        const Program& program = recording.programs[static_cast<size_t>(number) - 1];
        const std::string what = "program " + std::to_string(number);
        outputs.push_back({what, false, number, &program.cells,
                           {FirstRecorded(recording, program.cells), program.title, program.label, number,
                            "Program " + std::to_string(number)}});
    }
    return outputs;
}

Output PlaylistOutput(const Recording& recording, int number)
{
    const size_t count = recording.playlists.size();
    if (number < 1 || static_cast<size_t>(number) > count)
        throw UsageError("the recording has " + std::to_string(count) + (count == 1 ? " play list" : " play lists") +
                         "; there is no play list " + std::to_string(number));
    const Playlist& playlist = recording.playlists[static_cast<size_t>(number) - 1];
    std::optional<RtavSystemTime> recorded = FirstRecorded(recording, playlist.cells);
    if (!recorded)
        recorded = KnownTime(playlist.created);
    return {"play list " + std::to_string(number), true, number, &playlist.cells,
            {recorded, playlist.title, playlist.label, number, "Play list " + std::to_string(number)}};
}

std::vector<Output> SelectOutputs(const ExtractOptions& options, const Recording& recording)
{
    if (options.playlist)
        return {PlaylistOutput(recording, *options.playlist)};
    const int count = static_cast<int>(recording.programs.size());
    std::vector<int> numbers;
    if (options.programs) {
        numbers = ProgramList(*options.programs).Select(count);
    } else if (count == 0) {
        throw ToolError("the recording holds no programs; nothing was extracted");
    } else if (options.output && count > 1) {
        throw UsageError("-o takes one program, and the recording has " + std::to_string(count) +
                         " programs; name one with --program");
    } else {
        for (int p = 1; p <= count; ++p)
            numbers.push_back(p);
    }
    if (options.output && numbers.size() != 1)
        throw UsageError("-o takes one program, and --program " + options.programs.value_or("") + " names " +
                         std::to_string(numbers.size()) + "; leave out -o to write them into a folder");
    return ProgramOutputs(recording, numbers);
}

std::string ChapterPath(const std::string& file) { return fs::path(file).replace_extension(kChapterExtension).string(); }

// -o FILE: refused when it is a folder or a file of the recording, or exists without --force; so
// is the chapter file beside it.
void CheckNamedOutput(const std::string& file, const ExtractOptions& options, const RecordingPath& path)
{
    std::vector<std::string> files{file};
    if (options.chapters) {
        files.push_back(ChapterPath(file));
        if (files[1] == file)
            throw UsageError(file + " is where the chapters would go; name the program stream's file otherwise");
    }
    for (const std::string& each : files) {
        const OutputState state = ExamineOutput(each, path);
        if (state == OutputState::Folder)
            throw UsageError(each + " is a folder; name a file with -o");
        if (state == OutputState::File && !options.force)
            throw UsageError(each + " exists; give --force to replace it");
    }
}

// The file of each output in the folder: the template's name, with " (2)", " (3)" ... where an
// earlier output took it or (without --force) a file is there, its chapter file included.
std::vector<std::string> NamesInFolder(const std::vector<Output>& outputs, const ExtractOptions& options,
                                       const RecordingPath& path)
{
    const fs::path folder = options.directory.value_or(".");
    const NameTemplate names(options.name.value_or(NameTemplate::kDefault));
    std::set<std::string> taken;
    auto usable = [&](const std::string& file) {
        const OutputState state = ExamineOutput(file, path);
        return !taken.count(file) && state != OutputState::Folder && (options.force || state == OutputState::Absent);
    };
    std::vector<std::string> files;
    for (const Output& output : outputs) {
        const std::string stem = names.Expand(output.fields);
        for (int n = 1;; ++n) {
            if (n > kMostSuffixes)
                throw ToolError("no free name for " + output.what + " in " + folder.string() + " (" + stem + kExtension +
                                " and " + std::to_string(kMostSuffixes) + " more are taken)");
            const std::string name = n == 1 ? stem : stem + " (" + std::to_string(n) + ")";
            const std::string file = (folder / (name + kExtension)).string();
            const std::string chapters = (folder / (name + kChapterExtension)).string();
            if (usable(file) && (!options.chapters || usable(chapters))) {
                taken.insert(file);
                taken.insert(chapters);
                files.push_back(file);
                break;
            }
        }
    }
    return files;
}

class Extractor {
public:
    Extractor(const ExtractOptions& options, RtavHandle handle, const Recording& recording, const MovieFile& movie)
        : m_options(options), m_handle(handle), m_recording(recording), m_movie(movie)
    {
    }

    // Writes one output to `file` ("-": standard output).
    Written Extract(const Output& output, const std::string& file) const
    {
        const std::vector<CellSpan> spans = FindSpans(m_handle, m_recording, *output.cells);
        std::vector<SectorRange> ranges;
        for (const CellSpan& span : spans)
            ranges.push_back(span.sectors);
        ProgramCopy copy(m_movie, output.what, {m_options.skipErrors, !m_options.raw, !m_options.raw});
        copy.RefuseScrambled(ranges);
        const std::vector<int64_t> shifts = PlanShifts(m_movie, spans, m_options.raw);
        const bool toStdout = file == "-";
        // A half-written file would pass for the program: the output gets its name only when whole.
        std::optional<ReplacingFile> stream;
        if (!toStdout)
            stream.emplace(file);
        std::ostream& out = toStdout ? std::cout : stream->stream();
        for (size_t i = 0; i < ranges.size(); ++i)
            copy.Copy(ranges[i], shifts[i], out);
        if (!out.flush())
            throw ToolError("cannot write the program stream");
        Written written{file, std::nullopt, copy.copied() * kSectorSize, spans.size()};
        if (stream) {
            std::optional<ReplacingFile> chapters;
            if (m_options.chapters) {
                chapters.emplace(ChapterPath(file));
                Chapters(output, spans, shifts).Write(chapters->stream());
                written.chapters = chapters->path();
            }
            std::optional<ZonedTime> modified;
            if (output.fields.recorded)
                modified = ZonedTime{*output.fields.recorded, m_recording.read.utcOffset};
            stream->Commit(modified);
            if (chapters)
                chapters->Commit(modified);
        }
        if (const std::string skipped = copy.Skipped(); !skipped.empty())
            std::cerr << "rtav: warning: " << skipped << "; the program stream lacks them\n";
        return written;
    }

private:
    const ExtractOptions& m_options;
    RtavHandle m_handle;
    const Recording& m_recording;
    const MovieFile& m_movie;
};

void CheckCombination(const ExtractOptions& options)
{
    if (options.programs && options.playlist)
        throw UsageError("--program and --playlist exclude each other: extract programs or one play list");
    if (options.output && (options.directory || options.name))
        throw UsageError("-o names the file itself; -d and --name are for files named in a folder");
    if (options.output == "-" && options.chapters)
        throw UsageError("--chapters writes a file beside the program stream; give -o FILE, or -d");
    if (options.output == "-" && options.json)
        throw UsageError("--json prints on standard output, where -o - writes the program stream; give -o FILE");
}

void PrintWritten(const Output& output, const Written& written, bool json, nlohmann::json& document)
{
    if (json) {
        document.push_back({{output.playlist ? "playlist" : "program", output.number},
                            {"file", written.file},
                            {"bytes", written.bytes},
                            {"cells", written.cells},
                            {"time", output.fields.recorded ? nlohmann::json(FormatDate(*output.fields.recorded, 'T'))
                                                            : nlohmann::json(nullptr)},
                            {"chapters", written.chapters ? nlohmann::json(*written.chapters) : nlohmann::json(nullptr)}});
        return;
    }
    const bool toStdout = written.file == "-";
    (toStdout ? std::cerr : std::cout) << "Extracted " << output.what << ": " << written.cells
                                       << (written.cells == 1 ? " cell, " : " cells, ") << written.bytes << " bytes"
                                       << (toStdout ? "" : " to " + written.file)
                                       << (written.chapters ? ", chapters in " + *written.chapters : "") << "\n";
}

}  // namespace

void RunExtract(const ExtractOptions& options)
{
    CheckCombination(options);
    const bool toStdout = options.output == "-";
    if (toStdout && isatty(STDOUT_FILENO))
        throw UsageError("standard output is a terminal; name a file with -o");
    const RecordingPath path(options.folder);
    if (options.output && !toStdout)
        CheckNamedOutput(*options.output, options, path);
    OpenRecording handle(path);
    const std::string moviePath = RecordingFile(handle.get(), RTAV_FILE_MOVIE);
    const Recording recording = ReadRecording(handle.get(), path);
    const std::vector<Output> outputs = SelectOutputs(options, recording);
    if (options.directory) {
        std::error_code error;
        fs::create_directories(*options.directory, error);
        if (error || !fs::is_directory(*options.directory))
            throw ToolError("cannot write into " + *options.directory + ": " +
                            (error ? error.message() : std::string("it is not a folder")));
    }
    const std::vector<std::string> files =
        options.output ? std::vector<std::string>{*options.output} : NamesInFolder(outputs, options, path);

    const MovieFile movie(moviePath);
    const Extractor extractor(options, handle.get(), recording, movie);
    nlohmann::json document = nlohmann::json::array();
    // One program that cannot be extracted (protected, damaged) keeps none of the others from
    // being: each failure is told as it happens, and the command fails once all were tried.
    std::vector<std::string> failed;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        // Called while the failure is handled: a single output's failure is the command's.
        auto tell = [&](const std::string& message) {
            if (outputs.size() == 1)
                throw;
            std::cerr << "rtav: " << message << "\n";
            failed.push_back(output.what);
        };
        try {
            PrintWritten(output, extractor.Extract(output, files[i]), options.json, document);
        } catch (const LibraryError& e) {
            tell(DescribeFailure(e));
        } catch (const ToolError& e) {
            tell(e.what());
        }
    }
    if (options.json)
        std::cout << nlohmann::json{{"extracted", document}}.dump(2) << "\n";
    if (!failed.empty()) {
        std::string names;
        for (const std::string& what : failed)
            names += (names.empty() ? "" : ", ") + what;
        throw ToolError(std::to_string(failed.size()) + " of " + std::to_string(outputs.size()) +
                        " programs could not be extracted (" + names + "); the others were");
    }
}

}  // namespace rtavtool
