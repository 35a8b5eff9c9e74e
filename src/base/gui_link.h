#pragma once

#include <atomic>
#include <cstdint>

// What both threads know of the GUI: the protocol it speaks, which chooses
// the form of every reply, and whether it asked for debug text. Shared by
// the main thread and the engine thread, hence atomic. The side to move is
// the engine's position's alone.
//
//   protocol    xboard protocol 1 (until protover says otherwise), xboard protocol 2, or UCI
//   debugText   UCI "debug on": debug text goes out as info strings (off by default)
enum Protocol : int32_t { kXboard1 = 1, kXboard2 = 2, kUci = 3 };

struct GuiLink {
    std::atomic<Protocol> protocol{kXboard1};
    std::atomic<bool> debugText{false};
};

extern GuiLink guiLink;
