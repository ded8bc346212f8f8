/*
 * Builds the message as a small object tree, a root with canvas and Toast, a strip below it and a
 * label below that, then ages it in Update until it has faded and destroys its own root. The
 * static _shown handle ties successive calls together, so Show can remove the previous toast
 * before building the next.
 */
#include "engine/ui/Toast.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

GameObject* Toast::Show(World& world, const std::string& text) {
    if (Toast* old = _shown.Get()) world.Destroy(&old->gameObject());

    GameObject* root = world.CreateObject("Toast");
    root->AddComponent<Canvas>()->sortOrder = kSortOrder;
    Toast* toast = root->AddComponent<Toast>();
    toast->_message = text;

    GameObject* strip = world.CreateObject("Strip", &root->transform());
    auto* rect = strip->AddComponent<RectTransform>();
    // Anchor and pivot are both bottom centre, so the strip's lower edge sits 260 units above the
    // canvas's bottom edge.
    rect->anchorMin = rect->anchorMax = Vec2(0.5f, 0.0f);
    rect->pivot = Vec2(0.5f, 0.0f);
    rect->anchoredPosition = Vec2(0.0f, 260.0f);
    rect->sizeDelta = Vec2(820.0f, 130.0f);
    auto* shade = strip->AddComponent<Image>();
    shade->color = Color{0.0f, 0.0f, 0.0f, 0.75f};
    shade->raycastTarget = false;

    GameObject* label = world.CreateObject("Label", &strip->transform());
    auto* labelRect = label->AddComponent<RectTransform>();
    labelRect->anchorMin = Vec2(0.0f);
    labelRect->anchorMax = Vec2(1.0f);
    // Stretched over the strip and 40 narrower: 780 of 820 units, a margin of 20 on each side.
    labelRect->sizeDelta = Vec2(-40.0f, 0.0f);
    auto* words = label->AddComponent<Text>();
    words->text = text;
    words->fontSize = 46;
    words->alignment = Alignment::MiddleCenter;
    words->color = Color{1.0f, 1.0f, 1.0f, 1.0f};

    // Alphas are recorded once here, so each frame scales the original value and the fade does not
    // compound.
    for (Graphic* g : {static_cast<Graphic*>(shade), static_cast<Graphic*>(words)})
        toast->_graphics.emplace_back(g, g->color.a);
    _shown = toast;
    return root;
}

float Toast::Opacity() const {
    if (_age <= kShownSeconds) return 1.0f;
    // At age 2.25 this gives 1 - 0.25 / 0.5 = 0.5, which takes the strip's alpha from 0.75 to
    // 0.375.
    return std::clamp(1.0f - (_age - kShownSeconds) / kFadeSeconds, 0.0f, 1.0f);
}

void Toast::Update() {
    World* world = World::Current();
    if (!world) return;
    _age += world->Clock().unscaledDeltaTime; // real time: a paused race still sees it go
    const float opacity = Opacity();
    for (auto& [graphic, alpha] : _graphics)
        if (Graphic* g = graphic.Get()) g->color.a = alpha * opacity;
    if (opacity <= 0.0f) world->Destroy(&gameObject());
}

} // namespace engine
