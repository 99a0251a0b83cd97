#pragma once
// The application the window benchmarks draw in: headless unless the
// environment names a platform.
#include "fonts.h"

#include <QApplication>

#include <memory>
#include <string>

namespace quelb::bench {

inline std::unique_ptr<QApplication> offscreenApplication(const char *name)
{
    // QApplication keeps references to its arguments for its whole life.
    static std::string program;
    static int argc = 1;
    static char *argv[] = {nullptr, nullptr};
    program = name;
    argv[0] = program.data();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto application = std::make_unique<QApplication>(argc, argv);
    toolkit::ChooseFonts();
    return application;
}

} // namespace quelb::bench
