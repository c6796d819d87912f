// The source of one VOB of a recording job: its stream properties, the host's entry points and
// the kind-specific way to reach its data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtav/rtav.h"

class CRtrVmg;
class CMVobSti;
class CMVobi;
class CMCi;
class CMuxSetup;
class CBrisolProgressCallback;
struct _tagMuxVobuTable;

class CVob {
public:
    explicit CVob(CRtrVmg* vmg);
    virtual ~CVob() = default;
    CVob(const CVob&) = delete;
    CVob& operator=(const CVob&) = delete;

    // Loads the source, copies the entry points, sets up the conversion, checks the streams.
    void Configure(const RtavSourceInfo* source);
    // The audio as it will be recorded: the converted audio when MPEG audio becomes LPCM.
    const RtavAudioInfo& GetAudioInfo() const;

    void CheckVideo() const;
    void CheckAudio() const;
    // RTAV_E_TOTAL_BIT_RATE when the video and the audio need more than the packs carry.
    void CheckTotalRate() const;

    // The attribute words the VOB's set will hold.
    struct StreamAttributes {
        uint16_t video;
        uint32_t audio;
    };
    StreamAttributes GetStreamAttributes() const;
    // The attribute words of the set of streams with these properties.
    static StreamAttributes AttributesOf(const RtavVideoInfo& video, const RtavAudioInfo& audio);
    // Registers the VOB's stream attributes and creates its (empty) VOB information.
    CMVobi* CreateVobi();
    // The cell that plays a VOB of the source, made by the program.
    using CellMaker = std::function<CMCi*(CMVobi*)>;
    // Appends the source to the movie file at `movie`: one VOB, or consecutive ones where the
    // source goes on with other time stamps or picture attributes, each with its cell and the
    // entry points that fall in it.
    void Record(const std::wstring& movie, CBrisolProgressCallback& progress, const CellMaker& addCell);
    // Runs one multiplexing pass, the first or a following one of `setup`, into the current
    // VOB and builds its time map.
    void Multiplex(const std::wstring& movie, CBrisolProgressCallback& progress, CMuxSetup& setup, bool first);
    // The wiring of one pass for this kind of source.
    virtual std::unique_ptr<CMuxSetup> CreateMuxSetup() = 0;
    // The multiplexer's VOBU table becomes the VOB's start and end times and its time map.
    void ApplyVobuTable(const _tagMuxVobuTable& table);
    // An entry point at the VOB's start and one per host entry time, frame-aligned: those that
    // fall in this VOB, which begins `before` (27 MHz) into the source; the last VOB takes the rest.
    void AddEntryPoints(CMCi* cell, int64_t before = 0, bool last = true) const;

    CRtrVmg* m_pVmg;
    CMVobSti* m_pSti = nullptr;
    CMVobi* m_pVobi = nullptr;
    RtavVideoInfo m_videoInfo{};
    RtavAudioInfo m_audioInfo{};
    RtavAudioInfo m_convertedAudioInfo{};  // kind -1: no conversion
    std::vector<int64_t> m_entries;
    int64_t m_nDuration = 0;  // 27 MHz ticks; 0 or less when not known

protected:
    virtual void LoadSource(const RtavSourceInfo* source) = 0;
};

// A program-stream file (also split into numbered parts).
class CPsFileVob : public CVob {
public:
    class CMuxSetupImpl;
    using CVob::CVob;
    std::unique_ptr<CMuxSetup> CreateMuxSetup() override;
    std::wstring m_strPath;

protected:
    void LoadSource(const RtavSourceInfo* source) override;
};

// A video and an audio elementary-stream file.
class CEsFileVob : public CVob {
public:
    class CMuxSetupImpl;
    using CVob::CVob;
    std::unique_ptr<CMuxSetup> CreateMuxSetup() override;
    std::wstring m_strVideoPath;
    std::wstring m_strAudioPath;

protected:
    void LoadSource(const RtavSourceInfo* source) override;
};

// A program stream delivered by a host function.
class CPsBssVob : public CVob {
public:
    class CMuxSetupImpl;
    using CVob::CVob;
    std::unique_ptr<CMuxSetup> CreateMuxSetup() override;
    RtavSourceReadProc m_pfnRead = nullptr;
    intptr_t m_nReadValue = 0;
    // What was read of the stream to learn its properties, when the host left them to the
    // library: the multiplexer reads it first.
    std::vector<uint8_t> m_head;

protected:
    void LoadSource(const RtavSourceInfo* source) override;

private:
    // Reads the stream's head from the host until the parser finds its video and audio in it
    // (or the stream or the bound ends), and takes their properties from it.
    void ReadProperties();
    // Asks the host for more until the head holds `size` bytes; false when the stream ended first.
    bool ReadHeadTo(size_t size);
};

// Video and audio elementary streams delivered by host functions.
class CEsBssVob : public CVob {
public:
    class CMuxSetupImpl;
    using CVob::CVob;
    std::unique_ptr<CMuxSetup> CreateMuxSetup() override;
    RtavSourceReadProc m_pfnVideoRead = nullptr;
    intptr_t m_nVideoReadValue = 0;
    RtavSourceReadProc m_pfnAudioRead = nullptr;
    intptr_t m_nAudioReadValue = 0;

protected:
    void LoadSource(const RtavSourceInfo* source) override;
};

// Builds, configures and checks the VOB source of a host's source record.
std::unique_ptr<CVob> CreateVob(CRtrVmg* vmg, const RtavSourceInfo* source);

// A VOBU table (n VOBUs and the end entry: pack addresses from the VOB's first pack, 90 kHz
// times) becomes the start and end times and the time map of `vobi`, whose time map is empty.
// A VOBU's playback time is the fields it adds to the VOB's time so far, rounded to the nearest
// field, so that the time map's sum stays within half a field of the VOB's time.
void ApplyVobuTable(CMVobi& vobi, const _tagMuxVobuTable& table);
