#pragma once
// A one-line text field. A click focuses it (the platform then opens its text input, so
// any language can be typed); while focused, typed text is appended, Backspace removes the
// last character, and Return, Escape, a press anywhere else or another field taking the
// focus end the editing session. Each session ends with exactly one onEndEdit, except when
// the field is hidden or destroyed mid-session: then it just loses the focus, and nothing
// is committed from a screen that is going away.
//
// characterLimit counts Unicode code points (0 = no limit); a character is never cut.
// Control characters (new lines, tabs) are not taken. The caret is always at the end. The
// whole text may be selected (SelectAll, or on focus with selectOnFocus): typing then
// replaces it and Backspace clears it.
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Text.h"

namespace engine {

class InputField : public Component {
public:
    std::string text;
    int characterLimit = 0;
    bool interactable = true;
    bool selectOnFocus = false;
    // The label that shows the text, and the one shown instead while the text is empty.
    Handle<Text> textComponent;
    Handle<Text> placeholder;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    // The field being edited, if any (one at a time).
    static InputField* Focused();
    bool IsFocused() const { return Focused() == this; }
    // Starts editing (ends another field's session first). Refused while not active,
    // enabled and interactable.
    void ActivateInputField();
    // Ends the session with onEndEdit; nothing happens when not focused.
    void DeactivateInputField();

    // Set the text (cut to the limit); SetText reports a change through onValueChanged.
    void SetText(std::string value);
    // Selects the whole text while focused and not empty.
    void SelectAll();
    bool HasSelection() const { return _allSelected; }
    void SetTextWithoutNotify(std::string value);

    // Typing while focused (the UI system feeds these from Input; ignored when not focused).
    void Type(std::string_view utf8);
    void Backspace();

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    bool _allSelected = false;
    std::string Limited(std::string value) const;
    void Changed();
    // Pushes the text to the labels (also catches writes to `text` from game code).
    void ShowText();
};

} // namespace engine
