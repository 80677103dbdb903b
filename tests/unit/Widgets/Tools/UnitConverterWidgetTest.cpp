/*
 * Tests the unit converter view in its two layouts: the large one with category chips, unit menus
 * and a summary line, and the wide one with a single category button and a swap button. Each
 * layout test keeps one view throughout, so its steps build on the category, units and input left
 * by the steps before. Clicks are sent to rectangles the view reports, and results are read from
 * its number label and converter.
 */
#include "Widgets/Tools/UnitConverterWidget.h"

#include "Theme/RollingNumber.h"
#include "Widgets/Grid/GridMetrics.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

WidgetInstance converterInstance(WidgetSize size)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QStringLiteral("unit_converter");
    i.size = size;
    return i;
}

// Builds the view at the size of a tile's content, 16 less than the tile each way, and shows it
// before returning so that its rectangles can be used for clicks. The caller owns the view.
std::unique_ptr<UnitConverterView> makeView(WidgetSize size)
{
    auto view = std::make_unique<UnitConverterView>(TileContext{}, size, converterInstance(size));
    view->resize((GridMetrics::tileSize(size) - QSizeF(16, 16)).toSize());
    view->show();
    return view;
}

// Delivers the press and the release directly to the widget, so the view has handled both when
// this returns.
void click(QWidget* target, QPointF local)
{
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST(UnitConverterWidget, Descriptor)
{
    const WidgetDefinition d = UnitConverterWidget::definition();
    EXPECT_EQ(d.metadata.kind, QStringLiteral("unit_converter"));
    EXPECT_EQ(d.metadata.displayName, QStringLiteral("Unit Converter"));
    EXPECT_EQ(d.metadata.symbol, QStringLiteral("arrow.left.arrow.right"));
    EXPECT_EQ(d.metadata.allowedSizes, (std::vector<WidgetSize>{WidgetSize::wide, WidgetSize::large}));
    EXPECT_EQ(d.metadata.defaultSize, WidgetSize::large);
    EXPECT_FALSE(d.hasSettingsView());
}

// The large tile: initial state, typing, clearing, a chip and a unit menu.
TEST(UnitConverterWidget, LargeTile)
{
    auto view = makeView(WidgetSize::large);
    EXPECT_FALSE(view->isWide());
    EXPECT_EQ(view->input()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->result()->text(), QStringLiteral("0.0010"));
    EXPECT_EQ(UnitConverterWidget::summary(view->converter()), QStringLiteral("1 m = 0.0010 km"));
    EXPECT_EQ(view->chipRects().size(), 4u);
    EXPECT_FALSE(view->summaryRect().isEmpty());
    for (const QRectF& chip : view->chipRects())
        EXPECT_TRUE(QRectF(view->rect()).contains(chip));

    // Blank input and a typed 0 are different states: blank still shows a zero result but has no
    // summary line, while 0 is a number and brings the line back.
    view->input()->setText(QString());
    EXPECT_EQ(view->result()->text(), QStringLiteral("0.0000"));
    EXPECT_TRUE(view->summaryRect().isEmpty()); // the summary line goes with the number
    view->input()->setText(QStringLiteral("0"));
    EXPECT_FALSE(view->summaryRect().isEmpty());

    click(view.get(), view->chipRects()[2].center()); // "Temp"
    EXPECT_EQ(view->converter().category, ConversionCategory::temperature);
    // Passing false builds the menu for the target unit: triggering its third entry below changes
    // the result to Kelvin and leaves Celsius as the source. The unique_ptr deletes the menu,
    // which is never opened on screen.
    std::unique_ptr<QMenu> menu(view->buildUnitMenu(false, nullptr));
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << action->text();
        EXPECT_FALSE(action->isCheckable());
    }
    EXPECT_EQ(items, (QStringList{"Celsius", "Fahrenheit", "Kelvin"}));
    menu->actions()[2]->trigger();
    // The input is still the 0 typed above, and 0 °C is 273.15 K.
    EXPECT_EQ(view->result()->text(), QStringLiteral("273.15"));
    EXPECT_EQ(UnitConverterWidget::summary(view->converter()), QStringLiteral("0 \u00B0C = 273.15 K"));

    // A chip of the selected category still resets the units.
    click(view.get(), view->chipRects()[2].center());
    EXPECT_EQ(view->converter().toUnit, 1);
}

// The wide tile: the category button steps through all four and back, each time with the
// first two units; swap twice turns a full turn and restores the units.
TEST(UnitConverterWidget, WideTile)
{
    auto view = makeView(WidgetSize::wide);
    ASSERT_TRUE(view->isWide());
    // The chips and the unit menus belong to the large layout, so here their rectangles are empty.
    EXPECT_TRUE(view->chipRects().empty());
    EXPECT_TRUE(view->fromMenuRect().isEmpty());
    EXPECT_EQ(view->result()->text(), QStringLiteral("0.0010"));
    // The input stays 1 throughout. The decimals shown depend on the size of the result: four for
    // 0.6214 and 0.0010, two for 2.20 and 33.80, one for the 1000.0 after the swap below.
    const struct {
        ConversionCategory category;
        const char* symbol;
        const char* result;
    } steps[] = {
        {ConversionCategory::weight, "scalemass", "2.20"},
        {ConversionCategory::temperature, "thermometer.medium", "33.80"},
        {ConversionCategory::speed, "gauge.with.dots.needle.33percent", "0.6214"},
        {ConversionCategory::length, "ruler", "0.0010"},
    };
    // The view starts on length, so the fourth click wraps round to it.
    for (const auto& step : steps) {
        click(view.get(), view->categoryButtonRect().center());
        EXPECT_EQ(view->converter().category, step.category);
        EXPECT_EQ(UnitConverterWidget::symbol(view->converter().category), step.symbol);
        EXPECT_EQ(view->converter().fromUnit, 0);
        EXPECT_EQ(view->converter().toUnit, 1);
        EXPECT_EQ(view->result()->text(), step.result);
    }
    // Swapping turns metres to kilometres into kilometres to metres, so the same input of 1 now
    // gives 1000.0.
    click(view.get(), view->swapRect().center());
    EXPECT_EQ(view->result()->text(), QStringLiteral("1000.0"));
    click(view.get(), view->swapRect().center());
    // The rotation adds up over swaps instead of returning to 0, even though the units are back
    // where they began.
    EXPECT_EQ(view->converter().swapRotation, 360);
    EXPECT_EQ(view->converter().fromUnit, 0);
    EXPECT_EQ(view->converter().toUnit, 1);
    // The result column stays clear of the category button.
    EXPECT_LE(view->result()->geometry().right(), view->categoryButtonRect().left());
}

} // namespace
