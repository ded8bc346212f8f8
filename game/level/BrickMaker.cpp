#include "game/level/BrickMaker.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Hierarchy.h"
#include "engine/scene/World.h"
#include "game/race/GameMgr.h"

namespace {

engine::World& World() { return *engine::World::Current(); }

// A float as the log has always shown it: the shortest digits that read back as the same
// float, plain from 1e-5 up to 1e15 and with an exponent outside that ("0", "0.5", "1E-06").
std::string FloatText(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "∞" : "-∞";
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t k = 0; k < e; ++k)
        if (sci[k] >= '0' && sci[k] <= '9') digits += sci[k];
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string out = std::signbit(v) ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) return out + "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
        const std::size_t whole = std::size_t(exponent) + 1;
        if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
        return out + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    const int mag = std::abs(exponent);
    return out + (exponent < 0 ? "E-" : "E+") + (mag < 10 ? "0" : "") + std::to_string(mag);
}

} // namespace

void BrickMaker::Start() {
    if (loopTime < 1) {
        engine::Log::Error("砖块制作器循环检测的时间太小，当前是" + FloatText(loopTime) + "! 被强制设置为5秒");
        loopTime = 5;
    }
    for (engine::GameObject* node : engine::ActiveInHierarchyDepthFirst(gameObject())) {
        if (!node->CompareTag("Brick")) continue;
        _bricks.emplace_back(node);
        BrickInfo info;
        info.localPosition = node->transform().LocalPosition();
        info.localScale = node->transform().LocalScale();
        info.localEulerAngles = node->transform().LocalEulerAngles();
        _brickInfos.push_back(info);
    }
    // The race controller exists before any first frame of its scene; a spawner without one
    // (a test bench, a tool) simply works on its own.
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->brickMakers.emplace_back(this);
}

void BrickMaker::Update() {
    makerTime += World().Clock().deltaTime;
    if (makerTime >= loopTime) {
        CheckBrick();
        makerTime = 0; // overshoot dropped: checks stay at least loopTime apart
    }
}

void BrickMaker::CheckBrick() {
    int k = 0;
    for (std::size_t i = 0; i < _bricks.size(); ++i) {
        if (_bricks[i] != nullptr) continue;
        ++k;
        // Guarded by the spawner: a level unloaded before the refill comes cancels it.
        const int index = int(i);
        World().Sequence().Delay(float(k) * 0.04f, this, [this, index] { SupplyBrick(index); });
    }
}

void BrickMaker::SupplyBrick(int index) {
    if (index < 0 || std::size_t(index) >= _brickInfos.size()) {
        engine::Log::Error(engine::Cat("SupplyBrick: no brick slot ", index, " (the spawner has ", _brickInfos.size(),
                                       ")"));
        return;
    }
    const BrickInfo& info = _brickInfos[std::size_t(index)];
    engine::GameObject* brick = World().Instantiate("model/Brick", &transform());
    if (!brick) return; // the engine has said why
    if (auto* box = brick->GetComponent<engine::BoxCollider>()) box->SetTrigger(true);
    engine::Transform& t = brick->transform();
    t.SetLocalPosition(info.localPosition);
    t.SetLocalEulerAngles(info.localEulerAngles);
    t.SetLocalScale(info.localScale);
    _bricks[std::size_t(index)] = brick;
}

void BrickMaker::CollBrick(engine::GameObject* brick) {
    if (!brick) return;
    for (auto& slot : _bricks)
        if (slot == brick) slot = nullptr;
    World().Destroy(brick);
}

int BrickMaker::BrickCount() const {
    int n = 0;
    for (const auto& slot : _bricks) n += slot != nullptr;
    return n;
}

const std::vector<engine::GameObject*>& BrickMaker::Bricks() const {
    _present.clear();
    for (const auto& slot : _bricks)
        if (engine::GameObject* b = slot.Get()) _present.push_back(b);
    return _present;
}
