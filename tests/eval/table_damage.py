"""Ways to damage a copy of a compressed Gaviota table, for the damaged-tables
test and benchmark. A compressed table starts with a 40-byte header whose
word 8 is the offset of its first block; the block offsets follow from byte
40 up to there, the last one the file's size. Each function changes the file
at `path` in place."""

import os
import struct
import zlib

HEADER_SIZE = 40
# A cp3 block is one byte of the library's own, then a zlib stream of one
# byte per position: the distance in moves from bit 2 up, the result in the
# low bits (1 a mate). Flipping bit 2 of such a byte moves the distance by
# one move, two plies, and leaves the result alone.
CP3_BLOCK_PREFIX = 1
DISTANCE_BIT = 4
MATE_FLAGS = 1
RESULT_MASK = 3


def read(path):
    with open(path, "rb") as handle:
        return bytearray(handle.read())


def write(path, data):
    with open(path, "wb") as handle:
        handle.write(data)


def block_offsets(data):
    """The offsets of a table's blocks, the file's size last."""
    first = struct.unpack_from("<10I", data)[8]
    return [struct.unpack_from("<I", data, at)[0] for at in range(HEADER_SIZE, first, 4)]


def zero_block(path, block):
    """Zeroes block number `block` (negative from the end) behind an intact index."""
    data = read(path)
    offsets = block_offsets(data)
    start, end = offsets[:-1][block], offsets[1:][block]
    data[start:end] = bytes(end - start)
    write(path, data)


def flip_byte(path, offset):
    data = read(path)
    data[offset] ^= 0xFF
    write(path, data)


def truncate(path, size):
    with open(path, "r+b") as handle:
        handle.truncate(size)


def swap(first, second):
    os.rename(first, first + ".swap")
    os.rename(second, first)
    os.rename(first + ".swap", second)


def write_blocks(path, header, blocks):
    """Writes a table of the header's first 40 bytes and these blocks, with a new index."""
    first = HEADER_SIZE + 4 * (len(blocks) + 1)
    offsets = [first]
    for block in blocks:
        offsets.append(offsets[-1] + len(block))
    write(path, header[:HEADER_SIZE] + b"".join(struct.pack("<I", at) for at in offsets) + b"".join(blocks))


def change_distance(path, block):
    """In a cp3 table, moves the distance of the first mate of block number
    `block` that is at least two moves away by one move, and writes the block
    recompressed: the file stays sound and only that distance is wrong."""
    data = read(path)
    offsets = block_offsets(data)
    blocks = [data[start:end] for start, end in zip(offsets, offsets[1:])]
    prefix, stream = blocks[block][:CP3_BLOCK_PREFIX], blocks[block][CP3_BLOCK_PREFIX:]
    entries = bytearray(zlib.decompress(stream))
    entry = next(at for at, value in enumerate(entries)
                 if value & RESULT_MASK == MATE_FLAGS and value >> 2 >= 2)
    entries[entry] ^= DISTANCE_BIT
    blocks[block] = prefix + zlib.compress(bytes(entries), 9)
    write_blocks(path, data, blocks)
