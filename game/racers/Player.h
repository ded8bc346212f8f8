#pragma once
// The racer the person holding the phone steers: a horizontal drag turns an invisible
// steering object, the racer eases its facing toward it and runs forward on its own.
#include "game/racers/Role.h"

class Player : public Role {
public:
    engine::Handle<engine::GameObject> visualPoint; // camera anchor while racing
    engine::Handle<engine::GameObject> waitPoint;   // camera anchor before the start
    engine::Handle<engine::GameObject> storePoint;  // camera anchor while the store is open
    bool testAccel = false;
    bool testBrick = false;
    bool isRevive = false;
    int scoreEndIndex = 0;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnRevive();

    engine::GameObject* SteeringObject() const { return _forward.Get(); }

protected:
    void OnTransmit(PortalDoor& portalDoor) override;
    void OnDie() override;
    void OnEnterScoreEnd(ScoreEnd& platform) override;

private:
    engine::Vec3 _downInputPos{0.0f};
    engine::Vec3 _lastInputPos{0.0f};
    engine::Handle<engine::GameObject> _forward;
    engine::Handle<engine::GameObject> _camera; // the main camera, found once
};
