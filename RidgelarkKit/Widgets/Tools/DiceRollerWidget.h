#pragma once
// The dice roller tile ("dice"): one to four six-sided dice that spin and hop when rolled, their
// sum, and on the large tile a count picker and the totals of the latest rolls. Nothing is kept.
#include "Theme/Spring.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantAnimation>
#include <functional>
#include <memory>

#include "Platform/Time/Scheduler.h"
#include "Platform/Core/SecureRandom.h"

// The roll sequence and its state. Rolls run on the given scheduler: the new faces show 0.45 s
// after the start and the roll ends 0.15 s later. Pending steps belong to the roller and are
// cancelled with it.
class DiceRoller : public QObject {
    Q_OBJECT
public:
    struct Roll {
        int total = 0;
        QList<int> values;
        bool operator==(const Roll&) const = default;
    };
    // Gives one face, 1 to 6.
    using Faces = std::function<int()>;
    static constexpr int kHistoryLimit = 10;

    DiceRoller(Scheduler& scheduler, Faces faces, QObject* parent = nullptr);

    const QList<int>& dice() const { return dice_; }
    int diceCount() const { return diceCount_; }
    bool isRolling() const { return rolling_; }
    const QList<double>& rollRotation() const { return rotation_; }
    const QList<double>& bounceOffset() const { return bounce_; }
    const QList<Roll>& history() const { return history_; }
    int total() const;

    // Starts a roll unless one is under way.
    void rollDice();
    // Sets the number of dice (1 to 4) and draws new faces at once; honoured during a roll.
    void setDiceCount(int count);

    // The pip positions of a face in units of 1.8 pip diameters from the centre (y downwards);
    // any value but 1 to 6 gives the centre pip.
    static QList<QPointF> pipPositions(int face);
    // A uniform face drawn from `random`.
    static int face(RandomSource& random);

signals:
    // The state changed.
    void changed();

private:
    void land(const QList<int>& drawn);

    Scheduler& scheduler_;
    Faces faces_;
    QList<int> dice_{6};
    int diceCount_ = 1;
    bool rolling_ = false;
    QList<double> rotation_{0};
    QList<double> bounce_{0};
    QList<Roll> history_;
    std::unique_ptr<ScheduledWork> step_;
};

struct DiceRollerWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class DiceRollerView : public TileView {
    Q_OBJECT
public:
    DiceRollerView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                   QWidget* parent = nullptr);
    ~DiceRollerView() override;

    DiceRoller& roller() { return *roller_; }
    const TileTaps& taps() const { return taps_; }
    // What the last paint placed: each die's body and each text's box (controls are in taps()).
    const QList<QRectF>& paintedDice() const { return paintedDice_; }
    const QList<QRectF>& paintedTexts() const { return paintedTexts_; }
    // Die side length on the large tile for a count, where the tile has the room; smaller dice
    // where the row or the column would not fit otherwise.
    static double largeDieSize(int count) { return count <= 2 ? 42 : 32; }
    // The large tile's header: its top, and the room between the last count button and the edge.
    static constexpr double kLargeHeaderTop = 2;
    static constexpr double kLargeButtonsMargin = 3;
    // Paints one die of side `s` centred on `centre`, spun by `degrees` about its diagonal.
    static void paintDie(QPainter& p, const QPointF& centre, double s, int face, double degrees);
    // The total as drawn: it counts to a new sum along a spring while the tile is shown.
    int shownTotal() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void disappeared() override;

private:
    void onChanged();
    double shownRotation(int i) const;
    double shownBounce(int i) const;

    std::unique_ptr<DiceRoller> roller_;
    TileTaps taps_;
    QList<QRectF> paintedDice_;
    QList<QRectF> paintedTexts_;
    // Drawn motion: the spin runs over 0.5 s, the hop follows the roll's steps.
    QVariantAnimation spin_;
    QVariantAnimation hop_;
    double hopFrom_ = 0;
    double hopTo_ = 0;
    double total_ = 0; // the drawn total, between the old sum and the new one while it counts
    int countTo_ = 0;
    SpringAnimator totalSpring_{env().appearance};
};
