#pragma once
// Embeddable reference generator: the same seed always gives the same
// sequence of entries, as the quorvex program writes them.
#include <cstdint>
#include <memory>
#include <string>

namespace quorvex {

class ReferenceGenerator {
 public:
  // Seeds with the bit pattern of the seed in single precision.
  explicit ReferenceGenerator(float seed);
  ~ReferenceGenerator();
  ReferenceGenerator(const ReferenceGenerator&) = delete;
  ReferenceGenerator& operator=(const ReferenceGenerator&) = delete;

  // The text of the next entry (code page 437 bytes, HTML markup inside).
  std::string next_entry();
  // The random source's state after the draws made so far.
  std::uint32_t generator_state() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvex
