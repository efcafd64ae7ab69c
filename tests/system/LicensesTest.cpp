// The licence texts viewer over a temporary licence directory with UTF-8 file names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fstream>

#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "system/Licenses.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::Licenses;

const QString kLoadError = QStringLiteral("An error occurred while loading license");

class LicensesTest : public ::testing::Test
{
protected:
    void write(const QString& name, const QByteArray& text)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir;
    Licenses m_model;
};

TEST_F(LicensesTest, ListsTheKnownDocumentsInNameOrderWithTheirTitles)
{
    const struct
    {
        const char* file;
        const char* title;  // null: not listed
    } cases[] = {
        {"02Лицензия BOOST", "License BOOST"},
        {"01Лицензия Qt", "License Qt"},
        {"a1Лицензия BSD-3-Clause", "License BSD-3-Clause"},
        {"B2Лицензия шрифта Lato", "License Lato font"},
        {"00Лицензия конечного пользователя", "End user license agreement"},
        {"05Информация о производителе-поставщике", "ECS manufacturer information"},
        {"06Лицензия Зинтра Тур", "Zintra Tour license"},
        {"readme.txt", nullptr},
        {"Лицензия Qt", nullptr},  // without a prefix it loses two letters of its own
        {"01Лицензия Qt.txt", nullptr},  // the extension is part of the name
        {"03лицензия qt", nullptr},  // the base name is compared exactly
    };
    for (const auto& c : cases)
        write(QString::fromUtf8(c.file), c.file);
    ASSERT_TRUE(QFile::link(m_dir.filePath("01Лицензия Qt"), m_dir.filePath("07Лицензия Qt")));

    QSignalSpy loaded(&m_model, &Licenses::licensesLoaded);
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    EXPECT_EQ(loaded.count(), 1);
    // Name order with case ignored: 00, 01, 02, 05, 06, 07, a1, B2.
    EXPECT_EQ(m_model.getLicensesNames(),
              QStringList({"End user license agreement", "License Qt", "License BOOST", "ECS manufacturer information",
                           "Zintra Tour license", "License Qt", "License BSD-3-Clause", "License Lato font"}));
    EXPECT_EQ(m_model.getLicense("License Qt"), "01Лицензия Qt");
    EXPECT_EQ(m_model.getFirstLicenseText(), "00Лицензия конечного пользователя");
    EXPECT_EQ(m_model.getLicense("No such title"), "");

    // A second scan appends again.
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    EXPECT_EQ(m_model.getLicensesNames().size(), 16);
    EXPECT_EQ(loaded.count(), 2);
}

TEST_F(LicensesTest, TheFirstOfTwoLikeTitlesIsShownAndAZeroByteEndsTheText)
{
    write("01Лицензия Qt", QByteArray("first\0hidden", 12));
    write("02Лицензия Qt", "second");
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    EXPECT_EQ(m_model.getLicensesNames(), QStringList({"License Qt", "License Qt"}));
    EXPECT_EQ(m_model.getLicense("License Qt"), "first");
    EXPECT_EQ(m_model.getFirstLicenseText(), "first");
}

TEST_F(LicensesTest, MissingDirectoriesAndFilesGiveTheirTexts)
{
    QSignalSpy loaded(&m_model, &Licenses::licensesLoaded);
    EXPECT_FALSE(m_model.loadLicenses(QString()));
    EXPECT_FALSE(m_model.loadLicenses(m_dir.filePath("missing")));
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(m_model.getFirstLicenseText(), kLoadError);

    // An empty directory still loads.
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(m_model.getLicensesNames().isEmpty());

    // A file gone after the scan (file modes do not stop root).
    write("01Лицензия Qt", "text");
    std::ofstream(QFile::encodeName(m_dir.path()).toStdString() + "/02\xff\xfe") << "a name that is not UTF-8";
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    ASSERT_EQ(m_model.getLicensesNames(), QStringList{"License Qt"});
    ASSERT_TRUE(QFile::remove(m_dir.filePath("01Лицензия Qt")));
    EXPECT_EQ(m_model.getLicense("License Qt"), "This text cannot be shown: its file is gone.");
    EXPECT_EQ(m_model.getFirstLicenseText(), "This text cannot be shown: its file is gone.");
}

// What stands under a licence's name but is no text to read (a named pipe, a link to a device,
// a directory, a link to nothing) keeps its place in the list, and its text says why it cannot be
// shown; nothing waits on the pipe.
TEST_F(LicensesTest, ATextThatCannotBeReadIsListedAndSaysWhy)
{
    using testsupport::Hostile;
    testsupport::PipeWatch pipes;
    const struct
    {
        const char* file;
        Hostile kind;
        const char* title;
    } cases[] = {
        {"00Лицензия конечного пользователя", Hostile::Pipe, "End user license agreement"},
        {"01Лицензия Qt", Hostile::EndlessDevice, "License Qt"},
        {"02Лицензия BOOST", Hostile::Directory, "License BOOST"},
        {"05Информация о производителе-поставщике", Hostile::LoopingLink, "ECS manufacturer information"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::plantHostile(m_dir.filePath(QString::fromUtf8(c.file)), c.kind));
        pipes.watch(m_dir.filePath(QString::fromUtf8(c.file)));
    }
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    ASSERT_EQ(m_model.getLicensesNames(), QStringList({"End user license agreement", "License Qt", "License BOOST",
                                                       "ECS manufacturer information"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::hostileName(c.kind));
        EXPECT_TRUE(m_model.getLicense(c.title).startsWith("This text cannot be shown: "))
            << m_model.getLicense(c.title).toStdString();
    }
    EXPECT_EQ(m_model.getFirstLicenseText(), m_model.getLicense("End user license agreement"));
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened";
}

}  // namespace
