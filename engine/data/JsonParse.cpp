#include "engine/data/JsonParse.h"

#include <vector>

#include "engine/base/Text.h"
#include "engine/data/LoadError.h"
#include "engine/data/PlainJson.h"

namespace engine {
namespace {

// Builds the document through the library's own DOM builder, keeping track of where in the
// document the parser is and how deep, so that a fault can be placed and a bound kept.
class Builder {
public:
    explicit Builder(Json& result) : _dom(result, /*allow_exceptions=*/false) {}

    JsonFault fault;

    bool null() {
        Finished();
        return _dom.null();
    }
    bool boolean(bool v) {
        Finished();
        return _dom.boolean(v);
    }
    bool number_integer(Json::number_integer_t v) {
        Finished();
        return _dom.number_integer(v);
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        Finished();
        return _dom.number_unsigned(v);
    }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        Finished();
        return _dom.number_float(v, s);
    }
    bool string(Json::string_t& v) {
        Finished();
        return _dom.string(v);
    }
    bool binary(Json::binary_t& v) {
        Finished();
        return _dom.binary(v);
    }

    bool start_object(std::size_t n) { return Open(false) && _dom.start_object(n); }
    bool start_array(std::size_t n) { return Open(true) && _dom.start_array(n); }
    bool end_object() {
        Close();
        return _dom.end_object();
    }
    bool end_array() {
        Close();
        return _dom.end_array();
    }
    bool key(Json::string_t& k) {
        _frames.back().key = k;
        _frames.back().keyPending = true;
        return _dom.key(k);
    }

    bool parse_error(std::size_t byte, const std::string& token, const nlohmann::detail::exception& e) {
        fault.where = Here();
        if (e.id == 406) {
            fault.problem = Cat("number ", token, " is outside the range of a double (byte ", byte, ")");
        } else {
            // "[json.exception.parse_error.101] parse error at line 1, column 9: ..." without its tag.
            std::string text = e.what();
            if (const auto tag = text.find("] "); tag != std::string::npos) text.erase(0, tag + 2);
            if (text.rfind("parse error", 0) == 0) text.replace(0, 11, "JSON syntax error");
            fault.problem = text;
        }
        return false;
    }

private:
    struct Frame {
        bool isArray = false;
        std::size_t count = 0; // values finished in an array
        std::string key;       // the last key of an object
        bool keyPending = false;
    };

    // The path of the value that starts (or is being read) now.
    std::string Here() const {
        std::string path;
        for (const Frame& f : _frames) {
            if (&f == &_frames.back()) {
                if (f.isArray) path += Cat("/", f.count);
                else if (f.keyPending) path += "/" + f.key;
            } else {
                path += f.isArray ? Cat("/", f.count) : "/" + f.key;
            }
        }
        return path;
    }
    // A value of the innermost array or object is complete.
    void Finished() {
        if (_frames.empty()) return;
        Frame& f = _frames.back();
        if (f.isArray) ++f.count;
        else f.keyPending = false;
    }
    bool Open(bool isArray) {
        if (int(_frames.size()) >= kMaxJsonDepth) {
            fault = {Here(), Cat("arrays and objects nested deeper than ", kMaxJsonDepth, " levels")};
            return false;
        }
        _frames.push_back({isArray});
        return true;
    }
    void Close() {
        _frames.pop_back();
        Finished();
    }

    nlohmann::detail::json_sax_dom_parser<Json> _dom;
    std::vector<Frame> _frames;
};

} // namespace

std::optional<Json> ParseJson(std::string_view text, JsonFault& fault) {
    // Most documents are plain and well formed: the quick reader gives the library's document
    // for them. Whatever it leaves is read here, where faults are placed and named.
    if (auto plain = ReadPlainJson(text)) return plain;
    Json result;
    Builder builder(result);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        fault = std::move(builder.fault);
        if (fault.problem.empty()) fault.problem = "JSON syntax error"; // every refusal above sets one
        return std::nullopt;
    }
    return result;
}

Json ParseJsonFile(std::string_view text, const std::string& file) {
    JsonFault fault;
    auto document = ParseJson(text, fault);
    if (!document) throw LoadError(file, fault.where, fault.problem);
    return std::move(*document);
}

} // namespace engine
