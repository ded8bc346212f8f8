/*
 * Edits one line of text for whichever field holds the single shared focus. Activating a field
 * ends the other's session first, then asks the platform for text input; Type and Backspace change
 * the text and report through Changed, which refreshes the labels before telling listeners.
 */
#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/base/Utf8.h"

namespace engine {
namespace {
Handle<InputField> gFocused;
}

InputField* InputField::Focused() { return gFocused.Get(); }

void InputField::ActivateInputField() {
    if (!IsActiveAndEnabled() || !interactable || IsDestroyPending() || IsFocused()) return;
    if (InputField* other = Focused()) other->DeactivateInputField();
    gFocused = this;
    Input::SetTextInputWanted(true);
    if (selectOnFocus) SelectAll();
}

void InputField::SelectAll() { _allSelected = IsFocused() && !text.empty(); }

void InputField::DeactivateInputField() {
    if (!IsFocused()) return;
    // Focus goes first, so a listener may focus another field.
    gFocused = nullptr;
    _allSelected = false;
    // Must come before onEndEdit: a listener that activates another field turns text input on
    // again, and switching it off afterwards would undo that.
    Input::SetTextInputWanted(false);
    ShowText();
    const std::string value = text;
    onEndEdit.Invoke(value);
}

std::string InputField::Limited(std::string value) const {
    if (characterLimit > 0)
        while (utf8::Length(value) > std::size_t(characterLimit)) utf8::PopBack(value);
    return value;
}

void InputField::Changed() {
    ShowText();
    // A copy: a listener that sets the text must not change the value it is looking at.
    const std::string value = text;
    onValueChanged.Invoke(value);
}

void InputField::SetText(std::string value) {
    _allSelected = false;
    value = Limited(std::move(value));
    // Compared after cutting: with a limit of 3, setting "abcd" over "abc" reports nothing.
    if (value == text) return;
    text = std::move(value);
    Changed();
}

void InputField::SetTextWithoutNotify(std::string value) {
    _allSelected = false;
    text = Limited(std::move(value));
    ShowText();
}

void InputField::Type(std::string_view typed) {
    if (!IsFocused()) return;
    bool changed = false;
    std::size_t length = utf8::Length(text);
    for (std::string_view ch : utf8::Split(typed)) {
        const auto c = static_cast<unsigned char>(ch[0]);
        // Control characters are dropped before the selection is looked at, so a lone tab does not
        // clear selected text.
        if (ch.size() == 1 && (c < 0x20 || c == 0x7F)) continue;
        if (_allSelected) { // the first character typed replaces the selection
            _allSelected = false;
            text.clear();
            length = 0;
            changed = true;
        }
        // Checked after the selection is cleared, so a full field can still be typed over; the
        // rest of the input is dropped.
        if (characterLimit > 0 && length >= std::size_t(characterLimit)) break;
        text += ch;
        ++length;
        changed = true;
    }
    // One notification covers the whole batch, however many characters were taken.
    if (changed) Changed();
}

void InputField::Backspace() {
    if (!IsFocused()) return;
    if (_allSelected) {
        _allSelected = false;
        text.clear();
        Changed();
    } else if (utf8::PopBack(text)) {
        Changed();
    }
}

void InputField::Start() { ShowText(); }

void InputField::LateUpdate() { ShowText(); }

void InputField::OnDisable() {
    // Drops the focus without onEndEdit or a label update.
    if (!IsFocused()) return;
    gFocused = nullptr;
    _allSelected = false;
    Input::SetTextInputWanted(false);
}

void InputField::ShowText() {
    // Runs every frame, so the labels are written only when they differ.
    if (Text* label = textComponent.Get(); label && label->text != text) label->text = text;
    if (Text* hint = placeholder.Get(); hint && hint->Enabled() != text.empty()) hint->SetEnabled(text.empty());
}

} // namespace engine
