// The product's own names, shown by the About window and the bridge message box.
#pragma once

namespace orvanta::ui {

inline constexpr const char16_t* kProductName = u"Orvanta for InDesign 2";
inline constexpr const char16_t* kVersionCaption = u"v1.0.2";
inline constexpr const char16_t* kHomePage = u"https://orvanta.example.org/";
inline constexpr const char16_t* kMailCaption = u"Mail : orvanta@example.org";
inline constexpr const char16_t* kAuthorCaption = u"write by : Orvanta team";

}  // namespace orvanta::ui
