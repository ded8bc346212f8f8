#pragma once
// An AI racer: follows its agent to the finish, detours for bricks when it carries few, and
// takes a shortcut when it carries enough bricks to pave it.
#include <vector>

#include "game/racers/Role.h"
#include "game/racers/RobotNavState.h"

class BrickMaker;

class Robot : public Role {
public:
    bool isOnShortCut = false;
    float checkAngle = 90;    // full opening angle of the brick-search sector, degrees
    float checkRadius = 15;   // radius of the brick-search sector
    int minCheckBrick = 3;    // looks for bricks only while carrying at most this many
    float checkRandRate = 0.05f; // chance per frame of looking when allowed
    float shortCutAi = 0.5f;  // chance per frame of taking an available shortcut
    RobotNavState navState = RobotNavState::WAIT;

    void Start() override;
    void Update() override;
    void OnTriggerExit(engine::Collider& other) override;
    void SetRobotState(RobotNavState state);
    void SetAreaOpen(int area, bool open);

protected:
    void OnTransmit(PortalDoor& portalDoor) override;
    void OnDie() override;

private:
    // `onShortCut` and `under`: the short-cut ground test where the robot stands now.
    void UpdateCheckShortCut(bool onShortCut, const std::vector<engine::GameObject*>& under);
    bool CanWalkShortCut(engine::GameObject& shortCut);
    std::vector<BrickMaker*> FindNearestBrick();
    bool InArea(const engine::Transform& fromTran, const engine::Transform& toTran, float angle, float radius) const;
    void AutoNavNewPath();
    void BrickRunStep();

    std::vector<engine::Handle<engine::GameObject>> _shortCuts;
    engine::Handle<engine::GameObject> _aiArea;
    engine::Handle<engine::GameObject> _onShortCutObj;
    float _onShortCutCheckTime = 0;
    std::vector<engine::GameObject*> _shortCutsUnder;
    engine::Vec3 _fromPosition{0.0f};
    engine::Vec3 _toPosition{0.0f};
    float _lastDisDelta = 99999;
};
