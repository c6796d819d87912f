// The handle object: one recording job, one management-information tree, and the editing
// cursor over that tree.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "api/ManagementRead.h"
#include "api/MovieLayout.h"
#include "api/RecordingFiles.h"
#include "platform/RecordingLock.h"
#include "rtav/rtav.h"

class CRtrVmg;
class CPgc;
class CPgci;
class CPgi;
class CCi;
class CMCEpi;

class CBrisol {
public:
    CBrisol();
    virtual ~CBrisol();
    CBrisol(const CBrisol&) = delete;
    CBrisol& operator=(const CBrisol&) = delete;

    // Builds the empty management-information tree (ordinal 1).
    void Init();

    // Recording (ordinals 3, 4, 5).
    void AddProgram(const RtavProgramInfo* program, const RtavSourceInfo* source);
    void WriteRecording(const RtavManufacturerInfo* maker, const wchar_t* destination, RtavProgressProc progress,
                        intptr_t value);
    void DeleteRecording();
    // Decides the character set of the recording a write adds to, before anything is written;
    // RTAV_E_TEXT_UNREPRESENTABLE when it cannot hold every text of the job.
    void SettleCharSet(bool existing);
    bool TreeHoldsJobTexts() const;

    // Editing (ordinals 11 to 18, 21 to 23).
    void OpenRecording(const wchar_t* folder);
    // Saves the management files when a deletion changed them; with `compact`, also takes the
    // removed VOBs' sectors out of the movie file.
    void SaveRecording(bool compact);
    // The free space SaveRecording(true) needs now.
    uint64_t CompactionSpace();
    void GetPgcCounts(int pgc, int* programs, int* cells);
    void GetProgramInfo(int pgc, int program, RtavProgramRecord* record);
    void GetCellInfo(int pgc, int program, int cell, RtavCellRecord* record);
    void GetEntryPointInfo(int pgc, int program, int cell, int entryPoint, RtavEntryPointRecord* record);
    void GetVobInfo(int vob, RtavVobRecord* record);
    void GetVobStreamInfo(int streamInfo, RtavVobStreamRecord* record);
    void FindVobu(int vob, uint64_t* time, RtavVobuRecord* record);
    void GetPlaylistCount(int* count);
    void GetPlaylistInfo(int playlist, RtavPlaylistRecord* record);
    // Whole texts into host buffers (functions exported by name); RTAV_ERROR_INSUFFICIENT_BUFFER
    // when one does not fit, after both buffers were filled as far as they go.
    void GetProgramTexts(int pgc, int program, std::span<char> primary, std::span<char> secondary);
    void GetPlaylistTexts(int playlist, std::span<char> primary, std::span<char> secondary);
    // How the management information was read, and what it declares (functions exported by
    // name).
    void GetRecordingInfo(RtavRecordingRecord* record) const;
    void GetReadNotes(std::span<char> buffer, size_t* length) const;
    void GetRecordingFile(int file, std::span<char> buffer, size_t* length) const;

    // Rebuilds the management files of the recording in `folder` from its movie file and takes
    // the rebuilt tree, as opened (RtavRepair).
    void RepairRecording(const wchar_t* folder, uint32_t flags, const RtavManufacturerInfo* maker,
                         RtavRepairReport* report);

    // Deletions (ordinals 19, 20, 24).
    void DeleteCell(int pgc, int program, int cell, const RtavManufacturerInfo* maker);
    void DeleteProgram(int pgc, int program, const RtavManufacturerInfo* maker);
    void DeletePlaylist(int playlist, const RtavManufacturerInfo* maker);

    // Texts, play lists and entry points (functions exported by name). As with the deletions,
    // every check of an edit comes before its first change, and the first change takes the
    // handle's hold on the recording. A null text is left as it was (empty for a new play list).
    void SetProgramTexts(int pgc, int program, const char* primary, const char* secondary,
                         const RtavManufacturerInfo* maker);
    void SetPlaylistTexts(int playlist, const char* primary, const char* secondary, const RtavManufacturerInfo* maker);
    // The new play list's number.
    int CreatePlaylist(std::span<const RtavPlaylistItem> items, const char* primary, const char* secondary,
                       const RtavManufacturerInfo* maker);
    // Inserts the items' cells before cell `position` of the play list (from 1; 0 or the count + 1
    // appends them).
    void AddPlaylistItems(int playlist, int position, std::span<const RtavPlaylistItem> items,
                          const RtavManufacturerInfo* maker);
    void RemovePlaylistItem(int playlist, int position, const RtavManufacturerInfo* maker);
    void MovePlaylistItem(int playlist, int from, int to, const RtavManufacturerInfo* maker);
    // The new entry point's number in its cell.
    int AddEntryPoint(int pgc, int program, int cell, uint64_t time, const RtavManufacturerInfo* maker);
    void RemoveEntryPoint(int pgc, int program, int cell, int entryPoint, const RtavManufacturerInfo* maker);

