#pragma once
// The main window on SDL2. The program sees a client area of its own pixels;
// the window shows it enlarged (each pixel a whole-number block, or at fit
// area-weighted to the largest size the window holds), centred on the display
// in full screen and in a decorated window that the window manager may
// resize otherwise. Copies are enlarged straight into the window's pixels (or,
// for comparison, into a streaming texture) and only the screen pixels they
// touch are presented; pointer positions are mapped back to client pixels.
#include <SDL.h>

#include "platform/Platform.h"
#include "platform/sdl/AltEnter.h"
#include "platform/sdl/Scaling.h"
#include "platform/sdl/SdlPlatform.h"

// The icon every window made from now on shows (see SdlPlatformOptions::icon);
// the data must stay while windows are made. A list that is not whole is
// shown as far as it is.
void SetWindowIcon(const uint8_t* icon, size_t size);

class SdlWindow final : public IWindow {
public:
    // `repaintEvent` is the SDL event type the loop hands back to HandleRepaint;
    // `scale` is kScaleFit or a whole factor.
    SdlWindow(const char* caption, int clientWidth, int clientHeight, TColor color, SdlPresentMode mode,
              bool fullScreen, int scale, uint32_t repaintEvent);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void SetEventHandler(IWindowEvents* handler) override { events_ = handler; }
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void SetClientSize(int width, int height) override;
    // The platform places the window itself (see the class comment), so
    // only the size is taken.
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
    // kScaleFit or the whole factor asked for.
    int Scale() const { return scale_; }
    bool FullScreen() const { return fullScreen_; }
    // The client size the window was made with.
    PixelSize DesignedClient() const { return designed_; }
    // Full screen to window or back; the program is asked to paint again.
    void ToggleFullScreen();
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
    // Gives the SDL window the shape of the current mode.
    void ApplyMode();
    // Where the client lies in the window as it is now.
    ClientPlacement Placement() const;
    // The size of a window not placed before: the client at the whole scale,
    // or at fit the largest whole multiple the display's free area holds.
    PixelSize WindowedSize() const;
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKey(const SDL_KeyboardEvent& key);
    void HandleButton(const SDL_MouseButtonEvent& button);
    // Gives the window the icon of SetWindowIcon.
    void ApplyIcon();

    SDL_Window* window_ = nullptr;
    SdlPresentMode mode_;
    uint32_t repaintEvent_;
    IWindowEvents* events_ = nullptr;
    int width_ = 0, height_ = 0;  // client size as the program set it
    PixelSize designed_;
    int scale_ = kScaleFit;
    SDL_Rect windowPlace_{0, 0, 0, 0};  // the window's place when it last went full screen
    bool windowMaximised_ = false;      // and whether it was maximised then
    SDL_Point windowBorders_{0, 0};     // and its frame's left and top borders
    AxisSpans xSpans_, ySpans_;         // the area weights of the current fit
    bool fullScreen_ = true;
    TColor color_ = 0;
    bool shown_ = false;
    bool fullScreenState_ = false;  // full screen asked for by us, not through SDL, which does not know of it
    bool managerFullScreen_ = false; // and this time of a window manager, which gives the window back itself
    bool framed_ = false;           // the window has been shown with its frame, in the window mode
    bool repaintQueued_ = false;
    bool targetStale_ = false;      // the target must be filled and painted again
    uint32_t buttons_ = 0;          // SDL button mask as of the last button event handled
    AltEnterFilter altEnter_;       // Alt+Enter is the window's own key

    // Where copies go: the window surface itself, or a surface of our own
    // that feeds the streaming texture.
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};
