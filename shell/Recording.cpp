/*
 * Reads and writes recorded games in the line format that Recording.h lays out. ReadRecording
 * inflates a plain or gzip file into memory with zlib, and ParseRecording hands that text to a
 * Parser. The Parser splits each line into words, checks the version line, the header fields and
 * each event against fixed tables, and adds up the millisecond gaps into absolute ticks.
 * RecordingWriter goes the other way: it writes each line as the milliseconds since the line
 * before, into a gzFile or an in-memory string, and holds back steps at an equal interval as one
 * run until an event, Snapshot or Close writes them. Its calls go in order: Open or OpenInMemory,
 * then WriteHeader, then Step and Event, then Close.
 */
#include "shell/Recording.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The first word of the version line; the writer writes it and the reader requires it.
constexpr const char* kVersionWord = "lilyfling-recording";
// Measured after a trailing carriage return is dropped.
constexpr size_t kMaxLine = 200;
constexpr int kMaxWords = 8;
// No gap between two lines of a game is longer: the steps come at least
// every second.
constexpr uint32_t kMaxGap = 86400000;
// The bound for x and y in move, press and release, both when negative and when positive.
constexpr int32_t kMaxCoordinate = 1000000;

// A word inside the text given to Parse; it is not NUL-terminated and lives only as long as that
// text.
struct Span {
    const char* text;
    size_t size;
};

// Sizes are compared first, so "step" does not match "steps".
bool SameWord(const Span& word, const char* text)
{
    return word.size == std::strlen(text) && std::memcmp(word.text, text, word.size) == 0;
}

// Puts a word in single quotes for messages, so an empty or odd word stays visible.
std::string Quoted(const Span& word)
{
    std::string quoted;
    quoted.reserve(word.size + 2);
    quoted += '\'';
    quoted.append(word.text, word.size);
    quoted += '\'';
    return quoted;
}

// What each event takes after its milliseconds.
struct EventShape {
    RecordKind kind;
    const char* name;
    int minArgs;
    int maxArgs;
    const char* usage;
};

// minArgs and maxArgs count the numbers after the milliseconds. "end" has no entry and is matched
// by name in EventLine. The writer names its lines from this same table through RecordKindName, so
// every name it writes is one the reader accepts.
constexpr EventShape kEvents[] = {
    {RecordKind::Step, "step", 0, 1, "[COUNT]"},
    {RecordKind::Done, "done", 0, 0, ""},
    {RecordKind::KeyDown, "keydown", 2, 2, "KEY SHIFT"},
    {RecordKind::KeyUp, "keyup", 2, 2, "KEY SHIFT"},
    {RecordKind::Move, "move", 3, 3, "X Y SHIFT"},
    {RecordKind::Press, "press", 4, 4, "BUTTON X Y SHIFT"},
    {RecordKind::Release, "release", 4, 4, "BUTTON X Y SHIFT"},
    {RecordKind::Paint, "paint", 0, 0, ""},
    {RecordKind::Close, "close", 0, 0, ""},
};

// An index here is also the bit for that field in seen_ and the case in HeaderLine's switch;
// "start" (4) is that switch's default case.
constexpr const char* kHeaderFields[] = {"seed", "screen", "sound", "online", "start", "rules"};
constexpr int kHeaderCount = 6;
// The fields every header has; the ones after them may be left out.
constexpr int kRequiredHeaderCount = 5;

// Letters, digits and '.', '+', '~' and '-' in ASCII only.
bool RulesCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '~' || c == '-';
}

// -1 means the word is not a header field, and the line is read as an event.
int HeaderIndex(const Span& word)
{
    for (int i = 0; i < kHeaderCount; ++i)
        if (SameWord(word, kHeaderFields[i])) return i;
    return -1;
}

// Digits only, at most ten of them.
bool Digits(const Span& word, uint64_t* value)
{
    // Ten digits at most (9999999999) always fit in uint64_t, so nothing overflows here. Callers
    // check the range: "4294967296" passes here but fails Number's UINT32_MAX limit.
    if (word.size == 0 || word.size > 10) return false;
    uint64_t n = 0;
    for (size_t i = 0; i < word.size; ++i) {
        if (word.text[i] < '0' || word.text[i] > '9') return false;
        n = n * 10 + static_cast<uint64_t>(word.text[i] - '0');
    }
    *value = n;
    return true;
}

