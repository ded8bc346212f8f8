#pragma once
// Builds object trees from scene and template files. Both share one format:
//
//   { "objects": [ <object>, ... ] }          a template holds exactly one object
//
//   <object> = { "name": "Tap", "tag": "Untagged", "layer": "UI" or 5, "active": true,
//                "position": [x, y, z], "rotation": [x, y, z] (Euler, degrees),
//                "scale": [x, y, z],
//                "components": [ { "type": "Button", "enabled": true, <field>: <value> } ],
//                "children": [ <object>, ... ],
//                "template": "ui/Row",           build this template, then apply the rest
//                "overrides": { "Child/Path": <object without template> } }
//
// On a template instance, a component entry whose type the instance already has sets
// fields of that component; other entries add components; children are appended.
// Reference fields hold paths from the file's top level ("Canvas/Panel/Button"). Component
// fields are read after the file's objects are built, in file order.
// Nothing is built halfway: a fault throws LoadError naming the file, the JSON location
// and the problem, and the partial tree is discarded without running any hook. Objects
// nest at most kMaxObjectDepth levels.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/AssetReader.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/LoadError.h"
#include "engine/scene/GameObject.h"

namespace engine {

class SceneLoader {
public:
    SceneLoader(const AssetReader& assets, const ComponentRegistry& registry);
    ~SceneLoader();

    // Deepest nesting of objects in a built tree, templates' own levels included; the
    // shipped files use 8. Deeper trees are refused like any other fault.
    static constexpr int kMaxObjectDepth = 64;

    // Resource path "a/b" names the file "a/b.json" of the assets.
    static std::string FileOfResource(const std::string& resourcePath) { return resourcePath + ".json"; }
    static std::string FileOfScene(const std::string& sceneName) { return "scenes/" + sceneName + ".json"; }

    // All top-level objects of a file (a scene). Throws LoadError.
    std::vector<std::unique_ptr<GameObject>> BuildFile(const std::string& file);
    // The single object of a template file. Throws LoadError.
    std::unique_ptr<GameObject> BuildTemplate(const std::string& resourcePath);
    // Builds from JSON already in memory (tests, tools); `file` names it in messages.
    std::vector<std::unique_ptr<GameObject>> BuildJson(const Json& document, const std::string& file);

    // Forgets parsed files (after assets changed on disk).
    void ClearCache() { _cache.clear(); }

private:
    struct Context;

    std::shared_ptr<const Json> Parse(const std::string& file);
    std::vector<std::unique_ptr<GameObject>> BuildDocument(const Json& document, const std::string& file);
    std::unique_ptr<GameObject> BuildObject(const Json& entry, Context& ctx, const std::string& where);
    void ApplyEntry(GameObject& object, const Json& entry, Context& ctx, const std::string& where, bool isInstance);
    void ApplyComponents(GameObject& object, const Json& list, Context& ctx, const std::string& where, bool merge);
    // Reads the field values met while building, now that every object of the file exists.
    void ReadFields(Context& ctx, const std::vector<std::unique_ptr<GameObject>>& roots);

    const AssetReader& _assets;
    const ComponentRegistry& _registry;
    std::unordered_map<std::string, std::shared_ptr<const Json>> _cache;
    std::vector<const std::string*> _inProgress; // template files being built, to catch cycles
    // One context per file being built (a template's inside its user's), kept for their room:
    // a level builds hundreds of small templates.
    std::vector<std::unique_ptr<Context>> _contexts;
    std::size_t _contextsInUse = 0;
    int _depth = 0;                       // levels of the object being built
};

// Finds an object by a path whose first part names one of `roots`.
GameObject* ResolveObjectPath(const std::vector<GameObject*>& roots, const std::string& path);

// Writes objects back into the file format (every field of every registered component).
Json WriteObjects(const std::vector<const GameObject*>& roots, const ComponentRegistry& registry);

} // namespace engine
