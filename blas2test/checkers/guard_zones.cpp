// Guarded arrays: filled with the guard pattern, compared with it word by word.
#include "blas2test/checkers/guard_zones.h"

#include <cstring>

namespace kestrun::blas2test::internal {

namespace {

constexpr int storage_length = guard_length + guarded_region_length + guard_length;

// The pattern as whole storage, for filling and comparing with memcpy and
// memcmp: the words never pass through floating-point registers, which on
// x87 could alter a NaN.
const std::array<std::uint32_t, storage_length>& pattern_storage() {
  static const std::array<std::uint32_t, storage_length> words = [] {
    std::array<std::uint32_t, storage_length> all{};
    all.fill(guard_pattern);
    return all;
  }();
  return words;
}

}  // namespace

guarded_array::guarded_array() {
  std::memcpy(storage_.data(), pattern_storage().data(), sizeof storage_);
}

float guarded_array::take(int position) {
  float* element = data() + position;
  const float value = *element;
  std::memcpy(element, &guard_pattern, sizeof guard_pattern);
  return value;
}

bool guarded_array::holds(int position, float value) const {
  return std::memcmp(storage_.data() + guard_length + position, &value, sizeof value) == 0;
}

bool guarded_array::intact() {
  if (std::memcmp(storage_.data(), pattern_storage().data(), sizeof storage_) == 0) {
    return true;
  }
  std::memcpy(storage_.data(), pattern_storage().data(), sizeof storage_);
  return false;
}

}  // namespace kestrun::blas2test::internal
