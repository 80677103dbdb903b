/*
 * Builds the update card once, then shows, hides and refills its parts. The constructor creates
 * one widget for each Row value except none, keeps them in rows_ and connects the service's change
 * signals to refresh(). A click travels to the service, the service publishes a change, and
 * refresh() reads the whole state again; no click handler alters the card itself. The static
 * functions hold the phase mapping and the number rules apart from the widgets. The spinner and
 * the bar at the end are painted controls that refresh() drives through visibility and
 * setProgress().
 */
#include "Theme/Settings/SoftwareUpdateCard.h"

#include "Platform/Core/CheckedConversion.h"
#include "Services/Core/LocalizedTexts.h"
#include "Theme/Fonts.h"
#include "Theme/Settings/SettingsToggle.h"
#include "Theme/Symbols.h"
#include "Theme/ThemedButton.h"
#include "Theme/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Fixed colours rather than theme roles: they stay the same when the theme changes.
const QColor kGreen(52, 199, 89);
const QColor kRed(255, 59, 48);

// A symbol at a fixed colour (the up-to-date and error marks).
class SymbolMark : public QWidget {
public:
    SymbolMark(const QString& name, const QColor& color, double size, QWidget* parent)
        : QWidget(parent), name_(name), color_(color), size_(size)
    {
        // The box is 1.3 times the size, rounded up, and the symbol is painted at 1.2 times: a
        // size of 10 gives a 13-pixel square and a symbol of 12.
        setFixedSize(static_cast<int>(std::ceil(size_ * 1.3)), static_cast<int>(std::ceil(size_ * 1.3)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Symbols::paint(p, QRectF(rect()), name_, color_, size_ * 1.2);
    }

private:
    QString name_;
    QColor color_;
    double size_;
};

// A one-pixel rule in the separator colour.
class Divider : public ThemedControl<QWidget> {
public:
    explicit Divider(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTheme().separator.color());
    }
};

// A negative spacing keeps the style's default gap, while 0 is a real value and removes it. The
// layout is installed on the owner widget, which then owns it.
QHBoxLayout* bareRow(QWidget* owner, int spacing = -1)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* bareColumn(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// --- the mapping -------------------------------------------------------------------------------

SoftwareUpdateCard::Row SoftwareUpdateCard::rowFor(UpdateService::Phase phase)
{
    using P = UpdateService::Phase;
    // The switch has no default, so a compiler that checks enum switches can point out a phase
    // added later. The return after it covers a value outside the enumerators.
    switch (phase) {
    case P::idle: return Row::none;
    case P::checking: return Row::checking;
    case P::available: return Row::offer;
    case P::upToDate: return Row::upToDate;
    case P::downloading: return Row::progress;
    // Both phases share one notice, so passing from one to the other leaves the row as it is.
    case P::readyToInstall:
    case P::installing: return Row::installing;
    case P::error: return Row::error;
    }
    return Row::none;
}

bool SoftwareUpdateCard::checkEnabled(UpdateService::Phase phase)
{
    // The checking phase is not excluded here because refresh() hides the button during it.
    return phase != UpdateService::Phase::downloading && phase != UpdateService::Phase::installing;
}

QString SoftwareUpdateCard::percentText(double progress)
{
    // Rounding down keeps 100% for a finished download: 0.996 becomes 99.6 and shows as 99%.
    const double whole = std::floor(progress * 100.0);
    return QString::number(CheckedConversion::clampedInt(whole, 0, 100, 0)) + QLatin1Char('%');
}

double SoftwareUpdateCard::barFill(double width, double progress)
{
    // A NaN or infinite progress counts as 0. For a width of 300, a progress of 0.5 gives 150, and
    // 0.005 gives 1.5, which is raised to 4. There is no upper limit here;
    // UpdateProgressBar::paintEvent() cuts the result to the track.
    const double fill = width * (std::isfinite(progress) ? progress : 0.0);
    return std::max(fill, 4.0);
}

// --- the view ----------------------------------------------------------------------------------

SoftwareUpdateCard::SoftwareUpdateCard(UpdateService* service, ThemeStore* store, LocalizedTexts* texts,
                                       QWidget* parent)
    : QWidget(parent), service_(service), texts_(texts)
{
    setObjectName(QStringLiteral("softwareUpdateCard"));
    auto* column = bareColumn(this, 10);
    // With a text table the function is registered under its English text; without one it runs at
    // once with that text. A function passed here must therefore use only widgets that already
    // exist at that point.
    auto bind = [this](const char* english, std::function<void(const QString&)> apply) {
        if (texts_)
            texts_->bind(QString::fromUtf8(english), std::move(apply));
        else
            apply(QString::fromUtf8(english));
    };

    // 1. Version row.
    auto* versionRow = new QWidget(this);
    auto* versionLayout = bareRow(versionRow);
    auto* lines = new QWidget(versionRow);
    auto* linesLayout = bareColumn(lines, 2);
    version_ = new ThemedLabel(store, ThemeRole::textPrimary, Fonts::system(11, QFont::Bold), lines);
    version_->setObjectName(QStringLiteral("updateCurrentVersion"));
    lastChecked_ = new ThemedLabel(store, ThemeRole::textSecondary, Fonts::system(9), lines);
    lastChecked_->setObjectName(QStringLiteral("updateLastChecked"));
    linesLayout->addWidget(version_);
    linesLayout->addWidget(lastChecked_);
    versionLayout->addWidget(lines);
    // The stretch pushes the spinner and the button to the trailing edge; refresh() shows at most
    // one of the two.
    versionLayout->addStretch(1);
    checkSpinner_ = new UpdateSpinner(store, versionRow);
    checkNow_ = new ThemedButton(store, ThemedButton::Look::bordered, versionRow);
    checkNow_->setObjectName(QStringLiteral("updateCheckNow"));
    checkNow_->setFont(Fonts::system(11, QFont::Medium));
    versionLayout->addWidget(checkSpinner_);
    versionLayout->addWidget(checkNow_);
    column->addWidget(versionRow);

    // 2. Divider, 3. the automatic-check box.
    autoCheckDivider_ = new Divider(store, this);
    column->addWidget(autoCheckDivider_);
    autoCheck_ = new SettingsToggle(store, this);
    autoCheck_->setObjectName(QStringLiteral("updateAutoCheck"));
    column->addWidget(autoCheck_);

    // 4. One row per state; only the current one is shown.
    auto* checking = new ThemedLabel(store, ThemeRole::textSecondary, Fonts::system(10), this);
    bind("Checking for updates...", [checking](const QString& t) { checking->setText(t); });
    rows_[int(Row::checking)] = checking;
    rows_[int(Row::offer)] = buildOffer(store);
    {
        // Created without a parent, as is the mark below; noticeRow() adopts both.
        auto* text = new ThemedLabel(store, ThemeRole::textPrimary, Fonts::system(10, QFont::Medium));
        bind("Ridgelark is up to date.", [text](const QString& t) { text->setText(t); });
        rows_[int(Row::upToDate)] = noticeRow(new SymbolMark(sym("checkmark.circle.fill"), kGreen, 10, nullptr), text, 4);
    }
    rows_[int(Row::progress)] = buildProgress(store);
    {
        auto* text = new ThemedLabel(store, ThemeRole::textPrimary, Fonts::system(10, QFont::DemiBold));
        bind("Installing update. The app will restart shortly...", [text](const QString& t) { text->setText(t); });
        rows_[int(Row::installing)] = noticeRow(new UpdateSpinner(store), text, 6);
    }
    rows_[int(Row::error)] = buildError(store);
    {
        auto* text = new ThemedLabel(store, ThemeRole::textSecondary, Fonts::system(10));
        text->setObjectName(QStringLiteral("updateFromInstaller"));
        bind("Updates come from where Ridgelark was installed.", [text](const QString& t) { text->setText(t); });
        text->setWordWrap(true);
        rows_[int(Row::updatedByInstaller)] = text;
    }
    // Row::none has no widget, hence the null check. Without the explicit hide(), showing the card
    // would show all of its rows together; refresh() reveals the current one.
    for (QWidget* row : rows_)
        if (row) {
            row->setParent(this);
            row->hide();
            column->addWidget(row);
        }

    // These texts are bound after the rows are built, because two of them call refresh(), possibly
    // while the constructor is still running, and refresh() uses widgets from several rows.
    bind("Check Now", [this](const QString& t) {
        checkNow_->setText(t);
        // A new text may need another width, so the layout is told to ask for the size hint again.
        checkNow_->updateGeometry();
    });
    bind("Automatically check for updates", [this](const QString& t) { autoCheck_->setText(t); });
    // The version is joined on when the text is applied; refresh() does not touch this label.
    bind("Current Version: ", [this](const QString& t) {
        version_->setText(t + (service_ ? service_->currentVersion() : QStringLiteral("0.0.0")));
    });
    // Only the prefix is kept. refresh() joins it to the date, so a newly applied text and a new
    // check time both rebuild the whole line.
    bind("Last checked: ", [this](const QString& t) {
        lastCheckedPrefix_ = t;
        refresh();
    });
    bind("New version %@ is available!", [this](const QString& t) {
        offerFormat_ = t;
        refresh();
    });

    if (service_) {
        // The queued call runs from the event loop after the click has been handled, so a phase
        // change it causes does not hide the button in the middle of its own click.
        connect(checkNow_, &QAbstractButton::clicked, service_, [s = service_] {
            QMetaObject::invokeMethod(s, &UpdateService::checkForUpdates, Qt::QueuedConnection);
        });
        // refresh() sets the box with setChecked(), which does not emit clicked(), so showing the
        // service's value never writes it back.
        connect(autoCheck_, &QAbstractButton::clicked, service_, [s = service_](bool on) { s->setAutoCheckEnabled(on); });
        // The signals share one member-pointer type, which lets them stand in one list. refresh()
        // is not told which one fired and rereads everything, so the order in which they arrive
        // does not matter.
        for (auto signal : {&UpdateService::stateChanged, &UpdateService::latestVersionChanged,
                            &UpdateService::releaseNotesChanged, &UpdateService::downloadProgressChanged,
                            &UpdateService::autoCheckEnabledChanged, &UpdateService::lastCheckedChanged})
            connect(service_, signal, this, &SoftwareUpdateCard::refresh);
    }
    // Sets the first state even if no bound text has called refresh() yet.
    refresh();
}

// Lines up a mark and a text at the leading edge. The new row becomes the parent of both, but has
// no parent itself until the caller places it.
QWidget* SoftwareUpdateCard::noticeRow(QWidget* mark, QWidget* text, int spacing)
{
    auto* row = new QWidget;
    auto* layout = bareRow(row, spacing);
    mark->setParent(row);
    text->setParent(row);
    layout->addWidget(mark);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

// Returns a block without a parent, which the constructor's loop adopts. It also sets offerTitle_
// and notes_, which refresh() fills while an offer is shown.
QWidget* SoftwareUpdateCard::buildOffer(ThemeStore* store)
{
    auto* block = new QWidget;
    auto* layout = bareColumn(block, 6);
    auto* head = new QWidget(block);
    auto* headLayout = bareRow(head);
    offerTitle_ = new ThemedLabel(store, ThemeRole::accent, Fonts::system(11, QFont::Bold), head);
    offerTitle_->setObjectName(QStringLiteral("updateOfferTitle"));
    // The title includes the version string from the service; as plain text, any markup in it is
    // shown literally.
    offerTitle_->setTextFormat(Qt::PlainText);
    auto* install = new ThemedButton(store, ThemedButton::Look::prominent, head);
    install->setObjectName(QStringLiteral("updateInstall"));
    if (texts_)
        texts_->bind(QStringLiteral("Download & Install"), [install](const QString& t) {
            install->setText(t);
            install->updateGeometry();
        });
    else
        install->setText(QStringLiteral("Download & Install"));
    if (service_)
        connect(install, &QAbstractButton::clicked, service_, [s = service_] {
            // Queued for the same reason as the check button: leaving the offer state hides the
            // row that holds this button.
            QMetaObject::invokeMethod(s, &UpdateService::downloadAndInstall, Qt::QueuedConnection);
        });
    headLayout->addWidget(offerTitle_, 1);
    headLayout->addWidget(install);
    layout->addWidget(head);

    // The notes arrive from the web: a read-only plain-text box, never rich text.
    notes_ = new QPlainTextEdit(block);
    notes_->setObjectName(QStringLiteral("updateNotes"));
    notes_->setReadOnly(true);
    notes_->setFrameShape(QFrame::NoFrame);
    // The height stays at 60 however long the notes are. Lines wrap at the box's width, so only
    // vertical scrolling is needed.
    notes_->setFixedHeight(60);
    notes_->setFont(Fonts::monospaced(9));
    notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes_->document()->setDocumentMargin(6);
    // A style sheet holds the colour as fixed numbers, so it has to be written again for each
    // theme. The background is black at 38 of 255, about 15 %.
    auto style = [this, store] {
        const Theme& theme = currentTheme(store);
        const QColor text = theme.textSecondary.color();
        notes_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,38); border: none; "
                                             "border-radius: 4px; color: rgba(%1,%2,%3,%4); }")
                                  .arg(text.red())
                                  .arg(text.green())
                                  .arg(text.blue())
                                  .arg(text.alpha()));
    };
    style();
    // With notes_ as the context object, the connection ends when the box is destroyed.
    if (store)
        connect(store, &ThemeStore::currentChanged, notes_, style);
    layout->addWidget(notes_);
    return block;
}

