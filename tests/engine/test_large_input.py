"""Oversized input and long games through the engine binary: lines of 4095
and 10000 characters, one past the longest line read, 600 tokens, an
opponent name and a result comment of 3000 characters, position commands
with 600 and 2101 moves, xboard games past the 2048 plies the game record
first holds, take-backs after them and bursts of hundreds of commands.
After each case the engine answers ping and, where the position must not
change, perft shows the same count. Cases run through the transcript
runner's engine driver; the argument is the build folder. Where stockfish is
installed it confirms that the engine's move after a long game is legal."""

import os
import re
import shutil
import subprocess
import sys
import unittest
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402
from transcript import expect, expect_match, send  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
SHUFFLE = ["g1f3", "g8f6", "f3g1", "f6g8"]  # four plies that come back to the start
MAX_LINE = 4 << 20  # the longest line the engine reads
STOCKFISH = shutil.which("stockfish") or shutil.which("stockfish", path="/usr/games")


def perft_line(depth, leaves, mark=""):
    return ("regex", re.compile(rf"{mark}{depth}\t\d+\.\d \t +{leaves} +\d+k"), 0)


def no_refusal(pattern=r"Illegal move.*|.*we have a problem.*"):
    """No output line until the next expectation refuses a move."""
    return ("absent", re.compile(pattern), 0)


def still_alive(tag, start_perft=20, mark=""):
    """The engine answers ping, and perft 1 counts the expected moves; under
    UCI (mark "info string ") these answers come as info strings."""
    return [send(f"ping {tag}"), expect(f"{mark}pong {tag}"), send("perft 1"), perft_line(1, start_perft, mark)]


UCI_TEXT = "info string "
UCI_REFUSAL = r"info string (Error|Illegal move).*|.*we have a problem.*"  # no_refusal under UCI


def shuffle(count):
    return [SHUFFLE[i % 4] for i in range(count)]


def open_game(plies):
    """1. e4 e5, then knights shuffling: a legal game of any length without captures."""
    return ["e2e4", "e7e5"] + shuffle(plies - 2)


def own_squares(moves):
    """Squares of the side to move's pieces after a game without captures or castling."""
    colour = {f"{f}{r}": c for f in "abcdefgh" for r, c in (("1", "w"), ("2", "w"), ("7", "b"), ("8", "b"))}
    for move in moves:
        colour[move[2:4]] = colour.pop(move[:2])
    side = "w" if len(moves) % 2 == 0 else "b"
    return {square for square, c in colour.items() if c == side}


def stockfish_moves(moves):
    """The legal moves after the game as stockfish lists them; None without stockfish."""
    if not STOCKFISH:
        print("stockfish not installed: the engine's move is checked for its side only", file=sys.stderr)
        return None
    script = f"position startpos moves {' '.join(moves)}\ngo perft 1\nquit\n"
    out = subprocess.run([STOCKFISH], input=script, capture_output=True, text=True, timeout=30).stdout
    return set(re.findall(r"^([a-h][1-8][a-h][1-8][qrbn]?): 1$", out, re.M))


