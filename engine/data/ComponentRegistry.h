#pragma once
// The table of component types that files can name: a type name, a factory and the list
// of fields that both reading and writing use. Each module registers its own types in a
// Register...() function that the application calls once at start-up.
//
//   registry.Add<Image>("Image")
//       .Field("color", &Image::color)
//       .Field("fillAmount", &Image::fillAmount);
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/data/FieldCodec.h"
#include "engine/scene/Component.h"

namespace engine {

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, FieldReader&)> read;
    std::function<Json(const Component&, const FieldWriter&)> write;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;

    const FieldInfo* FindField(std::string_view fieldName) const {
        for (const auto& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
};

class ComponentRegistry {
public:
    template <class T>
    class Builder {
    public:
        explicit Builder(ComponentType& type) : _type(type) {}
        // A data member of T or of one of its bases.
        template <class M, class B>
        Builder& Field(std::string name, M B::*member) {
            static_assert(std::is_base_of_v<B, T>);
            _type.fields.push_back(FieldInfo{
                std::move(name),
                [member](Component& c, const Json& j, FieldReader& r) {
                    FieldCodec<M>::Read(j, static_cast<B&>(static_cast<T&>(c)).*member, r);
                },
                [member](const Component& c, const FieldWriter& w) {
                    return FieldCodec<M>::Write(static_cast<const B&>(static_cast<const T&>(c)).*member, w);
                }});
            return *this;
        }
        // A field reached through accessors (for values that need work on change).
        template <class Getter, class Setter>
        Builder& Property(std::string name, Getter getter, Setter setter) {
            using Value = std::decay_t<std::invoke_result_t<Getter, const T&>>;
            _type.fields.push_back(FieldInfo{
                std::move(name),
                [setter](Component& c, const Json& j, FieldReader& r) {
                    Value v{};
                    FieldCodec<Value>::Read(j, v, r);
                    std::invoke(setter, static_cast<T&>(c), std::move(v));
                },
                [getter](const Component& c, const FieldWriter& w) {
                    return FieldCodec<Value>::Write(std::invoke(getter, static_cast<const T&>(c)), w);
                }});
            return *this;
        }

    private:
        ComponentType& _type;
    };

    // Registers T under `name`; registering a name twice replaces the first entry.
    template <class T>
    Builder<T> Add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        ComponentType& type = Insert(std::move(name), typeid(T));
        type.create = [] { return std::unique_ptr<Component>(MakeComponent<T>()); };
        return Builder<T>(type);
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    template <class T>
    const ComponentType* Find() const {
        return Find(std::type_index(typeid(T)));
    }

    // Creates a registered component (with its type recorded for writing back).
    std::unique_ptr<Component> Create(const ComponentType& type) const;
    // The registered type of a live component, looked up by its dynamic type.
    const ComponentType* TypeOf(const Component& component) const;

    std::vector<std::string> Names() const;

    // The registry the application fills.
    static ComponentRegistry& Shared();

private:
    ComponentType& Insert(std::string name, std::type_index type);

    std::vector<std::unique_ptr<ComponentType>> _types;
    // Looked up by a string_view without making a string: a build looks up every component entry.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, ComponentType*, NameHash, std::equal_to<>> _byName;
    std::unordered_map<std::type_index, ComponentType*> _byType;
};

} // namespace engine
