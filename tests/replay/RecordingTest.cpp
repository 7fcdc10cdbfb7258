// The recording format: what the writer puts down reads back the same, plain
// or compressed, and every kind of damage gets its message and line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/Recording.h"

namespace {

std::string TempPath(const std::string& name)
{
    // The process id in the name keeps test runs that share the temp folder from writing over each
    // other's files.
    return ::testing::TempDir() + "lily-recording-" + std::to_string(getpid()) + "-" + name;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The ofstream is a temporary, so it flushes and closes at the end of this statement, before
    // the caller reads the file back.
    std::ofstream(path, std::ios::binary) << bytes;
}

RecordingHeader Header()
{
    RecordingHeader h;
    // 4000000000 does not fit in a signed 32-bit int, so a seed read back intact shows it is kept
    // unsigned.
    h.seed = 4000000000u;
    h.screenWidth = 1024;
    h.screenHeight = 768;
    h.bitsPerPixel = 24;
    h.soundDevice = true;
    h.online = false;
    h.start = 1000;
    return h;
}

// A game's worth of lines through the writer.
void WriteGame(RecordingWriter& writer)
{
    writer.WriteHeader(Header());
    // Measured from start 1000: 1005 is 5 later; 1006 and 1007 are each 1 apart and share the line
    // "step 1 2"; 1009 is 2 later; the next two 1009s are 0 apart and give "step 0 2".
    for (uint32_t tick : {1005u, 1006u, 1007u, 1009u, 1009u, 1009u}) writer.Step(tick);
    const int32_t key[] = {32, 0};
    writer.Event(RecordKind::KeyDown, 1009, key);
    writer.Step(1010);
    // A done line carries no arguments, only its gap: 1020 - 1010 = 10.
    writer.Event(RecordKind::Done, 1020);
    writer.Step(1020);
    const int32_t move[] = {-3, 599, 0};
    writer.Event(RecordKind::Move, 1021, move);
    const int32_t press[] = {0, 400, 300, 8};
    writer.Event(RecordKind::Press, 1021, press);
    writer.Event(RecordKind::Release, 1022, press);
    writer.Event(RecordKind::KeyUp, 1023, key);
    writer.Event(RecordKind::Paint, 1023);
    // The gap from paint at 1023 gives "close 7". Close(1032) later adds "end 2" (1032 - 1030).
    writer.Event(RecordKind::Close, 1030);
}

// On every event line the first number is the milliseconds since the line before. A second number
// on a step line is how many steps come that same distance apart.
constexpr const char* kWrittenGame =
    "lilyfling-recording 1\n"
    "seed 4000000000\n"
    "screen 1024 768 24\n"
    "sound 1\n"
    "online 0\n"
    "start 1000\n"
    "step 5\n"
    "step 1 2\n"
    "step 2\n"
    "step 0 2\n"
    "keydown 0 32 0\n"
    "step 1\n"
    "done 10\n"
    "step 0\n"
    "move 1 -3 599 0\n"
    "press 0 0 400 300 8\n"
    "release 1 0 400 300 8\n"
    "keyup 1 32 0\n"
    "paint 0\n"
    "close 7\n"
    "end 2\n";

void ExpectTheGame(const Recording& r)
{
    EXPECT_EQ(r.header.seed, 4000000000u);
    EXPECT_EQ(r.header.screenWidth, 1024);
    EXPECT_EQ(r.header.screenHeight, 768);
    EXPECT_EQ(r.header.bitsPerPixel, 24);
    EXPECT_TRUE(r.header.soundDevice);
    EXPECT_FALSE(r.header.online);
    EXPECT_EQ(r.header.start, 1000u);
    // Adding the step counts gives 1 + 2 + 1 + 2 + 1 + 1 = 8. The end is the close at 1030 plus
    // the 2 on the end line.
    EXPECT_EQ(r.steps, 8u);
    EXPECT_EQ(r.end, 1032u);
    struct Expected {
        RecordKind kind;
        uint32_t tick, count, interval;
        int32_t a0, a1, a2, a3;
    };
    const Expected expected[] = {
        {RecordKind::Step, 1005, 1, 5, 0, 0, 0, 0},       {RecordKind::Step, 1006, 2, 1, 0, 0, 0, 0},
        {RecordKind::Step, 1009, 1, 2, 0, 0, 0, 0},       {RecordKind::Step, 1009, 2, 0, 0, 0, 0, 0},
        {RecordKind::KeyDown, 1009, 1, 0, 32, 0, 0, 0},   {RecordKind::Step, 1010, 1, 1, 0, 0, 0, 0},
        {RecordKind::Done, 1020, 1, 0, 0, 0, 0, 0},       {RecordKind::Step, 1020, 1, 0, 0, 0, 0, 0},
        {RecordKind::Move, 1021, 1, 0, -3, 599, 0, 0},    {RecordKind::Press, 1021, 1, 0, 0, 400, 300, 8},
        {RecordKind::Release, 1022, 1, 0, 0, 400, 300, 8}, {RecordKind::KeyUp, 1023, 1, 0, 32, 0, 0, 0},
        {RecordKind::Paint, 1023, 1, 0, 0, 0, 0, 0},      {RecordKind::Close, 1030, 1, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(r.events.size(), std::size(expected));
    for (size_t i = 0; i < r.events.size(); ++i) {
        const RecordedEvent& e = r.events[i];
        const Expected& x = expected[i];
        SCOPED_TRACE("event " + std::to_string(i) + ": " + RecordKindName(x.kind));
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.tick, x.tick);
        // Count and interval are checked only for steps. Args are checked for every kind, and
        // unused ones must read back as 0.
        if (e.kind == RecordKind::Step) {
            EXPECT_EQ(e.count, x.count);
            EXPECT_EQ(e.interval, x.interval);
        }
        EXPECT_EQ(e.args[0], x.a0);
        EXPECT_EQ(e.args[1], x.a1);
        EXPECT_EQ(e.args[2], x.a2);
        EXPECT_EQ(e.args[3], x.a3);
    }
}

TEST(Recording, WhatTheWriterPutsDownReadsBackTheSame)
{
    const std::string path = TempPath("game.rec");
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path.c_str(), &error)) << error;
    WriteGame(writer);
    ASSERT_TRUE(writer.Close(1032, &error)) << error;
    // Steps a like distance apart share a line.
    EXPECT_EQ(ReadBytes(path), kWrittenGame);

