// The edits beyond deletion on the command line: `rtav rename`, `rtav playlist create|add|remove|
// move|delete|show` and `rtav entry add|remove` (docs/cli.md).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <utility>
#include <vector>

namespace rtavtool {

// Commands and what runs each when it was parsed.
using CommandList = std::vector<std::pair<CLI::App*, std::function<int()>>>;

// Adds the commands to `app`, each with its function in `commands`.
void AddReshapeCommands(CLI::App& app, CommandList& commands);

}  // namespace rtavtool
