#pragma once

// Process entry: the render mode when asked for, otherwise the notch application.
struct RidgelarkApp {
    // Runs the program; returns the process status.
    static int run(int argc, char** argv);
    // The build's short version string, or "dev" when the build has none.
    static const char* versionString();
};
