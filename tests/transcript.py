#!/usr/bin/env python3
"""Transcript runner: drives the engine binary through a file of cases.

A case file holds one or more cases:

    === case name
    args: -b0 "a b"       command-line arguments, quoted as in a shell (optional)
    timeout: 10           seconds for the whole case (optional, default 10)
    exit: 1               expected exit status (optional, default 1)
    uci: handshake        open with "> uci" and "< uciok" (optional)
    uci: nobook           the same, then "> setoption name OwnBook value false"
    > text                send a line to the engine (${name} is replaced)
    >+ a b c              send the first of these words that is no kept value
    >> text               the same, after decoding backslash escapes (\\r, \\t)
    < text                wait for an output line equal to text
    <~ regex              wait for an output line the regex matches fully;
                          named groups (?P<name>...) are kept as ${name}
    !~ regex              no output line between the previous and the next
                          expectation (or the end) matches the regex
    wait 200              sleep for 200 ms (only where time itself is tested)
    close                 close the engine's standard input; the expectations
                          that follow still apply

Lines starting with "#" outside a "> " line are comments; "\\n" etc. are not
interpreted. After the last line the runner closes the engine's standard
input (unless a close step did) and waits for it to exit. Every mismatch is
reported together with the whole transcript of the case.
"""

import argparse
import os
import queue
import re
import shlex
import subprocess
import sys
import threading
import time

ENDING_SECONDS = 2  # how long an engine whose input broke may take to exit


class Case:
    def __init__(self, name, line_number):
        self.name = name
        self.line_number = line_number
        self.args = []
        self.timeout = 10.0
        self.exit = 1
        self.steps = []


# The openings a "uci:" header puts before a case's own steps.
UCI_OPENINGS = {
    "handshake": [("send", "uci"), ("exact", "uciok")],
    "nobook": [("send", "uci"), ("exact", "uciok"), ("send", "setoption name OwnBook value false")],
}


def parse(path):
    cases = []
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            line = raw.rstrip("\n")
            if line.startswith("==="):
                cases.append(Case(line[3:].strip(), number))
                continue
            if not line.strip() or line.startswith("#"):
                continue
            if not cases:
                raise SystemExit(f"{path}:{number}: step before the first '=== case'")
            case = cases[-1]
            if line.startswith("args:"):
                case.args = shlex.split(line[5:])
            elif line.startswith("timeout:"):
                case.timeout = float(line[8:])
            elif line.startswith("exit:"):
                case.exit = int(line[5:])
            elif line.startswith("uci:"):
                opening = UCI_OPENINGS.get(line[4:].strip())
                if opening is None or case.steps:
                    raise SystemExit(f"{path}:{number}: 'uci:' takes handshake or nobook, before the first step")
                case.steps.extend((kind, value, number) for kind, value in opening)
            elif line.startswith(">+ "):
                case.steps.append(("other", line[3:].split(), number))
            elif line.startswith(">> "):
                case.steps.append(("send", line[3:].encode().decode("unicode_escape"), number))
            elif line.startswith("> ") or line == ">":
                case.steps.append(("send", line[2:], number))
            elif line.startswith("<~ "):
                case.steps.append(("regex", re.compile(line[3:]), number))
            elif line.startswith("< ") or line == "<":
                case.steps.append(("exact", line[2:], number))
            elif line.startswith("!~ "):
                case.steps.append(("absent", re.compile(line[3:]), number))
            elif line.startswith("wait "):
                case.steps.append(("wait", int(line[5:]), number))
            elif line == "close":
                case.steps.append(("close", None, number))
            else:
                raise SystemExit(f"{path}:{number}: cannot read step: {line}")
    return cases


# Steps for scripts that build their cases in Python (line number 0).
def send(text):
    return ("send", text, 0)


def expect(text):
    return ("exact", text, 0)


def expect_match(pattern):
    return ("regex", re.compile(pattern), 0)


def reader(stream, lines):
    for raw in iter(stream.readline, b""):
        lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
    lines.put(None)


def engine_has_ended(process):
    """Whether the engine has exited (a broken pipe gives it a moment to)."""
    try:
        process.wait(timeout=ENDING_SECONDS)
        return True
    except subprocess.TimeoutExpired:
        return False


