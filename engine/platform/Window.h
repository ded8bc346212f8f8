#pragma once
// The game's window: an SDL2 window with an OpenGL ES 3.0 context, portrait 540 x 960 by
// default, resizable and high-DPI aware. It pumps SDL's events, keeps the window's own state
// (close asked, focus, minimised, size) and hands every raw event to the caller, who
// translates input. Under SDL_VIDEODRIVER=offscreen it opens without a display (EGL).
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
    int width = 540;  // window size in screen coordinates
    int height = 960;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    std::string title = "Paverun";
};

class Window {
public:
    // The window with its context made current, or nullptr with `error` saying why (no
    // display, no GL ES 3 context).
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the window in screen coordinates and of its drawable in pixels (larger on a
    // high-DPI screen).
    int Width() const;
    int Height() const;
    int DrawableWidth() const;
    int DrawableHeight() const;

    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!_fullscreen); }
    bool IsFullscreen() const { return _fullscreen; }

    // Shows the frame drawn into the default framebuffer.
    void Swap();

    // Handles every pending event: window events update the state below; each event, of
    // any kind, then goes to `handler` (when set).
    using EventHandler = std::function<void(const SDL_Event&)>;
    void PumpEvents(const EventHandler& handler = {});
    // One event, as PumpEvents treats it (drivers with their own event loop, tests).
    void HandleEvent(const SDL_Event& event);

    bool CloseRequested() const { return _closeRequested; }
    bool HasFocus() const { return _focused; }
    bool IsMinimised() const { return _minimised; }
    // The window should not advance game time: minimised or without focus.
    bool IsPaused() const { return _minimised || !_focused; }
    // The drawable changed size since the last call.
    bool TakeResized();

    SDL_Window* Handle() const { return _window; }

private:
    Window() = default;

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _fullscreen = false;
    bool _closeRequested = false;
    bool _focused = true;
    bool _minimised = false;
    bool _resized = false;
};

} // namespace engine
