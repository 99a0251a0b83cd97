#pragma once
// The pattern's bytes are read by the generation worker while the window may
// edit them (an edit during a loop reaches the next pass). Every access that
// can meet the other thread is a relaxed atomic one: whole aligned 64-bit
// words where the range covers them, single bytes at its ragged ends. The
// window thread is the only writer, so a read-modify-write needs no lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace quelb::generator::shared {

template <typename T>
T load(const T &at)
{
    // atomic_ref wants a mutable object; the load does not write it.
    return std::atomic_ref<T>(const_cast<T &>(at)).load(std::memory_order_relaxed);
}

template <typename T>
void store(T &at, T value)
{
    std::atomic_ref<T>(at).store(value, std::memory_order_relaxed);
}

// Calls onByte(i) or onWord(i) (for i .. i + 7) over 0..size - 1 of a range
// starting at `base`, words wherever they are aligned. Word by word the
// loads and stores are scalar: asking for the memory well ahead (for
// writing when the range is written) keeps a long range at memory speed.
template <bool Writes, typename OnByte, typename OnWord>
void walk(const uint8_t *base, size_t size, OnByte onByte, OnWord onWord)
{
    constexpr size_t Word = sizeof(uint64_t);
    constexpr size_t Line = 64;
    constexpr size_t Ahead = 1024;
    size_t i = 0;
    for (; i < size && reinterpret_cast<uintptr_t>(base + i) % Word != 0; ++i)
        onByte(i);
    for (; i + Line + Ahead <= size; i += Line) {
        __builtin_prefetch(base + i + Ahead, Writes ? 1 : 0);
        for (size_t k = 0; k < Line; k += Word)
            onWord(i + k);
    }
    for (; i + Word <= size; i += Word)
        onWord(i);
    for (; i < size; ++i)
        onByte(i);
}

// Copies shared pattern bytes into private memory.
inline void copyOut(uint8_t *to, const uint8_t *from, size_t size)
{
    walk<false>(
        from, size, [&](size_t i) { to[i] = load(from[i]); },
        [&](size_t i) {
            const uint64_t word = load(*reinterpret_cast<const uint64_t *>(from + i));
            std::memcpy(to + i, &word, sizeof word);
        });
}

// Copies private bytes into the shared pattern.
inline void copyIn(uint8_t *to, const uint8_t *from, size_t size)
{
    walk<true>(
        to, size, [&](size_t i) { store(to[i], from[i]); },
        [&](size_t i) {
            uint64_t word = 0;
            std::memcpy(&word, from + i, sizeof word);
            store(*reinterpret_cast<uint64_t *>(to + i), word);
        });
}

// Sets (or clears) the bits of `mask` in every byte of the range.
inline void setBits(std::span<uint8_t> range, uint8_t mask, bool level)
{
    const uint64_t wide = uint64_t{mask} * 0x0101010101010101ull;
    uint8_t *base = range.data();
    walk<true>(
        base, range.size(),
        [&](size_t i) {
            const uint8_t was = load(base[i]);
            store(base[i], static_cast<uint8_t>(level ? was | mask : was & ~mask));
        },
        [&](size_t i) {
            auto &word = *reinterpret_cast<uint64_t *>(base + i);
            const uint64_t was = load(word);
            store(word, level ? was | wide : was & ~wide);
        });
}

// Sets the bits of `mask` in every byte of the shared range to those of the
// private bytes `from`; the other bits stay.
inline void copyBits(uint8_t *to, const uint8_t *from, size_t size, uint8_t mask)
{
    const auto keep = static_cast<uint8_t>(~mask);
    const uint64_t wideMask = uint64_t{mask} * 0x0101010101010101ull;
    walk<true>(
        to, size, [&](size_t i) { store(to[i], static_cast<uint8_t>((load(to[i]) & keep) | (from[i] & mask))); },
        [&](size_t i) {
            auto &word = *reinterpret_cast<uint64_t *>(to + i);
            uint64_t bits = 0;
            std::memcpy(&bits, from + i, sizeof bits);
            store(word, (load(word) & ~wideMask) | (bits & wideMask));
        });
}

} // namespace quelb::generator::shared
