#pragma once
// Lines typed at a terminal, read with GNU readline: editing, Up and Down through the lines
// typed earlier in the session, Ctrl+D to end. Only velmora-cli's main links it.

#include "cli/linereader.h"

#include <memory>

namespace cli {

// The typed lines when standard input is a terminal and a terminal on standard output or
// standard error can show the editing; nothing otherwise (a pipe or a file is read as it is).
std::unique_ptr<LineSource> OpenTerminalLines();

} // namespace cli
