// The host's wide strings and the UTF-16 text of wide_names.h: the same
// units, in the types each side uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "platform/windows/wide_names.h"

namespace dirgauge {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows host keeps its names in 16-bit units");

inline std::u16string Utf16Of(std::wstring_view wide) { return {wide.begin(), wide.end()}; }
inline std::wstring WideOf(std::u16string_view text) { return {text.begin(), text.end()}; }

inline std::string ShownHostName(std::wstring_view name) { return ShownName(Utf16Of(name)); }
inline std::wstring WideFromUtf8(std::string_view text) { return WideOf(utf8::Utf16FromUtf8(text)); }

}  // namespace dirgauge
