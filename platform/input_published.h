// A value one thread writes whole and another reads whole: the key state and the local pads.
#pragma once

#include <mutex>

// Readers always see one complete write, never half of one.
template <typename T>
class Published {
public:
    // Replaces the whole value.
    void Store(const T& value) {
        std::lock_guard<std::mutex> hold(lock_);
        value_ = value;
    }
    // A copy of the whole value.
    T Load() const {
        std::lock_guard<std::mutex> hold(lock_);
        return value_;
    }
    // Changes part of the value in place, as one write.
    template <typename F>
    void Update(F change) {
        std::lock_guard<std::mutex> hold(lock_);
        change(value_);
    }

private:
    mutable std::mutex lock_;
    T value_{};
};