def run_case(binary, case):
    """Runs one case; returns (failures, transcript)."""
    process = subprocess.Popen(
        [binary] + case.args,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
    )
    lines = queue.Queue()
    threading.Thread(target=reader, args=(process.stdout, lines), daemon=True).start()
    deadline = time.monotonic() + case.timeout
    transcript = []  # (direction, text)
    output = []  # output lines in order
    failures = []
    ended = False
    # Each absent check covers the output lines from where it was declared
    # until the next expectation is met.
    absent_open = []  # (regex, step line, first output index)
    absent_checks = []  # (regex, step line, first index, end index)

    def close_absent(end):
        for regex, number, start in absent_open:
            absent_checks.append((regex, number, start, end))
        absent_open.clear()

    def next_line():
        nonlocal ended
        if ended:
            return None
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return None
        try:
            text = lines.get(timeout=remaining)
        except queue.Empty:
            return None
        if text is None:
            ended = True
            return None
        output.append(text)
        transcript.append(("<", text))
        return text

    kept = {}

    for kind, value, number in case.steps:
        if kind == "other":
            kind, value = "send", next((w for w in value if w not in kept.values()), value[-1])
        if kind == "send":
            value = re.sub(r"\$\{(\w+)\}", lambda m: kept.get(m.group(1), ""), value)
            transcript.append((">", value))
            try:
                process.stdin.write((value + "\n").encode())
                process.stdin.flush()
            except (BrokenPipeError, OSError, ValueError):  # ValueError: input closed by a close step
                if engine_has_ended(process):
                    # Input after the engine ended goes unread: what the case
                    # expects next, and the exit status, still decide.
                    transcript.append((">", "(not read: the engine has ended)"))
                    continue
                failures.append(f"line {number}: engine no longer reads input when sending {value!r}")
                break
        elif kind == "wait":
            time.sleep(value / 1000.0)
        elif kind == "close":
            transcript.append((">", "(end of input)"))
            try:
                process.stdin.close()
            except OSError:
                pass
        elif kind == "absent":
            absent_open.append((value, number, len(output)))
        else:
            while True:
                text = next_line()
                if text is None:
                    what = value if kind == "exact" else value.pattern
                    reason = "engine ended" if ended else "timed out"
                    failures.append(f"line {number}: {reason} waiting for {what!r}")
                    break
                match = kind == "regex" and value.fullmatch(text)
                if (kind == "exact" and text == value) or match:
                    if match:
                        kept.update({k: v for k, v in match.groupdict().items() if v is not None})
                    close_absent(len(output) - 1)
                    break
            if failures:
                break

    if not failures:
        try:
            process.stdin.close()
        except OSError:
            pass
        while next_line() is not None:
            pass
        close_absent(len(output))
        try:
            status = process.wait(timeout=max(0.1, deadline - time.monotonic()))
            if status != case.exit:
                failures.append(f"exit status {status}, expected {case.exit}")
        except subprocess.TimeoutExpired:
            failures.append("engine did not exit after end of input")
        for regex, number, start, end in absent_checks:
            for text in output[start:end]:
                if regex.fullmatch(text):
                    failures.append(f"line {number}: unexpected output {text!r} (matches {regex.pattern!r})")
                    break
    if process.poll() is None:
        process.kill()
        process.wait()
    return failures, transcript


def main():
    parser = argparse.ArgumentParser(description="Runs the cases of a transcript file against the engine.")
    parser.add_argument("engine")
    parser.add_argument("cases")
    parser.add_argument("--case", action="append", default=[], metavar="NAME",
                        help="run only the cases whose name contains NAME (may be given more than once)")
    args = parser.parse_args()
    binary, path = os.path.abspath(args.engine), args.cases
    cases = [c for c in parse(path) if not args.case or any(name in c.name for name in args.case)]
    if not cases:
        raise SystemExit(f"{path}: no case named like {', '.join(map(repr, args.case))}")
    failed = 0
    for case in cases:
        failures, transcript = run_case(binary, case)
        if failures:
            failed += 1
            print(f"FAIL {case.name} ({path}:{case.line_number})")
            for failure in failures:
                print(f"  {failure}")
            print("  transcript:")
            for direction, text in transcript:
                print(f"    {direction} {text}")
        else:
            print(f"ok   {case.name}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
