#pragma once

#include <functional>
#include <string>

namespace leafwright {

// Receives a warning's text (the window shows it in a box titled "Warning", the command-line
// tool prints it on standard error).
using WarningSink = std::function<void(const std::string& text)>;

} // namespace leafwright
