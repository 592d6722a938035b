// The JPEG quality: its range, its first-start value, and the one type it travels in. A number
// becomes a Quality where it enters the program (the window's slider, the settings file, the
// command line's -q), is checked there once, and reaches libjpeg's call as this type.
#pragma once

#include <cstdint>
#include <optional>

inline constexpr int kMinQuality = 1;
inline constexpr int kMaxQuality = 100;
// The window's quality at first start, and the command line's without -q.
inline constexpr int kDefaultQuality = 80;

class Quality {
public:
    // The default quality.
    constexpr Quality() = default;

    // A number from where any may be typed (the command line): none when it lies outside the range.
    static constexpr std::optional<Quality> Checked(std::int64_t number) {
        if (number < kMinQuality || number > kMaxQuality)
            return std::nullopt;
        return Quality(static_cast<int>(number));
    }

    // A number from where the range is kept by bringing a value into it (the slider, the settings
    // file): below the range gives the lowest quality, above it the highest.
    static constexpr Quality Clamped(std::int64_t number) {
        if (number < kMinQuality)
            return Quality(kMinQuality);
        if (number > kMaxQuality)
            return Quality(kMaxQuality);
        return Quality(static_cast<int>(number));
    }

    // As libjpeg's jpeg_set_quality takes it.
    constexpr int Value() const { return value_; }

    friend constexpr bool operator==(Quality, Quality) = default;

private:
    explicit constexpr Quality(int value) : value_(static_cast<std::uint8_t>(value)) {}

    std::uint8_t value_ = kDefaultQuality;
};
