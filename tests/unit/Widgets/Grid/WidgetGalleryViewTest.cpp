/*
 * Checks the widget gallery: its static size and label helpers, the order of its cards, when
 * previews are built, what clicks report, and where the size badge sits. The tests share a fixture
 * that holds the tile context and records the gallery's two signals, plus a maker of definitions
 * whose view factories log their calls. A test that needs layout shows a real gallery and lets
 * events run before it measures or clicks, because card positions and previews come about only
 * then. Clicks are sent as mouse events to the widget under a point, so they pass through the real
 * widget tree.
 */
#include "Widgets/Grid/WidgetGalleryView.h"

#include "Theme/ThemeStore.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "support/SettingsWidgetFakes.h"
#include "support/TestEnvironment.h"
#include "support/Fakes.h"

#include <QAbstractButton>
#include <QGraphicsView>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using S = WidgetSize;

// The kind is a placeholder. Definitions handed to a gallery overwrite it, since card() finds a
// card by its kind.
WidgetMetadata meta(std::vector<WidgetSize> allowed, WidgetSize defaultSize)
{
    WidgetMetadata m;
    m.kind = "k";
    m.allowedSizes = std::move(allowed);
    m.defaultSize = defaultSize;
    return m;
}

struct MadeView {
    QString kind;
    WidgetSize size;
    bool withInstance;
};

// Definitions whose views note how they were made.
std::vector<WidgetDefinition> recordingDefinitions(int count, std::vector<MadeView>* made)
{
    std::vector<WidgetDefinition> list;
    for (int i = 0; i < count; ++i) {
        WidgetDefinition d;
        // Odd entries do not allow wide, so their preview falls to large. Even ones allow wide but
        // are added large, so a preview made at the default size would show up in the log.
        d.metadata = i % 2 ? meta({S::large, S::wideTall, S::huge}, S::large) : meta({S::wide, S::large}, S::large);
        d.metadata.kind = QStringLiteral("kind%1").arg(i);
        d.metadata.displayName = QStringLiteral("Kind %1").arg(i);
        // The lambda keeps the raw pointer and runs later, as cards scroll into view, so the
        // vector must outlive the gallery: declare it first.
        d.makeView = [made, kind = d.metadata.kind](const TileContext&, WidgetSize size,
                                                    const std::optional<WidgetInstance>& instance, QWidget* parent) {
            made->push_back({kind, size, instance.has_value()});
            return new QWidget(parent);
        };
        list.push_back(std::move(d));
    }
    return list;
}

// Handling a show, resize or scroll can post further events, so one pass may not be enough. The
// fixed count also keeps a widget that posts events endlessly from hanging the test.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// A press and release delivered to whatever widget lies under `pos` of `root`.
void clickAt(QWidget* root, QPoint pos)
{
    // childAt gives the innermost child, or null where there is none; then the root itself takes
    // the click. A mouse event that the target ignores is passed by Qt to its parents, which is
    // how a click on a preview can reach its card.
    QWidget* target = root->childAt(pos);
    if (!target)
        target = root;
    const QPointF local = target->mapFrom(root, pos);
    const QPointF global = root->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The buttons argument is the state after the event: left is still held on the press, and
    // nothing is held on the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Member order matters: theme is initialised from defaults and dir. The context and the signal
// handlers point into this object, so it must not be copied and has to outlive the gallery it
// serves.
struct GalleryFixture {
    ScopedDefaults defaults;
    QTemporaryDir dir;
    ThemeStore theme{defaults, dir.filePath("theme.json")};
    ManualScheduler scheduler;
    TileContext env;
    QStringList added;
    int closed = 0;
    GalleryFixture()
    {
        env.themeStore = &theme;
        env.scheduler = &scheduler;
    }
    // Records what the gallery reports.
    void listen(WidgetGalleryView& gallery)
    {
        QObject::connect(&gallery, &WidgetGalleryView::addRequested, [this](const QString& kind) { added << kind; });
        QObject::connect(&gallery, &WidgetGalleryView::closeRequested, [this] { ++closed; });
    }
};

} // namespace

