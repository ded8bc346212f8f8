#pragma once
// A brick spawner: a cluster of bricks under one scene object. Racers take bricks by running
// into them; every `loopTime` seconds the spawner looks for empty places and refills them one
// after another, 0.04 s apart, at the placement each brick had when the level started.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "game/level/BrickInfo.h"

class BrickMaker : public engine::Component {
public:
    float loopTime = 0;  // seconds between two checks; below 1 becomes 5 on the first frame
    float makerTime = 0; // seconds since the last check

    void Start() override;
    void Update() override;

    // A racer touched `brick`: its slots become empty and the brick goes.
    void CollBrick(engine::GameObject* brick);
    // Puts a fresh brick into slot `index` at the slot's starting placement.
    void SupplyBrick(int index);
    int BrickCount() const;
    // The bricks present, in slot order. One list kept by the maker and filled again by every
    // call (no allocation once it has grown): read it before asking again.
    const std::vector<engine::GameObject*>& Bricks() const;

private:
    void CheckBrick();

    // One slot per brick found on the first frame; a slot is empty while its brick is gone.
    std::vector<engine::Handle<engine::GameObject>> _bricks;
    std::vector<BrickInfo> _brickInfos; // same index, same place; never changed after the first frame
    mutable std::vector<engine::GameObject*> _present; // what Bricks() last gave
};
