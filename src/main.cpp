// Quorvex: writes a file of randomly composed bibliography references.
#include <new>

#include "flow/driver.hpp"
#include "platform/terminal.hpp"
#include "runtime/channel.hpp"
#include "runtime/console.hpp"
#include "runtime/error_stop.hpp"
#include "runtime/random_source.hpp"

int main() {
  using namespace quorvex;
  Screen screen;
  Terminal terminal(screen);
  Console console(screen, terminal.keys());
  Channels channels(&console);
  RandomSource source;
  Driver driver(console, channels, source, [&terminal] { terminal.check_signals(); });

  int status = 0;
  try {
    driver.run();
    status = end_program(console, channels);
  } catch (const RuntimeError& e) {
    status = error_stop(console, channels, e.number(), e.location() != 0 ? e.location() : driver.location());
  } catch (const std::bad_alloc&) {
    status = error_stop(console, channels, err::kOutOfMemory, driver.location());
  } catch (const StopSignal& s) {
    channels.close_all_quietly();
    status = s.exit_status();
  } catch (...) {
    // Nothing else is thrown; should it be, the terminal is still given back.
    status = error_stop(console, channels, err::kBadFileMode, driver.location());
  }
  console.flush();
  terminal.restore();
  return status;
}
