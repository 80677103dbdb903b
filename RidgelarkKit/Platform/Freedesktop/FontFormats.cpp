#include "Platform/Freedesktop/FontFormats.h"

#include <fontconfig/fontconfig.h>

namespace FontFormats {

bool leaveOutWebFonts()
{
    static const bool done = [] {
        // A configuration of our own: the system's rules plus ours, with the font list built after
        // both are read, so the left-out files never enter it. It then serves the whole process.
        FcConfig* config = FcInitLoadConfig();
        if (!config)
            return false;
        static const FcChar8 rule[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*.woff</glob>
      <glob>*.woff2</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
)";
        if (!FcConfigParseAndLoadFromMemory(config, rule, FcTrue) || !FcConfigBuildFonts(config) ||
            !FcConfigSetCurrent(config)) {
            FcConfigDestroy(config);
            return false;
        }
        FcConfigDestroy(config); // the current configuration holds its own reference
        return true;
    }();
    return done;
}

} // namespace FontFormats
