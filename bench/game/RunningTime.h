// SPDX-License-Identifier: Zlib
// How long the calling thread really ran, told apart from what its CPU clock
// says. The kernel's CPU clock timer (a perf software event) fires once every
// Period of the thread's running while it is on a core, and each firing
// leaves one record in a ring the thread reads. On a virtual machine whose
// host takes the processor away without telling the guest (no steal time),
// the thread's CPU clock goes on counting while the virtual processor is
// stopped, but no timer fires then: records x Period is the time the thread
// ran, and its CPU clock minus that the time the host took.
#pragma once
#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

class RunningTime {
public:
    static constexpr std::uint64_t PeriodNs = 100'000;

    RunningTime() = default;
    RunningTime(const RunningTime&) = delete;
    RunningTime& operator=(const RunningTime&) = delete;
    ~RunningTime() {
        if (ring_ != nullptr) munmap(ring_, RingBytes());
        if (event_ >= 0) close(event_);
    }

    // Starts counting the calling thread. False when the kernel refuses (no
    // perf events, or perf_event_paranoid above 1 without the capability):
    // the kernel's part of the thread's running must count too.
    bool Start() {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = PERF_COUNT_SW_CPU_CLOCK;
        attr.sample_period = PeriodNs;
        attr.sample_type = 0;  // a record is its header alone
        event_ = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
        if (event_ < 0) return false;
        void* ring = mmap(nullptr, RingBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, event_, 0);
        if (ring == MAP_FAILED) return false;
        ring_ = static_cast<perf_event_mmap_page*>(ring);
        return true;
    }

    bool Started() const { return ring_ != nullptr; }

    // Milliseconds the thread ran since the last call: the records the ring
    // holds, read and given back to the kernel.
    double TakeMs() {
        if (ring_ == nullptr) return 0;
        const std::uint64_t head = __atomic_load_n(&ring_->data_head, __ATOMIC_ACQUIRE);
        const auto* data = reinterpret_cast<const std::uint8_t*>(ring_) + ring_->data_offset;
        std::uint64_t records = 0;
        for (std::uint64_t tail = ring_->data_tail; tail < head;) {
            // Records are whole multiples of 8 bytes: a header never wraps.
            perf_event_header header;
            std::memcpy(&header, data + tail % ring_->data_size, sizeof header);
            if (header.type == PERF_RECORD_SAMPLE) ++records;
            if (header.size == 0) break;
            tail += header.size;
        }
        __atomic_store_n(&ring_->data_tail, head, __ATOMIC_RELEASE);
        return double(records * PeriodNs) / 1e6;
    }

private:
    // 64 KB of records: 8,192 of them, 0.8 s of running between two reads.
    static constexpr std::size_t DataPages = 16;
    static std::size_t RingBytes() { return (1 + DataPages) * std::size_t(sysconf(_SC_PAGESIZE)); }

    int event_ = -1;
    perf_event_mmap_page* ring_ = nullptr;
};
