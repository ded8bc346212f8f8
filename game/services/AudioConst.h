#pragma once

// The game's sound effects, by index into AudioMgr's clips.
class AudioConst {
public:
    static constexpr int AudioClick = 0;
    static constexpr int AudioSkin = 1;
    static constexpr int AudioGetBrick = 2;
    static constexpr int AudioForbid = 3;
    static constexpr int AudioDrop = 4;
    static constexpr int AudioDie = 5;
    static constexpr int AudioWin = 6;
    static constexpr int Count = 7;
};
