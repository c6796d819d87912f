// The check of a DVD_RTAV folder: each VOB of VR_MOVIE.VRO against its entry in VR_MANGR.IFO,
// read through a small reader of the few fields the check needs. The movie file is read VOB by
// VOB, in pieces.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "PackFields.h"
#include "PackReader.h"
#include "VobCheck.h"
#include "VroCheck.h"
#include "format/ByteReader.h"
#include "platform/Win32Exception.h"

namespace VroCheck {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMAvfitAddress = 256;  // in VMGI_MAT
constexpr size_t kStiSize = 60;
constexpr size_t kTmEntSize = 7;
constexpr size_t kVobuEntSize = 3;
constexpr int64_t kPalField = 540000;
constexpr int64_t kNtscField = 450450;

struct VobuEntry {
    uint8_t refInfo;
    uint8_t playback;  // fields
    uint16_t size;     // packs
};

struct IfoVob {
    int64_t startPtm = 0;
    int64_t endPtm = 0;
    uint32_t address = 0;  // first pack in VR_MOVIE.VRO
    int64_t fieldTicks = kNtscField;
    std::vector<VobuEntry> vobus;
};

IfoVob ReadVobi(ByteReader r, const std::vector<uint16_t>& videoAttrs)
{
    IfoVob vob;
    const uint16_t type = r.u16();
    r.skip(kRecordTimeSize + 1);
    const uint8_t sti = r.u8();
    vob.startPtm = static_cast<int64_t>(r.ptm());
    vob.endPtm = static_cast<int64_t>(r.ptm());
    r.skip(2);
    if (type & 0x80)
        r.skip(12);  // SMLI
    if (type & 0x78)
        r.skip(16);  // AGAPI
    const uint16_t timeEntries = r.u16();
    const uint16_t vobuEntries = r.u16();
    r.skip(2);
    vob.address = r.u32();
    r.skip(kTmEntSize * timeEntries);
    r.Need(kVobuEntSize * vobuEntries);
    for (uint16_t i = 0; i < vobuEntries; ++i) {
        const uint8_t b0 = r.u8(), b1 = r.u8(), b2 = r.u8();
        vob.vobus.push_back({b0, static_cast<uint8_t>(b1 >> 2), static_cast<uint16_t>((b1 & 3) << 8 | b2)});
    }
    if (sti >= 1 && sti <= videoAttrs.size() && (videoAttrs[sti - 1] >> 12 & 3) == 1)
        vob.fieldTicks = kPalField;
    return vob;
}

std::vector<IfoVob> ReadIfo(std::span<const uint8_t> file)
{
    ByteReader r(file);
    const auto id = r.bytes(12);
    if (std::memcmp(id.data(), "DVD_RTR_VMG0", 12) != 0)
        RaiseError(Win32Error::InvalidData);
    r.seek(kMAvfitAddress);
    const uint32_t mAvfit = r.u32();
    r.seek(mAvfit);
    r.skip(3);
    const uint8_t stiCount = r.u8();
    r.skip(4);
    r.Need(kStiSize * stiCount);
    std::vector<uint16_t> videoAttrs;
    for (uint8_t i = 0; i < stiCount; ++i)
        videoAttrs.push_back(r.sub(kStiSize).u16());
    const uint16_t vobCount = r.u16();
    r.Need(4 * size_t{vobCount});
    std::vector<IfoVob> vobs;
    for (uint16_t i = 0; i < vobCount; ++i) {
        ByteReader vobi(file);
        vobi.seek(size_t{mAvfit} + r.u32());
        vobs.push_back(ReadVobi(vobi, videoAttrs));
    }
    return vobs;
}

std::vector<uint8_t> ReadWhole(const fs::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Add(Report& all, uint64_t vobStart, const std::string& prefix, Report&& vob)
{
    all.AddViolations(vob, vobStart, prefix);
    for (const auto& [id, count] : vob.scrambledPacks)
        all.scrambledPacks[id] += count;
    all.largestRead = std::max(all.largestRead, vob.largestRead);
    for (VobuInfo& vobu : vob.vobus) {
        vobu.firstPack += static_cast<uint32_t>(vobStart);
        all.vobus.push_back(vobu);
    }
    for (auto& [key, s] : vob.streams) {
        StreamInfo& into = all.streams[key];
        into.bytes += s.bytes;
        into.unitSizes.insert(into.unitSizes.end(), s.unitSizes.begin(), s.unitSizes.end());
    }
    all.packs += vob.packs;
}

bool VideoScrambled(const Report& report)
{
    return std::any_of(report.scrambledPacks.begin(), report.scrambledPacks.end(),
                       [](const auto& entry) { return (entry.first & 0xF0) == 0xE0; });
}

// The VOB's measured VOBUs and times against its VOBU entries and PTMs. Scrambled pictures
// cannot be found: what depends on them is not compared.
void CompareWithIfo(Report& vobReport, const IfoVob& vob)
{
    auto fail = [&](uint64_t pack, const std::string& message) { vobReport.Violate(pack, message); };
    const bool pictures = !VideoScrambled(vobReport);
    const auto& measured = vobReport.vobus;
    if (measured.size() != vob.vobus.size()) {
        fail(0, "the time map lists " + std::to_string(vob.vobus.size()) + " VOBUs, the stream holds " +
                    std::to_string(measured.size()));
        return;
    }
    uint32_t pack = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        const VobuInfo& m = measured[i];
        const VobuEntry& e = vob.vobus[i];
        if (m.firstPack != pack)
            fail(m.firstPack, "no RDI pack where the time map starts VOBU " + std::to_string(i + 1));
        pack += e.size;
        if (m.packs != e.size)
            fail(m.firstPack, "VOBU size differs from its time map entry");
        // Fields counted from the VOB's start to the nearest one, so that the playback times add
        // up to the VOB's time: cut on their own, times of 1501.5 ticks a field lose one in two.
        const int64_t next = i + 1 < measured.size() ? measured[i + 1].startPts : vob.endPtm;
        const auto fieldsAt = [&](int64_t t) { return (t - vob.startPtm + vob.fieldTicks / 2) / vob.fieldTicks; };
        if (m.startPts >= vob.startPtm && next >= m.startPts && fieldsAt(next) - fieldsAt(m.startPts) != e.playback)
            fail(m.firstPack, "VOBU playback time differs from its time map entry");
        if (pictures && m.firstIntraEnd != e.refInfo)
            fail(m.firstPack, "VOBU reference-picture byte differs from its time map entry");
    }
    if (pictures && !measured.empty() && measured.front().startPts != vob.startPtm)
        fail(0, "the VOB start PTM is not its first picture time");
    if (vobReport.minVideoPts >= 0 && vobReport.minVideoPts < vob.startPtm)
        fail(0, "a picture is presented before the VOB start PTM");
    if (vobReport.maxVideoPts >= vob.endPtm)
        fail(0, "a picture is presented at or after the VOB end PTM");
}

std::vector<VobRange> RangesOf(const std::vector<IfoVob>& vobs, uint64_t fileSize)
{
    std::vector<VobRange> ranges;
    for (const IfoVob& vob : vobs) {
        uint64_t packs = 0;
        for (const VobuEntry& e : vob.vobus)
            packs += e.size;
        const uint64_t offset = uint64_t{vob.address} * Ps::kPackSize, length = packs * Ps::kPackSize;
        ranges.push_back({offset, length, offset + length <= fileSize});
    }
    return ranges;
}

Report CheckRecording(std::span<const uint8_t> ifo, IPackReader& movie, const Options& options)
{
    Report all;
    std::vector<IfoVob> vobs;
    try {
        vobs = ReadIfo(ifo);
    } catch (const CWin32Exception&) {
        all.Violate(0, "VR_MANGR.IFO is damaged");
        return all;
    }
    all.vobCount = vobs.size();
    const std::vector<VobRange> ranges = RangesOf(vobs, movie.Size());
    CPolicyReadings readings(movie, ranges, options.readSize);
    uint64_t expected = 0;
    for (size_t k = 0; k < vobs.size(); ++k) {
        const IfoVob& vob = vobs[k];
        const std::string prefix = "VOB " + std::to_string(k + 1) + ": ";
        if (vob.address != expected)
            all.Violate(vob.address, prefix + "does not follow the VOB before it");
        expected = (ranges[k].offset + ranges[k].length) / Ps::kPackSize;
        if (!ranges[k].inFile) {
            all.Violate(vob.address, prefix + "reaches past the end of VR_MOVIE.VRO");
            continue;
        }
        Report vobReport = CheckVob(movie, ranges[k].offset, ranges[k].length, options, [&] { return readings.Take(k); });
        CompareWithIfo(vobReport, vob);
        Add(all, vob.address, prefix, std::move(vobReport));
    }
    // A write appends its VOBs before it replaces the management files, so a killed write leaves
    // its packs behind the last VOB described; the next write cuts them.
    if (expected * Ps::kPackSize < movie.Size())
        all.notes.push_back({expected, "an interrupted write's leftover: " +
                                           std::to_string(movie.Size() - expected * Ps::kPackSize) +
                                           " bytes behind the last VOB, which the next write cuts"});
    return all;
}

Report Unreadable(const std::string& what)
{
    Report report;
    report.Violate(0, what + " cannot be read");
    return report;
}

}  // namespace

