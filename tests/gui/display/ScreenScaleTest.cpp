// The GUI scale factor: the screen file, the touch factor and the atomic rewrite of the file.
#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include "DisplayFixture.h"
#include "core/utils/SystemPaths.h"
#include "gui/display/ScreenScale.h"
#include "settings/EcsSettings.h"

using korvel::ecs::AtomicWriter;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::ScreenScale;
using korvel::ecs::settings::EcsSettings;

namespace {

// Drives ScreenScale through its public calls and checks three results together: the values in
// memory, the bytes of the screen file and the log. The fixture points the system paths at a file
// in the temporary directory, so a test first writes that file, then calls make() and
// initializeScreen(), and after that changes factor, DPI or touch setting. The expected scale is
// dpi / 85 * factor, times 1.15 on a touch screen, held between the class limits. Signal spies are
// attached after the start where a test counts later changes.
class ScreenScaleTest : public displaytest::LoggedTest
{
protected:
    // The touch setting goes into the settings before the object exists, without being saved, so
    // initializeScreen() already sees it. ScreenScale gets a function for the settings, not a
    // pointer; the null case is tested with a function of its own.
    std::unique_ptr<ScreenScale> make(bool touch)
    {
        m_settings.get()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, touch, false);
        return std::make_unique<ScreenScale>(nullptr, [this] { return m_settings.get(); });
    }
    QString path() const { return tmp("graphic.json"); }
    QJsonObject fileObject() const { return QJsonDocument::fromJson(displaytest::readBytes(path())).object(); }
    // Copies the paths in force and replaces the screen file alone, so that other system paths
    // stay as they were.
    static SystemPaths screenFileAt(const QString& path)
    {
        SystemPaths paths = SystemPaths::current();
        paths.screenFile = path;
        return paths;
    }

    // Declared before m_settings, so the redirected path is in force while the settings are built
    // and until they are destroyed. path() can be called here because the temporary directory
    // belongs to the base class, which is constructed first.
    const ScopedSystemPaths m_paths{screenFileAt(path())};
    displaytest::StandaloneSettings m_settings;
};