    Recording recording;
    ASSERT_TRUE(ReadRecording(path.c_str(), &recording, &error)) << error;
    ExpectTheGame(recording);
    std::remove(path.c_str());
}

TEST(Recording, ANameEndingInGzIsWrittenCompressedAndReadTheSame)
{
    const std::string path = TempPath("game.rec.gz");
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path.c_str(), &error)) << error;
    WriteGame(writer);
    ASSERT_TRUE(writer.Close(1032, &error)) << error;
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    // These two bytes open every gzip stream, so the ".gz" name alone chose compression.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8b);

    Recording recording;
    ASSERT_TRUE(ReadRecording(path.c_str(), &recording, &error)) << error;
    ExpectTheGame(recording);
    std::remove(path.c_str());
}

TEST(Recording, CommentsBlankLinesAndWindowsLineEndsAreAllowed)
{
    // The parser drops CR before LF, skips blank lines and whitespace before a word or '#'. So
    // "step 3" after start 7 lands at tick 10, and "end 0" keeps the end at 10.
    const std::string text = "lilyfling-recording 1\r\n# made by hand\r\nseed 1\r\nscreen 800 600 8\r\n\r\n"
                             "sound 0\r\nonline 1\r\nstart 7\r\n   # between\r\nstep 3\r\n\tend 0\r\n# after\r\n";
    Recording r;
    std::string error;
    ASSERT_TRUE(ParseRecording("hand.rec", text.data(), text.size(), &r, &error)) << error;
    EXPECT_EQ(r.header.screenWidth, 800);
    EXPECT_TRUE(r.header.online);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].tick, 10u);
    EXPECT_EQ(r.end, 10u);
}

constexpr const char* kHeader = "lilyfling-recording 1\nseed 1\nscreen 1024 768 24\nsound 1\nonline 0\nstart 100\n";

struct BadCase {
    const char* what;
    std::string text;
    const char* error;
};