TEST(WidgetGalleryView, PreviewSizeLabelsAndScale)
{
    const struct {
        WidgetMetadata m;
        WidgetSize preview;
        const char* badge;
        const char* sizes;
    } cases[] = {
        // Allows wide but is added large: the wide view is previewed, the badge shows the default.
        {meta({S::wide, S::large, S::wideTall}, S::large), S::wide, "2\u00D72", "2\u00D71 \u00B7 2\u00D72 \u00B7 3\u00D72"},
        {meta({S::large, S::wideTall, S::huge}, S::large), S::large, "2\u00D72", "2\u00D72 \u00B7 3\u00D72 \u00B7 3\u00D73"},
        {meta({S::tall}, S::tall), S::tall, "1\u00D72", "1\u00D72"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WidgetGalleryView::previewSize(c.m), c.preview) << c.sizes;
        EXPECT_EQ(WidgetGalleryView::sizeLabel(c.m.defaultSize), QString::fromUtf8(c.badge));
        EXPECT_EQ(WidgetGalleryView::sizesLine(c.m), QString::fromUtf8(c.sizes));
    }
    // The expected sides follow 86n - 12 for n cells: 74 for one, 160 for two, 246 for three.
    EXPECT_EQ(WidgetGalleryView::tileSize(S::small), QSizeF(74, 74));
    EXPECT_EQ(WidgetGalleryView::tileSize(S::wide), QSizeF(160, 74));
    EXPECT_EQ(WidgetGalleryView::tileSize(S::huge), QSizeF(246, 246));
    // A tile that fits is shown at its size, never enlarged; a larger one shrinks evenly.
    EXPECT_DOUBLE_EQ(WidgetGalleryView::previewScale({154, 84}, {74, 74}), 1.0);
    // Here the width decides: 154/160 is 0.9625, while the height would fit unshrunk. In the next
    // case both sides are too long and the smaller ratio wins, 84/160 = 0.525.
    EXPECT_DOUBLE_EQ(WidgetGalleryView::previewScale({154, 84}, {160, 74}), 154.0 / 160.0);
    EXPECT_DOUBLE_EQ(WidgetGalleryView::previewScale({154, 84}, {160, 160}), 84.0 / 160.0);
}

TEST(WidgetGalleryView, ListsTheRegisteredKindsInRegistryOrder)
{
    SettingsWidgetFakes::registerFixedKinds();
    GalleryFixture f;
    WidgetGalleryView gallery(f.env);
    f.listen(gallery);
    QStringList expected;
    for (const WidgetDefinition& d : WidgetRegistry::definitions())
        expected << d.metadata.kind;
    // Two empty lists would compare equal, so an empty registry must stop the test here.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(gallery.kinds(), expected);
}

TEST(WidgetGalleryView, CardsReportTheirKindAndBuildPreviewsAsTheyScrollIntoView)
{
    GalleryFixture f;
    std::vector<MadeView> made;
    WidgetGalleryView gallery(f.env, recordingDefinitions(12, &made));
    f.listen(gallery);
    // A 380 wide panel in 500 leaves 120, hence the left edge at 60 below. The height of 360 is
    // too small for all twelve cards, which the partial count relies on.
    gallery.resize(500, 360);
    gallery.show();
    settle();

    // The panel keeps its width limit and stays centred.
    EXPECT_EQ(gallery.panelRect(), QRectF(60, 0, 380, 360));

    // Only the cards in view have built a preview: without an instance, wide where allowed.
    const int firstBuilt = gallery.builtPreviewCount();
    EXPECT_GT(firstBuilt, 0);
    EXPECT_LT(firstBuilt, 12);
    EXPECT_EQ(static_cast<int>(made.size()), firstBuilt);
    for (const MadeView& m : made) {
        EXPECT_FALSE(m.withInstance) << m.kind.toStdString();
        // The last digit is enough: kind10 and kind11 end in 0 and 1, with the same parity as
        // their index.
        const bool odd = m.kind.back().digitValue() % 2;
        EXPECT_EQ(m.size, odd ? S::large : S::wide) << m.kind.toStdString();
    }
    auto* scroll = gallery.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Jumps to the end without stops, so cards between the first and last view must have their
    // previews built too.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(gallery.builtPreviewCount(), 12);
    EXPECT_EQ(made.size(), 12u); // each preview is built once

    // A click on the preview reaches the card; a second click reports the kind again.
    scroll->verticalScrollBar()->setValue(0);
    // The card moves with the scroll position, so its place in the gallery is taken only after
    // this has settled.
    settle();
    QAbstractButton* card = gallery.card("kind1");
    ASSERT_NE(card, nullptr);
    const QPoint previewCentre = card->mapTo(&gallery, QPoint(card->width() / 2, 50));
    clickAt(&gallery, previewCentre);
    clickAt(&gallery, previewCentre);
    EXPECT_EQ(f.added, (QStringList{"kind1", "kind1"}));
    EXPECT_EQ(f.closed, 0);

    clickAt(&gallery, gallery.closeButton()->mapTo(&gallery, gallery.closeButton()->rect().center()));
    EXPECT_EQ(f.closed, 1);
    // Closing must not count as a request to add: the two entries are those of the earlier clicks.
    EXPECT_EQ(f.added.size(), 2);
    EXPECT_EQ(gallery.closeButton()->toolTip(), "Close");
}

