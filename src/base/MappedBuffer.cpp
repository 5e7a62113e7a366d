#include "base/MappedBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

// Under AddressSanitizer the part of a mapping beyond the size asked for is poisoned, so a read
// past the end of a file image is caught as it would be for memory from malloc.
#if defined(__SANITIZE_ADDRESS__)
#define LEAFWRIGHT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAFWRIGHT_ASAN 1
#endif
#endif
#ifdef LEAFWRIGHT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
}

namespace leafwright {

MappedBuffer::MappedBuffer(std::size_t size)
    : size_(size)
{
    // Rounded up to whole huge pages so the kernel can back all of it with them.
    mapped_ = (size + HugePage - 1) / HugePage * HugePage;
    if (mapped_ == 0)
        mapped_ = HugePage;
    void* p = ::mmap(
        nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (size >= HugePage)
        ::madvise(p, mapped_, MADV_HUGEPAGE); // a hint: without huge pages it works the same
#endif
    data_ = static_cast<char*>(p);
#ifdef LEAFWRIGHT_ASAN
    ASAN_POISON_MEMORY_REGION(data_ + size_, mapped_ - size_);
#endif
}

MappedBuffer::~MappedBuffer()
{
    Release();
}

MappedBuffer::MappedBuffer(MappedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , mapped_(std::exchange(other.mapped_, 0))
{
}

MappedBuffer& MappedBuffer::operator=(MappedBuffer&& other) noexcept
{
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void MappedBuffer::Release()
{
    if (data_) {
#ifdef LEAFWRIGHT_ASAN
        ASAN_UNPOISON_MEMORY_REGION(data_, mapped_); // the addresses may be mapped again
#endif
        ::munmap(data_, mapped_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void GrowMapped(MappedBuffer& buffer, std::size_t size, std::size_t used)
{
    if (size <= buffer.size())
        return;
    // The mapping is whole huge pages anyway: a buffer grown from nothing starts at one.
    MappedBuffer larger(std::max({ size, buffer.size() * 2, HugePage }));
    if (used > 0)
        std::memcpy(larger.data(), buffer.data(), used);
    buffer = std::move(larger);
}

void AdviseHugePages(const void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + HugePage - 1) / HugePage * HugePage;
    const std::uintptr_t last = (begin + bytes) / HugePage * HugePage;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace leafwright
