// Eight random letters and digits, for names that nobody can guess in advance (a temporary file
// beside its target, a private folder).
#pragma once

#include <random>
#include <string>

namespace orvanta::platform {

inline std::wstring randomSuffix() {
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::wstring suffix(8, L'x');
  for (wchar_t& c : suffix) c = kChars[generator() % (sizeof kChars / sizeof kChars[0] - 1)];
  return suffix;
}

}  // namespace orvanta::platform
