#pragma once
// Whether the program's files can be written at all. Every write of a stored file reports here
// (StoredFile::write), so a folder that turned read-only, full or unreachable shows in one place:
// once, on standard error and in the journal, when saving stops working, and once when it works
// again; the panel's header follows changed().
//
// Saving works again once every file whose write failed has been written since: a file that
// failed and was not written again still holds its old contents.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class SaveHealth : public QObject {
    Q_OBJECT
public:
    // Where the two lines for the user go; standard error when none is given.
    using Notice = std::function<void(const QString& line)>;
    explicit SaveHealth(Notice notice = {}, QObject* parent = nullptr);

    // A write of `path` failed for `reason` / was done.
    void failed(const QString& path, const QString& reason);
    void succeeded(const QString& path);

    bool isFailing() const { return !failures_.isEmpty(); }
    // The first of the files whose writes fail, its folder and why it could not be written
    // (empty while saving works).
    QString failedPath() const { return failures_.isEmpty() ? QString() : failures_.first().path; }
    QString failedFolder() const;
    QString reason() const { return failures_.isEmpty() ? QString() : failures_.first().reason; }

    // The lines for the user, in English.
    static QString failingLine(const QString& path, const QString& reason);
    static QString recoveredLine();

signals:
    // Saving stopped working, works again, or still fails but no longer in the folder that
    // failedFolder() named.
    void changed();

private:
    struct Failure {
        QString path;
        QString reason;
    };
    QList<Failure> failures_;
    Notice notice_;
};
