#pragma once
// Shared by every test program.
#include <QColor>
#include <QString>
#include <QFileInfo>
#include <QStringList>

namespace testsupport {

// Every warning Qt (and QML) printed since the last take(); test main installs the handler.
QStringList takeQtWarnings();

// The repository's root and the shared real-data folder beside it ("" when absent).
QString sourceDir();
QString sharedDataDir();

// Colours as a rendered picture gives them: each channel within `tolerance` of the other's.
bool similarColour(const QColor& a, const QColor& b, int tolerance = 8);
// The contrast ratio of two colours (1 to 21), from their relative luminance in sRGB.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace testsupport

// Skips the current test with a message when the shared data folder is not there.
#define REQUIRE_SHARED_DATA(relative)                                                                                  \
    do {                                                                                                               \
        if (::testsupport::sharedDataDir().isEmpty() ||                                                                \
            !QFileInfo::exists(::testsupport::sharedDataDir() + "/" + (relative)))                                     \
            GTEST_SKIP() << "shared data not found: ../shared/data/" << (relative);                                    \
    } while (0)
