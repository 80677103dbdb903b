#pragma once
// The Actions status tile ("github"): the state of the latest workflow run of one repository as a
// coloured dot and a word, on the large tile with the head commit's message. The repository is
// edited in a small form on the tile and kept in "ridgelark.github.repo".
#include "Services/Online/GitHubRunPoller.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

struct GitHubStatusWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// A placed tile loads when it comes on screen and on every tick of the shared clock while shown
// (paced by its poller); a gallery preview starts nothing.
class GitHubStatusView : public TileView {
    Q_OBJECT
public:
    GitHubStatusView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                     QWidget* parent = nullptr);

    const QString& repoPath() const { return repoPath_; }
    const QString& statusText() const { return statusText_; }
    const QColor& statusColor() const { return statusColor_; }
    const QString& commitMessage() const { return commitMsg_; }
    bool isEditing() const { return showingEdit_; }
    QLineEdit* field() const { return field_; }
    QLabel* formMessage() const { return formMessage_; }
    // The pencil's rect, where it is drawn and where a click opens the form.
    QRectF editButtonRect() const;

    // Reads the saved repository and asks for its latest run (see GitHubRunPoller for the pacing).
    void loadData();
    void openForm();
    // Saves a valid draft, closes the form and loads; an invalid draft keeps the form open and
    // says so.
    void save();
    // Closes the form without saving the draft (Escape).
    void closeForm();

protected:
    void appeared() override;
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const GitHubRunPoller::Run& run);
    void layoutForm();
    // Breaks the message into lines again when it or the width changed.
    void wrapMessage();
    // The top of the drawn content (header, status and message lines), centred in the tile.
    double contentTop() const;

    GitHubRunPoller poller_;
    QString repoPath_ = QString::fromLatin1(GitHubRunPoller::kDefaultRepository);
    bool showingEdit_ = false;
    QString statusText_ = QStringLiteral("Loading...");
    QColor statusColor_;
    QString commitMsg_;
    QLabel* formTitle_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* formMessage_ = nullptr;
    QPushButton* done_ = nullptr;
    // The texts as last drawn, laid out again only when they change; the message's lines are
    // broken again only when it or the tile's width changes.
    TextLine name_;
    TextLine status_;
    std::array<TextLine, 2> commitLines_;
    qsizetype commitLineCount_ = 0;
    QString wrappedMessage_;
    double wrappedWidth_ = -1;
};
