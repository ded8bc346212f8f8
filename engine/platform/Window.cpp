/*
 * Opens an SDL window with an OpenGL ES context and turns SDL's event stream into a few flags that
 * the game loop can poll. Open does the setup in a fixed order (video subsystem, context
 * attributes, window, context, swap interval, icon), and the destructor takes it down in reverse.
 * PumpEvents drains the queue through HandleEvent, which updates the close, focus, minimised and
 * resize flags. SetFullscreen raises the same resize flag, and TakeResized reads and clears it.
 */
#include "engine/platform/Window.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/base/Log.h"

namespace engine {
namespace {

// The game's icon, drawn here so no image file is needed: a stack of three bricks on a
// blue tile.
void SetIcon(SDL_Window* window) {
    constexpr int kSize = 32;
    std::vector<std::uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t c = 0xFF3A8FD8; // ARGB water blue
            for (int b = 0; b < 3; ++b) {
                // Bricks are 6 rows high on a pitch of 7, leaving one blue row between them, and
                // the odd one shifts right by 3: b = 1 covers rows 14 to 19 and columns 9 to 25.
                const int top = 7 + b * 7, left = 6 + (b % 2) * 3;
                if (y >= top && y < top + 6 && x >= left && x < left + 17)
                    c = (y == top || x == left) ? 0xFFF0C070 : 0xFFE0A040;
            }
            pixels[y * kSize + x] = c;
        }
    // The surface borrows the pixels instead of copying them, so the vector must outlive it; the
    // pitch is 32 * 4 = 128 bytes a row.
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(pixels.data(), kSize, kSize, 32, kSize * 4, 0x00FF0000,
                                                 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

} // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return std::unique_ptr<Window>();
    };
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot open a display: ") + SDL_GetError());

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Window> w(new Window());
    w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->_window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::string("cannot open a window: ") + SDL_GetError());
    }
    w->_fullscreen = options.fullscreen;
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) {
        const std::string why = SDL_GetError();
        return fail("cannot create an OpenGL ES 3.0 context: " + why); // ~Window closes the rest
    }
    SDL_GL_MakeCurrent(w->_window, w->_context);
    // The interval applies to the current context, hence after MakeCurrent.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    SetIcon(w->_window);
    return w;
}

// Open can drop a half-built window, so either handle may be null here. The context goes before
// the window it was made for.
Window::~Window() {
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::Width() const {
    int w = 0;
    SDL_GetWindowSize(_window, &w, nullptr);
    return w;
}
int Window::Height() const {
    int h = 0;
    SDL_GetWindowSize(_window, nullptr, &h);
    return h;
}
int Window::DrawableWidth() const {
    int w = 0;
    SDL_GL_GetDrawableSize(_window, &w, nullptr);
    return w;
}
int Window::DrawableHeight() const {
    int h = 0;
    SDL_GL_GetDrawableSize(_window, nullptr, &h);
    return h;
}

void Window::SetFullscreen(bool fullscreen) {
    if (fullscreen == _fullscreen) return;
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("cannot change the window's fullscreen mode: ") + SDL_GetError());
        return;
    }
    // Reached only once SDL has accepted the change, so after a refusal IsFullscreen still tells
    // the old mode and a toggle tries again.
    _fullscreen = fullscreen;
    _resized = true;
}

void Window::Swap() { SDL_GL_SwapWindow(_window); }

void Window::HandleEvent(const SDL_Event& e) {
    // A quit event names no window, so it is handled before the filter on the window's ID.
    if (e.type == SDL_QUIT) _closeRequested = true;
    if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(_window)) return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: _closeRequested = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: _resized = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: _focused = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: _focused = false; break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: _minimised = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED: _minimised = false; break;
    default: break;
    }
}

void Window::PumpEvents(const EventHandler& handler) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The state is updated first, so the handler already sees the effect of the event it is
        // given.
        HandleEvent(e);
        if (handler) handler(e);
    }
}

bool Window::TakeResized() {
    // Several size changes between two calls are reported as one.
    const bool r = _resized;
    _resized = false;
    return r;
}

} // namespace engine
