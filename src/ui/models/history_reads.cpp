/*
 * Reads a peer's chart and log, and the log of the whole fleet, from the history store into plain
 * values for the pages. Both readers first make sure that the store is available, then turn
 * endpoints into the store's peer keys, and query events and operations separately. The rows of
 * both become `LogEntry` values, which `keepNewest` merges and cuts to the limit. A failed query
 * ends the read with its error, so a caller never gets half a result. The registry lock is held
 * only while a group's endpoints are copied, not during the queries.
 */
#include "ui/models/history_reads.h"

#include <algorithm>
#include <unordered_map>

#include "core/registry.h"
#include "store/peer_keys.h"
#include "store/store.h"
#include "store/store_texts.h"
#include "ui/models/history_store.h"

namespace stakeboard::ui {

namespace {

std::unexpected<Error> unavailable() {
    const std::optional<store::StoreState> state = HistoryState();
    // With no state to take a reason from, the error carries the opening text instead.
    return std::unexpected<Error>(Error(state ? state->reason : store::OpeningText()));
}

peer::HistorySample sampleOf(const store::SeriesPoint& point) {
    peer::HistorySample sample;
    sample.at = point.at;
    // Adding 0.5 before the cut to an integer rounds to the nearest: 12.6 becomes 13. The cap
    // comes first because converting a float beyond the range of `uint16_t` is undefined.
    sample.latencyMs = static_cast<uint16_t>(std::min(65535.0f, point.latencyMean + 0.5f));
    sample.heightGap = static_cast<uint32_t>(point.gapMean + 0.5f);
    sample.balance = point.balance;
    // One flag for the whole point, by majority: 3 online of 5 gives 1, 2 of 5 gives 0, and a tie
    // such as 2 of 4 counts as online. A point with no samples is offline.
    sample.online = point.onlineCount * 2 >= point.count && point.count > 0 ? 1 : 0;
    return sample;
}

// `points` folded to at most MaxChartPoints, each the count-weighted mean of its stretch.
std::vector<peer::HistorySample> folded(const std::vector<store::SeriesPoint>& points) {
    std::vector<peer::HistorySample> out;
    // Rounded up, so that the result never exceeds the limit: were it 100, 250 points would give
    // stretches of 3 and 84 samples. No points give a stretch of 0, which is why it is raised to 1
    // wherever it divides or steps.
    const size_t stretch = (points.size() + MaxChartPoints - 1) / MaxChartPoints;
    out.reserve(points.size() / std::max<size_t>(stretch, 1) + 1);
    for (size_t first = 0; first < points.size(); first += std::max<size_t>(stretch, 1)) {
        const size_t last = std::min(points.size(), first + std::max<size_t>(stretch, 1));
        // Starts as a copy of the first point, so the sample carries the time at which its stretch
        // begins. A stretch of one point passes through unchanged.
        store::SeriesPoint sum = points[first];
        if (last - first > 1) {
            double latency = 0, gap = 0;
            uint32_t count = 0, online = 0;
            for (size_t i = first; i < last; ++i) {
                // Weighted by count: 10 ms over 1 sample and 40 ms over 3 give 130 / 4 = 32.5 ms,
                // where a plain mean of the two would give 25.
                latency += double(points[i].latencyMean) * points[i].count;
                gap += double(points[i].gapMean) * points[i].count;
                count += points[i].count;
                online += points[i].onlineCount;
            }
            sum.count = static_cast<uint16_t>(std::min<uint32_t>(count, 65535));
            sum.onlineCount = static_cast<uint16_t>(std::min<uint32_t>(online, 65535));
            sum.latencyMean = count > 0 ? static_cast<float>(latency / count) : 0.0f;
            sum.gapMean = count > 0 ? static_cast<float>(gap / count) : 0.0f;
            // A balance is a level and not a rate, so the stretch shows its latest value rather
            // than a mean.
            sum.balance = points[last - 1].balance;
            if (count > 65535) {  // keep the share online right when the sums saturate
                // With 40000 online of 100000, the capped pair 40000 of 65535 would pass as a
                // majority; scaled to 400 of 1000 it stays offline, as it should.
                sum.count = 1000;
                sum.onlineCount = static_cast<uint16_t>(1000.0 * online / count);
            }
        }
        out.push_back(sampleOf(sum));
    }
    return out;
}

std::vector<std::string> groupEndpoints(const std::string& group) {
    std::vector<std::string> endpoints;
    // Only strings are copied under the lock. They are the endpoints as the registry spells them,
    // so the caller has to normalize them before a lookup in the store.
    MutexLock lock(registryLock);
    for (const auto& peer : nodeManagement.PeerList) {
        if (peer->Group == group) {
            endpoints.push_back(peer->Endpoint);
        }
    }
    return endpoints;
}

std::vector<store::EventKind> eventKinds(LogKind kind) {
    using K = store::EventKind;
    switch (kind) {
    case LogKind::Offline:
        return {K::Offline};
    case LogKind::Stalled:
        return {K::Stalled};
    case LogKind::Recovered:
        return {K::Recovered};
    case LogKind::Unstable:
        return {K::Unstable};
    case LogKind::Console:
        return {K::ConsoleStarted, K::ConsoleStopped};
    case LogKind::Peers:
        return {K::PeerAdded, K::PeerEdited, K::PeerRemoved, K::PeerSwitched};
    case LogKind::Groups:
        return {K::GroupAdded, K::GroupRenamed, K::GroupRemoved, K::GroupSwitched};
    case LogKind::All:
    case LogKind::Operations:
    case LogKind::Unknown:
        break;
    }
    // All, Operations and Unknown name no event kind. `LogEntryIs` answers All before asking here,
    // and for the other two the empty list matches no event.
    return {};
}

// A case-sensitive search for a part of any field. The peer's name is passed separately because
// the row itself holds only a key.
bool operationMatches(const store::OperationRow& row, const std::string& name, const std::string& text) {
    if (text.empty()) {
        return true;
    }
    for (const std::string* field :
         {&name, &row.operation, &row.from, &row.to, &row.payload, &row.result, &row.error}) {
        if (field->find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Events and operations together, newest first (an event before an operation of the same second, as they
// came), at most `limit`.
void keepNewest(std::vector<LogEntry>& entries, size_t limit) {
    // The order within a second rests on the callers adding events before operations, which the
    // stable sort keeps. Cutting has to wait until after the sort: with a limit of 100, up to 100
    // events and 100 operations compete for the 100 places.
    std::stable_sort(entries.begin(), entries.end(), [](const LogEntry& a, const LogEntry& b) { return a.at > b.at; });
    if (entries.size() > limit) {
        entries.resize(limit);
    }
}

}  // namespace

const std::vector<ChartRange>& ChartRanges() {
    using namespace std::chrono;
    // QT_TRANSLATE_NOOP only marks the labels for translation and leaves the source text, so
    // whoever shows one has to translate it in the "HistoryRanges" context.
    static const std::vector<ChartRange> ranges = {
        {QT_TRANSLATE_NOOP("HistoryRanges", "30分钟"), minutes(30)},
        {QT_TRANSLATE_NOOP("HistoryRanges", "6小时"), hours(6)},
        {QT_TRANSLATE_NOOP("HistoryRanges", "24小时"), hours(24)},
        {QT_TRANSLATE_NOOP("HistoryRanges", "7天"), hours(24 * 7)},
        {QT_TRANSLATE_NOOP("HistoryRanges", "30天"), hours(24 * 30)},
        {QT_TRANSLATE_NOOP("HistoryRanges", "一年"), hours(24 * 365)},
    };
    return ranges;
}

Result<PeerPast> ReadPeerPast(const std::string& endpoint, std::chrono::seconds span, int64_t now, size_t limit) {
    store::Store* store = HistoryStore();
    if (store == nullptr || !store->state().available) {
        return unavailable();
    }
    PeerPast past;
    // Two layers: a failed lookup is an error, while a successful one without a key means an empty
    // past.
    Result<std::optional<int64_t>> key = store->currentKey(endpoint);
    if (!key) {
        return std::unexpected(key.error());
    }
    if (!*key) {
        return past;  // nothing recorded for this peer yet
    }
    // `now` is in seconds, like the span subtracted from it.
    Result<store::Series> series = store->readSeries(**key, now - span.count(), now);
    if (!series) {
        return std::unexpected(series.error());
    }
    past.resolution = series->resolution;
    past.samples = folded(series->points);
    store::EventQuery events;
    events.keys = {**key};
    events.limit = limit;
    Result<std::vector<store::EventRow>> eventRows = store->queryEvents(events);
    if (!eventRows) {
        return std::unexpected(eventRows.error());
    }
    store::OperationQuery operations;
    operations.keys = {**key};
    // Each query gets the full limit, since all of the newest entries may come from one of them.
    operations.limit = limit;
    Result<std::vector<store::OperationRow>> operationRows = store->queryOperations(operations);
    if (!operationRows) {
        return std::unexpected(operationRows.error());
    }
    for (store::EventRow& row : *eventRows) {
        LogEntry entry;
        entry.at = row.at;
        entry.kind = row.kind;
        entry.text = std::move(row.text);
        past.log.push_back(std::move(entry));
    }
    for (store::OperationRow& row : *operationRows) {
        LogEntry entry;
        // The start time is taken before the row is moved into the entry.
        entry.at = row.startedAt;
        entry.operation = true;
        entry.row = std::move(row);
        past.log.push_back(std::move(entry));
    }
    keepNewest(past.log, limit);
    return past;
}

bool LogEntryIs(const LogEntry& entry, LogKind kind) {
    if (kind == LogKind::All) {
        return true;
    }
    if (entry.operation) {
        // An operation matches no event kind; under Unknown it counts only when its own state is
        // unknown.
        return kind == LogKind::Operations ||
               (kind == LogKind::Unknown && entry.row.state == store::OperationState::Unknown);
    }
    const std::vector<store::EventKind> kinds = eventKinds(kind);
    return std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end();
}

Result<std::vector<LogEntry>> ReadFleetLog(const LogFilter& filter) {
    store::Store* store = HistoryStore();
    if (store == nullptr || !store->state().available) {
        return unavailable();
    }
    Result<std::vector<store::PeerKeyRow>> peers = store->listPeers();
    if (!peers) {
        return std::unexpected(peers.error());
    }
    std::unordered_map<int64_t, std::string> names;
    std::unordered_map<std::string, int64_t> currentKeys;  // by normalized endpoint, of the keys not retired
    for (const store::PeerKeyRow& row : *peers) {
        // Names are kept for retired keys too, so that old entries still show whose they were.
        names[row.key] = row.name;
        if (!row.retiredAt) {
            // `emplace` keeps the first key if two current rows share an endpoint.
            currentKeys.emplace(row.endpoint, row.key);
        }
    }
    std::vector<int64_t> keys;
    if (!filter.group.empty()) {
        for (const std::string& endpoint : groupEndpoints(filter.group)) {
            // An endpoint without a current key in the store is passed over.
            if (const auto found = currentKeys.find(store::NormalizedEndpoint(endpoint)); found != currentKeys.end()) {
                keys.push_back(found->second);
            }
        }
        // An empty `keys` is also what an unfiltered read passes to the queries, so going on would
        // ask for the whole fleet instead of a group with nothing recorded.
        if (keys.empty()) {
            return std::vector<LogEntry>{};
        }
    }
    const auto nameOf = [&names](const std::optional<int64_t>& key) {
        // A row without a key, or with one not listed, gets an empty name.
        const auto found = key ? names.find(*key) : names.end();
        return found == names.end() ? std::string() : found->second;
    };
    std::vector<LogEntry> entries;
    // All reads both tables, Operations and Unknown only the operations, and the remaining kinds
    // only the events.
    const bool wantsEvents = filter.kind != LogKind::Operations && filter.kind != LogKind::Unknown;
    const bool wantsOperations =
        filter.kind == LogKind::All || filter.kind == LogKind::Operations || filter.kind == LogKind::Unknown;
    if (wantsEvents) {
        store::EventQuery query;
        query.kinds = eventKinds(filter.kind);
        query.keys = keys;
        // The text is matched after the query, so more rows are fetched than are wanted: a limit
        // of 100 reads up to 2000, and matches are found among those.
        query.limit = filter.text.empty() ? filter.limit : filter.limit * 20;
        // The text may be in the peer's name rather than the event's own text: those are matched below.
        Result<std::vector<store::EventRow>> rows = store->queryEvents(query);
        if (!rows) {
            return std::unexpected(rows.error());
        }
        for (store::EventRow& row : *rows) {
            LogEntry entry;
            entry.at = row.at;
            entry.peer = nameOf(row.key);
            entry.kind = row.kind;
            entry.text = std::move(row.text);
            if (filter.text.empty() || entry.text.find(filter.text) != std::string::npos ||
                entry.peer.find(filter.text) != std::string::npos) {
                entries.push_back(std::move(entry));
            }
        }
    }
    if (wantsOperations) {
        store::OperationQuery query;
        query.keys = keys;
        // Unknown widens the read as well, because the state of an operation is checked only on
        // the rows that come back.
        query.limit = filter.text.empty() && filter.kind != LogKind::Unknown ? filter.limit : filter.limit * 20;
        Result<std::vector<store::OperationRow>> rows = store->queryOperations(query);
        if (!rows) {
            return std::unexpected(rows.error());
        }
        for (store::OperationRow& row : *rows) {
            LogEntry entry;
            entry.at = row.startedAt;
            entry.peer = nameOf(row.key);
            entry.operation = true;
            entry.row = std::move(row);
            // Both tests read the entry, so it has to be complete by now: `operation` set and the
            // row moved in.
            if (LogEntryIs(entry, filter.kind) && operationMatches(entry.row, entry.peer, filter.text)) {
                entries.push_back(std::move(entry));
            }
        }
    }
    // After a widened read far more entries than the limit may have matched.
    keepNewest(entries, filter.limit);
    return entries;
}

}  // namespace stakeboard::ui
