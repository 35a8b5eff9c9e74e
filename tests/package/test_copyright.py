"""The licence as the package states it: debian/copyright is in Debian's
machine-readable format (a header, then Files paragraphs with their
Copyright and License, then the text of every licence they name, each named
once and each used), every Files pattern names files the project has, and
COPYING is the GNU GPL version 3 as Debian ships it. The build folder
argument is unused."""

import fnmatch
import os
import subprocess
import sys
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
COPYRIGHT = os.path.join(SOURCE, "debian", "copyright")
FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
DEBIAN_GPL3 = "/usr/share/common-licenses/GPL-3"
if len(sys.argv) > 1:
    sys.argv.pop(1)  # the build folder, unused


def paragraphs(path):
    """The paragraphs of a Debian control file: field name -> value (its
    continuation lines joined with newlines)."""
    result, fields, name = [], {}, None
    with open(path, encoding="utf-8") as handle:
        for line in handle.read().splitlines():
            if not line.strip():
                if fields:
                    result.append(fields)
                fields, name = {}, None
            elif line[0] in " \t":
                fields[name] += "\n" + line.strip()
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
    if fields:
        result.append(fields)
    return result


def project_files():
    """git's list of the project's files; without git or outside a checkout, the files of the folder."""
    try:
        listed = subprocess.run(["git", "ls-files"], cwd=SOURCE, capture_output=True, text=True)
        if listed.returncode == 0 and listed.stdout:
            return listed.stdout.split()
    except OSError:
        pass
    return [os.path.relpath(os.path.join(d, f), SOURCE) for d, _, fs in os.walk(SOURCE) for f in fs]


class Copyright(unittest.TestCase):
    def setUp(self):
        self.header, *self.rest = paragraphs(COPYRIGHT)
        self.files = [p for p in self.rest if "Files" in p]
        self.licences = [p for p in self.rest if "Files" not in p]

    def test_header_names_the_format_and_the_project(self):
        self.assertEqual(self.header.get("Format"), FORMAT)
        self.assertEqual(self.header.get("Upstream-Name"), "quillon")

    def test_every_files_paragraph_has_its_copyright_and_a_licence_with_its_text(self):
        texts = [p["License"].split("\n")[0] for p in self.licences]
        self.assertEqual(len(texts), len(set(texts)), "a licence text is given twice")
        used = set()
        for paragraph in self.files:
            self.assertTrue(paragraph.get("Copyright"), paragraph["Files"])
            name, *inline = paragraph.get("License", "").split("\n")
            self.assertTrue(name, paragraph["Files"])
            self.assertTrue(inline or name in texts, f"no text for {name} ({paragraph['Files']})")
            used.add(name)
        self.assertEqual(set(texts) - used, set(), "a licence text no paragraph uses")
        self.assertEqual(self.files[0]["Files"], "*")
        self.assertEqual(self.files[0]["License"], "GPL-3+")

    def test_every_pattern_names_files_of_the_project(self):
        names = project_files()
        for paragraph in self.files:
            for pattern in paragraph["Files"].split():
                self.assertTrue(fnmatch.filter(names, pattern), f"{pattern} names no file")

    def test_copying_is_the_gpl_version_3(self):
        with open(os.path.join(SOURCE, "COPYING"), encoding="utf-8") as handle:
            text = handle.read()
        self.assertTrue(text.lstrip().startswith("GNU GENERAL PUBLIC LICENSE\n                       Version 3"))
        if os.path.exists(DEBIAN_GPL3):
            with open(DEBIAN_GPL3, encoding="utf-8") as handle:
                self.assertEqual(text, handle.read())


if __name__ == "__main__":
    unittest.main()
