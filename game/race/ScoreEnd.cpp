/*
 * Turns the zero-based factorIndex into label text: index 4 reads "X5".
 */
#include "game/race/ScoreEnd.h"

#include "engine/render/TextMesh.h"

void ScoreEnd::ShowScore() {
    if (auto* label = gameObject().GetComponentInChildren<engine::TextMesh>(true))
        label->text = "X" + std::to_string(factorIndex + 1);
}
