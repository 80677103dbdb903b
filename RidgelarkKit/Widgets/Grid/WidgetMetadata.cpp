/*
 * Turns each permission value into a fixed lower-case word by a plain switch; a value outside the
 * enumerators falls through to a null string.
 */
#include "Widgets/Grid/WidgetMetadata.h"

QString toString(WidgetPermission permission)
{
    switch (permission) {
    case WidgetPermission::calendar: return QStringLiteral("calendar");
    case WidgetPermission::reminders: return QStringLiteral("reminders");
    case WidgetPermission::weather: return QStringLiteral("weather");
    case WidgetPermission::microphone: return QStringLiteral("microphone");
    case WidgetPermission::accessibility: return QStringLiteral("accessibility");
    }
    return QString();
}