// Sets percent_ and bar_, which refresh() feeds from the same progress value while downloading.
QWidget* SoftwareUpdateCard::buildProgress(ThemeStore* store)
{
    auto* block = new QWidget;
    auto* layout = bareColumn(block, 4);
    auto* head = new QWidget(block);
    auto* headLayout = bareRow(head);
    auto* title = new ThemedLabel(store, ThemeRole::textPrimary, Fonts::system(10, QFont::Medium), head);
    if (texts_)
        texts_->bind(QStringLiteral("Downloading update..."), [title](const QString& t) { title->setText(t); });
    else
        title->setText(QStringLiteral("Downloading update..."));
    // Digits of equal width keep the figure from shifting as it counts up.
    percent_ = new ThemedLabel(store, ThemeRole::accent, Fonts::monospaced(10, QFont::Bold), head);
    percent_->setObjectName(QStringLiteral("updatePercent"));
    headLayout->addWidget(title);
    headLayout->addStretch(1);
    headLayout->addWidget(percent_);
    layout->addWidget(head);
    bar_ = new UpdateProgressBar(store, block);
    layout->addWidget(bar_);
    auto* cancel = new ThemedButton(store, ThemedButton::Look::plain, block);
    cancel->setObjectName(QStringLiteral("updateCancel"));
    cancel->setFont(Fonts::system(9, QFont::Medium));
    if (texts_)
        texts_->bind(QStringLiteral("Cancel"), [cancel](const QString& t) {
            cancel->setText(t);
            cancel->updateGeometry();
        });
    else
        cancel->setText(QStringLiteral("Cancel"));
    if (service_)
        connect(cancel, &QAbstractButton::clicked, service_, &UpdateService::cancelDownload);
    layout->addSpacing(2);
    layout->addWidget(cancel);
    return block;
}