class LargeInput(unittest.TestCase):
    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)  # the driver leaves the engine's output pipe to the collector

    def run_case(self, steps, timeout=30, args=()):
        """Runs the steps; returns the engine's output lines."""
        case = transcript.Case(self.id(), 0)
        case.steps = steps
        case.timeout = timeout
        case.args = list(args)
        failures, lines = transcript.run_case(ENGINE, case)
        if failures:
            shown = "\n".join(f"{d} {t[:200]}" for d, t in lines[-60:])
            self.fail("\n".join(failures) + "\nlast lines of the transcript:\n" + shown)
        return [text for direction, text in lines if direction == "<"]

    def assert_move_after(self, moves, output, prefix):
        """The one move line of the output with this prefix is a legal move of the side to move."""
        played = [line[len(prefix):].split()[0] for line in output if line.startswith(prefix)]
        self.assertEqual(len(played), 1, played)
        move = played[0]
        self.assertIn(move[:2], own_squares(moves), f"{move} is no move of the side to move")
        legal = stockfish_moves(moves)
        if legal is not None:
            self.assertIn(move, legal)
        return move

    def test_a_line_of_4095_characters_is_one_read(self):
        line = "ping " + "x" * 4090
        self.assertEqual(len(line), 4095)
        steps = [send("force"), send(line), expect("pong " + "x" * 1018)]
        steps += [("absent", re.compile(r"Error.*"), 0)] + still_alive(1)
        self.run_case(steps)

    def test_a_line_of_10000_characters_is_one_command(self):
        line = "ping " + "x" * 9995
        steps = [send("force"), send(line), expect("pong " + "x" * 1018), no_refusal(r"Error.*")] + still_alive(2)
        self.run_case(steps)

    def test_a_line_past_the_longest_is_refused_whole(self):
        line = "position startpos moves " + "g1f3 " * (MAX_LINE // 5)
        self.assertGreater(len(line), MAX_LINE)
        steps = [send("uci"), expect("uciok"), send("position startpos moves e2e4"), send(line)]
        steps += [expect(UCI_TEXT + "Error (line too long): " + line[:64])]
        steps += [send("perft 1"), perft_line(1, 20, UCI_TEXT)]
        steps += [send("go depth 1"), expect_match(r"bestmove [a-h][78][a-h][1-8].*")]
        steps += [send("position startpos")] + still_alive(8, mark=UCI_TEXT)
        self.run_case(steps, timeout=60)

    def test_600_tokens_on_lines_of_every_kind(self):
        words = " ".join(["w"] * 600)
        steps = [send("force")]
        for command in ("result", "name"):
            steps += [send(f"{command} {words}"), expect_match(rf"Error \(too many parameters\): {command} .*")]
        # Every go is answered, however long: an error for each word it does not know, then the move.
        steps += [send(f"go {words}"), no_refusal(r"Error \(too many parameters\).*"),
                  expect_match(r"move [a-h][1-8][a-h][1-8].*"), send("force")]
        # A setoption line takes its whole value; an option of no known name is left alone.
        steps += [send(f"setoption name {words}"), no_refusal(r"Error.*"), send("ping 9"), expect("pong 9")]
        # A position line takes every move: 1. e4 e5 2. Nf3 Nf6 after 600.
        moves = shuffle(508) + ["e2e4", "e7e5"] + shuffle(90)
        steps += [send("uci"), expect("uciok"), send("position startpos moves " + " ".join(moves))]
        steps += [send("perft 2"), perft_line(2, 725, UCI_TEXT)]
        steps += [send("position startpos")] + still_alive(3, mark=UCI_TEXT)
        self.run_case(steps)

    def test_an_opponent_name_and_a_result_comment_of_3000_characters(self):
        name = "n" * 3000
        steps = [send("protover 2"), expect("feature done=1"), send("name " + name)]
        steps += [expect("# Opponent is: " + "n" * (255 - len("Opponent is: ")))]
        steps += [send("force"), send("result 1-0 {" + "c" * 3000 + "}")] + still_alive(4)
        steps += [send("analyze"), send("result 0-1 {" + "c" * 3000 + "}"), send("exit")] + still_alive(5)
        self.run_case(steps)

    def test_a_position_command_with_600_moves_then_go(self):
        moves = open_game(600)
        steps = [send("uci"), expect("uciok"), send("position startpos moves " + " ".join(moves))]
        steps += [no_refusal(UCI_REFUSAL)]
        steps += [send("perft 1"), perft_line(1, 27, UCI_TEXT)]
        steps += [send("go depth 2"), expect_match(r"bestmove \S+( ponder \S+)?"), send("isready"), expect("readyok")]
        self.assert_move_after(moves, self.run_case(steps), "bestmove ")

    def test_a_position_command_with_2101_moves(self):
        moves = shuffle(2100) + ["e2e4"]
        line = "position startpos moves " + " ".join(moves)
        self.assertGreater(len(line), 10000)
        steps = [send("uci"), expect("uciok"), send(line), send("isready")]
        steps += [no_refusal(UCI_REFUSAL), expect("readyok")]
        steps += [send("perft 1"), perft_line(1, 20, UCI_TEXT)]
        steps += [send("go depth 2"), expect_match(r"bestmove \S+( ponder \S+)?"), send("isready"), expect("readyok")]
        steps += [send("position startpos")] + still_alive(6, mark=UCI_TEXT)
        self.assert_move_after(moves, self.run_case(steps), "bestmove ")

    def test_an_xboard_game_of_2100_plies_then_go(self):
        moves = open_game(2100)
        steps = [send("xboard"), send("protover 2"), expect("feature done=1"), send("force")]
        steps += [send(move) for move in moves]
        steps += [no_refusal()]
        steps += [send("go"), expect_match(r"move \S+"), send("force"), send("ping 9"), expect("pong 9")]
        output = self.run_case(steps, timeout=60)
        reply = self.assert_move_after(moves, output, "move ")
        # Take-backs after the long game: the engine's move, then one more ply.
        steps = [send("xboard"), send("protover 2"), expect("feature done=1"), send("force")]
        steps += [send(move) for move in moves + [reply]]
        steps += [no_refusal()]
        steps += [send("undo"), send("perft 1"), perft_line(1, 27), send("undo"), send("perft 1"), perft_line(1, 29)]
        steps += [no_refusal(), send(moves[-1]), send(reply), send("undo"), send("perft 1"), perft_line(1, 27)]
        self.run_case(steps, timeout=60)

    def test_a_game_past_2048_plies_takes_every_move(self):
        steps = [send("force")] + [send(move) for move in shuffle(2048)]
        steps += [no_refusal()]
        steps += [send("ping 7"), expect("pong 7"), send("perft 1"), perft_line(1, 20)]
        steps += [no_refusal(), send("g1f3"), send("perft 1"), perft_line(1, 20)]
        steps += [no_refusal(), send("undo"), send("g1f3"), send("g8f6"), send("perft 1"), perft_line(1, 22)]
        steps += [send("remove"), send("perft 1"), perft_line(1, 20)]
        steps += [send("uci"), expect("uciok"), send("go depth 5"), expect_match(r"bestmove [a-h][1-8][a-h][1-8].*")]
        steps += [send("isready"), expect("readyok")]
        self.run_case(steps, timeout=60)

    def test_bursts_of_hundreds_of_commands_during_a_search(self):
        steps = [send("force"), send("analyze"), expect_match(r"# \d+ Kbytes main hash memory .*")]
        for n in range(200):
            steps += [send(f"ping {n}"), send("."), send("hint")]
        steps += [expect(f"pong {n}") for n in range(200)]
        steps += [send("exit")] + still_alive(200)
        steps += [send("uci"), expect("uciok"), send("go infinite")]
        steps += [send(f"setoption name UCI_ShowCurrLine value {v}") for v in ("true", "false") * 100]
        steps += [send("stop"), expect_match(r"bestmove [a-h][1-8][a-h][1-8].*"), send("isready"), expect("readyok")]
        self.run_case(steps, timeout=60)


if __name__ == "__main__":
    unittest.main()
