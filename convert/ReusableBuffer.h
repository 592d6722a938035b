// Arrays that keep their memory between uses and never clear it on growth: fresh pages cost more
// than the work done on them, so a batch of files touches them once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

template <class T>
class ReusableArray {
    static_assert(std::is_trivially_copyable_v<T>, "contents are kept from one use to the next");

public:
    // Room for at least `count` elements; their values are unspecified.
    T* Reserve(std::size_t count) {
        if (count > capacity_) {
            data_.reset();  // release first so old and new never coexist at the peak
            data_.reset(new T[count]);
            capacity_ = count;
        }
        return data_.get();
    }

    T* data() const { return data_.get(); }
    std::size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

using ReusableBuffer = ReusableArray<std::uint8_t>;
