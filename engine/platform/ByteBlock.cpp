// SPDX-License-Identifier: Zlib
#include "platform/ByteBlock.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AssertInternal.h"

namespace qel {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t WholeHugePages(std::size_t size) { return (size + HugePage - 1) & ~(HugePage - 1); }

// `length` bytes (a multiple of a huge page) starting on a huge page, so that
// every page of the block can be a huge one: a page more is reserved, and what
// lies before and after the aligned part is given back at once.
std::uint8_t* MapAligned(std::size_t length, bool hugePages) {
    const std::size_t reserved = length + HugePage;
    void* at = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::uint8_t*>(at);
    auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) &
                                                    ~std::uintptr_t(HugePage - 1));
    if (aligned > start) munmap(start, std::size_t(aligned - start));
    if (std::uint8_t* end = aligned + length; end < start + reserved) munmap(end, std::size_t(start + reserved - end));
    // Only advice: where it is not taken, the block is the same in small pages.
    if (hugePages) madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

// Freed mappings, each a run of whole huge pages, kept for the next large
// blocks. Runs that meet are joined: a block freed next to the rest of the
// run it was cut from makes the whole run again. Blocks are freed and made on
// loading threads as well.
class KeptMappings {
public:
    // A block of `length` bytes: the smallest kept run that fits, its part
    // beyond `length` kept on its own. When none fits, a fresh mapping whose
    // front the largest kept runs are moved into, page tables and all: the
    // pages the level left held serve the next one again, and only the rest
    // is faulted in. `reused` is then how many of its first bytes held
    // another block's. Null when the system gives no memory.
    // With `keptOnly`, null rather than a fresh mapping when no run fits.
    std::uint8_t* Take(std::size_t length, bool hugePages, std::size_t& reused, bool keptOnly = false) {
        reused = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto best = runs_.end();
            for (auto it = runs_.begin(); it != runs_.end(); ++it)
                if (it->length >= length && (best == runs_.end() || it->length < best->length)) best = it;
            if (best != runs_.end()) {
                std::uint8_t* at = best->at;
                Cut(best, length);
                reused = length;
                return at;
            }
        }
        if (keptOnly) return nullptr;
        std::uint8_t* block = MapAligned(length, hugePages);
        if (block == nullptr) return nullptr;
        std::lock_guard<std::mutex> hold(lock_);
        while (reused < length && !runs_.empty()) {
            const auto largest = std::max_element(runs_.begin(), runs_.end(),
                                                  [](const Run& a, const Run& b) { return a.length < b.length; });
            const std::size_t part = std::min(largest->length, length - reused);
            // Whole huge pages to a huge page's boundary: a huge page moves whole.
            if (mremap(largest->at, part, part, MREMAP_MAYMOVE | MREMAP_FIXED, block + reused) == MAP_FAILED) break;
            Cut(largest, part);
            reused += part;
        }
        return block;
    }

    // Keeps the run unless that would keep more than KeptAtMost.
    void Keep(std::uint8_t* at, std::size_t length) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (bytes_ + length <= ByteBlock::KeptAtMost) {
                bytes_ += length;
                Join({at, length});
                CheckRuns();
                return;
            }
        }
        munmap(at, length);
    }

    std::size_t Bytes() {
        std::lock_guard<std::mutex> hold(lock_);
        return bytes_;
    }

    // Gives every run back but the largest, and of that one every page past
    // its first `pagesKept` bytes; its address space stays whole, so that the
    // next block as large takes it again and faults in only the rest.
    void GiveBack(std::size_t pagesKept) {
        std::vector<Run> runs;
        {
            std::lock_guard<std::mutex> hold(lock_);
            runs.swap(runs_);
            bytes_ = 0;
            if (pagesKept > 0 && !runs.empty()) {
                auto largest = std::max_element(runs.begin(), runs.end(),
                                                [](const Run& a, const Run& b) { return a.length < b.length; });
                const Run kept = *largest;
                *largest = runs.back();
                runs.pop_back();
                if (kept.length > pagesKept) madvise(kept.at + pagesKept, kept.length - pagesKept, MADV_DONTNEED);
                runs_.push_back(kept);
                bytes_ = kept.length;
            }
            CheckRuns();
        }
        for (const Run& r : runs) munmap(r.at, r.length);
    }

