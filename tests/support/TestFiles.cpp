/*
 * Reads, writes and copies files for tests; write() reports failure through gtest itself, while
 * copyTree() returns a result for the caller to assert.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

QByteArray TestFiles::read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestFiles::write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from write() only; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

::testing::AssertionResult TestFiles::copyTree(const QString& from, const QString& to)
{
    // With an error code given, copy() reports failure here instead of throwing. A file already
    // present in the target counts as one.
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    if (error)
        return ::testing::AssertionFailure() << "copying " << from.toStdString() << ": " << error.message();
    return ::testing::AssertionSuccess();
}
