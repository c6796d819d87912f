#include "repair/MovieScan.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/File.h"
#include "tolvane/PackFields.h"

namespace {

constexpr size_t kPacksPerRead = 256;  // 512 KiB at a time
// The management information counts presentation times in a 32-bit base of 90 kHz.
constexpr int64_t kPtmLimit = (int64_t{1} << 32) * 300;

// The VOBU whose packs are being read: from its RDI pack to the next one.
struct OpenVobu {
    uint32_t firstPack = 0;
    uint32_t lastReadablePack = 0;
    MoviePack::Rdi rdi;
    int64_t firstScr = 0;
    int64_t lastScr = 0;
};

class CMovieScanner {
public:
    // One whole pack, the `index`-th of the file.
    void Take(std::span<const uint8_t> pack, uint32_t index);
    // The file of `fileBytes` ended, with `bytesBehind` the last whole pack taken (part of a pack).
    MovieScan Finish(uint64_t fileBytes, bool bytesBehind);

private:
    void Open(uint32_t index);
    // The open VOBU ends before pack `next`, where the next one starts: it is whole.
    void Close(uint32_t next);
    // The open VOBU ends with the file, which may have cut it short (`cutTail`: part of a pack
    // follows it). It is whole when its last picture reaches its last row; unreadable packs
    // behind its last readable one are no part of it.
    void CloseAtEnd(bool cutTail);
    // Keeps the open VOBU, up to pack `last`, when it is whole and its pictures can be told.
    void Keep(uint32_t last, const VobuPictures& pictures, bool whole);
    // From here on no VOBU can follow the ones kept: they are counted, not measured.
    void Stop();

    MovieScan m_result;
    MoviePack::Content m_content;
    std::optional<OpenVobu> m_open;
    CVobuVideo m_video;
    VideoSequence m_sequence;
    bool m_stopped = false;
};

void CMovieScanner::Take(std::span<const uint8_t> pack, uint32_t index)
{
    const bool readable = MoviePack::Read(pack, m_content);
    const bool startsVobu = readable && m_content.rdi;
    if (!m_stopped && startsVobu && m_open)
        Close(index);
    if (m_stopped) {
        m_result.droppedVobus += startsVobu;
        return;
    }
    if (startsVobu)
        Open(index);
    else if (!m_open)
        return Stop();  // the file does not start with a VOBU: no VOB can begin at its start
    const uint32_t inVobu = index - m_open->firstPack;
    if (inVobu >= CVobuEnt::kMaxSize) {
        m_open.reset();
        ++m_result.droppedVobus;
        return Stop();
    }
    if (!readable)
        return;  // damage inside a VOBU: its place is kept, its bytes are not read
    for (const std::span<const uint8_t> payload : m_content.video)
        m_video.Append(payload, inVobu);
    m_open->lastReadablePack = index;
    m_open->lastScr = m_content.scr;
}

void CMovieScanner::Open(uint32_t index)
{
    m_open = OpenVobu{index, index, *m_content.rdi, m_content.scr, m_content.scr};
    m_video.Clear();
}

void CMovieScanner::Close(uint32_t next) { Keep(next - 1, m_video.Measure(m_sequence), true); }

void CMovieScanner::CloseAtEnd(bool cutTail)
{
    const VobuPictures pictures = m_video.Measure(m_sequence);
    Keep(m_open->lastReadablePack, pictures, !cutTail && pictures.lastPictureWhole);
}

void CMovieScanner::Keep(uint32_t last, const VobuPictures& pictures, bool whole)
{
    const OpenVobu vobu = *m_open;
    m_open.reset();
    if (!whole || pictures.pictures == 0 || m_sequence.FieldPeriod() == 0 || pictures.ticks > kMaxVobuTicks ||
        static_cast<int64_t>(vobu.rdi.startPtm) + pictures.ticks >= kPtmLimit) {
        ++m_result.droppedVobus;
        return Stop();
    }
    m_result.vobus.push_back({vobu.firstPack, last + 1 - vobu.firstPack, vobu.rdi, vobu.firstScr, vobu.lastScr, pictures});
}

void CMovieScanner::Stop()
{
    m_stopped = true;
    m_video.Clear();
}

MovieScan CMovieScanner::Finish(uint64_t fileBytes, bool bytesBehind)
{
    if (!m_stopped && m_open)
        CloseAtEnd(bytesBehind);
    m_result.fileBytes = fileBytes;
    return std::move(m_result);
}

}  // namespace

MovieScan ScanMovie(const std::wstring& path)
{
    File movie(path, File::Mode::Read);
    const uint64_t size = movie.Size();
    // The management information counts the movie file's sectors in 32 bits: no VOB lies beyond.
    const uint64_t readable = std::min<uint64_t>(size, uint64_t{UINT32_MAX} * Ps::kPackSize);
    std::vector<uint8_t> buffer(kPacksPerRead * Ps::kPackSize);
    CMovieScanner scanner;
    uint32_t index = 0;
    for (uint64_t at = 0; at < readable;) {
        const size_t got = movie.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), readable - at)));
        for (size_t p = 0; p + Ps::kPackSize <= got; p += Ps::kPackSize)
            scanner.Take(std::span<const uint8_t>(buffer).subspan(p, Ps::kPackSize), index++);
        at += got;
        if (got % Ps::kPackSize != 0 || got == 0)
            break;
    }
    return scanner.Finish(size, size > uint64_t{index} * Ps::kPackSize);
}
