#pragma once

// `--render-widgets [folder]`: renders every widget to PNG files and ends the process.
struct WidgetRenderHarness {
    // False when the command line does not ask for rendering; otherwise never returns.
    static bool runIfRequested(int argc, char** argv);
};
