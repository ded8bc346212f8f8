// The window under SDL's offscreen driver: its size, title and the state its events leave.
#include <SDL.h>

#include <gtest/gtest.h>

#include "engine/platform/Window.h"
#include "support/GlWindow.h"

namespace {

SDL_Event WindowEvent(const engine::Window& window, Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window.Handle());
    e.window.event = kind;
    return e;
}

TEST(Window, OpensPortraitWithTheGameTitleAndKeepsItsStateFromWindowEvents) {
    REQUIRE_GL_WINDOW(window);
    EXPECT_EQ(window->Width(), 540);
    EXPECT_EQ(window->Height(), 960);
    EXPECT_GE(window->DrawableWidth(), 540);
    EXPECT_STREQ(SDL_GetWindowTitle(window->Handle()), "Paverun");
    EXPECT_FALSE(window->IsPaused());

    struct Step {
        Uint8 event;
        bool paused, minimised, resized;
    };
    for (const Step& s : {Step{SDL_WINDOWEVENT_FOCUS_LOST, true, false, false},
                          Step{SDL_WINDOWEVENT_FOCUS_GAINED, false, false, false},
                          Step{SDL_WINDOWEVENT_MINIMIZED, true, true, false},
                          Step{SDL_WINDOWEVENT_RESTORED, false, false, false},
                          Step{SDL_WINDOWEVENT_SIZE_CHANGED, false, false, true}}) {
        SCOPED_TRACE(int(s.event));
        window->HandleEvent(WindowEvent(*window, s.event));
        EXPECT_EQ(window->IsPaused(), s.paused);
        EXPECT_EQ(window->IsMinimised(), s.minimised);
        EXPECT_EQ(window->TakeResized(), s.resized);
        EXPECT_FALSE(window->TakeResized()) << "a resize is reported once";
    }
    // Events of another window leave this one alone; a close of this one is remembered, and
    // every event still reaches the caller's handler.
    SDL_Event other = WindowEvent(*window, SDL_WINDOWEVENT_CLOSE);
    other.window.windowID += 1000;
    window->HandleEvent(other);
    EXPECT_FALSE(window->CloseRequested());
    SDL_Event close = WindowEvent(*window, SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    int seen = 0;
    window->PumpEvents([&](const SDL_Event& e) { seen += e.type == SDL_WINDOWEVENT; });
    EXPECT_TRUE(window->CloseRequested());
    EXPECT_GE(seen, 1);
}

TEST(Window, FailsWithAReasonWhereNoDisplayCanBeOpened) {
    // Video already started in this process would be reused whatever the driver; CTest runs
    // each case in a process of its own.
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video already started in this process";
    // A video driver that does not exist stands for a machine without a display.
    SDL_setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string error;
    auto window = engine::Window::Open({}, &error);
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
}

} // namespace
