/*
 * Packs a peer's series into compact chunk blobs, reads them back, and folds raw samples into one
 * point per period. An encoder writes a flags byte for each point and then just the fields the
 * flags do not imply, so a point's bytes depend on the one before it. The decoders rebuild that
 * running state from the first byte of the chunk, so each must read fields in exactly the order
 * and under the same flags as its append method wrote them. Aggregate() yields points in the form
 * appendAggregate() takes.
 */
#include "store/series_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace stakeboard::store {
namespace {

// Bits of the byte that opens every point. They are stored in the chunks, so changing a value
// would make existing blobs decode wrongly.
constexpr uint8_t OnlineFlag = 1;
constexpr uint8_t NoGapFlag = 2;
constexpr uint8_t SameBalanceFlag = 4;
constexpr uint8_t NextFlag = 8;  // one step after the point before in the chunk: no offset written

// Raw points come every 10 s; aggregates one period after the other.
constexpr uint32_t RawStep = 10;

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02. Values below 128 take one byte, which is why offsets, minima and differences are kept
// small.
void putVarint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Lowest byte first whatever the machine's byte order, and bit for bit, so that the decoded
// balance is identical to the one given.
void putFloat(std::vector<uint8_t>& out, float value) {
    const auto bits = std::bit_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

// Fixed point with one decimal of a non-negative difference (a mean height gap: small numbers, where tenths
// tell), and whole units (a mean latency in milliseconds).
uint64_t tenths(float value) {
    // Rounds to the nearest tenth: 1.26 is stored as 13 and reads back as 1.3. Zero and below give
    // 0, so a mean that float rounding puts just under its minimum does not become a huge unsigned
    // value.
    return value <= 0 ? 0 : static_cast<uint64_t>(std::lround(value * 10.0f));
}
uint64_t wholes(float value) {
    return value <= 0 ? 0 : static_cast<uint64_t>(std::lround(value));
}

// Reads what the encoder wrote; fails (and stays failed) at the end of the bytes or on a varint too long.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool done() const { return at_ >= bytes_.size(); }
    bool ok() const { return ok_; }

    uint64_t varint() {
        uint64_t value = 0;
        // Shifts 0 to 63 allow ten bytes, enough for 64 bits. A tenth byte that still announces
        // another ends the loop and fails the reader.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= bytes_.size()) {
                ok_ = false;
                return 0;
            }
            const uint8_t byte = bytes_[at_++];
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        ok_ = false;
        return 0;
    }
    uint8_t byte() {
        if (at_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[at_++];
    }
    float real() {
        uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Past the end byte() yields 0 and clears ok_, so the result means something only once
            // the caller has checked ok().
            bits |= static_cast<uint32_t>(byte()) << shift;
        }
        return std::bit_cast<float>(bits);
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Saturates instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
uint16_t clamp16(uint64_t value) {
    return static_cast<uint16_t>(std::min<uint64_t>(value, UINT16_MAX));
}
uint32_t clamp32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

TierShape ShapeOf(Resolution tier) {
    switch (tier) {
    case Resolution::Raw:
        return {3600, 1};
    case Resolution::Minute:
        return {3600, 60};
    case Resolution::TenMinutes:
        return {86400, 600};
    }
    // Reached only by a value outside the enumerators; it gets the raw shape, so the period is
    // never 0 as a divisor.
    return {3600, 1};
}

uint32_t ChunkStart(Resolution tier, uint32_t at) {
    const uint32_t span = ShapeOf(tier).chunkSeconds;
    // Chunks start at multiples of their span: for a raw point at 7325, 7325 % 3600 is 125 and the
    // chunk starts at 7200.
    return at - at % span;
}

bool ChunkEncoder::sameBalance(float balance) {
    // Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals itself, so the
    // decoder always restores the exact bits. Each call also records the balance, so it must run
    // exactly once per point written.
    const bool same = lastBalance_ && std::bit_cast<uint32_t>(*lastBalance_) == std::bit_cast<uint32_t>(balance);
    lastBalance_ = balance;
    return same;
}

bool ChunkEncoder::follows(uint32_t offset, uint32_t step) {
    // A fresh encoder has no last offset, so its first point always carries one. Offsets count
    // from the chunk's start, hence an encoder must not be carried over into another chunk.
    const bool next = lastOffset_ && *lastOffset_ + step == offset;
    lastOffset_ = offset;
    return next;
}

void ChunkEncoder::appendRaw(std::vector<uint8_t>& out, uint32_t chunkStart, const SamplePoint& point) {
    const bool same = sameBalance(point.balance);
    const uint32_t offset = point.at - chunkStart;
    const bool next = follows(offset, RawStep);
    uint8_t flags = 0;
    flags |= point.online ? OnlineFlag : 0;
    flags |= point.heightGap == 0 ? NoGapFlag : 0;
    flags |= same ? SameBalanceFlag : 0;
    flags |= next ? NextFlag : 0;
    // An online point with no gap, an unchanged balance and the expected 10 s step has flags 1 + 2
    // + 4 + 8 = 15; with a latency of 45 ms it takes two bytes, 15 and 45.
    out.push_back(flags);
    if (!next) {
        putVarint(out, offset);
    }
    putVarint(out, point.latencyMs);
    if (point.heightGap != 0) {
        putVarint(out, point.heightGap);
    }
    if (!same) {
        putFloat(out, point.balance);
    }
}

void ChunkEncoder::appendAggregate(std::vector<uint8_t>& out, Resolution tier, uint32_t chunkStart,
                                   const SeriesPoint& point) {
    const bool same = sameBalance(point.balance);
    // The offset counts periods, not seconds: a minute point at 7320 in the chunk from 7200 has
    // offset 2. Consecutive points therefore differ by 1 in either aggregate tier.
    const uint32_t offset = (point.at - chunkStart) / ShapeOf(tier).periodSeconds;
    const bool next = follows(offset, 1);
    const bool allOnline = point.onlineCount == point.count;
    // A maximum of 0 means the minimum and mean are 0 too, so all three can be left out.
    const bool noGap = point.gapMax == 0;
    uint8_t flags = 0;
    flags |= allOnline ? OnlineFlag : 0;
    flags |= noGap ? NoGapFlag : 0;
    flags |= same ? SameBalanceFlag : 0;
    flags |= next ? NextFlag : 0;
    out.push_back(flags);
    if (!next) {
        putVarint(out, offset);
    }
    putVarint(out, point.count);
    if (!allOnline) {
        putVarint(out, point.onlineCount);
    }
    putVarint(out, point.latencyMin);
    // Maximum and mean are stored as distances from the minimum to keep the varints short. This
    // needs min <= max; a negative difference would turn into a huge unsigned number.
    putVarint(out, point.latencyMax - point.latencyMin);
    putVarint(out, wholes(point.latencyMean - point.latencyMin));
    if (!noGap) {
        putVarint(out, point.gapMin);
        putVarint(out, point.gapMax - point.gapMin);
        putVarint(out, tenths(point.gapMean - static_cast<float>(point.gapMin)));
    }
    if (!same) {
        putFloat(out, point.balance);
    }
}

std::vector<SamplePoint> DecodeRaw(std::span<const uint8_t> bytes, uint32_t chunkStart) {
    std::vector<SamplePoint> points;
    points.reserve(bytes.size() / 4);
    Reader reader(bytes);
    float balance = 0;
    uint64_t offset = 0;
    while (!reader.done()) {
        SamplePoint point;
        const uint8_t flags = reader.byte();
        // The running offset lives outside the loop because a point with NextFlag is placed
        // relative to the one before it.
        offset = (flags & NextFlag) != 0 ? offset + RawStep : reader.varint();
        point.at = chunkStart + clamp32(offset);
        point.online = (flags & OnlineFlag) != 0;
        point.latencyMs = clamp16(reader.varint());
        point.heightGap = (flags & NoGapFlag) != 0 ? 0 : clamp32(reader.varint());
        if ((flags & SameBalanceFlag) == 0) {
            balance = reader.real();
        }
        point.balance = balance;
        // Checked once all fields are read, since a failed reader stays failed and returns zeros.
        // A half-read point is thus dropped, not returned with invented values.
        if (!reader.ok()) {
            break;
        }
        points.push_back(point);
    }
    return points;
}

std::vector<SeriesPoint> DecodeAggregate(std::span<const uint8_t> bytes, Resolution tier, uint32_t chunkStart) {
    std::vector<SeriesPoint> points;
    points.reserve(bytes.size() / 6);
    Reader reader(bytes);
    const uint32_t period = ShapeOf(tier).periodSeconds;
    float balance = 0;
    uint64_t offset = 0;
    while (!reader.done()) {
        SeriesPoint point;
        const uint8_t flags = reader.byte();
        offset = (flags & NextFlag) != 0 ? offset + 1 : reader.varint();
        point.at = chunkStart + clamp32(offset * period);
        point.count = clamp16(reader.varint());
        // The online count is in the bytes only when it differs from the count; otherwise the flag
        // says they are equal.
        point.onlineCount = (flags & OnlineFlag) != 0 ? point.count : clamp16(reader.varint());
        point.latencyMin = clamp16(reader.varint());
        point.latencyMax = clamp16(point.latencyMin + reader.varint());
        point.latencyMean = static_cast<float>(point.latencyMin) + static_cast<float>(reader.varint());
        // Without a stored gap the three fields keep the values a new SeriesPoint starts with.
        if ((flags & NoGapFlag) == 0) {
            point.gapMin = clamp32(reader.varint());
            point.gapMax = clamp32(point.gapMin + reader.varint());
            point.gapMean = static_cast<float>(point.gapMin) + static_cast<float>(reader.varint()) / 10.0f;
        }
        if ((flags & SameBalanceFlag) == 0) {
            balance = reader.real();
        }
        point.balance = balance;
        if (!reader.ok()) {
            break;
        }
        points.push_back(point);
    }
    return points;
}

SeriesPoint AsSeriesPoint(const SamplePoint& sample) {
    SeriesPoint point;
    point.at = sample.at;
    point.count = 1;
    point.onlineCount = sample.online ? 1 : 0;
    point.latencyMin = point.latencyMax = sample.latencyMs;
    point.latencyMean = sample.latencyMs;
    point.gapMin = point.gapMax = sample.heightGap;
    point.gapMean = static_cast<float>(sample.heightGap);
    point.balance = sample.balance;
    return point;
}

std::vector<SeriesPoint> Aggregate(std::vector<SamplePoint> samples, Resolution tier) {
    // The grouping below relies on time order. Samples with equal times may end up in either
    // order, which matters only for which balance counts as the last.
    std::sort(samples.begin(), samples.end(), [](const SamplePoint& a, const SamplePoint& b) { return a.at < b.at; });
    const uint32_t period = ShapeOf(tier).periodSeconds;
    std::vector<SeriesPoint> out;
    size_t begin = 0;
    while (begin < samples.size()) {
        const uint32_t start = samples[begin].at - samples[begin].at % period;
        size_t end = begin;
        // Seeds the minima and maxima with the first sample. The inner loop visits that sample
        // again, which changes neither, and counts it there for the sums.
        SeriesPoint point = AsSeriesPoint(samples[begin]);
        point.at = start;
        double latencySum = 0;
        double gapSum = 0;
        uint32_t count = 0;
        uint32_t online = 0;
        // The first sample always falls in its own period, so count is at least 1 before the
        // divisions and the outer loop always advances. Sorting keeps the unsigned difference from
        // wrapping.
        for (; end < samples.size() && samples[end].at - start < period; ++end) {
            const SamplePoint& sample = samples[end];
            point.latencyMin = std::min(point.latencyMin, sample.latencyMs);
            point.latencyMax = std::max(point.latencyMax, sample.latencyMs);
            point.gapMin = std::min(point.gapMin, sample.heightGap);
            point.gapMax = std::max(point.gapMax, sample.heightGap);
            latencySum += sample.latencyMs;
            gapSum += sample.heightGap;
            online += sample.online ? 1 : 0;
            ++count;
            point.balance = sample.balance;  // the last one's, as they are in time order
        }
        point.count = clamp16(count);
        point.onlineCount = clamp16(online);
        // Means as the chunks keep them (latency to the millisecond, the gap to a tenth of a block), so that a
        // series reads the same from the chunks as from the samples.
        point.latencyMean = static_cast<float>(point.latencyMin) +
                            static_cast<float>(wholes(static_cast<float>(latencySum / count - point.latencyMin)));
        point.gapMean = static_cast<float>(point.gapMin) +
                        static_cast<float>(tenths(static_cast<float>(gapSum / count - point.gapMin))) / 10.0f;
        out.push_back(point);
        begin = end;
    }
    return out;
}

}  // namespace stakeboard::store
