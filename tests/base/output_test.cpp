// What each protocol lets through to the GUI: xboard gets every line as it
// is written, UCI only its own lines, any other text as an info string, and
// debug text only after "debug on".

#include <gtest/gtest.h>

#include <string>

#include "base/gui_link.h"
#include "base/output.h"

namespace {

enum Writer { kSend, kDebug, kNote, kPrint, kDebugPrint };

std::string written(Protocol protocol, Writer writer, const char* text, bool debugText = true) {
    guiLink.protocol = protocol;
    guiLink.debugText = debugText;
    testing::internal::CaptureStdout();
    if (writer == kSend) guiSend("%s", text);
    if (writer == kDebug) guiDebug("%s", text);
    if (writer == kNote) guiNote("%s", text);
    if (writer == kPrint) guiPrint("%s", text);
    if (writer == kDebugPrint) guiDebugPrint("%s", text);
    std::string out = testing::internal::GetCapturedStdout();
    guiLink.protocol = kXboard2;
    guiLink.debugText = false;
    return out;
}

struct Row {
    Writer writer;
    const char* text;
    const char* xboard;
    const char* uci;
};

const Row kRows[] = {
    // UCI's own lines pass untouched.
    {kSend, "bestmove e2e4 ponder e7e5", "bestmove e2e4 ponder e7e5\n", "bestmove e2e4 ponder e7e5\n"},
    {kSend, "info depth 3", "info depth 3\n", "info depth 3\n"},
    {kSend, "readyok", "readyok\n", "readyok\n"},
    {kSend, "uciok", "uciok\n", "uciok\n"},
    {kSend, "id name Quillon", "id name Quillon\n", "id name Quillon\n"},
    {kPrint, "option name Hash type spin default 32 min 8 max 1024\n",
     "option name Hash type spin default 32 min 8 max 1024\n", "option name Hash type spin default 32 min 8 max 1024\n"},
    {kSend, "copyprotection ok", "copyprotection ok\n", "copyprotection ok\n"},
    {kSend, "registration ok", "registration ok\n", "registration ok\n"},
    // Debug lines lose their mark, other lines keep their whole text.
    {kDebug, "32768 Kbytes main hash memory", "# 32768 Kbytes main hash memory\n",
     "info string 32768 Kbytes main hash memory\n"},
    {kDebug, " setting time control", "#  setting time control\n", "info string setting time control\n"},
    {kSend, "tellusererror Illegal position", "tellusererror Illegal position\n", "info string Illegal position\n"},
    {kSend, "1-0 {White mates}", "1-0 {White mates}\n", "info string 1-0 {White mates}\n"},
    {kSend, "Illegal move: e2e5", "Illegal move: e2e5\n", "info string Illegal move: e2e5\n"},
    {kSend, "Error (Unknown command): foo", "Error (Unknown command): foo\n",
     "info string Error (Unknown command): foo\n"},
    {kSend, "move e2e4", "move e2e4\n", "info string move e2e4\n"},
    // A word that only starts like a UCI one is no UCI line.
    {kSend, "informant", "informant\n", "info string informant\n"},
    {kSend, "idle", "idle\n", "info string idle\n"},
    // Empty lines are left out under UCI, also inside a text of several lines.
    {kSend, "", "\n", ""},
    {kDebug, "", "# \n", ""},
    {kPrint, "\n", "\n", ""},
    {kNote, "book_open(): empty file\n", "# book_open(): empty file\n\n", "info string book_open(): empty file\n"},
    {kPrint, "# a=1 b=2\n# c=3\n", "# a=1 b=2\n# c=3\n", "info string a=1 b=2\ninfo string c=3\n"},
    {kDebugPrint, "# a=1 b=2\n# c=3\n", "# a=1 b=2\n# c=3\n", "info string a=1 b=2\ninfo string c=3\n"},
    // A piece of a line is written as a line of its own under UCI.
    {kPrint, "# 1      20 startpos", "# 1      20 startpos", "info string 1      20 startpos\n"},
};

TEST(GuiOutput, EachProtocolsLines) {
    for (const Row& row : kRows) {
        EXPECT_EQ(written(kXboard2, row.writer, row.text), row.xboard) << row.text;
        EXPECT_EQ(written(kXboard1, row.writer, row.text), row.xboard) << row.text;
        EXPECT_EQ(written(kUci, row.writer, row.text), row.uci) << row.text;
    }
}

// Without "debug on" UCI gets no debug text; xboard gets it all the same,
// and the other writers do not depend on the switch.
TEST(GuiOutput, DebugTextOnlyAfterDebugOn) {
    for (const Row& row : kRows) {
        bool debug = row.writer == kDebug || row.writer == kDebugPrint;
        EXPECT_EQ(written(kUci, row.writer, row.text, false), debug ? "" : row.uci) << row.text;
        EXPECT_EQ(written(kXboard2, row.writer, row.text, false), row.xboard) << row.text;
    }
}

TEST(GuiOutput, LongLinesAreCutNotSpilled) {
    std::string longText(3000, 'x');
    std::string out = written(kUci, kSend, ("Error (Unknown command): " + longText).c_str());
    EXPECT_EQ(out.rfind("info string Error (Unknown command): xxx", 0), 0u);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    EXPECT_LE(out.size(), 1024u + 13u);
    out = written(kUci, kPrint, ("# " + longText + "\n").c_str());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    EXPECT_LE(out.size(), 1024u + 13u);
}

}  // namespace
