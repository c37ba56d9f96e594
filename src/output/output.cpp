/*
 * Checks and translates the names typed for output: output_device rejects unusable ones and tells
 * devices from files, and file_system_name turns a file's name into UTF-8.
 */
#include "output/output.hpp"

#include "runtime/runtime_error.hpp"
#include "text/cp437.hpp"

namespace quorvex {

namespace {
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string device_prefix(std::string_view name) {
  static constexpr std::string_view kDevices[] = {
      "NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:"};
  if (name.size() < 5) return {};
  std::string head;
  for (std::size_t i = 0; i < 5; ++i) head += upper(name[i]);
  for (const auto device : kDevices) {
    if (head == device) return head;
  }
  return {};
}

std::string output_device(std::string_view name) {
  // The length 3 is given because a view made from the literal alone would end before the byte 0.
  if (name.empty() || name.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos)
    throw RuntimeError(err::kBadFileName);
  std::string device = device_prefix(name);
  if (device == "KYBD:") throw RuntimeError(err::kKeyboardForOutput);
  return device;
}

std::string file_system_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // ASCII bytes are the same in UTF-8; 0x82, say, becomes the two bytes of "é".
    if (static_cast<unsigned char>(c) < 0x80)
      out += c;
    else
      out += cp437_glyph(static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace quorvex