// A last line without its newline counts too: "a\nb" gives 2, "a\n" gives 1, and "" gives 0.
int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Reads a recording's text line by line and fills in a Recording; every
// fault is reported with its line.
class Parser {
public:
    // Borrows name, out and error; name must outlive the parser.
    Parser(const char* name, Recording* out, std::string* error) : name_(name), out_(out), error_(error) {}

    // The Recording is reset first. On failure it keeps whatever the lines before the fault filled
    // in.
    bool Parse(const char* text, size_t size)
    {
        *out_ = Recording{};
        size_t at = 0;
        while (at < size) {
            ++line_;
            const char* start = text + at;
            const void* newline = std::memchr(start, '\n', size - at);
            // The last line may lack its newline; it then runs to the end of the text.
            size_t length = newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) : size - at;
            at += length + (newline ? 1 : 0);
            // Accepts CRLF line ends.
            if (length > 0 && start[length - 1] == '\r') --length;
            if (length > kMaxLine) return Fail("the line is longer than " + std::to_string(kMaxLine) + " characters");
            if (std::memchr(start, '\0', length)) return Fail("the line holds a NUL byte: not a text file");
            // Fail overwrites the message, so for a final line without a newline the cut-short
            // message replaces the line's own fault. A final unterminated line that parses is
            // accepted.
            if (!Line(start, length)) {
                // The writer ends every line; one without its end was cut.
                if (!newline) Fail("the file ends in the middle of this line: it is cut short");
                return false;
            }
        }
        // line_ stays 0 only when size is 0.
        if (line_ == 0) return Fail("empty file, not a Lilyfling recording");
        if (!ended_) {
            // The message points one line past the last line read.
            ++line_;
            return Fail("the recording stops without its 'end' line: the file is cut short");
        }
        return true;
    }

