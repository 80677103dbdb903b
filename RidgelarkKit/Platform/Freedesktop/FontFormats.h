#pragma once
// Which font files the program's text may come from.

namespace FontFormats {

// Leaves web-font files (.woff, .woff2) out of the fonts this process sees. The font library
// unpacks such a file into memory for as long as the font is used, where an installed TrueType or
// OpenType copy of the same family (icon fonts often come in all three) is read in place. Must run
// before the first font is used; later calls do nothing. Returns whether the rule took effect.
bool leaveOutWebFonts();

} // namespace FontFormats
