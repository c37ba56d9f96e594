// Quorvex: writes a file of randomly composed bibliography references.
#include <new>

#include "flow/driver.hpp"
#include "platform/terminal.hpp"
#include "runtime/channel.hpp"
#include "runtime/console.hpp"
#include "runtime/error_stop.hpp"
#include "runtime/random_source.hpp"
#include "runtime/stop_request.hpp"

int main() {
  using namespace quorvex;
  Screen screen;
  Terminal terminal(screen);
  Console console(screen, terminal.keys());
  Channels channels(&console);
  RandomSource source;
  Driver driver(console, channels, source, [&terminal] { terminal.check_signals(); });

  int status = 0;
  bool stopped = false;
  const auto stop = [&](const StopSignal& s) {
    channels.close_all_quietly();
    stopped = true;
    return s.exit_status();
  };
  // The error stop writes to the screen, which a stop signal can interrupt.
  const auto stop_with_error = [&](int number, int location) {
    try {
      return error_stop(console, channels, number, location != 0 ? location : driver.location());
    } catch (const StopSignal& s) {
      return stop(s);
    }
  };
  try {
    driver.run();
    status = end_program(console, channels);
  } catch (const RuntimeError& e) {
    status = stop_with_error(e.number(), e.location());
  } catch (const std::bad_alloc&) {
    status = stop_with_error(err::kOutOfMemory, 0);
  } catch (const StopSignal& s) {
    status = stop(s);
  } catch (...) {
    // Nothing else is thrown; should it be, the terminal is still given back.
    status = stop_with_error(err::kBadFileMode, 0);
  }
  terminal.restore(stopped);
  return status;
}
