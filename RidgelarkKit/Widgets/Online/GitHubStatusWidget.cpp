/*
 * Shows the latest workflow run of one GitHub repository: its name, a coloured status dot with
 * text and, on the large tile, up to two lines of the commit message. loadData takes the
 * repository from the saved settings and polls for it; the result reaches apply, which stores the
 * texts and repaints. A click on the drawn pencil swaps this view for a form of child widgets, and
 * save checks, stores and polls the entered repository. The centring depends on the number of
 * wrapped lines, so wrapMessage has to run before contentTop is used.
 */
#include "Widgets/Online/GitHubStatusWidget.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/Files/UserDefaults.h"
#include "Theme/Theme.h"
#include "Theme/Fonts.h"
#include "Widgets/Kit/NamedColors.h"
#include "Theme/Symbols.h"
#include "Widgets/Online/OnlineContext.h"

#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

QColor colorFor(GitHubRunPoller::State state)
{
    switch (state) {
    case GitHubRunPoller::State::inProgress: return NamedColors::blue();
    case GitHubRunPoller::State::success: return NamedColors::green();
    case GitHubRunPoller::State::failed: return NamedColors::red();
    }
    // Reached by any state without a case above, so such a run gets a gray dot.
    return NamedColors::gray();
}

// At most `maxLines` lines of `text` wrapped to `width`, the last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines)
{
    // simplified turns line breaks and runs of spaces into single spaces, so a commit message of
    // several paragraphs flows as one text.
    return TileText::breakLines(text.simplified(), font, width, maxLines);
}

} // namespace

WidgetMetadata GitHubStatusWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("github");
    m.displayName = QStringLiteral("GitHub Actions");
    m.symbol = sym("terminal");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(60);
    m.hasSettings = false;
    return m;
}

WidgetDefinition GitHubStatusWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<GitHubStatusView>();
    return d;
}

GitHubStatusView::GitHubStatusView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                   QWidget* parent)
    : TileView(env, size, std::move(instance), parent),
      poller_(env.defaults, onlineOf(env).web, [this] { return clockNow(); }), statusColor_(NamedColors::gray()),
      name_(Fonts::system(11, QFont::Bold)), status_(Fonts::system(10, QFont::DemiBold)),
      commitLines_{TextLine(Fonts::system(9)), TextLine(Fonts::system(9))}
{
    // The initial gray dot stays until a run has been applied. The poller takes its time from the
    // tile's own clock through the function passed to it.
    setAttribute(Qt::WA_TranslucentBackground);
    const Theme& theme = this->theme();

    formTitle_ = new QLabel(QStringLiteral("Enter Repo (owner/name):"), this);
    formTitle_->setFont(Fonts::system(10, QFont::Bold));
    QPalette pal = formTitle_->palette();
    pal.setColor(QPalette::WindowText, theme.textPrimary.color());
    formTitle_->setPalette(pal);
    field_ = new QLineEdit(this);
    field_->setFont(Fonts::system(10));
    field_->setPlaceholderText(QStringLiteral("owner/repo"));
    if (env.keyboard)
        env.keyboard->attach(field_);
    formMessage_ = new QLabel(this);
    // Keeps QLabel from detecting markup in the text and showing it as rich text.
    formMessage_->setTextFormat(Qt::PlainText);
    formMessage_->setFont(Fonts::system(9));
    QPalette warn = formMessage_->palette();
    warn.setColor(QPalette::WindowText, NamedColors::red());
    formMessage_->setPalette(warn);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setFont(Fonts::system(10));
    connect(field_, &QLineEdit::returnPressed, this, &GitHubStatusView::save);
    connect(done_, &QPushButton::clicked, this, &GitHubStatusView::save);
    // An error message belongs to the text it was given for, so it goes away as soon as that text
    // is edited.
    connect(field_, &QLineEdit::textChanged, this, [this] { formMessage_->clear(); });
    // Child widgets would otherwise appear together with the tile; the form stays hidden until
    // openForm.
    for (QWidget* w : {static_cast<QWidget*>(formTitle_), static_cast<QWidget*>(field_), static_cast<QWidget*>(formMessage_),
                       static_cast<QWidget*>(done_)})
        w->hide();
    setTicking(true);
}

namespace {
constexpr double kHeaderH = 16, kStatusH = 14;
} // namespace

double GitHubStatusView::contentTop() const
{
    const double lineH = commitLines_[0].height();
    // The same heights and gaps paintEvent steps through, so a change there must be made here too.
    // With no message the total is 16 + 4 + 14 = 34, which puts the content at 33 on a tile 100
    // high. Two lines of 11 add 8 + 22, making 64 and a top of 18. Content taller than the tile
    // starts at 0.
    const double total = kHeaderH + 4 + kStatusH + (commitLineCount_ == 0 ? 0 : 4 + 4 + commitLineCount_ * lineH);
    return std::max(0.0, (height() - total) / 2);
}

