#pragma once
// The main window on SDL2. Copies are converted straight into the window's
// pixels (or, for comparison, into a streaming texture) and only the copied
// rectangle is presented.
#include <SDL.h>

#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"

class SdlWindow final : public IWindow {
public:
    // `repaintEvent` is the SDL event type the loop hands back to HandleRepaint.
    SdlWindow(const char* caption, int clientWidth, int clientHeight, TColor color, SdlPresentMode mode,
              uint32_t repaintEvent);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void SetEventHandler(IWindowEvents* handler) override { events_ = handler; }
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void SetClientSize(int width, int height) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetColor(TColor color) override;
    void BringToFront() override;
    void Show() override;
    void Close() override;
    bool CopyToWindow(int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX, int srcY,
                      const PaletteColor* palette) override;

    SDL_Window* Handle() const { return window_; }
    bool Shown() const { return shown_; }
    IWindowEvents* Events() const { return events_; }
    // The loop's share: events addressed to this window, and the repaint
    // this window asked for.
    void HandleEvent(const SDL_Event& event);
    void HandleRepaint();

private:
    // Makes sure the pixel target matches the window; a new target has lost
    // its contents, so it is filled with the window colour and a repaint is
    // queued.
    bool EnsureTarget();
    void ReleaseTarget();
    void FillTarget();
    void PresentRect(const SDL_Rect& rect);
    void PresentAll();
    void QueueRepaint();
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKey(const SDL_KeyboardEvent& key);
    void HandleButton(const SDL_MouseButtonEvent& button);

    SDL_Window* window_ = nullptr;
    SdlPresentMode mode_;
    uint32_t repaintEvent_;
    IWindowEvents* events_ = nullptr;
    int width_ = 0, height_ = 0;  // client size as the program set it
    TColor color_ = 0;
    bool shown_ = false;
    bool fullScreenState_ = false;  // set as a property before mapping, not through SDL
    bool repaintQueued_ = false;
    uint32_t buttons_ = 0;  // SDL button mask as of the last button event handled

    // Where copies go: the window surface itself, or a surface of our own
    // that feeds the streaming texture.
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};
