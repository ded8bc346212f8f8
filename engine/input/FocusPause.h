#pragma once
// Whether game time stands still: the window lost the focus or was minimised, or the player
// asked for a pause. The window driver reads Paused() each frame and does not step the world
// while it holds; the input translator tells it what the window did. Starts running (a
// window that never reports its focus, such as an offscreen one, is never paused).
namespace engine {

class FocusPause {
public:
    bool Paused() const { return !_focused || _minimised || _playerPaused; }

    void FocusLost() { _focused = false; }
    void FocusGained() { _focused = true; }
    void Minimised() { _minimised = true; }
    void Restored() { _minimised = false; }
    // The pause key: stops a running game, resumes one the player stopped.
    void TogglePlayerPause() { _playerPaused = !_playerPaused; }
    bool PlayerPaused() const { return _playerPaused; }

private:
    bool _focused = true;
    bool _minimised = false;
    bool _playerPaused = false;
};

} // namespace engine
