// The AV file tables: M_AVFIT (stream attribute sets and the movie AV file information M_AVFI
// with one M_VOBI per VOB) and S_AVFIT (still pictures, carried as an opaque block).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "format/AudioHeaders.h"
#include "format/BigEndian.h"
#include "ifo/RtrVmgInformation.h"
#include "ifo/Tmapi.h"
#include "rtav/rtav.h"

class CMAvfit;
class CMAvfi;
class CMVobi;

// The 16-bit video attribute word of a stream attribute set, encoded and decoded.
struct VobVideoAttr {
    uint16_t m_wValue = 0;
    void Set(bool mpeg2, bool is625Lines, bool wide, unsigned width, unsigned height);
    // Bits 13-12 = 0, 1: a 625-line, 50 Hz system.
    static bool Is625Lines(uint16_t word) { return (word >> 12 & 3) == 1; }
    // An unknown resolution code gives a size of 0 x 0.
    static RtavVideoAttributes Decode(uint16_t word);
};

// The 24-bit audio attribute value of one audio stream, encoded and decoded.
struct VobAudioAttr {
    // Audio coding modes.
    static constexpr unsigned kCodingAc3 = Ac3::kAttributeCoding;
    static constexpr unsigned kCodingMpegAudio = MpegAudio::kAttributeCoding;
    static constexpr unsigned kCodingLpcm = Lpcm::kAttributeCoding;
    // The channel code of dual mono; otherwise channels - 1.
    static constexpr unsigned kChannelsDualMono = AudioAttribute::kChannelsDualMono;

    uint32_t m_dwValue = 0;
    // codingMode one of the above; bit rate in kbit/s.
    void Set(unsigned codingMode, unsigned channelCode, unsigned kbps);
    // The coding mode of an audio kind (RTAV_AUDIO_...).
    static unsigned CodingOf(int32_t audioKind);
    // A bit-rate code outside the listed rates reports a rate of 0.
    static RtavAudioAttributes Decode(uint32_t value);
};

// M_AVFITI, 8 bytes.
class CMAvfiti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 8;
    explicit CMAvfiti(CMAvfit* owner) : m_pMAvfit(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint8_t m_nStiCount = 0;  // as read
    CMAvfit* m_pMAvfit;
};

// M_VOB_STI, 60 bytes: one set of stream attributes shared by the VOBs recorded alike.
class CMVobSti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 60;
    explicit CMVobSti(CMAvfit* owner) : m_pMAvfit(owner) {}
    CMVobSti(CMAvfit* owner, uint16_t video, uint32_t audio)
        : m_wVideoAttr(video), m_nAudioStreams(1), m_dwAudioAttr0(audio), m_pMAvfit(owner)
    {
    }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    unsigned GetNumber() const;

    uint16_t m_wVideoAttr = 0;
    uint8_t m_nAudioStreams = 0;
    uint8_t m_nSubpictureStreams = 0;
    uint32_t m_dwAudioAttr0 = 0;  // low 24 bits
    uint32_t m_dwAudioAttr1 = 0;  // low 24 bits; kept when two audio streams were read
    std::array<uint8_t, 48> m_abSubpictureInfo{};
    CMAvfit* m_pMAvfit;
};

// M_AVFI_GI, 2 bytes: the VOB count.
class CMAvfiGi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 2;
    explicit CMAvfiGi(CMAvfi* owner) : m_pMAvfi(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint16_t m_nVobiCount = 0;  // as read
    CMAvfi* m_pMAvfi;
};

// M_VOB_GI, 23 bytes.
class CMVobGi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 23;
    // Type word bits that announce the optional records behind it.
    static constexpr uint16_t kHasSmli = 0x0080;
    static constexpr uint16_t kHasAgapi = 0x0078;

    CMVobGi(CMVobi* owner, CMVobSti* sti) : m_pSti(sti), m_pMVobi(owner) {}
    // Stamps the recording time with the current time.
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    RecordTime m_recTime;
    uint64_t m_nStartPtm = 0;  // 27 MHz
    uint64_t m_nEndPtm = 0;    // 27 MHz
    CMVobSti* m_pSti;
    uint16_t m_wVobType = 0;
    CMVobi* m_pMVobi;
    uint8_t m_nByte7 = 0;
    // Bytes 21-22: recorders keep a local time zone there; carried from the file read.
    std::array<uint8_t, 2> m_abByte21{};
};

