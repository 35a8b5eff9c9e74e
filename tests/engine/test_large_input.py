"""Oversized input through the engine binary: lines of 4095 and 10000
characters, 600 tokens, an opponent name and a result comment of 3000
characters, a position command with 2100 moves, the longest game the game
record holds (2048 plies) and bursts of hundreds of commands. After each
case the engine answers ping and, where the position must not change, perft
shows the same count. Cases run through the transcript runner's engine
driver; the argument is the build folder."""

import os
import re
import sys
import unittest
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
SHUFFLE = ["g1f3", "g8f6", "f3g1", "f6g8"]  # four plies that come back to the start


def perft_line(depth, leaves):
    return ("regex", re.compile(rf"{depth}\t\d+\.\d \t +{leaves} +\d+k"), 0)


def send(text):
    return ("send", text, 0)


def expect(text):
    return ("exact", text, 0)


def expect_match(pattern):
    return ("regex", re.compile(pattern), 0)


def still_alive(tag, start_perft=20):
    """The engine answers ping, and perft 1 counts the expected moves."""
    return [send(f"ping {tag}"), expect(f"pong {tag}"), send("perft 1"), perft_line(1, start_perft)]


def shuffle(count):
    return [SHUFFLE[i % 4] for i in range(count)]


class LargeInput(unittest.TestCase):
    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)  # the driver leaves the engine's output pipe to the collector

    def run_case(self, steps, timeout=30, args=()):
        case = transcript.Case(self.id(), 0)
        case.steps = steps
        case.timeout = timeout
        case.args = list(args)
        failures, lines = transcript.run_case(ENGINE, case)
        if failures:
            shown = "\n".join(f"{d} {t[:200]}" for d, t in lines[-60:])
            self.fail("\n".join(failures) + "\nlast lines of the transcript:\n" + shown)

    def test_a_line_of_4095_characters_is_one_read(self):
        line = "ping " + "x" * 4090
        self.assertEqual(len(line), 4095)
        steps = [send("force"), send(line), expect("pong " + "x" * 1018)]
        steps += [("absent", re.compile(r"Error.*"), 0)] + still_alive(1)
        self.run_case(steps)

    def test_a_line_of_10000_characters_is_read_in_pieces(self):
        line = "ping " + "x" * 9995
        steps = [send("force"), send(line), expect("pong " + "x" * 1018)]
        steps += [expect("Error (Unknown command): " + "x" * 998)] * 2 + still_alive(2)
        self.run_case(steps)

    def test_600_tokens_on_lines_of_every_kind(self):
        words = " ".join(["w"] * 600)
        steps = [send("force")]
        for command, row in (("go", "go"), ("result", "result"), ("name", "name"), ("setoption name", "setoption")):
            steps += [send(f"{command} {words}"), expect_match(rf"Error \(too many parameters\): {row} .*")]
        # The front end keeps 512 tokens: 509 moves, the last of them e2e4.
        moves = shuffle(508) + ["e2e4", "e7e5"] + shuffle(90)
        steps += [send("uci"), expect("uciok"), send("position startpos moves " + " ".join(moves))]
        steps += [send("perft 2"), perft_line(2, 600)]
        steps += [send("position startpos")] + still_alive(3)
        self.run_case(steps)

    def test_an_opponent_name_and_a_result_comment_of_3000_characters(self):
        name = "n" * 3000
        steps = [send("protover 2"), expect("feature done=1"), send("name " + name)]
        steps += [expect("# Opponent is: " + "n" * (255 - len("Opponent is: ")))]
        steps += [send("force"), send("result 1-0 {" + "c" * 3000 + "}")] + still_alive(4)
        steps += [send("analyze"), send("result 0-1 {" + "c" * 3000 + "}"), send("exit")] + still_alive(5)
        self.run_case(steps)

    def test_a_position_command_with_2100_moves(self):
        moves = shuffle(2100)
        line = "position startpos moves " + " ".join(moves)
        self.assertGreater(len(line), 10000)
        steps = [send("uci"), expect("uciok"), send(line), send("isready"), expect("readyok")]
        steps += [send("position startpos")] + still_alive(6)
        steps += [send("go depth 2"), expect_match(r"bestmove [a-h][1-8][a-h][1-8].*")]
        self.run_case(steps)

    def test_the_longest_game_fills_the_record_and_refuses_one_more_move(self):
        steps = [send("force")] + [send(move) for move in shuffle(2048)]
        steps += [send("ping 7"), expect("pong 7"), send("perft 1"), perft_line(1, 20)]
        steps += [send("g1f3"), expect("Illegal move: g1f3"), send("perft 1"), perft_line(1, 20)]
        # A take-back makes room again: the record then ends with the same move.
        steps += [send("undo"), send("f6g8"), send("perft 1"), perft_line(1, 20)]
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
    unittest.main(argv=[sys.argv[0]])
