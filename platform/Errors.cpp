/*
 * Fills message templates, and builds the base exception, which keeps a code address, and the
 * start-up report from them.
 */
#include "platform/Errors.h"

#include <vector>

namespace brelinde {

std::string Format(std::string_view fmt, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < fmt.size(); ++i) {
    // A placeholder beyond the arguments stays in the text: Format("%s × %s", {"3"}) gives "3 ×
    // %s"; a lone trailing '%' is copied.
    if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 's' || fmt[i + 1] == 'd') &&
        next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += fmt[i];
    }
  }
  return out;
}

std::string Format(std::string_view fmt, std::string_view arg) { return Format(fmt, {arg}); }

std::string Format(std::string_view fmt, long long arg) {
  return Format(fmt, {std::string_view(std::to_string(arg))});
}

Exception::Exception(const std::string& what)
    : std::runtime_error(what), address_(__builtin_return_address(0)) {}

std::string StartUpErrorReport(const Exception& e, std::string_view module) {
  const std::string address = e.Address() ? CodeAddressText(e.Address()) : std::string();
  // A null address, or one outside any loaded file, gives empty text and so the shorter template.
  if (address.empty()) return Format(msg::kStartUpError, {e.ClassName(), module, e.what()});
  return Format(msg::kStartUpErrorAt, {e.ClassName(), module, address, e.what()});
}

}  // namespace brelinde
