"""The 960 start positions of Chess960 by their standard numbers (0-959, 518 the standard start)."""

# Files of the two knights among the five squares the bishops and the queen leave, by the number's digit.
KNIGHT_FILES = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def back_rank(number):
    """White's back rank of start position `number`, a to h, in capitals."""
    rank = [None] * 8
    number, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    number, dark = divmod(number, 4)
    rank[2 * dark] = "B"
    number, queen = divmod(number, 6)
    empty = [f for f in range(8) if rank[f] is None]
    rank[empty[queen]] = "Q"
    empty = [f for f in range(8) if rank[f] is None]
    for index in KNIGHT_FILES[number]:
        rank[empty[index]] = "N"
    for file, piece in zip([f for f in range(8) if rank[f] is None], "RKR"):
        rank[file] = piece
    return "".join(rank)


def start_fen(number, shredder=False):
    """FEN of start position `number`; castling as KQkq (X-FEN) or as the rooks' files (Shredder-FEN)."""
    rank = back_rank(number)
    if shredder:
        files = [chr(ord("a") + f) for f, piece in enumerate(rank) if piece == "R"]
        rights = files[1].upper() + files[0].upper() + files[1] + files[0]
    else:
        rights = "KQkq"
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1" % (rank.lower(), rank, rights)


if __name__ == "__main__":
    # The EPD of every start position (bench/openings960.epd): tools/chess960.py > bench/openings960.epd
    for number in range(960):
        print('%s id "%d";' % (" ".join(start_fen(number).split()[:4]), number))
