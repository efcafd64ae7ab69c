// Pictures written as files: encoded by the name's extension, written whole or not at all.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/KillWhenHeld.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/ImageFile.h"

using korvel::ecs::AtomicWriter;
using korvel::ecs::writeImage;

namespace {

QImage imageFileTestPicture(int width, int height, bool noisy)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Noise does not compress: a screen-sized picture then takes many writes.
    if (noisy)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, QRandomGenerator::global()->generate());
    return picture;
}

}  // namespace

TEST(ImageFile, EncodedByTheExtensionOrRefusedWithNothingWritten)
{
    const struct
    {
        const char* name;
        bool picture;
        bool written;
        const char* error;
    } cases[] = {
        {"shot.png", true, true, ""},
        {"shot.jpg", true, true, ""},
        {"shot.bmp", true, true, ""},
        {"shot.PNG", true, true, ""},
        {"shot.png", false, false, "no picture to write"},
        {"shot.xyz", true, false, "picture not encoded"},
        {"shot", true, false, "picture not encoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.picture ? "" : " (null picture)"));
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        const auto result =
            writeImage(AtomicWriter(), path, c.picture ? imageFileTestPicture(40, 30, false) : QImage());
        EXPECT_EQ(result.ok, c.written) << result.error.toStdString();
        EXPECT_TRUE(*c.error ? result.error.startsWith(c.error) : result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(QFileInfo::exists(path), c.written);
        if (c.written) {
            EXPECT_EQ(QImage(path).size(), QSize(40, 30));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.written ? 1 : 0)
            << "no temporary left";
    }
}

// A kill at any step of the write (the console switched off while a screenshot is written)
// leaves the earlier picture or none at the name, never part of the new one.
TEST(ImageFile, AKillAtEachStepLeavesTheEarlierPictureOrNone)
{
    const QImage screen = imageFileTestPicture(1920, 1080, true);
    const QImage earlier = imageFileTestPicture(16, 9, false);
    for (const auto step : {AtomicWriter::Step::Open, AtomicWriter::Step::Write, AtomicWriter::Step::Commit}) {
        for (const bool hadOne : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(step)) + (hadOne ? " over an earlier picture" : ""));
            QTemporaryDir dir;
            const QString path = dir.filePath("240305,140308,250.png");
            if (hadOne) {
                ASSERT_TRUE(earlier.save(path));
            }
            const bool killed = testsupport::killWhenHeld([&](const std::function<void()>& hold) {
                const AtomicWriter writer([&](AtomicWriter::Step at, const QString&) {
                    if (at == step)
                        hold();
                    return QString();
                });
                (void)writeImage(writer, path, screen);
            });
            ASSERT_TRUE(killed);
            if (hadOne) {
                EXPECT_EQ(QImage(path), earlier.convertToFormat(QImage(path).format()));
            } else {
                EXPECT_FALSE(QFileInfo::exists(path));
            }
        }
    }
}

// A built-in picture is decoded from the module's own bytes; a name on the disk reads nothing,
// even where a picture lies.
TEST(ImageFile, BuiltInPicturesOnly)
{
    QTemporaryDir dir;
    const QString onDisk = dir.filePath("nord.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(onDisk));
    const struct
    {
        QString name;
        bool found;
    } cases[] = {
        {":/common/icons/Weather/nord.png", true},
        {":/common/icons/Weather/no-such.png", false},
        {onDisk, false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!korvel::ecs::builtInImage(c.name).isNull(), c.found) << c.name.toStdString();
}
