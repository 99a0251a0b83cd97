/*
 * Gathers every slot a capture-file call can read or write into one struct, with helpers to set,
 * read and compare names and to fill each slot with a distinct value. The call templates spread
 * pointers to those slots into the long argument lists the calls take. Logic calls get 35 setting
 * bytes and 8 words, mixed calls all 13 words plus the last byte, and raw calls only the names and
 * the rate code, each followed by the path.
 */
#pragma once
// Test and benchmark support: every variable a program passes to the
// capture-file calls, and the calls made with pointers to them.
#include "quelbpod/quelbpod.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace quelb::test_support {

struct Variables {
    // Each name holds 256 chars while a file stores 20, so a test can see how many bytes an open
    // writes.
    std::array<std::array<char, 256>, 8> names{};
    uint8_t rateCode = 0;
    uint32_t sampleCount = 0;
    std::array<uint8_t, 35> bytes{};
    std::array<uint32_t, 13> words{};
    uint8_t lastByte = 0;

    // snprintf cuts the text to 255 characters and terminates it within the 256-byte field.
    void setName(size_t k, const char *text) { std::snprintf(names[k].data(), names[k].size(), "%s", text); }
    // Reads at most 20 bytes, the width of a stored name field, so a longer or unterminated name
    // compares by its stored part.
    std::string name(size_t k) const { return {names[k].data(), strnlen(names[k].data(), 20)}; }

    // Distinct values in every slot: setting byte k is 0xA0 + k, word k is
    // k × 0x01010101.
    static Variables distinct(uint32_t count)
    {
        Variables v;
        for (size_t k = 0; k < 8; ++k)
            v.setName(k, ("Signal " + std::to_string(k)).c_str());
        v.rateCode = 247;
        v.sampleCount = count;
        for (size_t k = 0; k < 35; ++k)
            v.bytes[k] = static_cast<uint8_t>(0xA1 + k);
        for (size_t k = 0; k < 13; ++k)
            v.words[k] = static_cast<uint32_t>(k + 1) * 0x01010101u;
        v.lastByte = 0x5A;
        return v;
    }

    // Names compare through name(), so bytes past the first 20 are ignored.
    bool operator==(const Variables &other) const
    {
        for (size_t k = 0; k < 8; ++k)
            if (name(k) != other.name(k))
                return false;
        return rateCode == other.rateCode && sampleCount == other.sampleCount &&
               bytes == other.bytes && words == other.words && lastByte == other.lastByte;
    }
};

template <typename Fn, size_t... B, size_t... W, typename... Tail>
int32_t expand(Fn fn, Variables &v, std::index_sequence<B...>, std::index_sequence<W...>,
               Tail... tail)
{
    // B and W run 0..N−1 from the index sequences, so &v.bytes[B]... expands to one pointer per
    // setting byte and &v.words[W]... to one per word, in slot order, before the tail arguments.
    return fn(v.names[0].data(), v.names[1].data(), v.names[2].data(), v.names[3].data(),
              v.names[4].data(), v.names[5].data(), v.names[6].data(), v.names[7].data(),
              &v.rateCode, &v.sampleCount, &v.bytes[B]..., &v.words[W]..., tail...);
}

template <typename Fn>
int32_t logicCall(Fn fn, Variables &v, const std::string &path)
{
    return expand(fn, v, std::make_index_sequence<35>{}, std::make_index_sequence<8>{}, path.c_str());
}

template <typename Fn>
int32_t mixedCall(Fn fn, Variables &v, const std::string &path)
{
    return expand(fn, v, std::make_index_sequence<35>{}, std::make_index_sequence<13>{},
                  &v.lastByte, path.c_str());
}

template <typename Fn>
int32_t rawCall(Fn fn, Variables &v, const std::string &path)
{
    return fn(v.names[0].data(), v.names[1].data(), v.names[2].data(), v.names[3].data(),
              v.names[4].data(), v.names[5].data(), v.names[6].data(), v.names[7].data(),
              &v.rateCode, path.c_str());
}

} // namespace quelb::test_support