private:
    bool Fail(const std::string& message)
    {
        *error_ = std::string(name_) + ":" + std::to_string(line_ ? line_ : 1) + ": " + message;
        return false;
    }

    bool Line(const char* text, size_t length)
    {
        Span words[kMaxWords];
        int count = 0;
        for (size_t i = 0; i < length;) {
            while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
            if (i == length) break;
            const size_t from = i;
            while (i < length && text[i] != ' ' && text[i] != '\t') ++i;
            // Reached only when a ninth word begins, so eight words still pass.
            if (count == kMaxWords) return Fail("too many words on the line");
            words[count++] = Span{text + from, i - from};
        }
        if (line_ == 1) return VersionLine(words, count);
        // A line is skipped when its first word starts with '#', whether "#x" or "# x". The check
        // comes before ended_, so comments and blank lines may follow 'end'.
        if (count == 0 || words[0].text[0] == '#') return true;
        if (ended_) return Fail("nothing may follow the 'end' line");
        const int field = HeaderIndex(words[0]);
        return field >= 0 ? HeaderLine(field, words, count) : EventLine(words, count);
    }

    // Requires exactly two words. Digits lets a leading zero through, so "lilyfling-recording 01"
    // is read as version 1.
    bool VersionLine(const Span* words, int count)
    {
        const std::string wanted = std::string(kVersionWord) + " " + std::to_string(kRecordingVersion);
        if (count < 1 || !SameWord(words[0], kVersionWord))
            return Fail("not a Lilyfling recording: the first line must be '" + wanted + "'");
        uint64_t version = 0;
        if (count != 2 || !Digits(words[1], &version))
            return Fail("the first line must be '" + wanted + "': a version number after the name");
        if (version != kRecordingVersion)
            return Fail("recording version " + std::to_string(version) + " cannot be read here (this program reads " +
                        "version " + std::to_string(kRecordingVersion) + ")");
        return true;
    }

    // kUsage and kArgs follow kHeaderFields index for index. Header fields may come in any order,
    // but each only once and only before the first event.
    bool HeaderLine(int field, const Span* words, int count)
    {
        static constexpr const char* kUsage[] = {"SEED", "WIDTH HEIGHT BITS", "0 or 1", "0 or 1", "TICK", "VERSION"};
        static constexpr int kArgs[] = {1, 3, 1, 1, 1, 1};
        const std::string name = kHeaderFields[field];
        if (sawEvent_) return Fail("'" + name + "' belongs in the header, before the first event");
        if (seen_ & (1u << field)) return Fail("'" + name + "' is given twice");
        if (count - 1 != kArgs[field]) return Fail("'" + name + "' takes " + kUsage[field]);
        // The bit is set before the value is checked; a bad value ends the parse anyway.
        seen_ |= 1u << field;
        RecordingHeader& h = out_->header;
        uint32_t a = 0, b = 0, c = 0;
        switch (field) {
        case 0:
            return Number(words[1], 0, UINT32_MAX, "the seed", &h.seed);
        case 1:
            if (!Number(words[1], 1, 100000, "the screen width", &a) ||
                !Number(words[2], 1, 100000, "the screen height", &b) ||
                !Number(words[3], 0, 64, "the bits per pixel", &c))
                return false;
            h.screenWidth = static_cast<int32_t>(a);
            h.screenHeight = static_cast<int32_t>(b);
            h.bitsPerPixel = static_cast<int32_t>(c);
            return true;
        case 2:
            if (!Number(words[1], 0, 1, "sound", &a)) return false;
            h.soundDevice = a != 0;
            return true;
        case 3:
            if (!Number(words[1], 0, 1, "online", &a)) return false;
            h.online = a != 0;
            return true;
        case 5:
            // The same length limit under which WriteHeader writes a rules line at all.
            if (words[1].size > kMaxRulesLength)
                return Fail("the version after 'rules' is longer than " + std::to_string(kMaxRulesLength) +
                            " characters");
            for (size_t i = 0; i < words[1].size; ++i)
                if (!RulesCharacter(words[1].text[i]))
                    return Fail("the version after 'rules' may hold only letters, digits and '.+~-'");
            h.rules.assign(words[1].text, words[1].size);
            return true;
        default:
            if (!Number(words[1], 0, UINT32_MAX, "the start tick", &h.start)) return false;
            // Ticks count from start, so the first event's milliseconds are measured from it.
            tick_ = h.start;
            return true;
        }
    }

    // The loop keeps the last match; the names in kEvents are distinct.
    bool EventLine(const Span* words, int count)
    {
        const bool isEnd = SameWord(words[0], "end");
        const EventShape* shape = nullptr;
        for (const EventShape& s : kEvents)
            if (SameWord(words[0], s.name)) shape = &s;
        if (!shape && !isEnd) return Fail("unknown line " + Quoted(words[0]));
        // The required fields are checked at the first event or 'end', so the optional 'rules'
        // line may be missing. An unknown word is reported before a missing header field.
        if (!sawEvent_) {
            for (int i = 0; i < kRequiredHeaderCount; ++i)
                if (!(seen_ & (1u << i)))
                    return Fail("the header has no '" + std::string(kHeaderFields[i]) + "' line before the first event");
            sawEvent_ = true;
        }
        const std::string name = isEnd ? "end" : shape->name;
        const std::string usage = isEnd ? "" : shape->usage;
        // The words after the name and the milliseconds; count < 2 means the milliseconds are
        // missing.
        const int args = count - 2;
        if (count < 2 || args < (isEnd ? 0 : shape->minArgs) || args > (isEnd ? 0 : shape->maxArgs))
            return Fail("'" + name + "' takes the milliseconds since the line before" +
                        (usage.empty() ? "" : " and " + usage) + ", nothing more");
        uint32_t gap = 0;
        if (!Number(words[1], 0, kMaxGap, "the milliseconds", &gap)) return false;
        tick_ += gap;
        if (isEnd) {
            out_->end = tick_;
            ended_ = true;
            return true;
        }
        RecordedEvent event;
        event.kind = shape->kind;
        event.tick = tick_;
        int32_t* a = event.args;
        bool ok = true;
        switch (shape->kind) {
        case RecordKind::Step:
            // Example: after start 1042, "step 5" is one step at 1047. "step 250 4" then puts
            // steps at 1297, 1547, 1797 and 2047, and tick_ moves on by 250 × 3 to 2047. The next
            // line's gap is therefore counted from the run's last step, just as FlushSteps leaves
            // last_.
            event.interval = gap;
            if (args == 1 && !Number(words[2], 1, kMaxStepRun, "the count of steps", &event.count)) return false;
            // Checked before adding; both sides are uint64_t.
            if (out_->steps + event.count > kMaxRecordedSteps)
                return Fail("more than " + std::to_string(kMaxRecordedSteps) + " steps in all");
            out_->steps += event.count;
            tick_ += gap * (event.count - 1);
            break;
        case RecordKind::KeyDown:
        case RecordKind::KeyUp:
            ok = Signed(words[2], 0, 65535, "the key", &a[0]) && Signed(words[3], 0, 65535, "the shift state", &a[1]);
            break;
        case RecordKind::Move:
            ok = Signed(words[2], -kMaxCoordinate, kMaxCoordinate, "x", &a[0]) &&
                 Signed(words[3], -kMaxCoordinate, kMaxCoordinate, "y", &a[1]) &&
                 Signed(words[4], 0, 65535, "the shift state", &a[2]);
            break;
        case RecordKind::Press:
        case RecordKind::Release:
            ok = Signed(words[2], 0, 2, "the button", &a[0]) &&
                 Signed(words[3], -kMaxCoordinate, kMaxCoordinate, "x", &a[1]) &&
                 Signed(words[4], -kMaxCoordinate, kMaxCoordinate, "y", &a[2]) &&
                 Signed(words[5], 0, 65535, "the shift state", &a[3]);
            break;
        case RecordKind::Done:
        case RecordKind::Paint:
        case RecordKind::Close:
            break;
        }
        // When ok is false, Signed has already set the message.
        if (!ok) return false;
        out_->events.push_back(event);
        return true;
    }

    // A word that is not a number and a number out of range get the same message.
    bool OutOfRange(const Span& word, int64_t low, int64_t high, const char* what)
    {
        return Fail(Quoted(word) + " is not a number from " + std::to_string(low) + " to " + std::to_string(high) +
                    " (" + what + ")");
    }

    // No sign is allowed, so "+5" and "-0" fail.
    bool Number(const Span& word, uint32_t low, uint32_t high, const char* what, uint32_t* value)
    {
        uint64_t n = 0;
        if (!Digits(word, &n) || n < low || n > high) return OutOfRange(word, low, high, what);
        *value = static_cast<uint32_t>(n);
        return true;
    }

    bool Signed(const Span& word, int32_t low, int32_t high, const char* what, int32_t* value)
    {
        // A lone "-" does not count as a sign, so it fails as digits. "-0" is read as 0.
        const bool negative = word.size > 1 && word.text[0] == '-';
        uint64_t magnitude = 0;
        if (!Digits(Span{word.text + (negative ? 1 : 0), word.size - (negative ? 1 : 0)}, &magnitude))
            return OutOfRange(word, low, high, what);
        const int64_t n = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (n < low || n > high) return OutOfRange(word, low, high, what);
        *value = static_cast<int32_t>(n);
        return true;
    }

    const char* name_;
    Recording* out_;
    std::string* error_;
    // The number of lines read so far, which is the current line while it is parsed.
    int line_ = 0;
    uint32_t seen_ = 0;  // header fields, one bit each
    // Set at the first event or 'end'; header lines are refused after it.
    bool sawEvent_ = false;
    bool ended_ = false;
    // The absolute tick: start plus every gap and every extra step of a run.
    uint32_t tick_ = 0;
};

}  // namespace

