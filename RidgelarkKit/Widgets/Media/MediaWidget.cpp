/*
 * Shows the current track from the MediaController and passes presses on its three buttons back to
 * it. The texts and the decoded cover are cached and renewed by the controller's signals, while
 * the progress and the play state are read afresh at each paint. tick only asks for a refresh;
 * repainting is left to those signals. paintEvent also registers the tap areas, so a press is
 * matched against the layout last painted. Without a controller the tile still draws, but its
 * buttons have no tap areas.
 */
#include "Widgets/Media/MediaWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Services/Media/MediaController.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Media/MediaContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <optional>
#include <QPainterPath>
#include <cmath>

WidgetMetadata MediaWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("media");
    m.displayName = QStringLiteral("Now Playing");
    m.symbol = sym("play.circle.fill");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(1);
    m.hasSettings = false;
    return m;
}

WidgetDefinition MediaWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<MediaWidgetView>();
    return d;
}

QString MediaWidget::timeText(double seconds)
{
    // 2^63 and more does not fit a signed 64-bit count of seconds.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9223372036854775808.0)
        return QStringLiteral("--:--");
    // Fractions are dropped and hours are not split off: 125.9 gives 2:05 and 3725 gives 62:05.
    const auto whole = static_cast<qint64>(std::trunc(seconds));
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

// When both are empty the result is empty too, and paintEvent then leaves the subtitle line out.
QString MediaWidget::subtitle(const QString& artist, const QString& sourceName)
{
    if (artist.isEmpty())
        return sourceName;
    if (sourceName.isEmpty())
        return artist;
    return artist + QString::fromUtf8(" \u00B7 ") + sourceName;
}

MediaWidgetView::MediaWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                 QWidget* parent)
    : TileView(env, size, std::move(instance), parent), media_(mediaOf(env).media),
      title_(TileText::font(13, QFont::DemiBold), 0.85), subtitle_(TileText::font(11), 0.9)
{
    if (media_) {
        connect(media_, &MediaController::nowPlayingChanged, this, [this] {
            updateTexts();
            update();
        });
        // The source's name is part of the subtitle, so the texts are rebuilt for it as well.
        connect(media_, &MediaController::sourceNameChanged, this, [this] {
            updateTexts();
            update();
        });
        connect(media_, &MediaController::artworkChanged, this, [this] {
            updateCover();
            update();
        });
    }
    // The signals report later changes only, so the state that already exists is fetched once
    // here.
    updateTexts();
    updateCover();
    setTicking(true);
}

void MediaWidgetView::tick(const QDateTime&)
{
    // Only a shown tile polls; a preview and a tile drawn off screen show what is known.
    if (media_ && !isPreview() && isShown())
        media_->refresh();
}

void MediaWidgetView::updateTexts()
{
    const NowPlaying track = media_ ? media_->nowPlaying() : NowPlaying{};
    title_.setText(track.hasInfo ? track.title : QStringLiteral("Nothing playing"));
    // Without a controller, this relies on a default NowPlaying having hasInfo unset, because
    // media_ is dereferenced when it is set.
    subtitle_.setText(track.hasInfo ? MediaWidget::subtitle(track.artist, media_->sourceName()) : QString());
}

void MediaWidgetView::updateCover()
{
    // Cleared first, so the old cover does not outlive its track. Missing artwork and data that
    // cannot be decoded both leave a null image, for which paintEvent draws the note symbol.
    cover_ = QImage();
    if (media_ && media_->artwork())
        cover_ = QImage::fromData(*media_->artwork());
}

QString MediaWidgetView::playSymbol() const
{
    return media_ && media_->nowPlaying().isPlaying ? sym("pause.fill") : sym("play.fill");
}

// A positive duration is also what makes the division in paintEvent valid. Not-a-number values
// fail both comparisons and hide the bar.
bool MediaWidgetView::showsProgress() const
{
    if (!media_)
        return false;
    const NowPlaying& t = media_->nowPlaying();
    return t.duration > 0 && t.elapsed >= 0;
}

void MediaWidgetView::mousePressEvent(QMouseEvent* event)
{
    if (!taps_.tap(event->position()))
        TileView::mousePressEvent(event);
}

void MediaWidgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The areas are added again further down; without clearing, each repaint would pile up more of
    // them and leave old positions active.
    taps_.clear();
    const Theme& t = theme();
    const NowPlaying track = media_ ? media_->nowPlaying() : NowPlaying{};
    const QRectF r = QRectF(rect());

    const bool large = tileSize() == WidgetSize::large;
    double cover = large ? 52 : tileSize() == WidgetSize::wideTall ? 44 : 36;
    const bool progress = showsProgress();
    const double timeRow = large && progress ? 10 : 0;
    // The bar takes 3; on the large tile a gap of 3 and the time row of 10 follow, 16 in all.
    const double progressHeight = progress ? 3 + (timeRow > 0 ? 3 + timeRow : 0) : 0;
    const double transport = 18;
    const int rows = progress ? 3 : 2;
    double gap = 8;
    // A short tile tightens the gaps first, then shrinks the cover.
    auto total = [&] { return cover + progressHeight + transport + gap * (rows - 1); };
    // total() reads the variables by reference, so each call sees the latest gap and cover. A wide
    // tile with progress wants 36 + 3 + 18 + 16 = 73. At a height of 65 the gap drops to 4 and
    // that is enough; at 55 it stops at 3 and the cover shrinks to 28.
    if (total() > r.height())
        gap = std::max(3.0, (r.height() - cover - progressHeight - transport) / (rows - 1));
    if (total() > r.height())
        cover = std::max(20.0, r.height() - progressHeight - transport - gap * (rows - 1));
    // Centres the block. If it is still too tall at the smallest gap and cover, it starts at the
    // top and runs over the bottom edge.
    double y = r.top() + std::max(0.0, (r.height() - total()) / 2);

    // Top row: the cover, then the title and the subtitle.
    const QRectF coverRect(r.left(), y, cover, cover);
    QPainterPath clip;
    clip.addRoundedRect(coverRect, 9, 9);
    if (!cover_.isNull()) {
        p.save();
        p.setClipPath(clip);
        // Scales the cover until it fills the square, and the clip cuts off the rest: 600x400 in a
        // square of 52 becomes 78x52, losing 13 on either side.
        const QSizeF scaled = QSizeF(cover_.size()).scaled(coverRect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(coverRect.center().x() - scaled.width() / 2, coverRect.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, cover_);
        p.restore();
    } else {
        p.fillPath(clip, t.surfaceElevated.color());
        Symbols::paint(p, coverRect, sym("music.note"), t.textSecondary.color(), 16);
    }
    const double textLeft = coverRect.right() + 10;
    const double textWidth = std::max(0.0, r.right() - textLeft);
    const bool withSubtitle = track.hasInfo && !subtitle_.text().isEmpty();
    const double subtitleHeight = withSubtitle ? 2 + subtitle_.height() : 0;
    // A title too wide for its line even at its smallest takes two lines where they fit beside
    // the cover.
    std::optional<TileText::Wrapped> titleLines;
    // A shown text that differs from the full one means the title was shortened. With title lines
    // of 16 and a subtitle block of 15, two lines need 47, which fits a cover of 52 but not one of
    // 44.
    if (title_.shownText(textWidth) != title_.text() && 2 * title_.height() + subtitleHeight <= cover) {
        titleLines = TileText::wrap(title_.text(), title_.font(), textWidth, 2, 0.85);
        // If wrapping yields a single line after all, the ordinary one-line drawing and its height
        // are used.
        if (titleLines->lines.size() < 2)
            titleLines.reset();
    }
    const double titleHeight = titleLines ? titleLines->height() : title_.height();
    double ty = coverRect.center().y() - (titleHeight + subtitleHeight) / 2;
    if (titleLines)
        TileText::drawWrapped(p, QRectF(textLeft, ty, textWidth, titleHeight), *titleLines, t.textPrimary.color());
    else
        title_.draw(p, QRectF(textLeft, ty, textWidth, title_.height()), t.textPrimary.color());
    if (withSubtitle) {
        ty += titleHeight + 2;
        subtitle_.draw(p, QRectF(textLeft, ty, textWidth, subtitle_.height()), t.textSecondary.color());
    }
    y = coverRect.bottom() + gap;

    // The progress bar (and the times on the large tile).
    if (progress) {
        // The elapsed time can run past the duration, so the share is capped to keep the fill
        // inside the bar. 90 of 240 seconds fill 0.375 of it.
        const double fraction = std::min(1.0, track.elapsed / track.duration);
        const QRectF bar(r.left(), y, r.width(), 3);
        p.setPen(Qt::NoPen);
        p.setBrush(t.textSecondary.color(0.2));
        p.drawRoundedRect(bar, 1.5, 1.5);
        const double filled = std::max(0.0, bar.width() * fraction);
        if (filled > 0) {
            p.setBrush(t.accent.color());
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), filled, 3), 1.5, 1.5);
        }
        if (timeRow > 0) {
            const QFont font = TileText::font(8, QFont::Normal, Fonts::Design::rounded);
            // Both times share this one row, kept apart by their alignment.
            const QRectF row(r.left(), bar.bottom() + 3, r.width(), timeRow);
            TileText::drawLine(p, row, MediaWidget::timeText(track.elapsed), font, t.textSecondary.color(),
                               Qt::AlignLeft | Qt::AlignVCenter);
            TileText::drawLine(p, row, MediaWidget::timeText(track.duration), font, t.textSecondary.color(),
                               Qt::AlignRight | Qt::AlignVCenter);
        }
        y += progressHeight + gap;
    }

    // The transport row, centred.
    const double button = transport, spacing = 22;
    // Three buttons of 18 and two gaps of 22 make 98, so the row starts 49 left of the centre.
    const double left = r.center().x() - (3 * button + 2 * spacing) / 2;
    const QString symbols[] = {sym("backward.fill"), playSymbol(), sym("forward.fill")};
    for (int i = 0; i < 3; ++i) {
        const QRectF area(left + i * (button + spacing), y, button, button);
        Symbols::paint(p, area, symbols[i], t.accent.color(), 15);
        // The tap area reaches into the spacing, so a slightly missed press still counts.
        const QRectF tap = area.adjusted(-spacing / 2, -3, spacing / 2, 3);
        // The symbols are drawn even without a controller, but no area is registered, which is why
        // the handlers below can use media_ unchecked.
        if (!media_)
            continue;
        switch (i) {
        case 0: taps_.add(tap, [this] { media_->previousTrack(); }); break;
        case 1: taps_.add(tap, [this] { media_->playPause(); }); break;
        default: taps_.add(tap, [this] { media_->nextTrack(); }); break;
        }
    }
}
