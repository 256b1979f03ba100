/*
 * Reads single keys of a parsed YAML map and words complaints together with their place in the
 * file. ReadText and ReadBool report a wrong shape through ShapeError, which passes the node's
 * mark on to ErrorAt, and they leave `out` untouched when they fail.
 */
#include "core/yaml_reading.h"

namespace stakeboard::yaml {

Error ErrorAt(const YAML::Mark& mark, Text what) {
    if (mark.is_null()) {
        return Text(QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误：%1"), std::move(what));
    }
    //: %1 and %2: the line and the column in the file; %3: what is wrong there
    return Text(QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误（第%1行第%2列）：%3"), mark.line + 1, mark.column + 1,
                std::move(what));
}

Error ShapeError(const YAML::Node& node, Text what) {
    return ErrorAt(node.Mark(), std::move(what));
}

YAML::Mark MarkOf(const YAML::Node& map, const char* key) {
    // Subscripting a const Node only looks the key up and never adds it. A missing key gives an
    // undefined node, whose Mark() would throw, hence the test.
    const YAML::Node node = map[key];
    return node.IsDefined() ? node.Mark() : map.Mark();
}

bool Holds(const YAML::Node& map, const char* key) {
    const YAML::Node node = map[key];
    return node.IsDefined() && !node.IsNull();
}

Status ReadText(const YAML::Node& map, const char* key, std::string& out) {
    const YAML::Node node = map[key];
    if (!node.IsDefined() || node.IsNull()) {
        return {};
    }
    if (!node.IsScalar()) {
        return std::unexpected(
            ShapeError(node, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为文本"), std::string(key))));
    }
    out = node.Scalar();
    return {};
}

Status ReadBool(const YAML::Node& map, const char* key, bool& out) {
    const YAML::Node node = map[key];
    if (!node.IsDefined() || node.IsNull()) {
        return {};
    }
    // Decoded into a local so that a failed conversion cannot disturb `out`.
    bool value = false;
    if (!node.IsScalar() || !YAML::convert<bool>::decode(node, value)) {
        return std::unexpected(
            ShapeError(node, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为 true 或 false"), std::string(key))));
    }
    out = value;
    return {};
}

}  // namespace stakeboard::yaml
