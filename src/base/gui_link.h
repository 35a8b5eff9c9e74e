#pragma once

#include <atomic>
#include <cstdint>

// What both threads know of the GUI: the protocol it speaks, which chooses
// the form of every reply, and whether it asked for debug text. Shared by
// the main thread and the engine thread, hence atomic. The side to move is
// the engine's position's alone.
//
//   protocol    1 xboard protocol 1, 2 xboard protocol 2, 3 UCI
//   debugText   UCI "debug on": debug text goes out as info strings (off by default)
struct GuiLink {
    std::atomic<int32_t> protocol;
    std::atomic<bool> debugText;
};

enum Protocol : int32_t { kXboard1 = 1, kXboard2 = 2, kUci = 3 };

extern GuiLink guiLink;
