#pragma once

#include <map>
#include <string>
#include <string_view>

// What the console says about itself: the toolkit, the window manager and the diagnostics pages read it.
namespace stakeboard::app {

inline constexpr std::string_view Identifier = "network.vorn.stakeboard";
inline constexpr std::string_view Name = "stakeboard_mac";
inline constexpr std::string_view Version = "0.0.1";
inline constexpr int BuildNumber = 1;
inline constexpr std::string_view IconResource = ":/logo.png";

// No custom settings are defined; the map exists so that the metadata is complete.
inline const std::map<std::string, std::string> CustomSettings{};

}  // namespace stakeboard::app
