#pragma once
// Fixture of window tests: one application for the test program, and for each
// test a temporary current directory and settings location, so no test sees
// another's files or settings.
#include "scriptedservices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quelb::toolkit {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary current directory.
    QString directory() const { return directory_.path(); }

    ScriptedServices services;

private:
    QTemporaryDir directory_;
    QString previousDirectory_;
};

} // namespace quelb::toolkit
