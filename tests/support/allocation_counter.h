#pragma once

// Counts the heap bytes the whole process asks for (malloc, calloc, realloc: Qt's containers and
// strings allocate there, operator new too). Include in exactly one file of a test program: it
// replaces the C allocator's entry points of that program and forwards to glibc's own.

#include <atomic>
#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);                // NOLINT(bugprone-reserved-identifier): glibc's own
void *__libc_calloc(size_t count, size_t size);  // NOLINT(bugprone-reserved-identifier)
void *__libc_realloc(void *p, size_t size);      // NOLINT(bugprone-reserved-identifier)
}

namespace allocation_counter {

inline std::atomic<bool> counting{false};
inline std::atomic<unsigned long long> bytes{0};
inline std::atomic<unsigned long long> calls{0};

inline void note(size_t size) {
    if (!counting.load(std::memory_order_relaxed)) return;
    bytes.fetch_add(size, std::memory_order_relaxed);
    calls.fetch_add(1, std::memory_order_relaxed);
}

// Bytes and calls asked for while it lives.
class Scope {
public:
    Scope() {
        _bytes = allocation_counter::bytes.load();
        _calls = allocation_counter::calls.load();
        counting = true;
    }
    ~Scope() { counting = false; }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    unsigned long long bytes() const { return allocation_counter::bytes.load() - _bytes; }
    unsigned long long calls() const { return allocation_counter::calls.load() - _calls; }

private:
    unsigned long long _bytes = 0;
    unsigned long long _calls = 0;
};

}  // namespace allocation_counter

extern "C" {
void *malloc(size_t size) {
    allocation_counter::note(size);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
    allocation_counter::note(count * size);
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size) {
    allocation_counter::note(size);
    return __libc_realloc(p, size);
}
}