// The pencil as drawn: at the right end of the header line, which stands at the content's top.
QRectF GitHubStatusView::editButtonRect() const
{
    // Follows contentTop, so the clickable place moves with the header when the message gains or
    // loses lines.
    return QRectF(width() - 14, contentTop(), 14, kHeaderH);
}

// Outside the large size the message is treated as empty, which leaves the line count at 0 and the
// status centred without it.
void GitHubStatusView::wrapMessage()
{
    // The message is broken into lines again only when it or the width changed.
    const QString message = tileSize() == WidgetSize::large ? commitMsg_ : QString();
    if (message == wrappedMessage_ && width() == wrappedWidth_)
        return;
    const QStringList lines = message.isEmpty() ? QStringList() : wrapped(message, commitLines_[0].font(), width(), 2);
    // value gives an empty string past the end of the list, so a line left over from a longer
    // message is cleared.
    for (qsizetype i = 0; i < qsizetype(commitLines_.size()); ++i)
        commitLines_[size_t(i)].setText(lines.value(i));
    commitLineCount_ = std::min<qsizetype>(lines.size(), qsizetype(commitLines_.size()));
    wrappedMessage_ = message;
    wrappedWidth_ = width();
}

void GitHubStatusView::appeared()
{
    loadData();
}

void GitHubStatusView::tick(const QDateTime&)
{
    // A tile that is not shown sends no polls; appeared loads again when it comes into view.
    if (isShown())
        loadData();
}

void GitHubStatusView::loadData()
{
    const QVariant saved = env().defaults ? env().defaults->object(QString::fromLatin1(GitHubRunPoller::kRepositoryKey))
                                          : QVariant();
    // The setting is read on each load, so a repository saved elsewhere is picked up here. A
    // missing or non-string value leaves the current path alone.
    if (saved.typeId() == QMetaType::QString && saved.toString() != repoPath_) {
        repoPath_ = saved.toString();
        update();
    }
    // A preview shows the saved repository's name but starts no request.
    if (isPreview())
        return;
    poller_.poll(repoPath_, [this](GitHubRunPoller::Run run) { apply(run); });
}

void GitHubStatusView::apply(const GitHubRunPoller::Run& run)
{
    commitMsg_ = run.message;
    statusText_ = GitHubRunPoller::stateText(run.state());
    statusColor_ = colorFor(run.state());
    // Wrapped before the repaint because a new message can change the line count and with it the
    // centring.
    wrapMessage();
    update();
}

void GitHubStatusView::openForm()
{
    showingEdit_ = true;
    field_->setText(repoPath_);
    // Needed besides the textChanged handler: setting the text the field already holds emits no
    // signal, and an old error would stay.
    formMessage_->clear();
    layoutForm();
    for (QWidget* w : {static_cast<QWidget*>(formTitle_), static_cast<QWidget*>(field_), static_cast<QWidget*>(formMessage_),
                       static_cast<QWidget*>(done_)})
        w->show();
    // A preview may show the form but does not ask for the keyboard.
    if (!isPreview() && env().keyboard)
        env().keyboard->request(field_);
    update();
}

void GitHubStatusView::save()
{
    const QString draft = field_->text().trimmed();
    // An invalid entry keeps the form open with its text, and nothing is stored or polled.
    if (!GitHubRunPoller::isValidRepository(draft)) {
        formMessage_->setText(QStringLiteral("Invalid repository"));
        return;
    }
    closeForm();
    // Stored before loadData runs, which reads this setting back; with the old value still there
    // it would return to the old repository.
    if (env().defaults)
        env().defaults->setString(QString::fromLatin1(GitHubRunPoller::kRepositoryKey), draft);
    // Compared before repoPath_ is overwritten below. Saving the same repository again keeps the
    // shown status while the poll runs.
    if (draft != repoPath_) {
        // Another repository: what is shown belongs to the old one.
        statusText_ = QStringLiteral("Loading...");
        statusColor_ = NamedColors::gray();
        commitMsg_.clear();
        wrapMessage();
    }
    repoPath_ = draft;
    loadData();
    update();
}

void GitHubStatusView::closeForm()
{
    showingEdit_ = false;
    for (QWidget* w : {static_cast<QWidget*>(formTitle_), static_cast<QWidget*>(field_), static_cast<QWidget*>(formMessage_),
                       static_cast<QWidget*>(done_)})
        w->hide();
    // Gives back the keyboard that openForm requested, for saving and for Escape alike.
    if (env().keyboard)
        env().keyboard->release(field_);
    update();
}

void GitHubStatusView::keyPressEvent(QKeyEvent* event)
{
    // Escape in the repository field reaches the tile: the form closes as a popover would.
    if (showingEdit_ && event->key() == Qt::Key_Escape) {
        closeForm();
        event->accept();
        return;
    }
    TileView::keyPressEvent(event);
}

void GitHubStatusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The new width can break the message differently, and the form is placed by hand, so both are
    // redone here.
    wrapMessage();
    layoutForm();
}

void GitHubStatusView::layoutForm()
{
    const int w = width();
    const int titleH = 14, fieldH = 20, rowH = 20, messageH = 12;
    const int doneW = 52;
    // Three rows with the smallest gaps need 14 + 20 + 20 + 4 = 58; anything lower takes the
    // compact layout.
    if (height() < titleH + fieldH + rowH + 2 * 2) {
        // Too short for three rows (the wide tile): the Done button stands beside the field and
        // the message takes the line below them.
        const int spacing = 3;
        // The compact block is 14 + 3 + 20 + 1 + 12 = 50 high. On a tile 54 high the title starts
        // at 2, the field at 19 and the message at 40.
        int y = std::max(0, (height() - (titleH + spacing + fieldH + 1 + messageH)) / 2);
        formTitle_->setGeometry(0, y, w, titleH);
        y += titleH + spacing;
        field_->setGeometry(0, y, std::max(0, w - doneW - 4), fieldH);
        done_->setGeometry(w - doneW, y, doneW, fieldH);
        y += fieldH + 1;
        // On a tile lower than the block the message gets just the height that is left, down to 0.
        formMessage_->setGeometry(0, y, w, std::min(messageH, std::max(0, height() - y)));
        return;
    }
    // 6-point spacing where the tile has room for it.
    const int spacing = height() >= titleH + fieldH + rowH + 12 ? 6 : 2;
    // From a height of 66 the gaps are 6 and the form fills 66, starting at 17 on a tile 100 high;
    // between 58 and 65 the gaps are 2 and it takes 58.
    const int total = titleH + spacing + fieldH + spacing + rowH;
    int y = std::max(0, (height() - total) / 2);
    formTitle_->setGeometry(0, y, w, titleH);
    y += titleH + spacing;
    field_->setGeometry(0, y, w, fieldH);
    y += fieldH + spacing;
    // Shares the last row with the Done button, ending 4 before it.
    formMessage_->setGeometry(0, y, std::max(0, w - doneW - 4), messageH + 6);
    done_->setGeometry(w - doneW, y, doneW, rowH);
}

void GitHubStatusView::mouseReleaseEvent(QMouseEvent* event)
{
    // The pencil is painted, not a widget, so its click is tested by hand, with 4 added on each
    // side to make it easier to hit. While the form is open the test is skipped, since no pencil
    // is drawn then.
    if (!showingEdit_ && event->button() == Qt::LeftButton && editButtonRect().adjusted(-4, -4, 4, 4).contains(event->position())) {
        openForm();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void GitHubStatusView::paintEvent(QPaintEvent*)
{
    // The form's widgets paint themselves; drawing the status here would show it behind them.
    if (showingEdit_)
        return;
    const Theme& theme = this->theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const double headerH = kHeaderH, statusH = kStatusH;
    // Has to come before contentTop, which uses the line count; it returns at once when neither
    // message nor width changed.
    wrapMessage();
    const double lineH = commitLines_[0].height();
    double y = area.top() + contentTop();

    const QRectF button = editButtonRect();
    // The name ends 4 before the pencil; on a very narrow tile its width is held at 0.
    const double nameW = std::max(0.0, button.left() - 4 - area.left());
    name_.setText(GitHubRunPoller::displayName(repoPath_));
    name_.draw(p, QRectF(area.left(), y, nameW, headerH), theme.textPrimary.color(), Qt::AlignLeft | Qt::AlignVCenter);
    Symbols::paint(p, button, sym("pencil"), theme.textSecondary.color(), 9);
    y += headerH + 4;

    p.setPen(Qt::NoPen);
    p.setBrush(statusColor_);
    // The dot is 8 across and centred in the 14-high status line, so it starts 3 below the line's
    // top; the text begins 6 after it.
    p.drawEllipse(QRectF(area.left(), y + statusH / 2 - 4, 8, 8));
    status_.setText(statusText_);
    status_.drawClipped(p, QRectF(area.left() + 14, y, area.width() - 14, statusH), theme.textPrimary.color(),
                        Qt::AlignLeft | Qt::AlignVCenter);
    y += statusH;

    if (commitLineCount_ > 0) {
        // The gap above the message is counted in contentTop as well, and likewise only when there
        // are lines to show.
        y += 4 + 4;
        for (qsizetype i = 0; i < commitLineCount_; ++i) {
            commitLines_[size_t(i)].drawClipped(p, QRectF(area.left(), y, area.width(), lineH), theme.textSecondary.color(),
                                                Qt::AlignLeft | Qt::AlignVCenter);
            y += lineH;
        }
    }
}
