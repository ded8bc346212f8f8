/*
 * Keeps the table of component types, creates components from its entries and finds the entry of a
 * live one; it also reads and writes colours as JSON. Registration goes through Insert, after
 * which Add supplies the factory and Builder the fields. _types owns the entries while the two
 * maps point at them; each entry has its own allocation, so growth of the vector leaves those
 * pointers valid.
 */
#include "engine/data/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

ComponentType& ComponentRegistry::Insert(std::string name, std::type_index type) {
    if (auto it = _byName.find(name); it != _byName.end()) {
        // The entry is refilled in place, so pointers to it, such as a component's _type, stay
        // valid. The old type key must go first, since the reset wipes existing.type.
        ComponentType& existing = *it->second;
        _byType.erase(existing.type);
        existing = ComponentType{};
        existing.name = name;
        existing.type = type;
        _byType[type] = &existing;
        return existing;
    }
    auto owned = std::make_unique<ComponentType>();
    owned->name = name;
    owned->type = type;
    ComponentType& ref = *owned;
    _types.push_back(std::move(owned));
    _byName[ref.name] = &ref;
    _byType[type] = &ref;
    return ref;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(const ComponentType& type) const {
    auto c = type.create();
    // The component keeps this address, so the entry must outlive it.
    c->_type = &type;
    return c;
}

const ComponentType* ComponentRegistry::TypeOf(const Component& component) const {
    // Without a recorded type the exact dynamic type is looked up; an unregistered one gives null.
    if (component._type) return component._type;
    return Find(std::type_index(typeid(component)));
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& t : _types) names.push_back(t->name);
    std::sort(names.begin(), names.end());
    return names;
}

ComponentRegistry& ComponentRegistry::Shared() {
    static ComponentRegistry shared;
    return shared;
}

// --- Colour codec ---

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

void FieldCodec<Color>::Read(const Json& j, Color& c, FieldReader& r) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') r.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        float parts[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            const int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
            if (hi < 0 || lo < 0) r.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            // "#FF8000" gives 1, 128 / 255 (about 0.502) and 0; with six digits alpha keeps its 1.
            parts[i] = float(hi * 16 + lo) / 255.0f;
        }
        c = Color{parts[0], parts[1], parts[2], parts[3]};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) r.Fail("expected a colour [r, g, b] or [r, g, b, a]");
    float parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) parts[i] = ReadFloat(j[i], r, "expected a colour [r, g, b] or [r, g, b, a]");
    c = Color{parts[0], parts[1], parts[2], parts[3]};
}

// Writes four numbers whatever form was read, so a hex colour comes back as an array.
Json FieldCodec<Color>::Write(const Color& c, const FieldWriter&) { return Json::array({c.r, c.g, c.b, c.a}); }

} // namespace engine
