// SPDX-License-Identifier: Zlib
#include "platform/ByteBlock.h"

#include <sys/mman.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qel {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t WholeHugePages(std::size_t size) { return (size + HugePage - 1) & ~(HugePage - 1); }

// `length` bytes (a multiple of a huge page) starting on a huge page, so that
// every page of the block can be a huge one: a page more is reserved, and what
// lies before and after the aligned part is given back at once.
std::uint8_t* MapAligned(std::size_t length) {
    const std::size_t reserved = length + HugePage;
    void* at = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::uint8_t*>(at);
    auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) &
                                                    ~std::uintptr_t(HugePage - 1));
    if (aligned > start) munmap(start, std::size_t(aligned - start));
    if (std::uint8_t* end = aligned + length; end < start + reserved) munmap(end, std::size_t(start + reserved - end));
    // Only advice: where it is not taken, the block is the same in small pages.
    madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

// Freed mappings, each a run of whole huge pages, kept for the next large
// blocks. Blocks are freed and made on loading threads as well.
class KeptMappings {
public:
    // A kept run of at least `length` bytes (the smallest that fits), its
    // part beyond `length` kept on its own; null when none fits.
    std::uint8_t* Take(std::size_t length) {
        std::lock_guard<std::mutex> hold(lock_);
        auto best = runs_.end();
        for (auto it = runs_.begin(); it != runs_.end(); ++it)
            if (it->length >= length && (best == runs_.end() || it->length < best->length)) best = it;
        if (best == runs_.end()) return nullptr;
        std::uint8_t* at = best->at;
        if (best->length > length) {
            *best = {at + length, best->length - length};
        } else {
            *best = runs_.back();
            runs_.pop_back();
        }
        bytes_ -= length;
        return at;
    }

    // Keeps the run unless that would keep more than KeptAtMost.
    void Keep(std::uint8_t* at, std::size_t length) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (bytes_ + length <= ByteBlock::KeptAtMost) {
                runs_.push_back({at, length});
                bytes_ += length;
                return;
            }
        }
        munmap(at, length);
    }

    std::size_t Bytes() {
        std::lock_guard<std::mutex> hold(lock_);
        return bytes_;
    }

    void GiveBack() {
        std::vector<Run> runs;
        {
            std::lock_guard<std::mutex> hold(lock_);
            runs.swap(runs_);
            bytes_ = 0;
        }
        for (const Run& r : runs) munmap(r.at, r.length);
    }

private:
    struct Run {
        std::uint8_t* at;
        std::size_t length;
    };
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

bool ByteBlock::HugePages() {
    // Asked at every large block: the setting may change while the game runs.
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) > 0) return false;
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

std::size_t ByteBlock::KeptBytes() { return Kept().Bytes(); }

void ByteBlock::GiveBackKept() { Kept().GiveBack(); }

ByteBlock::ByteBlock(std::size_t size, Fill fill) : size_(size) {
    if (size == 0) return;
    const bool zeroed = fill == Fill::Zeroed;
    if (size >= MappedFrom && HugePages()) {
        const std::size_t length = WholeHugePages(size);
        if (length < size) throw std::bad_alloc();
        if ((data_ = Kept().Take(length))) {
            // A reused run holds the last block's bytes.
            if (zeroed) std::memset(data_, 0, size);
        } else {
            data_ = MapAligned(length);
        }
        mapped_ = length;
    } else {
        data_ = static_cast<std::uint8_t*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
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
