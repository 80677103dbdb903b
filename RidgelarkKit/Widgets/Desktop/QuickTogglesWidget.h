#pragma once
// The system toggles tile ("quicktoggles"): keep the display awake, dark colour scheme, mute of
// the sound output, empty the trash. The state lives in QuickTogglesStore, one for the process,
// which acts through the desktop's switches.
#include "Widgets/Kit/TileClick.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QObject>
#include <optional>

class SoundPlayer;
class SystemSwitches;

class QuickTogglesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool caffeineActive READ caffeineActive NOTIFY changed)
    Q_PROPERTY(bool darkModeActive READ darkModeActive NOTIFY changed)
    Q_PROPERTY(bool mutedActive READ mutedActive NOTIFY changed)
    Q_PROPERTY(bool darkModeAvailable READ darkModeAvailable NOTIFY changed)
public:
    static constexpr const char* kTrashSound = "trash-empty";

    QuickTogglesStore(SystemSwitches& switches, SoundPlayer& sound, QObject* parent = nullptr);
    ~QuickTogglesStore() override;

    bool caffeineActive() const { return caffeine_; }
    bool darkModeActive() const { return dark_; }
    bool mutedActive() const { return muted_; }
    // Whether the desktop has a colour-scheme setting to switch (asked on first use).
    bool darkModeAvailable();

    // Reads the colour scheme and the output's mute again; a state that cannot be read keeps its
    // last value.
    void updateStates();
    // Takes or gives back the display inhibition. The flag turns on at once and back off when the
    // screen saver refuses.
    void toggleCaffeine();
    // Flip at once, then write; a refused write puts the flag back. Either way the state is read
    // again afterwards.
    void toggleDarkMode();
    void toggleMute();
    // Empties the trash; the emptied-trash sound plays only once the trash is empty.
    void emptyTrash();

signals:
    void changed();

private:
    void set(bool& flag, bool value);

    SystemSwitches& switches_;
    SoundPlayer& sound_;
    bool caffeine_ = false;
    bool dark_ = false;
    bool muted_ = false;
    std::optional<bool> darkAvailable_;
    std::optional<quint32> cookie_;
    quint64 caffeineRequest_ = 0; // the latest hold request; older answers are given back
    bool emptying_ = false;
};

struct QuickTogglesWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class QuickTogglesView : public TileView {
    Q_OBJECT
public:
    QuickTogglesView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                     QWidget* parent = nullptr);

    const TileTaps& taps() const { return taps_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void appeared() override;

private:
    QuickTogglesStore* store() const;
    TileTaps taps_;
    TileClick<int, -1> click_;
};
