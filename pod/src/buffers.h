#pragma once
// The sample buffers the library hands out, and the registry that knows which
// of them are still alive. Every call that touches "the current buffer" asks
// this module how far it may read, so a freed block is never touched and a
// real one never read past.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quelb {

enum class BufferKind : uint8_t {
    Logic,   // one byte per sample, made filled with 0xFF
    Logic16, // two bytes per sample, made filled with 0xFF
    Scope,   // one analog count per sample, made filled with 0
    Foreign, // memory a capture start was given that the library did not make
};

struct LiveBlock {
    uint8_t *start;
    size_t bytes;
    BufferKind kind;
};

// The live block that holds p, if there is one.
std::optional<LiveBlock> findLiveBlock(const void *p);

// Makes a block of `samples` samples of the given kind and makes it current,
// with the effects on Capacity and ActualLength that its Make call has.
// Null when samples is not a multiple of 65536 or memory runs out; then
// nothing changes.
uint8_t *makeBuffer(uint32_t samples, BufferKind kind);

// Frees a block the library made (a foreign one is only forgotten). False when
// p is no live block: nothing is freed twice. The one place blocks go away.
bool releaseBuffer(const uint8_t *p);

// What a capture start does with the buffers it is given: they become the
// current buffers. Memory the library did not make is trusted for `capacity`
// samples while it stays current.
void setCurrentBuffers(uint8_t *logic, uint32_t capacity, uint8_t *scope);

// A current buffer as far as it may be touched: `samples` is Capacity, cut to
// the live block's size, and 0 once the block has been freed.
struct BufferView {
    uint8_t *data = nullptr;
    uint32_t samples = 0;
};
BufferView logicView();
BufferView scopeView();

// How many samples from p a reduction may read when the caller promises
// `promised`: cut to p's block when p lies in a live one, 0 when p is a
// current buffer that has been freed, else the promise.
uint64_t readableSamples(const uint8_t *p, uint64_t promised);

// The advised largest buffer in bytes for a given amount of free memory.
uint32_t maxBufferSizeFor(uint64_t availableBytes);
// Free physical memory now (MemAvailable), 0 when it cannot be read.
uint64_t availableMemoryBytes();

} // namespace quelb
