// The management information of a recording rebuilt from its movie file alone: the VOBs with
// their stream attributes, recording times, times and time maps, and one program per VOB with
// one cell and the cell's start as its one entry point. What only the management files held
// (texts, further entry points, play lists) cannot come back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CRtrVmg;

struct RebuiltRecording {
    std::unique_ptr<CRtrVmg> vmg;  // a new tree: the machine's time zone, no texts
    uint32_t vobs = 0;
    uint64_t duration = 0;        // 27 MHz ticks, the VOBs' together
    uint64_t describedBytes = 0;  // from the movie file's start, what the VOBs hold
    uint64_t droppedBytes = 0;    // behind them
    uint32_t droppedVobus = 0;    // VOBU starts among the dropped bytes
};

// Reads the movie file at `moviePath` (never writing it) into a new tree. VOBs follow each
// other from the file's start up to the first one that cannot be described: its VOBUs do not
// read whole, the stream headers at its start do not tell its streams, or the tables are full
// (999 VOBs, 64 attribute sets); the 99th program takes every VOB left. RTAV_E_NOTHING_RECOVERED
// when not even the first VOB can be described.
RebuiltRecording RebuildFromMovie(const std::wstring& moviePath);
