#pragma once

#include <cstdint>

// Hash-key tables. Shared: filled once by initHashKeys (declared in
// position.h) at start-up and read-only afterwards, for every search worker.
//
//   epKey           by en-passant file
//   castleKey       by the whole castling-rights byte (entry 0 included)
//   pieceSquareKey  [piece code][square]; codes 12-15 key castling, promotion
//                   and en-passant moves; slots 64-127 are generated, never read
//   castleFileKey   by castling index and the file of its rook: XORed in
//                   with the right; 0 for the standard rook's file (h for
//                   the king's side, a for the queen's), so that standard
//                   positions keep their keys
//   sideKey         XORed in when black is to move

extern uint64_t epKey[8];
extern uint64_t castleKey[16];
extern uint64_t pieceSquareKey[16][128];
extern uint64_t castleFileKey[4][8];

constexpr uint64_t sideKey = 0x21D420B884CD6731ULL;
