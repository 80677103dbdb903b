#pragma once
// Event sounds from the desktop's sound theme: "bell" is the alert, "trash-empty" the emptied
// trash. Playing never fails: without a sound server, a theme or the event nothing is heard.
#include <QString>
#include <memory>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Starts the theme's sound for `eventId` and returns at once, whatever happens to it.
    virtual void play(const QString& eventId) = 0;
    // The alert sound ("bell").
    void alert() { play(QString::fromLatin1(kAlert)); }

    static constexpr const char* kAlert = "bell";

    // The freedesktop sound theme through libcanberra. Nothing is opened until the first play;
    // every play writes one trace line, "Sound <event>: played" or "Sound <event>: <reason>".
    static std::unique_ptr<SoundPlayer> system();
};
