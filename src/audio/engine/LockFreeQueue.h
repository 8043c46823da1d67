#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

/** A bounded queue for many producers and one consumer, without locks and
    without allocation after construction (per-cell sequence numbers). The
    consumer works on an element in place; a producer that reuses a cell
    replaces what was left there, so whatever an element owns is released on
    the producer's thread, never on the consumer's. */
template <typename T, size_t Capacity>
class LockFreeQueue
{
    static_assert ((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    LockFreeQueue() noexcept
    {
        for (size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Moves the value in; false when the queue is full. */
    bool tryPush (T&& value) noexcept
    {
        size_t pos = tail.load (std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[pos & (Capacity - 1)];
            const size_t seq = cell.sequence.load (std::memory_order_acquire);
            const intptr_t diff = (intptr_t) seq - (intptr_t) pos;
            if (diff == 0)
            {
                if (tail.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.value = static_cast<T&&> (value);
                    cell.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
                return false;
            else
                pos = tail.load (std::memory_order_relaxed);
        }
    }

    /** Calls visit (element) for each queued element in order (consumer thread only). */
    template <typename Visit>
    int drain (Visit&& visit) noexcept
    {
        int n = 0;
        for (;;)
        {
            Cell& cell = cells[head & (Capacity - 1)];
            const size_t seq = cell.sequence.load (std::memory_order_acquire);
            if ((intptr_t) seq - (intptr_t) (head + 1) < 0)
                return n;
            visit (cell.value);
            cell.sequence.store (head + Capacity, std::memory_order_release);
            ++head;
            ++n;
        }
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence;
        T value {};
    };

    Cell cells[Capacity];
    alignas (64) std::atomic<size_t> tail { 0 };
    alignas (64) size_t head = 0;
};
