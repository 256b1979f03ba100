/*
 * Keeps, for each peer index, an immutable record of widget pointers behind one mutex. Writers
 * replace whole records and readers take shared pointers, so a record already loaded stays intact
 * while the map moves on.
 */
#include "ui/helpers/refresh_registry.h"

#include <vector>

namespace stakeboard::ui {

PeerRefreshObjectRegistry PeerRefreshObjectMap;
AtomicValue<AllNetWorkRefreshObjects> AllNetWorkRefreshObjectsV;

void PeerRefreshObjectRegistry::Store(const std::string& index, PeerRefreshObjects record) {
    // Built before the lock is taken, to keep the locked stretch short.
    auto stored = std::make_shared<const PeerRefreshObjects>(std::move(record));
    std::lock_guard lock(mutex_);
    records_[index] = std::move(stored);
}

PeerRefreshObjectRegistry::Record PeerRefreshObjectRegistry::Load(const std::string& index) const {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(index);
    return found == records_.end() ? nullptr : found->second;
}

void PeerRefreshObjectRegistry::Delete(const std::string& index) {
    std::lock_guard lock(mutex_);
    records_.erase(index);
}

// Copy, change and replacement happen under one lock, so two callers adding fields to the same
// peer cannot lose each other's. `change` must not call this registry: the mutex is not recursive.
void PeerRefreshObjectRegistry::Extend(const std::string& index,
                                       const std::function<void(PeerRefreshObjects&)>& change) {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(index);
    PeerRefreshObjects next = found == records_.end() || !found->second ? PeerRefreshObjects{} : *found->second;
    change(next);
    records_[index] = std::make_shared<const PeerRefreshObjects>(std::move(next));
}

// Since `visit` runs unlocked, it may store or delete entries; it can still be given a record that
// has been removed meanwhile.
void PeerRefreshObjectRegistry::Range(const std::function<void(const std::string&, const Record&)>& visit) const {
    std::vector<std::pair<std::string, Record>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot.assign(records_.begin(), records_.end());
    }
    for (const auto& [index, record] : snapshot) {
        visit(index, record);
    }
}

size_t PeerRefreshObjectRegistry::Size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

void PeerRefreshObjectRegistry::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

}  // namespace stakeboard::ui