Report CheckRecording(const fs::path& folder, const Options& options)
{
    return CheckRecording(folder / "VR_MANGR.IFO", folder / "VR_MOVIE.VRO", options);
}

Report CheckRecording(const fs::path& ifoPath, const fs::path& moviePath, const Options& options)
{
    bool ok = false;
    const std::vector<uint8_t> ifo = ReadWhole(ifoPath, ok);
    if (!ok)
        return Unreadable("VR_MANGR.IFO");
    CFilePacks movie(moviePath, options.readSize);
    if (movie.IsOpen())
        return CheckRecording(ifo, movie, options);
    // A recording of no programs has no movie file: it is checked as an empty one, which any VOB
    // the management file describes reaches past.
    std::error_code ec;
    if (fs::exists(moviePath, ec) || ec)
        return Unreadable("VR_MOVIE.VRO");
    return CheckRecording(ifo, std::span<const uint8_t>(), options);
}

Report CheckRecording(std::span<const uint8_t> ifo, std::span<const uint8_t> movie, const Options& options)
{
    CMemoryPacks packs(movie);
    return CheckRecording(ifo, packs, options);
}

Report CheckPath(const fs::path& path, const Options& options)
{
    if (fs::is_directory(path))
        return CheckRecording(fs::is_directory(path / "DVD_RTAV") ? path / "DVD_RTAV" : path, options);
    CFilePacks movie(path, options.readSize);
    if (!movie.IsOpen())
        return Unreadable(path.string());
    return CheckVob(movie, 0, movie.Size(), options);
}

}  // namespace VroCheck
