// One pass of the multiplexer: pulls access units from every stream, schedules packs under the
// decoder-buffer model, groups them into VOBUs and hands the packs to the output callback in
// large runs. What it leaves behind is the VOBU table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "PackWriter.h"
#include "PassGuard.h"
#include "PesStream.h"
#include "tolvane.h"

class CMultiplexer {
public:
    // Null when the configuration is not one this multiplexer can write.
    static std::unique_ptr<CMultiplexer> Create(const _tagMuxConfig& config);

    // The record handed to the host; its address is the context pointer of the C interface.
    _tagMuxContext m_context{};

    // Output runs filled in turn: a run handed to the output is not touched again while the
    // next kKeptRuns - 1 runs are handed over, so that the host may write it meanwhile.
    static constexpr uint32_t kKeptRuns = 4;

    enum class Result { Done, OutputFailed, AlreadyRun, UnitTooLarge, Runaway };
    Result Encode();

private:
    // What the VOBU table and the RDI fix-ups need of one VOBU, kept while it is written.
    struct VobuSummary {
        uint32_t firstPack = 0;
        int64_t startPts = CPesStream::kNoTime;  // smallest PTS of its pictures
        uint32_t firstIntraEnd = 0;              // packs through the first I frame's last byte, RDI = 1
        bool atEntryPoint = false;               // it begins at a group or an I picture
        int64_t groupTicksBefore = 0;            // playback of its group's pictures before it
        size_t rdiSlot = 0;                      // index in the pending run while the RDI pack is there
        bool rdiPending = false;
        int64_t ticks = 0;            // playback time of its pictures so far
        int64_t candidateTicks = 0;   // the same at the last picture where it could have ended
        uint32_t candidatePacks = 1;
    };

    CMultiplexer(const _tagMuxConfig& config, std::vector<CPesStream> streams);

    bool Stopped() const { return m_result != Result::Done; }
    void Stop(Result why);
    void PrimeStreams();
    bool Admit(CPesStream& stream);
    bool AllEnded() const;
    CPesStream* ChooseStream();
    bool IsEligible(CPesStream& stream) const;
    void AdvanceToNextChange();
    void DrainBuffers();

    void WritePesPack(CPesStream& stream);
    void OnUnitStart(CPesStream& stream);
    void OnUnitEnd(CPesStream& stream);
    void NextUnit(CPesStream& stream);
    bool StartsVobu(const CPesStream& video);
    static bool IsEntryPoint(const CPesStream& video);
    int64_t ShareOfGroup(const VobuSummary& vobu) const;

    void StartVobu(const CPesStream& video);
    void PatchRdi(VobuSummary& vobu);
    Pack& NewPack();
    void CompletePack();
    void FlushRun();
    void BuildVobuTable();

    int64_t Scr() const { return m_nScrBase + Ps::TicksForPacks(m_nPacksSinceBase); }

    _tagMuxConfig m_config;
    std::vector<CPesStream> m_streams;
    std::vector<uint8_t> m_systemHeader;
    size_t m_nRdiData = 0;
    RecordTime m_recorded;

    int64_t m_nShift = 0;
    int64_t m_nScrBase = 0;
    int64_t m_nPacksSinceBase = 0;
    uint32_t m_nPacks = 0;  // packs written in this pass, the one being built excluded
    bool m_bRun = false;
    Result m_result = Result::Done;
    CPassGuard m_guard;
    bool m_bTrackIntra = false;  // the VOBU's first I frame is being written
    int64_t m_nLastEnd = 0;
    int64_t m_nGroupTicks = 0;      // playback of the pictures since the last group or I picture
    int64_t m_nLastGroupTicks = 0;  // ... of the group before it

    std::vector<VobuSummary> m_vobus;
    std::unique_ptr<Pack[]> m_runs;  // kKeptRuns runs of kPendingPacks
    size_t m_nRun = 0;               // the run being filled
    Pack* m_pending;                 // its packs, not yet handed to the output
    size_t m_nPending = 0;

    std::vector<_tagMuxVobu> m_entries;
    _tagMuxVobuTable m_table{};
};
