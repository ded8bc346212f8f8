#pragma once
// A component that writes every hook call into a shared journal ("name.Hook"), so tests can
// check the order in which the engine calls hooks.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace testsupport {

struct Journal {
    std::vector<std::string> calls;
    void Add(const std::string& s) { calls.push_back(s); }
    int Count(const std::string& s) const {
        int n = 0;
        for (const auto& c : calls) n += c == s;
        return n;
    }
    // Position of the first occurrence, or -1.
    int IndexOf(const std::string& s) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == s) return int(i);
        return -1;
    }
};

class Probe : public engine::Component {
public:
    static inline Journal* journal = nullptr;
    explicit Probe(std::string name = "probe") : label(std::move(name)) {}
    std::string label;
    std::function<void(Probe&)> onAwake, onStart, onUpdate;

    void Awake() override { Note("Awake", onAwake); }
    void Start() override { Note("Start", onStart); }
    void Update() override { Note("Update", onUpdate); }
    void LateUpdate() override { Note("LateUpdate", {}); }
    void OnEnable() override { Note("OnEnable", {}); }
    void OnDisable() override { Note("OnDisable", {}); }
    void OnDestroy() override { Note("OnDestroy", {}); }

private:
    void Note(const char* hook, const std::function<void(Probe&)>& extra) {
        if (journal) journal->Add(label + "." + hook);
        if (extra) extra(*this);
    }
};

} // namespace testsupport
