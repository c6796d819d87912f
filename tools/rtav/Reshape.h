// The edits beyond deletion, each a function over its parsed options (ReshapeCommands.cpp parses
// them). Each opens the recording, makes its change, saves it and prints what changed, as text
// or, with `json`, as one JSON document (docs/cli.md).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Library.h"
#include "Maker.h"
#include "Recording.h"
#include "rtav/rtav.h"

namespace rtavtool {

// The options every edit takes.
struct EditOptions {
    std::string folder;
    MakerOptions maker;
    bool json = false;
};

struct RenameOptions {
    EditOptions edit;
    std::optional<int> program;
    std::optional<int> playlist;
    std::optional<std::string> title;  // the second text
    std::optional<std::string> label;  // the first text, printable ASCII
};

// An ITEM argument: `P`, `P.C` or `P.C@START-END`.
RtavPlaylistItem ParsePlaylistItem(const std::string& text);

struct PlaylistOptions {
    EditOptions edit;
    int playlist = 0;
    std::vector<std::string> items;
    std::optional<int> at;  // add: before this cell; none: at the end
    int position = 0;       // remove: POSITION; move: FROM
    int to = 0;        // move: TO
    std::optional<std::string> title;
    std::optional<std::string> label;
};

struct EntryOptions {
    EditOptions edit;
    int program = 0;
    int cell = 0;
    std::string time;  // add
    int entry = 0;     // remove
};

// An opened recording with the manufacturer record of its edit.
class EditSession {
public:
    explicit EditSession(const EditOptions& options);
    RtavHandle get() const { return m_recording.get(); }
    const RtavManufacturerInfo* maker() const { return m_maker.get(); }
    // What the recording holds now.
    Recording Read() const;
    // Saves the change (RtavClose); the handle still answers queries afterwards.
    void Save() { m_recording.Close(); }

private:
    std::string m_folder;
    MakerRecord m_maker;
    OpenRecording m_recording;
};

// Throws UsageError unless `label` is printable ASCII, which readers show as stored.
void CheckLabel(const std::string& label);

void RunRename(const RenameOptions& options);
void RunPlaylistCreate(const PlaylistOptions& options);
void RunPlaylistAdd(const PlaylistOptions& options);
void RunPlaylistRemove(const PlaylistOptions& options);
void RunPlaylistMove(const PlaylistOptions& options);
void RunPlaylistDelete(const PlaylistOptions& options);
void RunPlaylistShow(const PlaylistOptions& options);
void RunEntryAdd(const EntryOptions& options);
void RunEntryRemove(const EntryOptions& options);

}  // namespace rtavtool
