/*
 * Builds the store's messages from literal formats and their arguments, holding no state between
 * calls. The reasons for not recording pass through unavailable(), which nests the specific reason
 * inside one common prefix, and FaultText picks among them from an SQLite error. The opening and
 * resumed messages stay outside that prefix. The event texts choose a format by kind or flag, and
 * PeerEditedText assembles its line from one fragment per changed field. QT_TRANSLATE_NOOP marks a
 * literal for extraction and leaves it untranslated here.
 */
#include "store/store_texts.h"

#include <string_view>

#include <vector>

namespace stakeboard::store {
namespace {

// The reason goes in as the argument %1, not as pasted characters, so prefix and reason remain two
// separate formats. DiskFullText("a.db") thus has this prefix as its outer format and the
// disk-full sentence nested in it.
Text unavailable(Text reason) {
    return Text(QT_TRANSLATE_NOOP("CoreText", "历史记录不可用：%1"), std::move(reason));
}

}  // namespace

Text LockedText(const std::string& path) {
    return unavailable(
        Text(QT_TRANSLATE_NOOP("CoreText", "另一个控制台正在使用 %1，本次运行不记录历史、事件和操作"), path));
}

Text FolderText(const std::string& directory, const std::string& why) {
    return unavailable(Text(QT_TRANSLATE_NOOP("CoreText", "无法创建数据文件夹 %1：%2"), directory, why));
}

Text UnwritableText(const std::string& path, const std::string& why) {
    return unavailable(Text(QT_TRANSLATE_NOOP("CoreText", "无法写入 %1：%2"), path, why));
}

Text DiskFullText(const std::string& path) {
    return unavailable(Text(QT_TRANSLATE_NOOP("CoreText", "磁盘已满，无法写入 %1"), path));
}

Text NewerFormatText(const std::string& path, int64_t version) {
    return unavailable(
        Text(QT_TRANSLATE_NOOP("CoreText", "%1 由更新版本的控制台写成（格式 %2），本版本不改动它"), path, version));
}

Text CorruptMovedText(const std::string& path, const std::string& movedTo) {
    return unavailable(
        Text(QT_TRANSLATE_NOOP("CoreText", "%1 已损坏，已移到 %2 保留，新的记录从现在开始"), path, movedTo));
}

Text CorruptStuckText(const std::string& path, const std::string& why) {
    return unavailable(Text(QT_TRANSLATE_NOOP("CoreText", "%1 已损坏，且无法移开：%2"), path, why));
}

Text DatabaseErrorText(const std::string& path, const std::string& why) {
    return unavailable(Text(QT_TRANSLATE_NOOP("CoreText", "数据库 %1 出错：%2"), path, why));
}

// A full disk is asked about before the switch, so it gets its own message whatever case its code
// would fall under. The busy and locked codes drop SQLite's message and name the path alone, since
// LockedText already states the cause; the other cases pass the message on.
Text FaultText(const std::string& path, const SqlError& error) {
    if (error.full()) {
        return DiskFullText(path);
    }
    switch (error.primary()) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
        return UnwritableText(path, error.message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return LockedText(path);
    default:
        return DatabaseErrorText(path, error.message);
    }
}

// Not wrapped by unavailable(): IsOpeningText looks at the outer format, which would otherwise be
// the prefix that the failure reasons share.
Text OpeningText() {
    return Text(QT_TRANSLATE_NOOP("CoreText", "历史记录正在打开"));
}

// The null test comes first because a string_view must not be built from a null pointer. The view
// compares characters rather than addresses, as equal literals need not share one address.
bool IsOpeningText(const Text& reason) {
    return reason.format() != nullptr && std::string_view(reason.format()) == OpeningText().format();
}

Text ResumedText(const std::string& path) {
    return Text(QT_TRANSLATE_NOOP("CoreText", "历史记录恢复写入 %1（中断期间的记录缺失）"), path);
}

// The height appears in the offline, stalled and recovered lines; for the other kinds it is
// ignored.
Text NoticeText(EventKind kind, const std::string& name, uint64_t height) {
    switch (kind) {
    case EventKind::Offline:
        return Text(QT_TRANSLATE_NOOP("CoreText", "离线: %1 最后高度 %2"), name, height);
    case EventKind::Stalled:
        return Text(QT_TRANSLATE_NOOP("CoreText", "停滞: %1 高度 %2 不再增长"), name, height);
    case EventKind::Recovered:
        return Text(QT_TRANSLATE_NOOP("CoreText", "恢复: %1 高度 %2"), name, height);
    case EventKind::Unstable:
        return Text(QT_TRANSLATE_NOOP("CoreText", "不稳定: %1 十分钟内三次故障"), name);
    default:
        return Text(QT_TRANSLATE_NOOP("CoreText", "节点事件: %1"), name);
    }
}

Text ConsoleText(bool started) {
    return started ? Text(QT_TRANSLATE_NOOP("CoreText", "控制台启动"))
                   : Text(QT_TRANSLATE_NOOP("CoreText", "控制台退出"));
}

Text PeerAddedText(const std::string& name, const std::string& endpoint, const std::string& group) {
    return Text(QT_TRANSLATE_NOOP("CoreText", "添加节点: %1 地址 %2 分组 %3"), name, endpoint, group);
}

Text PeerRemovedText(const std::string& name, const std::string& endpoint) {
    return Text(QT_TRANSLATE_NOOP("CoreText", "删除节点: %1 地址 %2"), name, endpoint);
}

Text PeerSwitchedText(const std::string& name, bool on) {
    return on ? Text(QT_TRANSLATE_NOOP("CoreText", "开启节点: %1"), name)
              : Text(QT_TRANSLATE_NOOP("CoreText", "关闭节点: %1"), name);
}

// Collects a fragment per difference, then folds them into one text. Renaming a to b and moving
// from group x to y gives "修改节点: b 名称 a → b，分组 x → y": the line is headed by the new name.
Text PeerEditedText(const PeerEdit& edit) {
    std::vector<Text> changes;
    if (edit.oldName != edit.newName) {
        changes.push_back(Text(QT_TRANSLATE_NOOP("CoreText", "名称 %1 → %2"), edit.oldName, edit.newName));
    }
    if (edit.oldEndpoint != edit.newEndpoint) {
        changes.push_back(Text(QT_TRANSLATE_NOOP("CoreText", "地址 %1 → %2"), edit.oldEndpoint, edit.newEndpoint));
    }
    if (edit.oldGroup != edit.newGroup) {
        changes.push_back(Text(QT_TRANSLATE_NOOP("CoreText", "分组 %1 → %2"), edit.oldGroup, edit.newGroup));
    }
    if (edit.credentialsChanged) {
        changes.push_back(Text(QT_TRANSLATE_NOOP("CoreText", "认证信息已更改")));
    }
    // Must return before front() below, which is undefined on an empty vector.
    if (changes.empty()) {
        return Text(QT_TRANSLATE_NOOP("CoreText", "修改节点: %1 无变化"), edit.newName);
    }
    Text joined = std::move(changes.front());
    // Starts at 1 because element 0 was moved into joined. Three fragments A, B, C become "A，B" at
    // i = 1 and "A，B，C" at i = 2, each round nesting the previous text as %1 of the next.
    for (size_t i = 1; i < changes.size(); ++i) {
        joined = Text(QT_TRANSLATE_NOOP("CoreText", "%1，%2"), std::move(joined), std::move(changes[i]));
    }
    return Text(QT_TRANSLATE_NOOP("CoreText", "修改节点: %1 %2"), edit.newName, std::move(joined));
}

// newName is read for a rename alone, and shown for the default case alone; callers may pass
// anything for them otherwise.
Text GroupText(EventKind kind, const std::string& name, const std::string& newName, bool shown) {
    switch (kind) {
    case EventKind::GroupAdded:
        return Text(QT_TRANSLATE_NOOP("CoreText", "添加分组: %1"), name);
    case EventKind::GroupRenamed:
        return Text(QT_TRANSLATE_NOOP("CoreText", "重命名分组: %1 → %2"), name, newName);
    case EventKind::GroupRemoved:
        return Text(QT_TRANSLATE_NOOP("CoreText", "删除分组: %1"), name);
    default:
        return shown ? Text(QT_TRANSLATE_NOOP("CoreText", "显示分组: %1"), name)
                     : Text(QT_TRANSLATE_NOOP("CoreText", "隐藏分组: %1"), name);
    }
}

}  // namespace stakeboard::store
