#pragma once
// Records the sounds asked for instead of playing them.
#include "Platform/Sound/SoundPlayer.h"

#include <QStringList>

class FakeSoundPlayer final : public SoundPlayer {
public:
    QStringList played;
    void play(const QString& eventId) override { played.append(eventId); }
};