const char* RecordKindName(RecordKind kind)
{
    for (const EventShape& shape : kEvents)
        if (shape.kind == kind) return shape.name;
    // Returned for a kind with no entry in kEvents.
    return "?";
}

bool ParseRecording(const char* name, const char* text, size_t size, Recording* out, std::string* error)
{
    Parser parser(name, out, error);
    return parser.Parse(text, size);
}

// zlib's gzopen reads a file that is not gzip as it stands, so plain and compressed files take the
// same path.
bool ReadRecording(const char* path, Recording* out, std::string* error)
{
    gzFile file = gzopen(path, "rb");
    if (!file) {
        *error = std::string(path) + ": cannot open: " + (errno ? std::strerror(errno) : "out of memory");
        return false;
    }
    std::string text;
    char buffer[65536];
    int got = 0;
    // The limit is checked after each chunk, so the text may pass it by up to one buffer before
    // the read stops.
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > kMaxRecordingBytes) {
            gzclose(file);
            *error = std::string(path) + ": more than " + std::to_string(kMaxRecordingBytes >> 20) +
                     " MB of text: not a recording of a game";
            return false;
        }
    }
    // A gzip stream cut short reads as an early end with Z_BUF_ERROR.
    int code = Z_OK;
    // gzerror must come before gzclose, which frees the handle.
    const char* problem = gzerror(file, &code);
    const std::string damage = problem ? problem : "";
    gzclose(file);
    if (got < 0 || code == Z_BUF_ERROR) {
        // The text that could be read tells on which line the damage begins.
        *error = std::string(path) + ":" + std::to_string(CountLines(text) + 1) +
                 ": the compressed data is damaged or cut short (" + damage + ")";
        return false;
    }
    return ParseRecording(path, text.data(), text.size(), out, error);
}

