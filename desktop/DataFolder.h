#pragma once

#include <optional>
#include <string>

namespace desktop {

// The name of the game's folder in the user's data folder.
inline constexpr const char* kApplicationName = "orchard-tiles";

// The folder the game stores the player's data in: the one given (--data-dir, relative
// names from the working folder), or the default one (see engine::FileLookup), made if it
// is missing; its absolute path. Nothing when it cannot be used, after one line on standard
// error saying why: a folder the game cannot save in is refused at once, whichever it is,
// so that the player knows before playing that progress would be lost.
std::optional<std::string> prepareDataFolder(const std::string& given);

}  // namespace desktop
