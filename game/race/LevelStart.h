#pragma once
// The start grid: the slots the race controller places the racers on, taken from the
// "Stands" child and its active descendants.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class LevelStart : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> standTrans; // slots in grid order

    void Start() override;
};
