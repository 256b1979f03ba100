/*
 * Checks a YAML text from the parser's events, without building a node tree, and refuses aliases,
 * anchors, duplicate keys and too many nodes. CheckYamlStructure hands a StructureCheck to the
 * yaml-cpp parser, whose callbacks pass each scalar, null and container start to node(). That
 * method counts it and, inside a mapping, tracks keys in the innermost Frame. The first finding is
 * thrown as Refused through the parser and turned into an error Status.
 */
#include "core/yaml_structure.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <sstream>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "core/utils/stored_text.h"

namespace stakeboard {

namespace {

// Thrown by the handler to end the parse at the first finding.
struct Refused {
    // Refused does not derive from YAML::Exception, so findings and the parser's own syntax errors
    // reach separate catch clauses.
    Error error;
};

[[noreturn]] void refuse(const YAML::Mark& mark, std::string_view what) {
    throw Refused{Error{fmt::format("配置文件格式错误（第{}行第{}列）：{}", mark.line + 1, mark.column + 1, what)}};
}

class StructureCheck : public YAML::EventHandler {
public:
    explicit StructureCheck(size_t maxNodes) : maxNodes_(maxNodes) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { node(mark, anchor, nullptr, true); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { refuse(mark, "不支持 YAML 别名（*）"); }
    void OnAnchor(const YAML::Mark& mark, const std::string&) override { refuse(mark, "不支持 YAML 锚点（&）"); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override {
        node(mark, anchor, &value, false);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        // A container is first a node of its parent, so node() must run before its own frame is
        // pushed. In the other order a nested mapping would be taken for its own first key, and
        // the parent's key/value turn would be lost.
        node(mark, anchor, nullptr, false);
        frames_.emplace_back().mapping = false;
    }
    void OnSequenceEnd() override { frames_.pop_back(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        node(mark, anchor, nullptr, false);
        frames_.emplace_back().mapping = true;
    }
    void OnMapEnd() override { frames_.pop_back(); }

private:
    // One open container; the last element of frames_ is the innermost.
    struct Frame {
        bool mapping = false;
        bool atKey = true;  // in a mapping: the next node is a key
        // Scalar keys seen so far, by text alone: a plain a and a quoted "a" are the same key.
        std::unordered_set<std::string> keys;
        // A null key arrives without text, so it cannot go into `keys` and needs its own flag.
        bool nullKey = false;
    };

    // Every node passes here once, before its children. `scalar` is its text when it is a scalar.
    void node(const YAML::Mark& mark, YAML::anchor_t anchor, const std::string* scalar, bool null) {
        // Keys and containers count too: "a: 1" makes three nodes, the mapping, its key and its
        // value. Exactly maxNodes_ nodes still pass.
        if (++nodes_ > maxNodes_) {
            refuse(mark, fmt::format("YAML 节点超过 {} 个", maxNodes_));
        }
        // yaml-cpp gives 0 to a node without an anchor.
        if (anchor != 0) {
            refuse(mark, "不支持 YAML 锚点（&）");
        }
        // The root and the items of a sequence are not keys, so only the count and the anchor test
        // apply to them.
        if (frames_.empty() || !frames_.back().mapping) {
            return;
        }
        Frame& frame = frames_.back();
        const bool isKey = frame.atKey;
        // Flips once for each direct child. In {a: [1, 2], b: 3} the key a flips it to value and
        // the list flips it back; 1 and 2 meet the list's own frame, so b is again read as a key.
        frame.atKey = !frame.atKey;
        if (!isKey) {
            return;
        }
        // Only scalar and null keys can be compared here; the file's own keys are all scalars, and the
        // reader ignores any other key.
        if (scalar != nullptr && !frame.keys.insert(*scalar).second) {
            refuse(mark, fmt::format("键 \"{}\" 重复", utils::QuoteForMessage(*scalar)));
        }
        if (null) {
            if (frame.nullKey) {
                refuse(mark, "空键重复");
            }
            frame.nullKey = true;
        }
    }

    const size_t maxNodes_;
    size_t nodes_ = 0;
    std::vector<Frame> frames_;
};

}  // namespace

Status CheckYamlStructure(const std::string& text, size_t maxNodes) {
    std::istringstream in(text);
    StructureCheck check(maxNodes);
    try {
        YAML::Parser parser(in);
        // Handles the first document only; an empty text yields no events and passes.
        parser.HandleNextDocument(check);
    } catch (const Refused& refused) {
        return std::unexpected(refused.error);
    } catch (const YAML::Exception& e) {
        return Fail(e.what());
    }
    return {};
}

}  // namespace stakeboard
