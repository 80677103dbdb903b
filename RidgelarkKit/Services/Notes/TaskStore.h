#pragma once
// The user's to-do list: tasks with a title, a done mark and a priority, kept in the typed
// defaults under "ridgelark_checklist_tasks" (a data value holding a JSON array) and shared by
// every checklist tile. Tasks stay in the order they were added; nothing sorts or prunes them.
//
// The store reads nothing until open() (the first checklist tile calls it). With persisting off
// (the render mode) it still loads and seeds in memory but writes nothing.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class UserDefaults;

enum class TaskPriority { high, medium, low };

namespace TaskPriorities {
inline constexpr TaskPriority kAll[] = {TaskPriority::high, TaskPriority::medium, TaskPriority::low};
// "High", "Medium", "Low": the stored form and the name shown.
QString rawText(TaskPriority priority);
// Exactly one of the three raw texts, letter case included.
std::optional<TaskPriority> fromRawText(const QString& text);
// The fixed colour of a priority (not a theme colour).
QColor color(TaskPriority priority);
} // namespace TaskPriorities

struct TaskItem {
    QUuid id;
    QString title;
    bool isCompleted = false;
    TaskPriority priority = TaskPriority::medium;
    bool operator==(const TaskItem&) const = default;
};

class TaskStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<TaskItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY itemsChanged)
    Q_PROPERTY(double completionRatio READ completionRatio NOTIFY itemsChanged)
public:
    static constexpr const char* kKey = "ridgelark_checklist_tasks";

    explicit TaskStore(UserDefaults& defaults, QObject* parent = nullptr);

    // Loads the list, seeding it when it is absent or unreadable; only the first call does anything.
    void open();
    bool isOpen() const { return open_; }
    void setPersisting(bool on) { persisting_ = on; }

    const QList<TaskItem>& items() const { return items_; }
    int completedCount() const;
    // completedCount() divided by the number of tasks; 0 for an empty list.
    double completionRatio() const;

    // Appends an open task with the trimmed title; a blank title is ignored.
    void addTask(const QString& title, TaskPriority priority);
    // Flips the first task with that id in place; an unknown id changes and writes nothing.
    void toggleTask(const QUuid& id);
    // Removes every task with that id and writes the list (also when none matched).
    void deleteTask(const QUuid& id);

    static QList<TaskItem> seeds();
    static QByteArray encode(const QList<TaskItem>& items);
    // The whole list, or nullopt when any part of it does not decode.
    static std::optional<QList<TaskItem>> decode(const QByteArray& bytes);

signals:
    void itemsChanged();

private:
    void assign(QList<TaskItem> items);
    void save();
    void load();

    UserDefaults& defaults_;
    QList<TaskItem> items_;
    bool open_ = false;
    bool persisting_ = true;
};
