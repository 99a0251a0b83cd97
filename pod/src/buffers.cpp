#include "buffers.h"

#include "capture/capture_control.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace quelb {
namespace {

struct Registry {
    std::mutex lock;
    std::map<uintptr_t, LiveBlock> blocks; // by start address
    // Bumped by every make, free and change of the current buffers, so the
    // per-thread answers below know when to ask again.
    std::atomic<uint64_t> generation{0};
};

Registry &registry()
{
    static Registry r;
    return r;
}

std::optional<LiveBlock> findLocked(Registry &r, const void *p)
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    auto it = r.blocks.upper_bound(address);
    if (it == r.blocks.begin())
        return std::nullopt;
    --it;
    const LiveBlock &b = it->second;
    // A block of 0 bytes still owns its (one-byte) allocation's address.
    if (address - it->first < std::max<size_t>(b.bytes, 1))
        return b;
    return std::nullopt;
}

// Foreign memory is trusted only while it is current.
void forgetForeignBlocksLocked(Registry &r)
{
    const BufferState &s = state().buffers;
    const auto logic = reinterpret_cast<uintptr_t>(s.bufferStart.load());
    const auto scope = reinterpret_cast<uintptr_t>(s.scopeBufferStart.load());
    std::erase_if(r.blocks, [&](const auto &entry) {
        return entry.second.kind == BufferKind::Foreign && entry.first != logic && entry.first != scope;
    });
}

uint64_t bytesFromLocked(Registry &r, const uint8_t *p)
{
    const auto b = findLocked(r, p);
    return b ? b->bytes - static_cast<uint64_t>(p - b->start) : 0;
}

// Bytes that may be read at p, remembered per thread until the registry changes:
// LoggedData and ScopeData are called once per sample and must stay cheap.
struct ReachMemo {
    const uint8_t *p = nullptr;
    uint64_t generation = ~uint64_t{0};
    uint64_t bytes = 0;
};

uint64_t reach(const uint8_t *p, ReachMemo &memo)
{
    Registry &r = registry();
    const uint64_t generation = r.generation.load(std::memory_order_acquire);
    if (memo.p != p || memo.generation != generation) {
        std::lock_guard guard(r.lock);
        memo = {p, generation, bytesFromLocked(r, p)};
    }
    return memo.bytes;
}

thread_local ReachMemo logicMemo;
thread_local ReachMemo scopeMemo;

} // namespace

std::optional<LiveBlock> findLiveBlock(const void *p)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return findLocked(r, p);
}

uint8_t *makeBuffer(uint32_t samples, BufferKind kind)
{
    // A worker must never write into a block that is being replaced.
    if (!StopRunningActivity(state(), captureLink()))
        return nullptr;
    if ((samples & 0xFFFF) != 0 || kind == BufferKind::Foreign)
        return nullptr;
    const size_t bytes = kind == BufferKind::Logic16 ? size_t{2} * samples : size_t{samples};
    // An empty buffer still gets an address of its own.
    auto *block = static_cast<uint8_t *>(kind == BufferKind::Scope ? std::calloc(std::max<size_t>(bytes, 1), 1)
                                                                    : std::malloc(std::max<size_t>(bytes, 1)));
    if (!block)
        return nullptr;
    if (kind != BufferKind::Scope)
        std::memset(block, 0xFF, bytes);

    Registry &r = registry();
    std::lock_guard guard(r.lock);
    try {
        r.blocks[reinterpret_cast<uintptr_t>(block)] = LiveBlock{block, bytes, kind};
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    BufferState &s = state().buffers;
    if (kind == BufferKind::Scope) {
        s.scopeBufferStart = block;
        s.actualLength = s.capacity.load();
    } else {
        s.capacity = samples;
        s.bufferStart = block;
        s.actualLength = samples;
    }
    forgetForeignBlocksLocked(r);
    r.generation.fetch_add(1, std::memory_order_release);
    return block;
}

bool releaseBuffer(const uint8_t *p)
{
    // A block stays alive while a worker that would not stop may write into it.
    if (!StopRunningActivity(state(), captureLink()))
        return false;
    Registry &r = registry();
    LiveBlock block;
    {
        std::lock_guard guard(r.lock);
        auto it = r.blocks.find(reinterpret_cast<uintptr_t>(p));
        if (it == r.blocks.end())
            return false;
        block = it->second;
        r.blocks.erase(it);
        r.generation.fetch_add(1, std::memory_order_release);
    }
    if (block.kind != BufferKind::Foreign)
        std::free(block.start);
    return true;
}

void setCurrentBuffers(uint8_t *logic, uint32_t capacity, uint8_t *scope)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    BufferState &s = state().buffers;
    s.bufferStart = logic;
    s.scopeBufferStart = scope;
    s.capacity = capacity;
    forgetForeignBlocksLocked(r);
    for (uint8_t *p : {logic, scope}) {
        if (p && !findLocked(r, p))
            r.blocks[reinterpret_cast<uintptr_t>(p)] = LiveBlock{p, capacity, BufferKind::Foreign};
    }
    r.generation.fetch_add(1, std::memory_order_release);
}