QWidget* SoftwareUpdateCard::buildError(ThemeStore* store)
{
    auto* block = new QWidget;
    auto* layout = bareColumn(block, 4);
    // A plain QLabel with its own palette, since this title stays red in every theme. It gets its
    // parent from noticeRow().
    auto* title = new QLabel;
    title->setFont(Fonts::system(10, QFont::Bold));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, kRed);
    title->setPalette(palette);
    if (texts_)
        texts_->bind(QStringLiteral("Update Error"), [title](const QString& t) { title->setText(t); });
    else
        title->setText(QStringLiteral("Update Error"));
    layout->addWidget(noticeRow(new SymbolMark(sym("exclamationmark.triangle.fill"), kRed, 10, nullptr), title, 4));
    errorMessage_ = new ThemedLabel(store, ThemeRole::textSecondary, Fonts::system(9), block);
    errorMessage_->setObjectName(QStringLiteral("updateErrorMessage"));
    // The message comes from the service, so it is shown literally, and it wraps because its
    // length is not known.
    errorMessage_->setTextFormat(Qt::PlainText);
    errorMessage_->setWordWrap(true);
    layout->addWidget(errorMessage_);
    return block;
}

// Recomputes everything visible from the service's present values, so it may be called at any time
// and any number of times with the same result.
void SoftwareUpdateCard::refresh()
{
    if (!version_)
        return; // still being built
    // Without a service the phase is idle, which maps to Row::none. The cases below that
    // dereference service_ are therefore not reached.
    const UpdateService::Phase phase = service_ ? service_->state().phase : UpdateService::Phase::idle;

    const std::optional<QDateTime> last = service_ ? service_->lastChecked() : std::nullopt;
    lastChecked_->setVisible(last.has_value());
    if (last) {
        // The time is converted to the service's zone first, then written in the short format of
        // the system locale, which need not match the language of the prefix.
        const QDateTime local = last->toTimeZone(service_->localZone());
        const QLocale locale = QLocale::system();
        lastChecked_->setText(lastCheckedPrefix_ + locale.toString(local.date(), QLocale::ShortFormat)
                              + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat));
    }
    // Without an update address there is nothing to check: no button, no box.
    const bool checks = !service_ || service_->hasUpdateAddress();
    // The spinner and the button have opposite conditions, so one replaces the other; without an
    // update address both are hidden.
    checkSpinner_->setVisible(checks && phase == UpdateService::Phase::checking);
    checkNow_->setVisible(checks && phase != UpdateService::Phase::checking);
    checkNow_->setEnabled(checkEnabled(phase));
    autoCheckDivider_->setVisible(checks);
    autoCheck_->setVisible(checks);
    autoCheck_->setChecked(service_ && service_->autoCheckEnabled());

    // A missing update address takes precedence over the phase.
    shown_ = checks ? rowFor(phase) : Row::updatedByInstaller;
    switch (shown_) {
    case Row::offer: {
        QString title = offerFormat_;
        // With version 2.1.0, "New version %@ is available!" becomes "New version 2.1.0 is
        // available!".
        title.replace(QStringLiteral("%@"), service_->latestVersion().value_or(QString()));
        offerTitle_->setText(title);
        const std::optional<QString>& notes = service_->releaseNotes();
        notes_->setVisible(notes && !notes->isEmpty());
        // Setting the text resets the scroll position. Since any service signal leads here,
        // unchanged notes are left alone so that the reader keeps their place.
        if (notes && notes_->toPlainText() != *notes)
            notes_->setPlainText(*notes);
        break;
    }
    case Row::progress:
        percent_->setText(percentText(service_->downloadProgress()));
        bar_->setProgress(service_->downloadProgress());
        break;
    case Row::error:
        errorMessage_->setText(service_->state().message);
        break;
    default:
        break;
    }
    // The index is the Row value itself, so the enumerators must stay consecutive from 0 with
    // updatedByInstaller last, as kRows is derived from it. For Row::none every row is hidden.
    for (int i = 0; i < kRows; ++i)
        if (rows_[i])
            rows_[i]->setVisible(i == int(shown_));
}

