#include "wasi/raised_errors.hpp"

#include <cstdlib>
#include <new>
#include <typeinfo>

#include "runtime/runtime_error.hpp"

namespace quorvex {
namespace {
// Set once by main, read by a throw: the one global a host without
// exceptions needs, as a signal handler's.
ErrorStopAtThrow g_error_stop = nullptr;

[[noreturn]] void stop_at_throw(int number, std::string_view detail) {
  if (g_error_stop) g_error_stop(number, detail);
  std::_Exit(number);
}
}  // namespace

void set_error_stop_at_throw(ErrorStopAtThrow stop) { g_error_stop = stop; }

}  // namespace quorvex

// The thrown object's room; the object is never destroyed, for the run ends.
extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept {
  void* object = std::malloc(size);
  if (!object) quorvex::stop_at_throw(quorvex::err::kOutOfMemory, {});
  return object;
}

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*)(void*)) {
  using namespace quorvex;
  if (*type == typeid(RuntimeError)) {
    const auto& error = *static_cast<const RuntimeError*>(object);
    stop_at_throw(error.number(), error.detail());
  }
  stop_at_throw(*type == typeid(std::bad_alloc) ? err::kOutOfMemory : err::kInternalError, {});
}
