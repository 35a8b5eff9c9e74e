"""One engine process for the test scripts: lines in, output lines read
until one matches, and an end that never leaves the process behind."""

import re
import subprocess


class EngineProcess:
    def __init__(self, engine, *args, cwd=None):
        self.process = subprocess.Popen([engine, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1, cwd=cwd)

    def send(self, *lines):
        for line in lines:
            self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_until(self, pattern):
        """The lines read up to and with the first the regex matches fully."""
        lines = []
        for line in self.process.stdout:
            line = line.rstrip("\n")
            lines.append(line)
            if re.fullmatch(pattern, line):
                return lines
        raise AssertionError(f"engine ended before {pattern!r}: {lines[-5:]}")

    def quit(self, timeout=10):
        """Sends quit; the exit status, or None when the engine did not end
        in time (it is killed then)."""
        self.send("quit")
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.process.stdin.close()
            self.process.stdout.close()

    close = quit
