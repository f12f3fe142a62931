// The product's web addresses: online help, the maker's home page and support address, and
// the page of the sibling product Brisquet that edits display settings.
#pragma once

namespace tallowin::app {

inline constexpr const char* kHelpUrl = "https://tallowin.example.org/help/";
inline constexpr const char* kHomeUrl = "https://tallowin.example.org/";
inline constexpr const char* kSupportAddress = "support@tallowin.example.org";
inline constexpr const char* kBrisquetUrl = "https://tallowin.example.org/brisquet/";

}  // namespace tallowin::app
