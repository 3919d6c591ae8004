// SPDX-License-Identifier: Zlib
/// \file
/// Growable array of values that only grows or is emptied whole; copies are
/// deep. The capacity starts at 10 and grows by half, so that long recordings
/// cost little per element and little room is left unused; elements are
/// constructed as they are added and moved, not copied, when the array grows.
/// An array makes its block at its first element, and a copy into an array
/// with room reuses its block: objects that hold several arrays, most of them
/// empty (a sprite's hit lists), are made and copied without allocating.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

/// A growable array of values (see below).
template <class T>
class Array;

/// Element types whose objects may change address by a plain copy of their
/// bytes: nothing points into them, so growing copies them as one block.
template <class T>
struct MovesByBytes : std::is_trivially_copyable<T> {};
template <class U>
struct MovesByBytes<Array<U>> : std::true_type {};

/// A growable array of values that only grows or is emptied whole; copies are deep.
template <class T>
class Array {
public:
    /// An empty array; its block of 10 elements is made at the first Add.
    Array() : data(nullptr), capacity(0), count(0) {}

    /// A deep copy, in a block as large as the other's elements.
    Array(const Array& other) : data(Allocate(other.count)), capacity(other.count), count(0) {
        for (; count < other.count; ++count) new (data + count) T(other.data[count]);
    }

    /// Takes over the other's elements; the other is left freed.
    Array(Array&& other) noexcept : data(other.data), capacity(other.capacity), count(other.count) {
        other.data = nullptr;
        other.capacity = 0;
        other.count = 0;
    }

    /// Replaces the elements with copies of the other's, in this array's own
    /// block when they fit in it.
    Array& operator=(const Array& other) {
        if (this == &other) return *this;
        if (other.count > capacity) {
            Array copy(other);
            Swap(copy);
            return *this;
        }
        DestroyAll();
        for (; count < other.count; ++count) new (data + count) T(other.data[count]);
        return *this;
    }

    /// The source is left freed: a later Add starts it afresh.
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            Free();
            Swap(other);
        }
        return *this;
    }

    /// Destroys every element.
    ~Array() { Free(); }

    /// Appends a copy of x.
    void Add(const T& x) { Append(x); }

    /// A value the caller gives up is moved in rather than copied.
    void Add(T&& x) { Append(std::move(x)); }

    /// Number of elements.
    unsigned int Size() const { return count; }

    /// Not bounded: i must be below Size().
    T& operator[](unsigned int i) { return data[i]; }
    /// Not bounded: i must be below Size().
    const T& operator[](unsigned int i) const { return data[i]; }

    /// Destroys every element and gives the memory back; a later Add starts afresh.
    void Free() {
        DestroyAll();
        Deallocate(data, capacity);
        data = nullptr;
        capacity = 0;
        count = 0;
    }

    /// Makes room for n elements in all at once, so that adding them moves nothing.
    void Reserve(unsigned int n) {
        if (n <= capacity) return;
        T* bigger = Allocate(n);
        MoveAll(bigger);
        Deallocate(data, capacity);
        data = bigger;
        capacity = n;
    }

    /// Empties the array; a block no larger than the initial capacity is kept
    /// rather than freed and made again, a larger one is given back.
    void Clear() {
        if (capacity <= initialCapacity)
            DestroyAll();
        else
            Free();
    }

private:
    static constexpr unsigned int initialCapacity = 10;

    template <class U>
    void Append(U&& x) {
        if (count < capacity) {
            new (data + count) T(std::forward<U>(x));
        } else {
            // x may live in the old block, so the new element is made before
            // the old ones move out of it.
            const unsigned int grown = capacity < initialCapacity ? initialCapacity : capacity + capacity / 2;
            T* bigger = Allocate(grown);
            new (bigger + count) T(std::forward<U>(x));
            MoveAll(bigger);
            Deallocate(data, capacity);
            data = bigger;
            capacity = grown;
        }
        ++count;
    }

    void DestroyAll() {
        for (unsigned int i = 0; i < count; ++i) data[i].~T();
        count = 0;
    }

    // What std::allocator does, without <memory>'s smart pointers in every header that holds an Array.
    static constexpr bool OverAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    static T* Allocate(unsigned int n) {
        if (!n) return nullptr;
        if constexpr (OverAligned)
            return static_cast<T*>(::operator new(std::size_t(n) * sizeof(T), std::align_val_t(alignof(T))));
        else
            return static_cast<T*>(::operator new(std::size_t(n) * sizeof(T)));
    }

    static void Deallocate(T* p, unsigned int n) {
        if (!p) return;
#ifdef __cpp_sized_deallocation
        if constexpr (OverAligned)
            ::operator delete(p, std::size_t(n) * sizeof(T), std::align_val_t(alignof(T)));
        else
            ::operator delete(p, std::size_t(n) * sizeof(T));
#else  // clang before 19 leaves sized deallocation off unless asked
        (void)n;
        if constexpr (OverAligned)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            ::operator delete(p);
#endif
    }

    void MoveAll(T* to) {
        if constexpr (MovesByBytes<T>::value) {
            if (count)
                std::memcpy(static_cast<void*>(to), static_cast<const void*>(data), std::size_t(count) * sizeof(T));
        } else {
            for (unsigned int i = 0; i < count; ++i) {
                new (to + i) T(std::move(data[i]));
                data[i].~T();
            }
        }
    }

    void Swap(Array& other) {
        std::swap(data, other.data);
        std::swap(capacity, other.capacity);
        std::swap(count, other.count);
    }

    T* data;
    unsigned int capacity;
    unsigned int count;
};
