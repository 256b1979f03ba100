#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/store_types.h"

// How a peer's series is laid out on disk. Pure functions, no state: any thread.
//
// A series is stored as chunks: one row per peer, tier and span of time, whose blob holds the points of that
// span back to back: raw chunks (an hour) are appended to at every pass; minute chunks (an hour) and ten-minute
// chunks (a day) are written once, whole, when their span has closed, so their rows never grow in place and
// fill their pages. A point takes 4 to 6 bytes raw and 6 to 9 as an aggregate in the
// common case (online, no height gap, balance unchanged), instead of the ~35 of a row per sample with its index:
// the difference between ~1 GB and ~6 GB for the raw 48 hours of 10,000 peers.
//
// Raw point:       varint second-in-chunk · flags · varint latency · [varint gap] · [float32 balance]
// Aggregate point: varint period-in-chunk · flags · varint count · [varint online count] ·
//                  varint latency min, max − min, (mean − min) × 10 · [the same three for the gap] · [balance]
// Flags: 1 online (raw) or all online (aggregate), 2 no height gap, 4 balance as the point before in the chunk.
namespace stakeboard::store {

struct TierShape {
    uint32_t chunkSeconds;   // the span one row covers
    uint32_t periodSeconds;  // one point's period (raw: 1, its offset is in seconds)
};

// Raw and minute aggregates: chunks of one hour; ten-minute aggregates: chunks of one day.
TierShape ShapeOf(Resolution tier);

// The start of the chunk of `tier` holding time `at`.
uint32_t ChunkStart(Resolution tier, uint32_t at);

// Appends points to a chunk's bytes. It remembers the last balance it wrote; a fresh encoder (after a start,
// or for a chunk it did not begin) writes the balance of its first point in full.
class ChunkEncoder {
public:
    // Appends `point` of the raw chunk starting at `chunkStart` (point.at within it).
    void appendRaw(std::vector<uint8_t>& out, uint32_t chunkStart, const SamplePoint& point);
    // Appends `point` of the aggregate chunk of `tier` starting at `chunkStart`.
    void appendAggregate(std::vector<uint8_t>& out, Resolution tier, uint32_t chunkStart, const SeriesPoint& point);

private:
    bool sameBalance(float balance);
    bool follows(uint32_t offset, uint32_t step);

    std::optional<float> lastBalance_;
    std::optional<uint32_t> lastOffset_;
};

// The points of a chunk's bytes, in the order they were written. Bytes cut short end the list at the last
// whole point (a damaged blob loses its tail, never the rest of the series).
std::vector<SamplePoint> DecodeRaw(std::span<const uint8_t> bytes, uint32_t chunkStart);
std::vector<SeriesPoint> DecodeAggregate(std::span<const uint8_t> bytes, Resolution tier, uint32_t chunkStart);

// A raw sample as a point of a raw series.
SeriesPoint AsSeriesPoint(const SamplePoint& sample);

// The aggregates of `tier` over `samples` (any order): one point per period that has samples, oldest first.
std::vector<SeriesPoint> Aggregate(std::vector<SamplePoint> samples, Resolution tier);

}  // namespace stakeboard::store