// --- spinner and bar ---------------------------------------------------------------------------

UpdateSpinner::UpdateSpinner(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent)
{
    setFixedSize(14, 14);
}

void UpdateSpinner::showEvent(QShowEvent*)
{
    // timer_ is 0 while no timer runs. The check prevents a second timer if another show event
    // arrives without a hide event in between.
    if (!timer_)
        timer_ = startTimer(50);
}

void UpdateSpinner::hideEvent(QHideEvent*)
{
    if (timer_)
        killTimer(timer_);
    // Back to 0 so that the next showEvent() starts a timer again; angle_ is kept and the arc
    // resumes where it stopped.
    timer_ = 0;
}

void UpdateSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_)
        return;
    // Twelve steps of 30 degrees at 50 ms make one turn in about 0.6 seconds; 330 wraps to 0.
    angle_ = (angle_ + 30) % 360;
    update();
}

void UpdateSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the 2-point pen, half of which lies outside the circle.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(currentTheme().textSecondary.color(0.25), 2));
    p.drawEllipse(r);
    p.setPen(QPen(currentTheme().textSecondary.color(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. At angle_ 0 the
    // arc starts at the top (90) and its negative span runs 100 degrees clockwise; at 30 it starts
    // at 60, so the arc turns clockwise.
    p.drawArc(r, (90 - angle_) * 16, -100 * 16);
}

UpdateProgressBar::UpdateProgressBar(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpdateProgressBar::setProgress(double progress)
{
    // refresh() passes the value on every service signal during a download, so an equal one must
    // not cause a repaint.
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

void UpdateProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = currentTheme();
    const QRectF track(0, 0, width(), height());
    QPainterPath back;
    back.addRoundedRect(track, 2, 2);
    p.fillPath(back, theme.textSecondary.color(0.12));
    QPainterPath fill;
    // barFill() may exceed the track: a width of 200 at 1.2 gives 240, cut here to 200. At the
    // minimum of 4 the radius of 2 makes the fill a round dot.
    fill.addRoundedRect(QRectF(0, 0, std::min(SoftwareUpdateCard::barFill(width(), progress_), double(width())), height()), 2, 2);
    p.fillPath(fill, theme.accent.color());
}