// Closes without the end line; only Close writes it.
RecordingWriter::~RecordingWriter()
{
    if (file_) gzclose(static_cast<gzFile>(file_));
}

// last_ is left as it is; WriteHeader sets it.
void RecordingWriter::OpenInMemory()
{
    inMemory_ = true;
    text_.clear();
    failed_ = false;
    runCount_ = 0;
}

// A short write only sets failed_, and the fault stays set; Close reports it.
void RecordingWriter::Put(const char* text, size_t length)
{
    if (inMemory_) {
        text_.append(text, length);
    } else if (gzwrite(static_cast<gzFile>(file_), text, static_cast<unsigned>(length)) != static_cast<int>(length)) {
        failed_ = true;
    }
}

// "wb6" compresses at level 6. errno is cleared first, so if it is still zero after a failure, the
// message blames memory.
bool RecordingWriter::Open(const char* path, std::string* error)
{
    const size_t length = std::strlen(path);
    const bool compressed = length > 3 && std::strcmp(path + length - 3, ".gz") == 0;
    errno = 0;
    // "T" writes plain text through the same calls.
    gzFile file = gzopen(path, compressed ? "wb6" : "wbT");
    if (!file) {
        *error = std::string(path) + ": cannot create: " + (errno ? std::strerror(errno) : "out of memory");
        return false;
    }
    file_ = file;
    failed_ = false;
    runCount_ = 0;
    return true;
}

void RecordingWriter::WriteHeader(const RecordingHeader& h)
{
    if (!IsOpen()) return;
    char text[256];
    int length = std::snprintf(text, sizeof text, "%s %d\nseed %u\nscreen %d %d %d\nsound %d\nonline %d\nstart %u\n",
                               kVersionWord, kRecordingVersion, h.seed, h.screenWidth, h.screenHeight,
                               h.bitsPerPixel, h.soundDevice ? 1 : 0, h.online ? 1 : 0, h.start);
    // An empty or overlong rules value is left out, and the header stays one the reader accepts.
    if (!h.rules.empty() && h.rules.size() <= kMaxRulesLength)
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "rules %s\n",
                                h.rules.c_str());
    Put(text, static_cast<size_t>(length));
    // Sets the base for the first gap, matching the reader's tick_ = start.
    last_ = h.start;
}

