#pragma once
// Now playing, the microphone level (the first shown audio tile starts it) and the machine's cameras.
#include "Widgets/Kit/TileContext.h"

class MediaController;
class AudioLevelStore;
class CameraSystem;

struct MediaContext {
    MediaController* media = nullptr;
    AudioLevelStore* audioLevels = nullptr;
    CameraSystem* cameras = nullptr;
};

inline const MediaContext& mediaOf(const TileContext& context)
{
    return orNone(context.media);
}
