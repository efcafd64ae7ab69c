// The licence texts viewer over a temporary licence directory with UTF-8 file names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fstream>

#include "system/Licenses.h"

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
    ASSERT_TRUE(QDir().mkdir(m_dir.filePath("04Лицензия BOOST")));  // a directory is no document
    ASSERT_TRUE(QFile::link(m_dir.filePath("01Лицензия Qt"), m_dir.filePath("07Лицензия Qt")));

    QSignalSpy loaded(&m_model, &Licenses::licensesLoaded);
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    EXPECT_EQ(loaded.count(), 1);
    // Name order with case ignored: 00, 01, 02, 05, 06, a1, B2.
    EXPECT_EQ(m_model.getLicensesNames(),
              QStringList({"End user license agreement", "License Qt", "License BOOST", "ECS manufacturer information",
                           "Zintra Tour license", "License BSD-3-Clause", "License Lato font"}));
    EXPECT_EQ(m_model.getLicense("License Qt"), "01Лицензия Qt");
    EXPECT_EQ(m_model.getFirstLicenseText(), "00Лицензия конечного пользователя");
    EXPECT_EQ(m_model.getLicense("No such title"), "");

    // A second scan appends again.
    ASSERT_TRUE(m_model.loadLicenses(m_dir.path()));
    EXPECT_EQ(m_model.getLicensesNames().size(), 14);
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
    EXPECT_EQ(m_model.getLicense("License Qt"), "");
    EXPECT_EQ(m_model.getFirstLicenseText(), kLoadError);
}

}  // namespace
