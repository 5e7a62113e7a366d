#pragma once

#include <string>
#include <string_view>

namespace leafwright {

// `html` with every character set its <meta> tags declare made UTF-8: the X of
// <meta charset="X"> and of <meta http-equiv="Content-Type" content="text/html; charset=X">
// (quoted or not, letters in either case), when X names another set than UTF-8. The pages of
// a build are UTF-8 whatever their template was, so a declaration of another set would make
// browsers show their text wrongly.
std::string DeclareUtf8(std::string_view html);

} // namespace leafwright
