/*
 * Holds the notch's view state and announces its changes. Plain values live in fields here and go
 * through one compare, store and emit helper, while the dragging, flipped tile and options state
 * lives in the TileInteraction member, whose signals are passed on. The onboarding flag alone is
 * read from the user defaults at construction and written back by its setter.
 */
#include "Notch/NotchViewModel.h"

#include "Platform/Files/UserDefaults.h"

namespace {
template <typename T, typename Signal>
void assign(NotchViewModel* self, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    // Stored before the signal, so a slot that reads the getter sees the new value.
    field = value;
    emit(self->*signal)();
}
} // namespace

NotchViewModel::NotchViewModel(UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      onboardingCompleted_(defaults.boolForKey(QString::fromLatin1(kOnboardingKey)))
{
    // Signal joined to signal: a change made straight through interaction() is announced here as
    // well.
    connect(&interaction_, &TileInteraction::isDraggingChanged, this, &NotchViewModel::isDraggingChanged);
    connect(&interaction_, &TileInteraction::flippedWidgetIDChanged, this, &NotchViewModel::flippedWidgetIDChanged);
    connect(&interaction_, &TileInteraction::optionsOpenChanged, this, &NotchViewModel::optionsOpenChanged);
}

void NotchViewModel::setExpanded(bool v) { assign(this, isExpanded_, v, &NotchViewModel::isExpandedChanged); }
void NotchViewModel::setPinned(bool v) { assign(this, isPinned_, v, &NotchViewModel::isPinnedChanged); }
void NotchViewModel::setCurrentPage(int v) { assign(this, currentPage_, v, &NotchViewModel::currentPageChanged); }
void NotchViewModel::setGeometry(const NotchGeometry& v) { assign(this, geometry_, v, &NotchViewModel::geometryChanged); }
void NotchViewModel::setShowSettings(bool v) { assign(this, showSettings_, v, &NotchViewModel::showSettingsChanged); }
void NotchViewModel::setHudType(const std::optional<HUDType>& v) { assign(this, hudType_, v, &NotchViewModel::hudTypeChanged); }

void NotchViewModel::setOnboardingCompleted(bool v)
{
    const bool changed = onboardingCompleted_ != v;
    onboardingCompleted_ = v;
    if (changed)
        emit onboardingCompletedChanged();
    // Written even when the value is unchanged, and after directly connected slots have run.
    defaults_.setBool(QString::fromLatin1(kOnboardingKey), v);
}
