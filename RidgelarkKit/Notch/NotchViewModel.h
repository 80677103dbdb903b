#pragma once
#include "Notch/NotchGeometry.h"
#include "Widgets/Kit/TileInteraction.h"

#include <QObject>
#include <QUuid>
#include <optional>

// What the heads-up display shows: the volume or the brightness, with a level 0…1.
struct HUDType {
    enum class Kind { volume, brightness };
    Kind kind = Kind::volume;
    double level = 0;

    static HUDType volume(double level) { return {Kind::volume, level}; }
    static HUDType brightness(double level) { return {Kind::brightness, level}; }
    bool operator==(const HUDType&) const = default;
};

// The view state of the notch, shared by the controller and the whole view tree. A write that
// changes a value emits its signal; only onboardingCompleted is kept across launches.
class UserDefaults;

class NotchViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool isDragging READ isDragging WRITE setDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(bool optionsOpen READ optionsOpen WRITE setOptionsOpen NOTIFY optionsOpenChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted WRITE setOnboardingCompleted
                   NOTIFY onboardingCompletedChanged)
    // geometry, flippedWidgetID and hudType are value types without a metatype: accessors and
    // signals only.
public:
    static constexpr const char* kOnboardingKey = "ridgelark.onboardingCompleted";

    explicit NotchViewModel(UserDefaults& defaults, QObject* parent = nullptr);

    bool isExpanded() const { return isExpanded_; }
    bool isPinned() const { return isPinned_; }
    int currentPage() const { return currentPage_; }
    const NotchGeometry& geometry() const { return geometry_; }
    bool showSettings() const { return showSettings_; }
    bool isDragging() const { return interaction_.isDragging(); }
    const std::optional<QUuid>& flippedWidgetID() const { return interaction_.flippedWidgetID(); }
    bool optionsOpen() const { return interaction_.optionsOpen(); }
    const std::optional<HUDType>& hudType() const { return hudType_; }
    bool onboardingCompleted() const { return onboardingCompleted_; }
    // The tiles' share of the view state, handed to the grid and its tiles.
    TileInteraction* interaction() { return &interaction_; }

    void setExpanded(bool v);
    void setPinned(bool v);
    void setCurrentPage(int v);
    void setGeometry(const NotchGeometry& v);
    void setShowSettings(bool v);
    void setDragging(bool v) { interaction_.setDragging(v); }
    void setFlippedWidgetID(const std::optional<QUuid>& v) { interaction_.setFlippedWidgetID(v); }
    void setOptionsOpen(bool v) { interaction_.setOptionsOpen(v); }
    void setHudType(const std::optional<HUDType>& v);
    // Stores the value, publishes it, then writes it to the user defaults.
    void setOnboardingCompleted(bool v);

signals:
    void isExpandedChanged();
    void isPinnedChanged();
    void currentPageChanged();
    void geometryChanged();
    void showSettingsChanged();
    void isDraggingChanged();
    void flippedWidgetIDChanged();
    void optionsOpenChanged();
    void hudTypeChanged();
    void onboardingCompletedChanged();

private:
    UserDefaults& defaults_;
    bool isExpanded_ = false;
    bool isPinned_ = false;
    int currentPage_ = 0;
    NotchGeometry geometry_;
    bool showSettings_ = false;
    TileInteraction interaction_;
    std::optional<HUDType> hudType_;
    bool onboardingCompleted_ = false;
};
