#pragma once
// Small helpers the screens share: showing and hiding a wired widget, setting a label, and
// asking whether a screen is the top of the stack. A widget the template left unwired is
// skipped, so a half-built template shows less but never crashes.
#include <string>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Text.h"
#include "game/screens/UIMgr.h"

namespace screens {

template <class T>
void SetShown(const engine::Handle<T>& widget, bool shown) {
    if (T* w = widget.Get()) {
        if constexpr (std::is_same_v<T, engine::GameObject>) w->SetActive(shown);
        else w->gameObject().SetActive(shown);
    }
}

template <class T>
bool IsShown(const engine::Handle<T>& widget) {
    T* w = widget.Get();
    if (!w) return false;
    if constexpr (std::is_same_v<T, engine::GameObject>) return w->ActiveSelf();
    else return w->gameObject().ActiveSelf();
}

inline void SetText(const engine::Handle<engine::Text>& label, std::string text) {
    if (engine::Text* t = label.Get()) t->text = std::move(text);
}

// Whether `name` is the screen on top of the stack, the one Pop would remove.
inline bool IsTopScreen(const std::string& name) {
    UIMgr* ui = UIMgr::Instance.Get();
    return ui && !ui->Units().empty() && ui->Units().back().name == name;
}

} // namespace screens