// Each field of the file is judged by itself: with a DPI of 96.5 and a factor of 1.2 the DPI falls
// back to 85 while the 1.2 is kept. The screen's own DPI is expected just where the file is
// absent; an unreadable file gives 85 and 0.8.
TEST_F(ScreenScaleTest, InitializeReadsTheScreenFileOrTheScreen)
{
    const double screenDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    struct Case
    {
        const char* name;
        bool exists;
        QByteArray file;
        bool touch;
        double dpi, factor;
    } cases[] = {
        {"no file", false, {}, false, screenDpi, 0.8},
        {"dpi too small, factor zero", true, R"({"dpi":1,"screenFactor":0})", false, 85, 0.8},
        {"fractional dpi", true, R"({"dpi":96.5,"screenFactor":1.2})", false, 85, 1.2},
        {"not JSON", true, "dpi=120", false, 85, 0.8},
        {"empty file", true, "", false, 85, 0.8},
        {"text after a NUL byte", true, QByteArray(R"({"dpi":120,"screenFactor":1.5})") + '\0' + "junk", false, 120,
         1.5},
        {"touch", true, R"({"dpi":85,"screenFactor":1.0})", true, 85, 1.0},
        {"values of the wrong type", true, R"({"dpi":"120","screenFactor":-1})", false, 85, 0.8},
        // Beyond any screen: would make every size of the interface undrawable.
        {"huge values", true, R"({"dpi":34000000,"screenFactor":1e308})", false, 85, 0.8},
        {"tiny factor", true, R"({"dpi":96,"screenFactor":1e-300})", false, 96, 0.8},
        {"largest accepted", true, R"({"dpi":1200,"screenFactor":10})", false, 1200, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, so that a case without a file really starts without
        // one.
        QFile::remove(path());
        if (c.exists)
            displaytest::writeBytes(path(), c.file);
        m_logger->clear();
        auto screen = make(c.touch);
        screen->initializeScreen();
        EXPECT_DOUBLE_EQ(screen->dpi(), c.dpi);
        EXPECT_DOUBLE_EQ(screen->screenFactor(), c.factor);
        // For dpi 120 and factor 1.5 without touch this is 120 / 85 * 1.5, about 2.118. The clamp
        // matters for a row such as 1200 and 10, whose product is about 141.
        EXPECT_NEAR(screen->scaleFactor(),
                    std::clamp(c.dpi / 85 * c.factor * (c.touch ? 1.15 : 1), ScreenScale::kMinScaleFactor,
                               ScreenScale::kMaxScaleFactor),
                    1e-12);
        EXPECT_EQ(screen->scaleBarRightBorderPos(), int(std::ceil(0.03937 * c.dpi * 4.5)));
        // The line must appear exactly when the file is absent: broken content must not be
        // reported as a missing file.
        EXPECT_EQ(logged("graphic.json not found", 0), !c.exists);
        for (const char* label : {"Initializing view:", "Screen width:", "Screen height:", "Screen proportion:",
                                  "Screen DPI:", "Scale factor:"})
            EXPECT_TRUE(logged(label, 0)) << label;
        EXPECT_EQ(countLogged("nullptr"), 0);
    }
}

TEST_F(ScreenScaleTest, ScaleBarBorderIsFourAndAHalfMillimetres)
{
    // At 85 DPI the border is 0.03937 * 85 * 4.5 = 15.06, rounded up to 16. At 200 DPI the same
    // formula would give 36, so the second check would notice a recalculation.
    displaytest::writeBytes(path(), R"({"dpi":85})");
    auto screen = make(false);
    QSignalSpy border(screen.get(), &ScreenScale::scaleBarRightBorderPosChanged);
    screen->initializeScreen();
    EXPECT_EQ(screen->scaleBarRightBorderPos(), 16);
    ASSERT_EQ(border.count(), 1);
    // Only the start sets it: a later DPI change leaves it.
    screen->setDpi(200);
    EXPECT_EQ(screen->scaleBarRightBorderPos(), 16);
    EXPECT_EQ(border.count(), 1);
}

// Builds the object directly, as make() would supply settings. With 85 DPI and factor 1.0 the
// result 1.0 shows that the missing settings count as no touch screen, and the problem is still
// logged.
TEST_F(ScreenScaleTest, WithoutApplicationSettingsTheTouchFactorIsOne)
{
    displaytest::writeBytes(path(), R"({"dpi":85,"screenFactor":1.0})");
    ScreenScale screen(nullptr, [] { return nullptr; });
    screen.initializeScreen();
    EXPECT_DOUBLE_EQ(screen.scaleFactor(), 1.0);
    EXPECT_TRUE(logged("ecsSettings is nullptr", 4));
}

TEST_F(ScreenScaleTest, ChangingFactorOrDpiRewritesTheFileAndRecomputes)
{
    displaytest::writeBytes(path(), R"({"dpi":85,"screenFactor":0.8})");
    auto screen = make(true);
    screen->initializeScreen();
    // The spies come after the start, so the signals of initializeScreen() are not in the counts
    // below.
    QSignalSpy scale(screen.get(), &ScreenScale::scaleFactorChanged);
    QSignalSpy dpi(screen.get(), &ScreenScale::dpiChanged);

    // An equal value writes nothing and says nothing.
    QFile::remove(path());
    // 0.8 + 1e-15 is a different double from 0.8, so this needs a comparison with a tolerance. As
    // the file was just removed, a needless write would bring it back.
    screen->setScreenFactor(0.8 + 1e-15);
    screen->setDpi(85);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(scale.count(), 0);
    EXPECT_EQ(dpi.count(), 0);

    // The file is gone at this point, so both fields must be written from memory, not merged into
    // old content. The scale becomes 85 / 85 * 1.0 * 1.15.
    screen->setScreenFactor(1.0);
    EXPECT_DOUBLE_EQ(screen->scaleFactor(), 1.15);
    EXPECT_EQ(fileObject(), (QJsonObject{{"dpi", 85.0}, {"screenFactor", 1.0}}));
    // Looks at the raw bytes because comparing parsed objects says nothing about layout or key
    // order.
    EXPECT_TRUE(displaytest::readBytes(path()).contains("\n    \"dpi\""));  // indented, dpi first
    EXPECT_EQ(dpi.count(), 0);

    screen->setDpi(170);
    ASSERT_EQ(dpi.count(), 1);
    EXPECT_DOUBLE_EQ(dpi.at(0).at(0).toDouble(), 170);
    EXPECT_DOUBLE_EQ(screen->scaleFactor(), 2.3);
    EXPECT_EQ(fileObject(), (QJsonObject{{"dpi", 170.0}, {"screenFactor", 1.0}}));
    // One signal for the factor and one for the DPI; the equal values before them added none.
    EXPECT_EQ(scale.count(), 2);
}

TEST_F(ScreenScaleTest, ValuesNoScreenHasAreRefusedAndTheOldOnesKept)
{
    displaytest::writeBytes(path(), R"({"dpi":96,"screenFactor":1.0})");
    auto screen = make(false);
    screen->initializeScreen();
    const QByteArray before = displaytest::readBytes(path());
    // NaN needs its own entry: every ordered comparison with it is false, so a check that only
    // looks for values below or above the range would let it through.
    for (double dpi : {0.0, 1.0, 1e9, qInf(), qQNaN()})
        screen->setDpi(dpi);
    for (double factor : {0.0, -1.0, 1e-300, 1e308, qInf(), qQNaN()})
        screen->setScreenFactor(factor);
    EXPECT_DOUBLE_EQ(screen->dpi(), 96);
    EXPECT_DOUBLE_EQ(screen->screenFactor(), 1.0);
    EXPECT_DOUBLE_EQ(screen->scaleFactor(), 96.0 / 85);
    // The file was written without indentation, so even a rewrite of the same values would change
    // its bytes.
    EXPECT_EQ(displaytest::readBytes(path()), before);
    // Five DPI values and six factors, each refused with a line of its own.
    EXPECT_EQ(countLogged("refused"), 11);
}

TEST_F(ScreenScaleTest, AnUnwritableFileKeepsTheScale)
{
    // The inner override takes effect before the object is made and lasts for this test. The
    // parent directory does not exist, so the file cannot be created there.
    const ScopedSystemPaths missingDir(screenFileAt(tmp("missing-dir/graphic.json")));
    auto screen = make(false);
    screen->setScreenFactor(1.0);
    EXPECT_TRUE(logged("graphic.json", 4));
    EXPECT_DOUBLE_EQ(screen->screenFactor(), 1.0);
    EXPECT_DOUBLE_EQ(screen->scaleFactor(), 1.0);  // the initial value, not recomputed
    EXPECT_FALSE(QFileInfo::exists(tmp("missing-dir")));
}

TEST_F(ScreenScaleTest, AFailedWriteKeepsTheOldFile)
{
    const QByteArray before = R"({"dpi":85,"screenFactor":0.8})";
    displaytest::writeBytes(path(), before);
    auto screen = make(false);
    screen->initializeScreen();
    // Fails the writer at two different steps. The factor goes from 0.8 to 0.9 and then 1.0 in
    // memory, while the file keeps its 0.8 throughout.
    for (const AtomicWriter::Step step : {AtomicWriter::Step::Write, AtomicWriter::Step::Commit}) {
        SCOPED_TRACE(static_cast<int>(step));
        m_logger->clear();
        screen->writer().setFault(AtomicWriter::failAt(step));
        screen->setScreenFactor(screen->screenFactor() + 0.1);
        EXPECT_TRUE(logged("Failed to save screenFactor", 4));
        EXPECT_EQ(displaytest::readBytes(path()), before);
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // show.
        EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"graphic.json"});
        // The operator's value holds for this run.
        EXPECT_DOUBLE_EQ(screen->scaleFactor(), screen->screenFactor());
    }
}

