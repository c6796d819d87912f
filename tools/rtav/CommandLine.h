// What the commands' parsers share, wherever a command is defined (Tool.cpp holds them).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "Commands.h"

namespace rtavtool {

// The help of a DIR argument.
extern const char* const kFolderHelp;
// Plain decimal digits that fit an int.
extern const CLI::Validator kNumber;
// "" for a time as ParseTime takes it, else why not.
std::string TimeCheck(const std::string& text);
// --maker and --maker-data, into `maker`.
void AddMakerOptions(CLI::App* command, MakerOptions& maker);

}  // namespace rtavtool
