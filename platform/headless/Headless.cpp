/*
 * Test doubles for the platform. The window keeps an in-memory 0x00RRGGBB frame and records each
 * copy. Key and mouse helpers feed events to the installed handler. The wave device logs every
 * call and buffer and finishes a play only when a test asks. The application records its caption
 * and message boxes. HeadlessPlatform installs these on construction and restores the previously
 * installed platform on destruction.
 */
#include "platform/headless/Headless.h"

#include <algorithm>

void HeadlessWindow::SetClientSize(int w, int h)
{
    width = w;
    height = h;
    // Resizing clears every pixel and painted flag; a negative area becomes an empty frame.
    frame.assign(static_cast<size_t>(std::max(0, w * h)), 0);
    painted.assign(frame.size(), false);
}

void HeadlessWindow::SetBounds(int l, int t, int w, int h)
{
    left = l;
    top = t;
    SetClientSize(w, h);
}

bool HeadlessWindow::CopyToWindow(int dstX, int dstY, int w, int h, const PixelBlock& source, int srcX, int srcY,
                                  const PaletteColor* palette)
{
    // Rejected calls are not added to copies.
    if (w <= 0 || h <= 0 || !source.rows) return false;
    if (source.bitsPerPixel == 8 && !palette) return false;
    // Recorded before clipping, so a copy that falls entirely outside the frame is still listed.
    copies.push_back(RecordedCopy{dstX, dstY, w, h});
    for (int row = 0; row < h; ++row) {
        int sy = srcY + row, dy = dstY + row;
        // Clipping works row by row and pixel by pixel, so a copy that partly falls outside still
        // writes its visible part.
        if (sy < 0 || sy >= source.height || dy < 0 || dy >= height) continue;
        // stride is signed, so bottom-up sources step backwards through memory.
        const uint8_t* line = source.rows + source.stride * sy;
        for (int col = 0; col < w; ++col) {
            int sx = srcX + col, dx = dstX + col;
            if (sx < 0 || sx >= source.width || dx < 0 || dx >= width) continue;
            uint32_t rgb;
            if (source.bitsPerPixel == 8) {
                const PaletteColor& c = palette[line[sx]];
                // The palette entry is packed as 0x00RRGGBB.
                rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
            } else {
                const uint8_t* p = line + sx * 3;
                // 24-bit sources store blue, green, red, so the bytes are reversed into
                // 0x00RRGGBB.
                rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
            size_t at = static_cast<size_t>(dy) * width + dx;
            frame[at] = rgb;
            painted[at] = true;
        }
    }
    return true;
}

uint32_t HeadlessWindow::PixelAt(int x, int y) const
{
    // Coordinates outside the frame read as 0.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t at = static_cast<size_t>(y) * width + x;
    // A pixel no copy has reached shows the window colour.
    if (painted[at]) return frame[at];
    // TColor is 0x00BBGGRR; report 0x00RRGGBB like the copied pixels.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

void HeadlessWindow::PressKey(uint16_t key, TShiftState shift)
{
    if (events) events->KeyDown(key, shift);
}

void HeadlessWindow::ReleaseKey(uint16_t key, TShiftState shift)
{
    if (events) events->KeyUp(key, shift);
}

void HeadlessWindow::MoveMouse(int x, int y)
{
    // Moves carry no shift state.
    if (events) events->MouseMove(0, x, y);
}

void HeadlessWindow::Click(int x, int y)
{
    if (!events) return;
    // The pointer moves to the point before the press, which carries ssLeft; the release carries
    // no shift state.
    events->MouseMove(0, x, y);
    events->MouseDown(mbLeft, ssLeft, x, y);
    events->MouseUp(mbLeft, 0, x, y);
}

// Any non-zero value tells the caller the format is refused.
int RecordingWaveOut::QueryFormat(const WaveFormat&) { return acceptFormats ? 0 : 32; }

int RecordingWaveOut::Open(const WaveFormat& format, void (*done)(void*), void* context, uintptr_t* handle)
{
    calls.push_back("open");
    // The call is logged even when it is refused.
    if (!acceptFormats) return 32;
    open = true;
    openFormat = format;
    done_ = done;
    context_ = context;
    *handle = 0x5157;
    return 0;
}

int RecordingWaveOut::Write(uintptr_t, const uint8_t* data, uint32_t size)
{
    calls.push_back("write");
    // The bytes are copied, so a test can inspect them after the caller's buffer is gone; reset
    // stays false until Reset.
    plays.push_back(RecordedPlay{openFormat, std::vector<uint8_t>(data, data + size), false});
    playing = true;
    return 0;
}

void RecordingWaveOut::Reset(uintptr_t)
{
    calls.push_back("reset");
    // Only the latest play is marked, and only when it was still playing.
    if (playing && !plays.empty()) plays.back().reset = true;
    playing = false;
}

void RecordingWaveOut::Close(uintptr_t)
{
    calls.push_back("close");
    open = false;
    playing = false;
}

void RecordingWaveOut::FinishPlaying()
{
    // Plays the part of the audio thread: the done callback runs on the calling thread, at most
    // once per Write.
    if (!playing) return;
    playing = false;
    if (done_) done_(context_);
}

IWindow* HeadlessApplication::CreateMainWindow(const char* c, int clientWidth, int clientHeight, TColor color)
{
    caption = c;
    window.SetClientSize(clientWidth, clientHeight);
    window.color = color;
    return &window;
}

bool HeadlessApplication::ShowMessageBox(const char* c, const char* text)
{
    messageBoxes.push_back(std::string(c) + "|" + text);
    return true;
}

// The current platform is saved before this one is installed, so the destructor can put it back.
HeadlessPlatform::HeadlessPlatform() : previous_(ThePlatform())
{
    InstallPlatform(Platform{&app, &clock, &waveOut});
}

HeadlessPlatform::~HeadlessPlatform() { InstallPlatform(previous_); }
