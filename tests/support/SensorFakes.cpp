/*
 * Joins facility and machine onto the fixtures folder under RIDGELARK_SOURCE_DIR.
 */
#include "support/SensorFakes.h"

QString fixtureRoot(const QString& facility, const QString& machine)
{
    return QStringLiteral(RIDGELARK_SOURCE_DIR "/tests/fixtures/") + facility + u'/' + machine;
}
