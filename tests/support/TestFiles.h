#pragma once
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// Files the tests lay out and look at.
namespace TestFiles {
// The whole file, or "<missing>" where it cannot be read, so a file that is not there never
// compares equal to an empty one.
QByteArray read(const QString& path);
// Writes the file in place (created or cut to nothing first), making its folder where it is
// missing; a file that cannot be written fails the test.
void write(const QString& path, const QByteArray& bytes);
// Copies the folder `from` with everything in it into `to` (links as links).
::testing::AssertionResult copyTree(const QString& from, const QString& to);
}
