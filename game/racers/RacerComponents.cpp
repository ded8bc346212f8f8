/*
 * Ties the names of racer components and their fields to the C++ members behind them. Each Add
 * call opens a builder for one type, and the chained Field calls pair a string with a member
 * pointer. Player and Robot first pass their builder through a shared helper for the members they
 * inherit from Role, then add their own.
 */
#include "game/racers/RacerComponents.h"

#include "engine/render/RenderComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/nav/NavAgent.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/animation/Animator.h"
#include "game/racers/Character.h"
#include "game/racers/LevelProps.h"
#include "game/racers/Player.h"
#include "game/racers/Robot.h"

namespace {

// The fields every racer template sets.
template <class T>
void AddRoleFields(engine::ComponentRegistry::Builder<T>& b) {
    // The pointers are to Role members, so T has to be a class derived from Role. The builder
    // comes in by reference, which lets the caller go on adding fields to the same registration.
    b.Field("nameCanvas", &Role::nameCanvas)
        .Field("nameTxt", &Role::nameTxt)
        .Field("navMeshAgent", &Role::navMeshAgent)
        .Field("particleFlame", &Role::particleFlame)
        .Field("cloud", &Role::cloud)
        .Field("particleAddBrick", &Role::particleAddBrick)
        .Field("jumpForce", &Role::jumpForce)
        .Field("blockMats", &Role::blockMats);
}

} // namespace

void RegisterRacerComponents(engine::ComponentRegistry& registry) {
    auto player = registry.Add<Player>("Player");
    AddRoleFields(player);
    player.Field("visualPoint", &Player::visualPoint)
        .Field("waitPoint", &Player::waitPoint)
        .Field("storePoint", &Player::storePoint)
        .Field("testAccel", &Player::testAccel)
        .Field("testBrick", &Player::testBrick);

    auto robot = registry.Add<Robot>("Robot");
    AddRoleFields(robot);
    // These tune the AI and have defaults in the class. navState is not registered, so a new robot
    // starts from its initializer, WAIT.
    robot.Field("checkAngle", &Robot::checkAngle)
        .Field("checkRadius", &Robot::checkRadius)
        .Field("minCheckBrick", &Robot::minCheckBrick)
        .Field("checkRandRate", &Robot::checkRandRate)
        .Field("shortCutAi", &Robot::shortCutAi);

    registry.Add<Character>("Character")
        .Field("animator", &Character::animator)
        .Field("Basket", &Character::Basket)
        .Field("BasketWidth", &Character::BasketWidth)
        .Field("BasketHeight", &Character::BasketHeight);
    // Registered without fields: the type can be found by name but exposes nothing to set.
    registry.Add<CharacterAnimEvent>("CharacterAnimEvent");

    registry.Add<Shoes>("Shoes").Field("accelFactor", &Shoes::accelFactor).Field("accelTime", &Shoes::accelTime);
    registry.Add<Cloud>("Cloud").Field("duration", &Cloud::duration);
    registry.Add<BrickBuff>("BrickBuff").Field("duration", &BrickBuff::duration);
    registry.Add<PortalDoor>("PortalDoor").Field("exit", &PortalDoor::exit);
    registry.Add<ShortCut>("ShortCut").Field("passCount", &ShortCut::passCount);
    registry.Add<hell>("hell");
}