TEST_F(ScreenScaleTest, TouchNotificationsRecomputeAndNeverCompound)
{
    displaytest::writeBytes(path(), R"({"dpi":85,"screenFactor":1.0})");
    auto screen = make(false);
    screen->initializeScreen();
    ASSERT_DOUBLE_EQ(screen->scaleFactor(), 1.0);
    EcsSettings* ecs = m_settings.get()->ecsSettings();
    // The test makes this connection itself; from here on a change of the setting reaches the
    // scale through the signal.
    QObject::connect(ecs, &EcsSettings::settingChanged, screen.get(), &ScreenScale::onEcsSettingChanged);

    // The repeated true is the point: multiplying the current scale instead of starting again from
    // DPI and factor would give 1.15 * 1.15 = 1.3225.
    const struct
    {
        bool touch;
        double scale;
    } steps[] = {{true, 1.15}, {true, 1.15}, {false, 1.0}, {false, 1.0}, {true, 1.15}};
    for (const auto& step : steps) {
        ecs->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, step.touch, false);
        EXPECT_DOUBLE_EQ(screen->scaleFactor(), step.scale);
    }
    // Other keys leave the scale alone.
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2, false);
    EXPECT_DOUBLE_EQ(screen->scaleFactor(), 1.15);
}

}  // namespace
