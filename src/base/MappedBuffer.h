#pragma once

#include <cstddef>
#include <utility>

namespace leafwright {

// A large zero-filled buffer straight from the kernel, for a whole file image or the line
// table of one. Pages are only paid for when touched, so a generous upper bound costs nothing;
// huge pages are asked for, which spares most page faults on a file of a hundred megabytes.
class MappedBuffer {
public:
    MappedBuffer() = default;
    // Throws std::bad_alloc when the memory can't be had.
    explicit MappedBuffer(std::size_t size);
    ~MappedBuffer();
    MappedBuffer(MappedBuffer&& other) noexcept;
    MappedBuffer& operator=(MappedBuffer&& other) noexcept;
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void Release();
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

// Makes `buffer` hold at least `size` bytes, keeping its first `used` bytes: a larger buffer,
// at least twice the size, takes them when it is too small, so a buffer grown a little at a
// time copies each byte a bounded number of times. Throws std::bad_alloc as the constructor does.
void GrowMapped(MappedBuffer& buffer, std::size_t size, std::size_t used);

// Asks for huge pages on the whole 2 MB blocks inside [data, data + bytes) of memory not yet
// touched (a large vector just reserved): a hint that spares most page faults, nothing more.
void AdviseHugePages(const void* data, std::size_t bytes);

// Gives `v` room for `capacity` elements, with huge pages advised before anything is moved
// into the new storage (a page once touched small stays small).
template <typename Vector> void ReserveAdvised(Vector& v, std::size_t capacity)
{
    if (capacity <= v.capacity())
        return;
    Vector larger;
    larger.reserve(capacity);
    AdviseHugePages(larger.data(), larger.capacity() * sizeof(*larger.data()));
    for (auto& e : v)
        larger.push_back(std::move(e));
    v.swap(larger);
}

// Makes room in `v` for one more element, doubling its capacity.
template <typename Vector> void ReserveOneMore(Vector& v)
{
    if (v.size() == v.capacity())
        ReserveAdvised(v, v.capacity() < 16 ? 16 : v.capacity() * 2);
}

} // namespace leafwright
