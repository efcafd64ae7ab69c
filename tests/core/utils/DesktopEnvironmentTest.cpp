// The display's credential across the console's own home: where the desktop named none, the one
// in its home (libxcb's default) is named, so that the X server still takes the connection, but
// only a regular file: a pipe there would hold the application's constructor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include "core/utils/DesktopEnvironment.h"

namespace desktop = korvel::ecs::desktop;

namespace {

TEST(DesktopEnvironmentTest, TheDisplaysCredentialIsNamedFromTheDesktopsHomeWhenARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string desktopHome = QFile::encodeName(dir.path()).toStdString();
    const std::string credential = desktopHome + "/.Xauthority";
    enum class Found { Regular, Pipe, Missing };
    const struct
    {
        const char* name;
        Found found;
        std::optional<std::string> named;  // XAUTHORITY as the desktop set it
        std::optional<std::string> after;
    } cases[] = {
        {"named by the desktop", Found::Regular, std::string("/run/user/1/xauth"), std::string("/run/user/1/xauth")},
        {"a regular file in the home", Found::Regular, std::nullopt, credential},
        {"a pipe in the home", Found::Pipe, std::nullopt, std::nullopt},
        {"none in the home", Found::Missing, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(credential));
        if (c.found == Found::Regular) {
            QFile file(QString::fromStdString(credential));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else if (c.found == Found::Pipe) {
            ASSERT_EQ(::mkfifo(credential.c_str(), 0600), 0);
        }
        std::map<std::string, std::optional<std::string>> environment = {{"HOME", desktopHome},
                                                                         {"XAUTHORITY", c.named}};
        desktop::apply(
            "/console/home",
            [&](const char* name) {
                const auto it = environment.find(name);
                return it == environment.end() ? std::nullopt : it->second;
            },
            [&](const char* name, const std::optional<std::string>& value) { environment[name] = value; });
        EXPECT_EQ(environment["XAUTHORITY"], c.after);
        EXPECT_EQ(environment["HOME"], std::optional<std::string>("/console/home"));
    }
}

}  // namespace
