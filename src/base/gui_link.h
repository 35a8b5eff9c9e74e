#pragma once

#include <atomic>
#include <cstdint>

// What both threads know of the GUI: the protocol it speaks, which chooses
// the form of every reply, and the side to move as the front end counts it.
// Shared by the main thread and the engine thread, hence atomic.
//
//   protocol    1 xboard protocol 1, 2 xboard protocol 2, 3 UCI
//   sideToMove  1 white, 0 black; flipped on every forwarded move and, under
//               protocol 1, by the engine thread after it announces its move
struct GuiLink {
    std::atomic<int32_t> protocol;
    std::atomic<int32_t> sideToMove;
};

enum Protocol : int32_t { kXboard1 = 1, kXboard2 = 2, kUci = 3 };

extern GuiLink guiLink;