BufferView logicView()
{
    const BufferState &s = state().buffers;
    uint8_t *p = s.bufferStart.load(std::memory_order_acquire);
    const uint64_t capacity = s.capacity.load(std::memory_order_acquire);
    return {p, static_cast<uint32_t>(std::min(capacity, reach(p, logicMemo)))};
}

BufferView scopeView()
{
    const BufferState &s = state().buffers;
    uint8_t *p = s.scopeBufferStart.load(std::memory_order_acquire);
    const uint64_t capacity = s.capacity.load(std::memory_order_acquire);
    return {p, static_cast<uint32_t>(std::min(capacity, reach(p, scopeMemo)))};
}

uint64_t readableSamples(const uint8_t *p, uint64_t promised)
{
    if (!p)
        return 0;
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    if (findLocked(r, p))
        return std::min(promised, bytesFromLocked(r, p));
    const BufferState &s = state().buffers;
    if (p == s.bufferStart.load() || p == s.scopeBufferStart.load())
        return 0; // a current buffer that has been freed
    return promised;
}

uint32_t maxBufferSizeFor(uint64_t availableBytes)
{
    // Limited first, so a machine with more than 2 GiB free never lands on a
    // figure whose bits inside the mask happen to be 0.
    uint64_t bytes = std::min<uint64_t>(availableBytes, 0x7FFFFFFF);
    bytes = std::max<uint64_t>(bytes, 38000000);
    return static_cast<uint32_t>(bytes - 32000000) & 0x7FFF0000u;
}

uint64_t availableMemoryBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:")
            return kib * 1024;
        meminfo.ignore(256, '\n');
    }
    return 0;
}

} // namespace quelb

using namespace quelb;

extern "C" {

uint32_t GetMaxBufferSize(void) { return maxBufferSizeFor(availableMemoryBytes()); }

uint8_t *MakeBuffer(uint32_t samples) { return makeBuffer(samples, BufferKind::Logic); }
uint8_t *MakeBuffer16(uint32_t samples) { return makeBuffer(samples, BufferKind::Logic16); }
uint8_t *MakeBufferScope(uint32_t samples) { return makeBuffer(samples, BufferKind::Scope); }

// A pointer the library never made (or already freed) is not freed; the call
// still answers 1 as for any non-null pointer. 0 while a worker that would
// not stop may still write into the block: it stays alive.
int32_t DeleteBuffer(uint8_t *buffer)
{
    if (!buffer || !StopRunningActivity(state(), captureLink()))
        return 0;
    releaseBuffer(buffer);
    return 1;
}

int32_t DeleteBuffer16(uint8_t *buffer)
{
    if (!buffer || !StopRunningActivity(state(), captureLink()))
        return 0;
    releaseBuffer(buffer);
    releaseBuffer(state().buffers.scopeBufferStart.load());
    return 1;
}

int32_t GetActualCaptureLength(void) { return static_cast<int32_t>(state().buffers.actualLength.load()); }

} // extern "C"
