#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace stakeboard::ui {

// A value shared between threads that is only ever replaced whole: a reader gets either the old or the
// new value, never a mixture.
template <typename T>
class AtomicValue {
public:
    AtomicValue() = default;
    explicit AtomicValue(T initial) : value_(std::make_shared<const T>(std::move(initial))) {}

    // The current value; null when nothing was stored yet.
    std::shared_ptr<const T> Load() const { return value_.load(); }
    void Store(T value) { value_.store(std::make_shared<const T>(std::move(value))); }
    void Store(std::shared_ptr<const T> value) { value_.store(std::move(value)); }

private:
    std::atomic<std::shared_ptr<const T>> value_;
};

}  // namespace stakeboard::ui
