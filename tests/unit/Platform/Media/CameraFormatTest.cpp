/*
 * Checks, case by case, which of a camera's formats lowQualityFormat picks, or that it picks none.
 */
#include "Platform/Media/Camera.h"

#include <gtest/gtest.h>

namespace {

CameraFormat format(int w, int h, float fps = 30)
{
    return CameraFormat{QSize(w, h), fps};
}

// List order must not decide: 352x288 wins although it stands last, and at 320x240 the 30 fps
// format wins although the 15 fps one comes first. For 400x200 the height of 200 is below 240.
TEST(CameraFormat, LowQualityIsTheSmallestFromQvga)
{
    const struct {
        const char* name;
        std::vector<CameraFormat> formats;
        std::optional<CameraFormat> chosen;
    } cases[] = {
        {"smallest at or above 320x240",
         {format(1280, 720), format(160, 120), format(640, 480), format(352, 288)},
         format(352, 288)},
        {"exactly 320x240", {format(640, 480), format(320, 240)}, format(320, 240)},
        {"wide enough but too low", {format(400, 200), format(800, 600)}, format(800, 600)},
        {"same size: the faster one", {format(320, 240, 15), format(320, 240, 30)}, format(320, 240, 30)},
        {"nothing large enough", {format(160, 120), format(176, 144)}, std::nullopt},
        {"no formats", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lowQualityFormat(c.formats), c.chosen) << c.name;
}

} // namespace
