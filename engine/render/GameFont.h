#pragma once
// The font the world's labels and the screens draw with: the assets' fonts/ui.ttf, loaded on
// first need. A file that cannot be used is reported once (by the font) and not tried again
// for the same assets folder, however many drawers ask.
namespace engine {

bool EnsureGameFont();

} // namespace engine
