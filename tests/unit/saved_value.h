#pragma once
#include <algorithm>
#include <iterator>
#include <type_traits>

// Puts a global back to the value it had when the object was made, at the end of its scope,
// so that a test leaves the process-wide state as it found it. Arrays are copied element by
// element.
template <class T>
class SavedValue {
public:
    explicit SavedValue(T& variable) : variable_(variable) { Copy(saved_, variable); }
    ~SavedValue() { Copy(variable_, saved_); }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

    const T& Saved() const { return saved_; }

private:
    static void Copy(T& to, const T& from) {
        if constexpr (std::is_array_v<T>) {
            std::copy(std::begin(from), std::end(from), std::begin(to));
        } else {
            to = from;
        }
    }

    T& variable_;
    T saved_{};
};
