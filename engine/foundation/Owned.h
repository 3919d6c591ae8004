// SPDX-License-Identifier: Zlib
/// \file
/// The sole owner of an object made with new, for the members of installed
/// classes: it behaves as std::unique_ptr does, but a header that holds one
/// needs neither `<memory>` nor the owned type's definition (only the file that
/// destroys the holder does), so a game that includes the engine does not
/// compile the standard smart pointers with it.
#pragma once
#include <cstddef>
#include <type_traits>

namespace qel {

/// The sole owner of an object made with new; deletes it when it goes, moves but never copies.
template <class T>
class Owned {
public:
    /// Owns nothing.
    constexpr Owned() noexcept = default;
    /// Owns nothing.
    constexpr Owned(std::nullptr_t) noexcept {}
    /// Takes the object (made with new; null is nothing).
    explicit Owned(T* object) noexcept : p(object) {}
    /// Takes the other's object, which may be of a derived class.
    template <class U>
    Owned(Owned<U>&& other) noexcept : p(other.release()) {}
    /// Takes the object of a standard owner given up (std::unique_ptr, std::make_unique).
    template <class P>
    requires(!std::is_lvalue_reference_v<P>) && requires(P& owner) { static_cast<T*>(owner.release()); }
    Owned(P&& owner) noexcept : p(owner.release()) {}
    /// Takes the other's object.
    Owned(Owned&& other) noexcept : p(other.release()) {}
    /// Deletes the object it holds and takes the other's.
    Owned& operator=(Owned&& other) noexcept {
        reset(other.release());
        return *this;
    }
    /// Deletes the object it holds.
    Owned& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    /// Deletes the object.
    ~Owned() { reset(); }

    /// The object, or null.
    T* get() const noexcept { return p; }
    /// The object (not null).
    T* operator->() const noexcept { return p; }
    /// The object (not null).
    T& operator*() const noexcept { return *p; }
    /// True when it holds an object.
    explicit operator bool() const noexcept { return p != nullptr; }
    /// True when it holds nothing.
    friend bool operator==(const Owned& owner, std::nullptr_t) noexcept { return owner.p == nullptr; }
    /// Gives up the object without deleting it.
    T* release() noexcept {
        T* object = p;
        p = nullptr;
        return object;
    }
    /// Deletes the object it holds and takes this one (null: nothing).
    void reset(T* object = nullptr) noexcept {
        static_assert(sizeof(T) > 0, "the owned type must be complete where its owner is destroyed");
        T* old = p;
        p = object;
        delete old;
    }

private:
    T* p = nullptr;
};

/// Makes an object with new and owns it.
template <class T, class... Args>
Owned<T> MakeOwned(Args&&... args) {
    return Owned<T>(new T(static_cast<Args&&>(args)...));
}

}  // namespace qel
