/*
 * Fills the hash-key tables from the C library's generator with a fixed seed, so on one library
 * each run gets the same keys; the order of the fills is therefore part of what every key becomes.
 */
#include "board/keys.h"

#include <cstdlib>

#include "board/position.h"

uint64_t epKey[8];
uint64_t castleKey[16];
uint64_t pieceSquareKey[16][128];
uint64_t castleFileKey[4][8];

namespace {

uint64_t nextKey() {
    uint64_t r1 = uint64_t(std::rand()), r2 = uint64_t(std::rand()), r3 = uint64_t(std::rand());
    return r1 ^ r2 << 15 ^ r3 << 30;
}

}  // namespace

void initHashKeys() {
    std::srand(1);  // the generator's initial state, whatever ran before
    for (uint64_t& key : epKey) key = nextKey();
    for (uint64_t& key : castleKey) key = nextKey();
    for (auto& code : pieceSquareKey)
        for (uint64_t& key : code) key = nextKey();
    for (int index = 0; index < 4; ++index)
        for (int file = 0; file < 8; ++file) castleFileKey[index][file] = nextKey();
    // Zeroed after the draws, so the other entries keep their values.
    for (int index = 0; index < 4; ++index) castleFileKey[index][index % 2 == 0 ? 7 : 0] = 0;
}
