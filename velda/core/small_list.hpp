#pragma once
// A list that keeps its first few elements inside itself: the operands of an expression
// node are almost always one to three, and a heap block per node made parsing a large model
// spend a third of its time in the allocator.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace velda::core {

template <class T, uint32_t N>
class SmallList {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied as plain values");

 public:
  SmallList() = default;
  SmallList(const SmallList&) = delete;
  SmallList& operator=(const SmallList&) = delete;

  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }
  T* data() { return heap_ ? heap_.get() : inline_; }
  const T* data() const { return heap_ ? heap_.get() : inline_; }

  void reserve(uint32_t n) {
    if (n <= capacity()) return;
    auto bigger = std::make_unique<T[]>(n);
    std::copy(begin(), end(), bigger.get());
    heap_ = std::move(bigger);
    heap_capacity_ = n;
  }
  void push_back(T v) {
    if (size_ == capacity()) reserve(capacity() * 2);
    data()[size_++] = v;
  }

 private:
  uint32_t capacity() const { return heap_ ? heap_capacity_ : N; }

  uint32_t size_ = 0;
  uint32_t heap_capacity_ = 0;
  std::unique_ptr<T[]> heap_;
  T inline_[N] = {};
};

}  // namespace velda::core
