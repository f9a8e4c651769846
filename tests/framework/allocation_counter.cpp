#include "tests/framework/allocation_counter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace fwtest {
namespace {

// A plain pointer: reading it never allocates, even from inside operator new.
thread_local AllocationCounter* activeCounter = nullptr;

}  // namespace

AllocationCounter::AllocationCounter() {
  activeCounter = this;
}

AllocationCounter::~AllocationCounter() {
  activeCounter = nullptr;
}

void AllocationCounter::NoteAllocation() {
  if (activeCounter) ++activeCounter->count_;
}

}  // namespace fwtest

namespace {

void* Allocate(std::size_t size) {
  fwtest::AllocationCounter::NoteAllocation();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Over plain malloc, which every C library has (Windows' has no aligned_alloc): the block
// is over-allocated and the pointer malloc gave sits just before the aligned address.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  fwtest::AllocationCounter::NoteAllocation();
  const auto align = static_cast<std::size_t>(alignment);
  void* block = std::malloc(size + align + sizeof(void*));
  if (!block) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
  void* aligned = reinterpret_cast<void*>((start + align - 1) / align * align);
  static_cast<void**>(aligned)[-1] = block;
  return aligned;
}

void FreeAligned(void* p) {
  if (p) std::free(static_cast<void**>(p)[-1]);
}

}  // namespace

// The nothrow forms of the standard library call these.
void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  FreeAligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  FreeAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  FreeAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  FreeAligned(p);
}
