// The handle object: one recording job, one management-information tree, and the editing
// cursor over that tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/MovieLayout.h"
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

    // Deletions (ordinals 19, 20, 24).
    void DeleteCell(int pgc, int program, int cell, const RtavManufacturerInfo* maker);
    void DeleteProgram(int pgc, int program, const RtavManufacturerInfo* maker);
    void DeletePlaylist(int playlist, const RtavManufacturerInfo* maker);

    // The cursor: each level selects the one above with the same numbers first, and searches
    // its own list only when its number changed.
    void SelectPgc(int pgc);
    void SelectProgram(int pgc, int program);
    void SelectCell(int pgc, int program, int cell);
    void SelectEntryPoint(int pgc, int program, int cell, int entryPoint);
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
    // Takes the VOBs' sectors as the tree describes them, after the tree was read or written.
    void RememberMovieLayout();
    static void DecodeVideoAttributes(uint16_t word, RtavVideoAttributes* out);
    static void DecodeAudioAttributes(uint32_t value, RtavAudioAttributes* out);

    std::unique_ptr<CRtrVmg> m_pVmg;
    CBrisol* m_pSelf = nullptr;
    std::vector<std::unique_ptr<CPgc>> m_programs;
    std::wstring m_strFolder;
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

    // List searches the cursor made, so that tests can see a repeated call make none.
    unsigned m_nCursorSearches = 0;
};