// The size badge never covers a preview's tile, whose own marks (an edit pencil, a count) sit in
// its top-trailing corner: for every preview shape, where the area leaves room beside the tile
// and where it does not.
TEST(WidgetGalleryView, TheSizeBadgeLeavesEveryPreviewTileClear)
{
    GalleryFixture f;
    std::vector<MadeView> made;
    std::vector<WidgetDefinition> defs = recordingDefinitions(0, &made);
    // Only the first element names its type; the other braces are converted to that same pair.
    for (const auto& [allowed, defaultSize] : {std::pair{std::vector<WidgetSize>{S::wide, S::large}, S::wide},
                                               {{S::small}, S::small},
                                               {{S::tall}, S::tall},
                                               {{S::large, S::huge}, S::large},
                                               {{S::wideTall}, S::wideTall},
                                               {{S::banner}, S::banner}}) {
        WidgetDefinition d;
        d.metadata = meta(allowed, defaultSize);
        // Naming each kind after its preview shape also labels the failures. The shapes must stay
        // distinct, or two cards would share one kind and the lookup would be ambiguous.
        d.metadata.kind = toString(WidgetGalleryView::previewSize(d.metadata));
        d.metadata.displayName = d.metadata.kind;
        d.makeView = [](const TileContext&, WidgetSize, const std::optional<WidgetInstance>&, QWidget* parent) {
            return new QWidget(parent);
        };
        defs.push_back(d);
    }
    WidgetGalleryView gallery(f.env, defs);
    // Nothing is scrolled in this test, so the height has to bring every card into view for its
    // preview to be built.
    gallery.resize(500, 2000);
    gallery.show();
    settle();
    for (const WidgetDefinition& d : defs) {
        const std::string where = d.metadata.kind.toStdString();
        QAbstractButton* card = gallery.card(d.metadata.kind);
        ASSERT_NE(card, nullptr) << where;
        auto* preview = card->findChild<QGraphicsView*>();
        ASSERT_NE(preview, nullptr) << where;
        QWidget* badge = nullptr;
        // The badge is recognised by its traits: a direct child that lets mouse events through and
        // is not a graphics view. The last match wins, so another such child added to the card
        // could be mistaken for it.
        for (QWidget* w : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != preview && w->testAttribute(Qt::WA_TransparentForMouseEvents) && !qobject_cast<QGraphicsView*>(w))
                badge = w;
        ASSERT_NE(badge, nullptr) << where;
        const QSizeF tile = WidgetGalleryView::tileSize(WidgetGalleryView::previewSize(d.metadata));
        // The tile starts at the scene's origin. The mapped polygon is in viewport coordinates,
        // which is why the next line maps from the viewport and not from the view, whose frame
        // could shift it.
        const QRect inView = preview->mapFromScene(QRectF(QPointF(0, 0), tile)).boundingRect();
        const QRect tileOnCard(preview->viewport()->mapTo(card, inView.topLeft()), inView.size());
        // The tile is shrunk by a pixel on each side, so rounding or a mere touch does not count
        // as covering. The containment check below allows a pixel the other way.
        EXPECT_FALSE(tileOnCard.adjusted(1, 1, -1, -1).intersects(badge->geometry()))
            << where << ": tile " << tileOnCard.x() << "," << tileOnCard.y() << " " << tileOnCard.width() << "x"
            << tileOnCard.height() << ", badge " << badge->x() << "," << badge->y();
        EXPECT_TRUE(preview->geometry().adjusted(-1, -1, 1, 1).contains(tileOnCard)) << where << ": the tile shows whole";
    }
}
