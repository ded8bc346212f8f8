#pragma once
// One offscreen window with a GL ES context for a test program's drawing tests, opened on
// first use under SDL's offscreen video driver (EGL with Mesa's software GL: no display and
// no GPU needed). Where it cannot be opened, the caller fails with the reason.
#include <cstdlib>
#include <string>

#include "engine/input/Input.h"
#include "engine/platform/Window.h"

namespace testsupport {

class GlWindow {
public:
    // The window, or nullptr with `error` saying why no GL context could be made.
    static engine::Window* Get(std::string& error) {
        static std::string failure;
        // Kept open to the end of the process: one context serves every test of the
        // program, and the GL driver is loaded once.
        static engine::Window* window = [] {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            engine::WindowOptions options;
            options.vsync = false;
            return engine::Window::Open(options, &failure).release();
        }();
        error = "no GL ES 3 context for the drawing tests (SDL_VIDEODRIVER=offscreen needs Mesa's EGL): " + failure;
        if (window) engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight());
        return window;
    }
};

// In a test body: the window, or the test fails with the reason.
#define REQUIRE_GL_WINDOW(var)                                                                                   \
    std::string var##Error;                                                                                       \
    engine::Window* var = testsupport::GlWindow::Get(var##Error);                                                 \
    ASSERT_NE(var, nullptr) << var##Error

} // namespace testsupport
