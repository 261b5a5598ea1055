// The settings key and the store logic of the show's ReadEffect and the dialog's LoadSettings and
// SaveSettings. Every call opens the key with creation (the result of the open is ignored, so a
// key that cannot be made simply finds nothing), works on it and closes it, also when it throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pageview/TransitionCatalogue.h"

namespace brelinde {

inline constexpr std::string_view kSettingsKey = "Software\\Kaltvor\\Kaltvor - Brelinde";
inline constexpr std::string_view kEffectValue = "Effect";
inline constexpr std::string_view kActiveTabSheetValue = "ActiveTabSheet";
// A transition for one run only, which a show takes in place of the stored one: how the
// XScreenSaver hack passes on its --effect without writing the store the dialog reads.
inline constexpr const char* kRunOnlyEffectVariable = "BRELINDE_EFFECT";

inline constexpr std::string_view kPictureFolderValue = "PictureFolder";
// A picture folder for one run only (the hack's --folder), taken before the stored one.
inline constexpr const char* kRunOnlyFolderVariable = "BRELINDE_FOLDER";
// XScreenSaver's own image folder, which the hack passes on: used when no folder of ours is set.
inline constexpr const char* kHostFolderVariable = "BRELINDE_HOST_FOLDER";

// The picture folder of this show: kRunOnlyFolderVariable, else the stored "PictureFolder"
// (REG_SZ as it is, REG_EXPAND_SZ expanded: "~" and $NAME or ${NAME} on Linux, %NAME% on
// Windows), else
// kHostFolderVariable; nullopt (the built-in pictures) when none is set or all are empty.
// A stored value of another type is logged (platform/Log.h) and passed over.
std::optional<std::string> ReadPictureFolder();

// Whether text is stored as REG_EXPAND_SZ: it starts with "~" or names a variable ("$"); on
// Windows it holds a "%".
bool FolderNeedsExpanding(std::string_view text);

// The stored "PictureFolder" as the dialog shows it: the text of a REG_SZ or REG_EXPAND_SZ, not
// expanded; empty when it is missing or of another type.
std::string StoredPictureFolderText();

// Stores folder as "PictureFolder" (REG_EXPAND_SZ when FolderNeedsExpanding, else REG_SZ). An
// empty folder means the built-in pictures: an empty REG_SZ replaces a stored value, and nothing
// is written where none is stored. A failing write throws ERegistryException.
void SavePictureFolder(const std::string& folder);

// A REG_EXPAND_SZ folder as the show uses it: "~" and $NAME or ${NAME} expanded (Windows: %NAME%).
std::string ExpandStoredFolder(std::string_view text);

// The stored effect index, unchanged whatever its range; kDefaultEffect when "Effect" is absent.
// Throws ERegistryException when "Effect" is no REG_DWORD.
int32_t ReadStoredEffect();

// The effect index in kRunOnlyEffectVariable, 0 to 24; nullopt when it is unset or empty. Other
// text is no transition: it is logged and nullopt returned, so the stored one is used.
std::optional<int32_t> RunOnlyEffect();

// Writes "ActiveTabSheet" (1 Options, 2 Links, 3 About; nullopt for the Tips page, which writes
// nothing), then "Effect". A failing write throws ERegistryException and nothing after it is
// written. A page number outside 1 to 3 is a caller's mistake: std::invalid_argument, nothing
// written.
void SaveStoredSettings(std::optional<int32_t> active_tab_sheet, int32_t effect);

}  // namespace brelinde
