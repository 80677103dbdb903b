#include "Theme/AppStyle.h"
#include "Theme/AppearanceSettings.h"

#include <QImage>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

// The program's menus show their dividers and the state of a checkable item on the dark palette.
TEST(AppStyle, MenuDividersAndCheckBoxesShowOnTheDarkPalette)
{
    AppStyle style;
    const auto contrast = [](const QImage& image, int row, int fromX, int toX, QColor background) {
        int most = 0;
        for (int x = fromX; x < toX; ++x) {
            const QColor c = image.pixelColor(x, row);
            most = std::max(most, std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                      std::abs(c.blue() - background.blue()));
        }
        return most;
    };
    for (bool checked : {false, true}) {
        QMenu menu;
        menu.setStyle(&style);
        menu.setPalette(AppearanceSettings::darkPalette());
        menu.addAction("Settings (Flip)");
        QAction* divider = menu.addSeparator();
        QAction* login = menu.addAction("Launch at Login");
        login->setCheckable(true);
        login->setChecked(checked);
        menu.adjustSize();
        QImage image(menu.size(), QImage::Format_ARGB32);
        menu.render(&image);
        // The empty end of the item's row is the menu's background.
        const QRect item = menu.actionGeometry(login);
        const QColor background = image.pixelColor(item.right() - 3, item.center().y());
        const QRect line = menu.actionGeometry(divider);
        int dividerContrast = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            dividerContrast = std::max(dividerContrast, contrast(image, y, line.left() + 12, line.right() - 12, background));
        EXPECT_GT(dividerContrast, 60) << "the divider stands out from the menu";
        // The check box sits at the start of the item, before its text.
        int boxContrast = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
            boxContrast = std::max(boxContrast, contrast(image, y, item.left() + 2, item.left() + 24, background));
        EXPECT_GT(boxContrast, 120) << (checked ? "checked" : "unchecked") << " box stands out";
    }
}