private:
    struct Run {
        std::uint8_t* at;
        std::size_t length;
    };

    // The runs are whole huge pages that neither overlap nor meet (Join makes
    // one of runs that meet), and bytes_ is what they hold, within the most
    // kept. The caller holds the lock.
    void CheckRuns() const {
#if QEL_ASSERT_ENABLED
        std::size_t held = 0;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const auto at = reinterpret_cast<std::uintptr_t>(runs_[i].at), length = runs_[i].length;
            QEL_ASSERT(length > 0 && length % HugePage == 0 && at % HugePage == 0);
            held += length;
            for (std::size_t j = i + 1; j < runs_.size(); ++j) {
                const auto other = reinterpret_cast<std::uintptr_t>(runs_[j].at);
                QEL_ASSERT(at + length < other || other + runs_[j].length < at);
            }
        }
        QEL_ASSERT(held == bytes_ && bytes_ <= ByteBlock::KeptAtMost);
#endif
    }

    // Takes the first `length` bytes of the run; the caller holds the lock.
    void Cut(std::vector<Run>::iterator run, std::size_t length) {
        if (run->length > length) {
            *run = {run->at + length, run->length - length};
        } else {
            *run = runs_.back();
            runs_.pop_back();
        }
        bytes_ -= length;
        CheckRuns();
    }

    void Join(Run run) {
        for (auto it = runs_.begin(); it != runs_.end();) {
            if (it->at + it->length == run.at || run.at + run.length == it->at) {
                run = {std::min(it->at, run.at), it->length + run.length};
                *it = runs_.back();
                runs_.pop_back();
                it = runs_.begin();
            } else {
                ++it;
            }
        }
        runs_.push_back(run);
    }

    std::mutex lock_;
    std::vector<Run> runs_;
    std::size_t bytes_ = 0;
};

KeptMappings& Kept() {
    // Never destroyed: blocks freed at exit still come back to it.
    static KeptMappings* kept = new KeptMappings;
    return *kept;
}

}  // namespace

// One call instead of one fault a page as the block is first written: on a
// virtual machine a page's fault costs several times its zeroing. Where the
// system cannot, the pages come one by one.
void ByteBlock::Populate(std::uint8_t* at, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
    if (length == 0) return;
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
    madvise(reinterpret_cast<void*>(start), reinterpret_cast<std::uintptr_t>(at) + length - start, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)length;
#endif
}

bool ByteBlock::HugePages() {
    // Asked at every large block: the setting may change while the game runs.
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) > 0) return false;
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

std::size_t ByteBlock::KeptBytes() { return Kept().Bytes(); }

void ByteBlock::GiveBackKept() { Kept().GiveBack(HugePages() ? 0 : KeptThroughGiveBack); }

ByteBlock::ByteBlock(std::size_t size, Fill fill) : size_(size) {
    if (size == 0) return;
    const bool zeroed = fill == Fill::Zeroed;
    const bool hugePages = size >= KeptServesFrom && HugePages();
    const std::size_t length = WholeHugePages(size);
    if (length < size) throw std::bad_alloc();
    std::size_t reused = 0;
    // A block below MappedFrom is a mapping only when a kept run serves it,
    // whose pages the level left still holds. The heap would serve it too,
    // but from wherever its best fit lies, often pages the last give-back
    // returned, to be faulted in again one by one.
    if (size >= MappedFrom ||
        (size >= KeptServesFrom && (data_ = Kept().Take(length, hugePages, reused, true)) != nullptr)) {
        if (!data_) data_ = Kept().Take(length, hugePages, reused);
        if (!data_) throw std::bad_alloc();
        mapped_ = length;
        if (fill == Fill::Sparse) {
            // Reused pages go back, to come again zeroed when written.
            if (reused > 0) madvise(data_, reused, MADV_DONTNEED);
        } else {
            Populate(data_, size);
            // Reused pages hold the last block's bytes; fresh ones are zero.
            if (reused > 0 && zeroed) std::memset(data_, 0, std::min(reused, size));
        }
    } else {
        data_ = static_cast<std::uint8_t*>(fill != Fill::Overwritten ? std::calloc(size, 1) : std::malloc(size));
    }
    if (!data_) throw std::bad_alloc();
}

ByteBlock::~ByteBlock() { Free(); }

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void ByteBlock::Free() {
    if (mapped_)
        Kept().Keep(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

}  // namespace qel