void RecordingWriter::Step(uint32_t tick)
{
    if (!IsOpen()) return;
    // Example: last_ 1042, steps at 1047, 1297, 1547 and 1797. 1047 starts a run with interval 5.
    // At 1297 the difference is 250, not 5, so "step 5" is written and a run with interval 250
    // begins. 1547 and 1797 join it, and the next flush writes "step 250 3".
    if (runCount_ > 0) {
        const uint32_t runLast = runFirst_ + runInterval_ * (runCount_ - 1);
        // The cap keeps each run within the count the reader allows.
        if (tick - runLast == runInterval_ && runCount_ < kMaxStepRun) {
            ++runCount_;
            return;
        }
        FlushSteps();
    }
    runFirst_ = tick;
    runInterval_ = tick - last_;
    runCount_ = 1;
}

// The count is left out when it is 1, which the reader takes as its default.
void RecordingWriter::FlushSteps()
{
    if (runCount_ == 0) return;
    char count[16] = "";
    if (runCount_ > 1) std::snprintf(count, sizeof count, " %u", runCount_);
    Line("step", runFirst_, count);
    // last_ moves to the run's last step, not runFirst_, to match how the reader advances its
    // tick.
    last_ = runFirst_ + runInterval_ * (runCount_ - 1);
    runCount_ = 0;
}

// The gap is the unsigned difference from last_. rest is empty or begins with a space.
void RecordingWriter::Line(const char* name, uint32_t tick, const char* rest)
{
    char text[128];
    const int length = std::snprintf(text, sizeof text, "%s %u%s\n", name, tick - last_, rest);
    Put(text, static_cast<size_t>(length));
    last_ = tick;
}

// Steps go only through Step. Flushing first writes the held-back steps before this event, so the
// ticks in the file stay in order. args is read only for keys, moves, presses and releases, so it
// may be null otherwise.
void RecordingWriter::Event(RecordKind kind, uint32_t tick, const int32_t* a)
{
    if (!IsOpen() || kind == RecordKind::Step) return;
    FlushSteps();
    char rest[64] = "";
    switch (kind) {
    case RecordKind::KeyDown:
    case RecordKind::KeyUp:
        std::snprintf(rest, sizeof rest, " %d %d", a[0], a[1]);
        break;
    case RecordKind::Move:
        std::snprintf(rest, sizeof rest, " %d %d %d", a[0], a[1], a[2]);
        break;
    case RecordKind::Press:
    case RecordKind::Release:
        std::snprintf(rest, sizeof rest, " %d %d %d %d", a[0], a[1], a[2], a[3]);
        break;
    default:
        break;
    }
    Line(RecordKindName(kind), tick, rest);
    // Keys and clicks are few; written through at once, a recording of a
    // game that was killed keeps them.
    if (file_ && kind != RecordKind::Move && kind != RecordKind::Done && kind != RecordKind::Paint)
        gzflush(static_cast<gzFile>(file_), Z_SYNC_FLUSH);
}

// The copy has no file and keeps text only of its own, so its lines go into copy.text_ and never
// touch this writer.
std::string RecordingWriter::Snapshot(uint32_t tick) const
{
    if (!inMemory_) return "";
    // A copy finishes what the writer holds back (a run of steps) and ends
    // the file, so that the recording itself goes on unchanged.
    RecordingWriter copy;
    copy.inMemory_ = true;
    copy.last_ = last_;
    copy.runFirst_ = runFirst_;
    copy.runInterval_ = runInterval_;
    copy.runCount_ = runCount_;
    copy.FlushSteps();
    copy.Line("end", tick, "");
    return text_ + copy.text_;
}

// In memory, the text is dropped without an end line and the result is true. With no file open it
// is also true.
bool RecordingWriter::Close(uint32_t tick, std::string* error)
{
    if (inMemory_) {
        inMemory_ = false;
        text_.clear();
        return true;
    }
    if (!file_) return true;
    FlushSteps();
    Line("end", tick, "");
    const int closed = gzclose(static_cast<gzFile>(file_));
    file_ = nullptr;
    // Any failed write since Open counts, as well as a failed close.
    if (failed_ || closed != Z_OK) {
        *error = "the recording could not be written whole";
        return false;
    }
    return true;
}