    // The cursor: each level selects the one above with the same numbers first, and searches
    // its own list only when its number changed.
    void SelectPgc(int pgc);
    void SelectProgram(int pgc, int program);
    void SelectCell(int pgc, int program, int cell);
    void SelectEntryPoint(int pgc, int program, int cell, int entryPoint);
    // A host's 1-based list number, whole: a negative one is refused (87), so that no number
    // wraps around into another.
    static size_t ListNumber(int number);
    // Entry points are counted in 16 bits: a larger number can never name one.
    static constexpr int kMaxEntryPointNumber = 0xFFFF;
    // The cursor levels, top down; ResetCursor forgets the given level and every level below it
    // (also for whoever replaces or prunes the tree the cursor points into).
    enum class CursorLevel { Pgc, Program, Cell, EntryPoint };
    void ResetCursor(CursorLevel level);
    void ReleaseItemText(int itemText);
    // Puts `vmg` in place of the tree: the cursor is reset and the job's programs are linked to
    // the new tree, so that nothing points into the old one.
    void AdoptTree(std::unique_ptr<CRtrVmg> vmg);
    // Puts a freshly initialised, empty tree in place.
    void ResetTree();
    static std::unique_ptr<CRtrVmg> NewTree();
    // Links the job's programs to the tree's Original PGC (after the tree's tables were replaced).
    void LinkJobToTree();
    // The first change of an opened recording takes the handle's hold on it: refused while
    // another writer or editor holds it, when the management files are no longer as they were
    // read, when VR_MANGR.IFO or VR_MANGR.BUP is a link, or when the tree was read without a
    // damaged optional table (RTAV_E_DAMAGED_TABLE). Saving the change releases it.
    void LockForChange();
    // Refuses a change to a tree read without a damaged optional table, which saving would lose.
    void RefuseChangeOfPartialTree() const;
    // After a change: the tree is to be saved, with the host's manufacturer record.
    void StoreChange(const RtavManufacturerInfo* maker);
    // RTAV_E_PROGRAM_PROTECTED for a protected program (null: none, as in a user-defined PGC).
    static void CheckNotProtected(const CPgi* program);
    // A host's UTF-8 text (null for none) that some character set of the format holds whole: 87
    // when it takes more than 64 bytes in every set that holds it, RTAV_E_TEXT_UNREPRESENTABLE
    // when none holds it. Whether the recording's own set does is checked where that is known.
    static std::wstring StorableText(const char* utf8);
    // Replaces the tree with the recording's management information as m_read finds it.
    void ReadManagement();
    // Takes the VOBs' sectors as the tree describes them, after the tree was read or written.
    void RememberMovieLayout();
    // Completes or undoes an edit that a killed process left in the recording (see EditJournal).
    void RecoverInterruptedEdit();

    std::unique_ptr<CRtrVmg> m_pVmg;
    CBrisol* m_pSelf = nullptr;
    // The code of the handle's last call and the particulars of its failure (RtavGetLastErrorText).
    uint32_t m_nLastCode = 0;
    std::string m_strLastDetail;
    std::vector<std::unique_ptr<CPgc>> m_programs;
    // The recording last written or opened (its folder empty before either).
    RecordingFiles::Paths m_files;
    // The editing hold on its folder (writes and RtavDeleteRecording hold theirs for the call),
    // and how the handle last read or wrote its management files.
    RecordingLock m_lock;
    CManagementRead m_read;
    // The movie file as the tree last described it on the disk, and the VOBs removed since.
    CMovieLayout m_movieLayout;

    int m_bModified = 0;
    int m_nCurPgc = -1;
    CPgci* m_pCurPgci = nullptr;
    int m_nCurProgram = 0;
    CPgi* m_pCurPgi = nullptr;
    int m_nCurCell = 0;
    CCi* m_pCurCi = nullptr;
    int m_nCurEntryPoint = 0;
    CMCEpi* m_pCurEpi = nullptr;
};
