// One multiplexing pass: the component's configuration, the pass's streams, its output and the
// first failure its callbacks saw. Everything happens inside the component's encode call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/BackgroundWriter.h"
#include "io/OutputStream.h"
#include "io/ProgressCallback.h"
#include "mux/MuxDll.h"
#include "mux/MuxStream.h"
#include "rtav/rtav.h"
#include "tolvane/tolvane.h"

class CMux {
public:
    explicit CMux(CMuxDll& dll = CMuxDll::Instance());
    virtual ~CMux();
    CMux(const CMux&) = delete;
    CMux& operator=(const CMux&) = delete;

    // Binds the component and starts from a clean configuration.
    void Prepare();
    void SetMode(uint32_t mode) { m_config.mode = mode; }
    // Where the packs go. In the background, they are written by a thread of the pass's own
    // while the pass goes on, where the component keeps its runs for it (see keptRuns in
    // tolvane.h), else in the component's call; either way Run returns once every write has
    // ended, and the output is used by one thread at a time.
    enum class Writing { InCall, InBackground };
    void SetOutput(COutputStream* output, Writing writing = Writing::InCall)
    {
        m_pOutput = output;
        m_writing = writing;
    }
    // The recording time of the pass's RDI packs; without it, the local time when the pass starts.
    void SetRecordingTime(const RtavSystemTime& time) { m_recordingTime = time; }
    void AddStream(CMuxStream* stream);
    // Runs the pass; raises the first failure of the pass.
    void Run(IMuxProgressCallback* progress);
    // The component's VOBU table after Run in mode 4; null otherwise.
    _tagMuxVobuTable* GetVobuTable() const;
    void Release();

    // Work that completes no picture: source bytes an input read while looking for its next
    // unit. Every kReportBytes of such work (output written included) the progress function
    // hears the last count again, so that an abort is seen whatever the source holds; raises
    // the pass's error once it failed or was aborted.
    void NoteSourceBytes(uint64_t bytes);
    static constexpr uint64_t kReportBytes = 4u << 20;

    static void MUX_CALL OnInput(void* user, _tagMuxAccessUnit* record);
    static int MUX_CALL OnOutput(void* context);

    uint32_t GetError() const { return m_dwError; }
    int GetPictureCount() const { return m_nPictures; }

private:
    // Runs the component, writing in the background where asked and possible; returns its result.
    int Encode();
    void ReportPicture();
    // Counts `bytes` of work; false once the pass has failed.
    bool KeepWorking(uint64_t bytes);
    void BuildStreamDescs();
    // Keeps the pass's first failure, with its particulars for RtavGetLastErrorText.
    void StoreError(uint32_t code, std::string detail = {})
    {
        if (m_dwError)
            return;
        m_dwError = code;
        m_strErrorDetail = std::move(detail);
    }
    // StoreError for the exception being handled (call it only inside a catch block): its code
    // and particulars, or `fallback` for one of another layer.
    void StoreCurrentException(uint32_t fallback) noexcept;
    [[noreturn]] void RaiseStoredError() const;

    CMuxDll& m_dll;
    _tagMuxContext* m_pContext = nullptr;
    _tagMuxConfig m_config{};
    _tagMuxOption m_option{};
    COutputStream* m_pOutput = nullptr;
    Writing m_writing = Writing::InCall;
    CBackgroundWriter* m_pWriter = nullptr;  // while Encode writes in the background
    std::optional<RtavSystemTime> m_recordingTime;
    std::vector<CMuxStream*> m_streams;
    std::vector<_tagMuxStreamDesc> m_streamDescs;
    uint32_t m_dwError = 0;
    std::string m_strErrorDetail;  // of m_dwError, where the failure told any
    IMuxProgressCallback* m_pProgress = nullptr;
    int m_nPictures = 0;
    uint64_t m_nUnreportedBytes = 0;  // work since the last report
    bool m_bSomeMpeg2 = false;
};
