#include "App/RidgelarkApp.h"

int main(int argc, char** argv)
{
    return RidgelarkApp::run(argc, argv);
}
