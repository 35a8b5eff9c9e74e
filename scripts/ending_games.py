"""Endings played out from a start position against stockfish, which also
keeps the rules: it gives the position after the moves (its FEN, whether the
side to move is in check, how many legal moves it has), so that a game ends
in mate, stalemate, the 50-move rule, a third repetition or at a ply limit.
The engine under test plays one side through a function that takes the
start FEN and the moves so far and returns its move (Quillon.move for
Quillon under UCI)."""

import re
import subprocess

STOCKFISH = "/usr/games/stockfish"
MAX_PLIES = 300  # a game this long ends unfinished
RULE_PLIES = 100  # the 50-move rule


class UciProcess:
    """A UCI engine process: lines in, lines read up to one that starts with
    a prefix, and an end that leaves nothing running."""

    def __init__(self, argv):
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, *lines):
        for line in lines:
            self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_until(self, prefix):
        lines = []
        for line in self.process.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        raise RuntimeError(f"{self.process.args[0]} ended")

    def close(self):
        self.send("quit")
        try:
            self.process.wait(timeout=10)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


class Stockfish(UciProcess):
    """Stockfish on one thread, without tables: the opponent and the referee."""

    def __init__(self, movetime_ms=100):
        self.movetime = movetime_ms
        super().__init__([STOCKFISH])
        self.send("uci", "setoption name Threads value 1", "isready")
        self.read_until("readyok")

    def position(self, start, moves):
        self.send(f"position fen {start}" + (" moves " + " ".join(moves) if moves else ""))

    def state(self, start, moves):
        """The FEN after the moves, whether the side to move is in check, and its number of legal moves."""
        self.position(start, moves)
        self.send("d", "go perft 1")
        lines = self.read_until("Nodes searched")
        fen = next(line[5:] for line in lines if line.startswith("Fen: "))
        checkers = next(line for line in lines if line.startswith("Checkers:"))[len("Checkers:"):].strip()
        return fen, bool(checkers), int(lines[-1].split()[-1])

    def best_move(self, start, moves):
        self.position(start, moves)
        self.send(f"go movetime {self.movetime}")
        return self.read_until("bestmove")[-1].split()[1]


class Quillon(UciProcess):
    """Quillon under UCI without its book, with the Syzygy tables of `tables` ("" for none)."""

    def __init__(self, engine, tables, movetime_ms=200):
        self.movetime = movetime_ms
        super().__init__([engine, "-b0"])
        self.send("uci", f"setoption name SyzygyPath value {tables}", "isready")
        self.read_until("readyok")

    def move(self, start, moves):
        self.send(f"position fen {start}" + (" moves " + " ".join(moves) if moves else ""),
                  f"go movetime {self.movetime}")
        return self.read_until("bestmove")[-1].split()[1]

    def search(self, fen, movetime_ms):
        """The lines of a search of the position, up to its bestmove."""
        self.send("ucinewgame", f"position fen {fen}", f"go movetime {movetime_ms}")
        return self.read_until("bestmove")


def play(engine_move, start, stockfish, max_plies=MAX_PLIES):
    """Plays the ending, the engine on the side to move of `start`; the end
    ("mate", "stalemate", "50-move rule", "repetition", "unfinished"), the
    side that was mated if any, and the moves."""
    engine_side = start.split()[1]
    moves, seen = [], {}
    while len(moves) < max_plies:
        fen, in_check, legal = stockfish.state(start, moves)
        side = fen.split()[1]
        if legal == 0:
            return ("mate" if in_check else "stalemate"), (side if in_check else None), moves
        if int(fen.split()[4]) >= RULE_PLIES:
            return "50-move rule", None, moves
        key = " ".join(fen.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] >= 3:
            return "repetition", None, moves
        move = engine_move(start, moves) if side == engine_side else stockfish.best_move(start, moves)
        if not re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", move or ""):
            return f"no move ({move})", None, moves
        moves.append(move)
    return "unfinished", None, moves


def engine_won(result, start):
    """Whether the game ended in the mate of the side that did not start."""
    end, mated, _ = result
    return end == "mate" and mated is not None and mated != start.split()[1]
