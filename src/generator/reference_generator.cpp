/*
 * Joins a seeded random source and the entry composer behind the public ReferenceGenerator. One
 * generator state lives in Impl across calls, so what a call returns depends on the calls before
 * it.
 */
#include "generator/entry_composer.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "quorvex/generator.hpp"

namespace quorvex {

namespace {
RandomSource seeded(float seed) {
  RandomSource source;
  source.seed(seed);
  return source;
}
}  // namespace

struct ReferenceGenerator::Impl {
  explicit Impl(float seed) : draws(seeded(seed)) {}
  GeneratorState draws;
  Text entry;  // reused from entry to entry
};

ReferenceGenerator::ReferenceGenerator(float seed) : impl_(std::make_unique<Impl>(seed)) {}
// Defined here because unique_ptr can delete Impl only where it is complete.
ReferenceGenerator::~ReferenceGenerator() = default;

std::string ReferenceGenerator::next_entry() {
  compose_entry(impl_->draws, impl_->entry);
  // A copy, since the next call reuses the buffer.
  return std::string(impl_->entry.view());
}
std::uint32_t ReferenceGenerator::generator_state() const { return impl_->draws.generator_state(); }

}  // namespace quorvex
