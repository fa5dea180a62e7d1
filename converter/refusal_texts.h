#pragma once
// The texts a refused source is shown with, one definition for the player
// window, the converter window, the preview pane and nivaro-convert (plain
// text, no Qt: the command line shares them).

// A file without a usable calibration that is not a 2:1 panorama either.
inline constexpr const char* kNotQualifiedCameraText =
    "This file is not captured by a qualified camera!";
// A video that carries spherical metadata, e.g. one this system wrote.
inline constexpr const char* kAlreadyStitchedText = "This file is already stitched.";
// Heads the named damage of a cut or corrupt file ("...: <damage>.").
inline constexpr const char* kDamagedFilePrefix = "This file is damaged or incomplete: ";