// SMLI, 12 bytes, and AGAPI, 16 bytes: seamless and audio-gap information, carried unchanged.
class CSmli : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 12;
    explicit CSmli(CMVobi* owner) : m_pMVobi(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    CMVobi* m_pMVobi;
    uint64_t m_nPtmA = 0;
    uint64_t m_nPtmB = 0;
};

class CAgapi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 16;
    explicit CAgapi(CMVobi* owner) : m_pMVobi(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    CMVobi* m_pMVobi;
    uint64_t m_nPtmA = 0;
    uint64_t m_nPtmB = 0;
    uint16_t m_wValueA = 0;
    uint16_t m_wValueB = 0;
};

// M_VOBI: one VOB of the movie file.
class CMVobi : public CRtrVmgInformation {
public:
    CMVobi(CMAvfi* owner, CMVobSti* sti) : m_pMAvfi(owner), m_pSti(sti) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;
    // Every movie cell asks this when written, so the position found last is tried first.
    unsigned GetNumber() const;

    std::unique_ptr<CMVobGi> m_pMVobGi;
    CMAvfi* m_pMAvfi;
    std::unique_ptr<CSmli> m_pSmli;
    std::unique_ptr<CAgapi> m_pAgapi;
    std::unique_ptr<CTmapi> m_pTmapi;
    CMVobSti* m_pSti;

private:
    mutable size_t m_nIndexHint = 0;
};

// M_AVFI: the VOB count, one search pointer per VOB (computed when written), the M_VOBIs.
class CMAvfi : public CRtrVmgInformation {
public:
    static constexpr size_t kMaxVobs = 999;

    explicit CMAvfi(CMAvfit* owner) : m_pMAvfit(owner) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // The VOB numbered `number`, null for 0 or a number past the count.
    CMVobi* GetVobi(size_t number) const;
    // A new VOB with attribute set `sti`, placed behind the previous VOB in the movie file.
    CMVobi* AddVobi(CMVobSti* sti);
    // Deletes `vobi`; the VOBs behind it in the movie file move down by its size.
    void RemoveVobi(CMVobi* vobi);
    // The sectors of the movie file that the VOBs describe: the end of the furthest one.
    uint64_t GetDescribedSectors() const;

    CMAvfit* m_pMAvfit;
    NodeList<CMVobi> m_listVobi;
    std::unique_ptr<CMAvfiGi> m_pMAvfiGi;
};

// M_AVFIT: header, the stream attribute sets, the M_AVFI.
class CMAvfit : public CRtrVmgInformation {
public:
    static constexpr size_t kMaxSti = 64;

    explicit CMAvfit(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // The set numbered `number`, null when there is none.
    CMVobSti* GetSti(size_t number) const;
    // The set with this video word and this single audio stream, or null.
    CMVobSti* FindSti(uint16_t video, uint32_t audio) const;
    // The same, added when there is none.
    CMVobSti* FindOrAddSti(uint16_t video, uint32_t audio);
    // Deletes `sti` unless a VOB still uses it; true when it was deleted.
    bool RemoveStiIfUnused(CMVobSti* sti);
    // Where the M_AVFI starts, from M_AVFIT's first byte.
    uint32_t GetMAvfiOffset() const;

    CRtrVmg* m_pRtrVmg;
    NodeList<CMVobSti> m_listSti;
    std::unique_ptr<CMAvfi> m_pMAvfi;
    std::unique_ptr<CMAvfiti> m_pMAvfiti;
};

// S_AVFITI, 8 bytes: four header bytes carried as they are, and the table's end address.
class CSAvfit;
class CSAvfiti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 8;
    explicit CSAvfiti(CSAvfit* owner) : m_pSAvfit(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint32_t m_nEndAddress = 7;
    std::array<uint8_t, 4> m_abHeader{};
    CSAvfit* m_pSAvfit;
};

// S_AVFIT: still pictures, which this system never records; kept as an opaque body.
class CSAvfit : public CRtrVmgInformation {
public:
    explicit CSAvfit(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    CRtrVmg* m_pRtrVmg;
    std::unique_ptr<CSAvfiti> m_pSAvfiti;
    std::vector<uint8_t> m_abBody;  // the bytes behind the header
};
