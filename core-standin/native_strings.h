#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// What a development core's C interface is made of: exported names, and strings that cross as
// NUL-terminated UTF-8. Every string the library returns is allocated here and must come back through
// MFree; the count of those that have not lets a test see that the caller freed every one.

#define MCORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace mcore_standin {

class NativeStrings {
public:
    // A copy for the caller, or NULL when memory is short.
    char* give(const std::string& text) {
        auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (!copy)
            return nullptr;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        ++_outstanding;
        return copy;
    }
    // NULL for none: the product's core answers success that way.
    char* give(const std::optional<std::string>& error) { return error ? give(*error) : nullptr; }
    void take(char* text) {
        if (!text)
            return;
        std::free(text);
        --_outstanding;
    }
    std::int32_t outstanding() const { return _outstanding.load(); }

private:
    std::atomic<std::int32_t> _outstanding{0};
};

// An argument as text; NULL reads as the empty text.
inline std::string_view argument(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

} // namespace mcore_standin