std::string Repeat(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

TEST(Recording, DamageIsReportedWithItsLine)
{
    const std::string h = kHeader;
    const BadCase cases[] = {
        {"empty", "", "t.rec:1: empty file, not a Lilyfling recording"},
        {"not ours", "P6\n800 600\n", "t.rec:1: not a Lilyfling recording: the first line must be 'lilyfling-recording 1'"},
        {"no version", "lilyfling-recording\n",
         "t.rec:1: the first line must be 'lilyfling-recording 1': a version number after the name"},
        {"later version", "lilyfling-recording 2\nseed 1\n",
         "t.rec:1: recording version 2 cannot be read here (this program reads version 1)"},
        {"header incomplete", "lilyfling-recording 1\nseed 1\nscreen 1024 768 24\nsound 1\nstart 1\nstep 1\nend 0\n",
         "t.rec:6: the header has no 'online' line before the first event"},
        {"header twice", "lilyfling-recording 1\nseed 1\nseed 2\n", "t.rec:3: 'seed' is given twice"},
        {"header late", h + "step 1\nseed 4\nend 0\n", "t.rec:8: 'seed' belongs in the header, before the first event"},
        {"header numbers", "lilyfling-recording 1\nscreen 1024 768\n", "t.rec:2: 'screen' takes WIDTH HEIGHT BITS"},
        {"no screen", "lilyfling-recording 1\nscreen 0 768 24\n",
         "t.rec:2: '0' is not a number from 1 to 100000 (the screen width)"},
        {"sound two", "lilyfling-recording 1\nsound 2\n", "t.rec:2: '2' is not a number from 0 to 1 (sound)"},
        {"seed too big", "lilyfling-recording 1\nseed 4294967296\n",
         "t.rec:2: '4294967296' is not a number from 0 to 4294967295 (the seed)"},
        {"unknown line", h + "step 1\njump 3\n", "t.rec:8: unknown line 'jump'"},
        {"too few", h + "keydown 0 32\n",
         "t.rec:7: 'keydown' takes the milliseconds since the line before and KEY SHIFT, nothing more"},
        {"too many", h + "paint 0 1\n", "t.rec:7: 'paint' takes the milliseconds since the line before, nothing more"},
        {"no milliseconds", h + "done\n", "t.rec:7: 'done' takes the milliseconds since the line before, nothing more"},
        {"key too big", h + "keydown 0 70000 0\n", "t.rec:7: '70000' is not a number from 0 to 65535 (the key)"},
        {"negative gap", h + "step -1\n", "t.rec:7: '-1' is not a number from 0 to 86400000 (the milliseconds)"},
        {"not a number", h + "move 0 1e3 5 0\n", "t.rec:7: '1e3' is not a number from -1000000 to 1000000 (x)"},
        {"bare minus", h + "move 0 - 5 0\n", "t.rec:7: '-' is not a number from -1000000 to 1000000 (x)"},
        {"far away", h + "press 0 0 5 -1000001 0\n",
         "t.rec:7: '-1000001' is not a number from -1000000 to 1000000 (y)"},
        {"fourth button", h + "release 0 3 5 5 0\n", "t.rec:7: '3' is not a number from 0 to 2 (the button)"},
        {"no steps", h + "step 1 0\n", "t.rec:7: '0' is not a number from 1 to 1000000 (the count of steps)"},
        {"days of steps", h + Repeat("step 1 1000000\n", 101), "t.rec:107: more than 100000000 steps in all"},
        {"long line", h + "# " + std::string(199, 'x') + "\n", "t.rec:7: the line is longer than 200 characters"},
        {"nul byte", h + std::string("step 1\0\n", 8), "t.rec:7: the line holds a NUL byte: not a text file"},
        {"too many words", h + "step 1 2 3 4 5 6 7 8\n", "t.rec:7: too many words on the line"},
        {"cut short", h + "step 1\nkeydown 0 32 0\n",
         "t.rec:9: the recording stops without its 'end' line: the file is cut short"},
        {"cut mid-line", h + "step 1\nkeydown 0 3", "t.rec:8: the file ends in the middle of this line: it is cut short"},
        {"after the end", h + "end 0\nstep 1\n", "t.rec:8: nothing may follow the 'end' line"},
        {"rules twice", h + "rules 1.0\nrules 1.0\n", "t.rec:8: 'rules' is given twice"},
        {"rules late", h + "step 1\nrules 1.0\nend 0\n",
         "t.rec:8: 'rules' belongs in the header, before the first event"},
        {"rules without a version", h + "rules\n", "t.rec:7: 'rules' takes VERSION"},
        {"rules with a slash", h + "rules 1.0/x\n",
         "t.rec:7: the version after 'rules' may hold only letters, digits and '.+~-'"},
        {"rules too long", h + "rules " + std::string(33, '1') + "\n",
         "t.rec:7: the version after 'rules' is longer than 32 characters"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Recording r;
        std::string error;
        // Each case is parsed from memory under the name "t.rec". The whole message must match,
        // including its name and line prefix.
        EXPECT_FALSE(ParseRecording("t.rec", c.text.data(), c.text.size(), &r, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Recording, KeptInMemoryTheSameLinesAndASnapshotIsAWholeFileWhileTheRecordingGoesOn)
{
    RecordingWriter writer;
    // In memory, the writer keeps its lines in itself rather than in a file.
    writer.OpenInMemory();
    ASSERT_TRUE(writer.IsOpen());
    WriteGame(writer);
    // What a file would hold had the program ended at the snapshot.
    EXPECT_EQ(writer.Snapshot(1032), kWrittenGame);
    // Taking a snapshot changes nothing: a second one at the same tick gives the same text.
    EXPECT_EQ(writer.Snapshot(1032), kWrittenGame);
    // The steps it holds back stay with it: the recording goes on whole.
    writer.Step(1040);
    writer.Step(1050);
    writer.Step(1060);
    const std::string later = writer.Snapshot(1061);
    // Both sides are cut at the same offset, so everything before the close line must match the
    // file's text byte for byte.
    EXPECT_EQ(later.substr(0, later.rfind("close")), std::string(kWrittenGame).substr(0, later.rfind("close")));
    EXPECT_NE(later.find("close 7\nstep 10 3\nend 1\n"), std::string::npos) << later;
    Recording recording;
    std::string error;
    ASSERT_TRUE(ParseRecording("memory", later.data(), later.size(), &recording, &error)) << error;
    EXPECT_EQ(recording.steps, 11u);
    EXPECT_EQ(recording.end, 1061u);
    // With no rules set in the header, the writer writes no rules line, and the reader leaves the
    // field empty.
    EXPECT_TRUE(recording.header.rules.empty());
    // A file writer keeps nothing in memory.
    RecordingWriter file;
    // A writer that was never opened has nothing in memory, so its snapshot is empty.
    EXPECT_EQ(file.Snapshot(0), "");
}

TEST(Recording, TheRulesLineNamesTheVersionThatPlayedTheGame)
{
    RecordingWriter writer;
    writer.OpenInMemory();
    RecordingHeader header = Header();
    header.rules = "1.0.0";
    writer.WriteHeader(header);
    writer.Step(1005);
    const std::string text = writer.Snapshot(1005);
    // The rules line goes right after the start line and before the first event.
    EXPECT_NE(text.find("start 1000\nrules 1.0.0\nstep 5\n"), std::string::npos) << text;
    Recording recording;
    std::string error;
    ASSERT_TRUE(ParseRecording("memory", text.data(), text.size(), &recording, &error)) << error;
    EXPECT_EQ(recording.header.rules, "1.0.0");
}

TEST(Recording, ACompressedFileCutShortNamesTheLineWhereItStops)
{
    const std::string path = TempPath("long.rec.gz");
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path.c_str(), &error)) << error;
    writer.WriteHeader(Header());
    const int32_t move[] = {0, 0, 0};
    // Each pass writes a step line and a move line, about 40000 lines in all. Cutting the
    // compressed bytes in half should stop the reading somewhere in the middle.
    for (int i = 0; i < 20000; ++i) {
        writer.Step(1000 + 3 * i);
        writer.Event(RecordKind::Move, 1000 + 3 * i, move);
    }
    ASSERT_TRUE(writer.Close(70000, &error)) << error;
    const std::string bytes = ReadBytes(path);
    WriteBytes(path, bytes.substr(0, bytes.size() / 2));

    Recording r;
    EXPECT_FALSE(ReadRecording(path.c_str(), &r, &error));
    EXPECT_NE(error.find(path + ":"), std::string::npos) << error;
    EXPECT_NE(error.find(": the compressed data is damaged or cut short"), std::string::npos) << error;
    // atoi reads the digits right after "path:" and stops at the next ':'. The line it names must
    // lie well past the header but before the last line.
    const int line = std::atoi(error.c_str() + path.size() + 1);
    EXPECT_GT(line, 1000) << error;
    EXPECT_LT(line, 40000) << error;
    std::remove(path.c_str());
}

TEST(Recording, AFileThatCannotBeOpenedSaysWhy)
{
    Recording r;
    std::string error;
    const std::string path = TempPath("missing.rec");
    EXPECT_FALSE(ReadRecording(path.c_str(), &r, &error));
    // The reason after "cannot open:" or "cannot create:" is the system's text for the failed
    // call.
    EXPECT_EQ(error, path + ": cannot open: No such file or directory");

    RecordingWriter writer;
    const std::string folder = TempPath("no-such-folder/game.rec");
    EXPECT_FALSE(writer.Open(folder.c_str(), &error));
    EXPECT_EQ(error, folder + ": cannot create: No such file or directory");
}

}  // namespace
