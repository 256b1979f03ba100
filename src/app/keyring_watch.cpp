/*
 * Asks the keyring for the passwords that peers wait for and words the messages about it.
 * WatchKeyring repeats the look until it is stopped, while KeyringStartError only builds the text
 * for a start that fails.
 */
#include "app/keyring_watch.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "core/keyring_passwords.h"
#include "core/log_line.h"
#include "core/utils/stored_text.h"

namespace stakeboard::app {

namespace {

std::string names(const std::vector<std::string>& waiting) {
    std::string out;
    for (const std::string& name : waiting) {
        out += out.empty() ? "" : ", ";
        out += utils::QuoteForMessage(name);
    }
    return out;
}

}  // namespace

std::string KeyringStartError(const std::vector<std::string>& waiting, const SecretStore::Refusal& refusal) {
    if (waiting.empty()) {
        return {};
    }
    //: %1: the nodes' names, as typed; %2: why the keyring gave nothing
    return Text(QT_TRANSLATE_NOOP("CoreText", "无法从系统钥匙串读取这些节点的密码：%1（%2）"), names(waiting),
                refusal.error)
        .original();
}

void WatchKeyring(std::stop_token stop, SecretStore& store, std::chrono::milliseconds retry,
                  const std::function<void()>& changed) {
    // Set once the failure has been logged. It keeps later looks quiet, and it also gates the
    // message of success: a keyring that answers at the first look logs nothing.
    bool said = false;
    std::mutex mutex;
    std::condition_variable_any wake;
    while (!stop.stop_requested()) {
        const KeyringResolution found = ResolveKeyringPasswords(store);
        // Without a refusal there is no reason to print, and `said` stays false for a later look.
        if (!found.waiting.empty() && !said && found.refusal) {
            //: %1: the nodes' names, as typed; %2: why the keyring gave nothing
            WriteLogLine(
                Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串不可用，这些节点暂不轮询，直到钥匙串可用：%1（%2）"),
                     names(found.waiting), found.refusal->error)
                    .original());
            said = true;
        }
        if (found.resolved > 0 && found.waiting.empty() && said) {
            WriteLogLine(Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串已可用，已读取 %1 个节点的密码"), found.resolved)
                             .original());
        }
        if ((found.resolved > 0 || !found.waiting.empty()) && changed) {
            changed();
        }
        std::unique_lock lock(mutex);
        // The predicate stays false, so the wait ends at the time-out or as soon as `stop` is
        // requested. The mutex is local and guards no data; the wait merely needs one.
        wake.wait_for(lock, stop, retry, [] { return false; });
    }
}

}  // namespace stakeboard::app
