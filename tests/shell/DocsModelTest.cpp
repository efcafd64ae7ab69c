// The manuals list: which folders of the help folder become entries, in which order, and the
// start page's address for the web view.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include "core/utils/SystemPaths.h"
#include "shell/DocsModel.h"

namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::DocsModel;

// Each test gets its own temporary directory with an existing but empty help folder in it. A test
// lays manuals there with manual(), and compares the model's list with strings built by entry().
struct DocsModelTest : ::testing::Test
{
    QTemporaryDir tmp;
    QString help;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        help = tmp.filePath("share/help");
        // mkpath also makes the missing parent "share", which a plain mkdir would not.
        ASSERT_TRUE(QDir().mkpath(help));
    }
    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        // ASSERT_TRUE returns from this function only, so the function has to be void, and the
        // calling test runs on after a failed open. The content reaches the disk when the QFile
        // goes out of scope, before a test lists the folder.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
    // A manual folder with its meta file and start page.
    QString manual(const QString& folder, const QByteArray& meta, bool index = true)
    {
        const QString dir = help + "/" + folder;
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QDir().mkpath(dir));
        write(dir + "/meta.json", meta);
        if (index)
            write(dir + "/index.html", "<html><body>" + folder.toUtf8() + "</body></html>");
        return dir;
    }
    // The name goes into the JSON unescaped, so a quote or a backslash in it would make the meta
    // file malformed.
    static QByteArray named(const QString& name) { return R"({"name": ")" + name.toUtf8() + R"("})"; }
    // The form in which the model lists a manual: name, ";", absolute path of the start page.
    // entry("Zulu", "A") gives "Zulu;" followed by the path of share/help/A/index.html in the
    // temporary directory.
    QString entry(const QString& name, const QString& folder) const
    {
        return name + ";" + QDir(help + "/" + folder).absoluteFilePath("index.html");
    }
};

TEST_F(DocsModelTest, FoldersAreListedByTheirNamesIgnoringCase)
{
    manual("b", named("Alpha"));
    manual("A", named("Zulu"));
    manual("c", named("Mike"));
    manual("D", named("Bravo"));
    // The folder names decide, not the names in the meta files: those would give Alpha, Bravo,
    // Mike, Zulu. A case-sensitive order would put "D" before "b".
    EXPECT_EQ(DocsModel::manualsIn(help),
              (QStringList{entry("Zulu", "A"), entry("Alpha", "b"), entry("Mike", "c"), entry("Bravo", "D")}));
}

TEST_F(DocsModelTest, OnlyFoldersWithANameAndAStartPageAreListed)
{
    struct Case
    {
        const char* what;
        // Lays the case's folder through the fixture it is handed, so the lambdas in the table
        // need no captures.
        std::function<void(DocsModelTest&)> lay;
    };
    // Each case spoils one thing and leaves the rest in order, so a folder dropped from the list
    // points to that one condition. The malformed file, for example, lacks just its closing brace.
    const Case cases[] = {
        {"no meta file",
         [](DocsModelTest& t) {
             t.manual("x", named("Bridge"));
             QFile::remove(t.help + "/x/meta.json");
         }},
        {"meta file a folder",
         [](DocsModelTest& t) {
             t.manual("x", named("Bridge"));
             QFile::remove(t.help + "/x/meta.json");
             // The file had to be removed first: mkpath cannot make a folder where a file of that
             // name stands.
             QDir().mkpath(t.help + "/x/meta.json");
         }},
        {"malformed meta file", [](DocsModelTest& t) { t.manual("x", R"({"name": "Bridge")"); }},
        {"meta file an array", [](DocsModelTest& t) { t.manual("x", R"(["name", "Bridge"])"); }},
        {"meta file empty", [](DocsModelTest& t) { t.manual("x", ""); }},
        {"no name", [](DocsModelTest& t) { t.manual("x", R"({"title": "Bridge"})"); }},
        {"empty name", [](DocsModelTest& t) { t.manual("x", named("")); }},
        {"name a number", [](DocsModelTest& t) { t.manual("x", R"({"name": 7})"); }},
        {"name an object", [](DocsModelTest& t) { t.manual("x", R"({"name": {"en": "Bridge"}})"); }},
        {"no start page", [](DocsModelTest& t) { t.manual("x", named("Bridge"), false); }},
        {"start page a folder",
         [](DocsModelTest& t) { QDir().mkpath(t.manual("x", named("Bridge"), false) + "/index.html"); }},
        {"hidden folder", [](DocsModelTest& t) { t.manual(".x", named("Bridge")); }},
        {"files beside the folders",
         [](DocsModelTest& t) {
             write(t.help + "/meta.json", named("Bridge"));
             write(t.help + "/index.html", "<html/>");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the folder "x" of the case before would still be there, and its files would
        // mix with the new ones.
        ASSERT_TRUE(QDir(help).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(help));
        // A sound manual stands beside every spoiled one. The list must leave out the bad folder
        // alone; an empty list would fail as well.
        manual("good", named("Deck"));
        c.lay(*this);
        EXPECT_EQ(DocsModel::manualsIn(help), QStringList{entry("Deck", "good")});
    }
}

TEST_F(DocsModelTest, NoHelpFolderGivesNoManuals)
{
    EXPECT_TRUE(DocsModel::manualsIn(tmp.filePath("nowhere")).isEmpty());
    // QDir takes an empty path for the current directory, so this case has to end in an empty list
    // and not in whatever lies there.
    EXPECT_TRUE(DocsModel::manualsIn(QString()).isEmpty());
    // A file where the folder belongs.
    write(tmp.filePath("file"), "x");
    EXPECT_TRUE(DocsModel::manualsIn(tmp.filePath("file")).isEmpty());
}

TEST_F(DocsModelTest, TheModelReadsTheHelpFolderOfTheSystemPathsAtEveryCall)
{
    SystemPaths paths = SystemPaths::current();
    // Only the help folder differs from the current paths. The model gets no path from the test,
    // so what it lists must come from here.
    paths.helpDir = help;
    ScopedSystemPaths scoped(paths);
    DocsModel model;
    EXPECT_TRUE(model.getManuals().isEmpty());
    manual("bridge", named("Bridge equipment"));
    EXPECT_EQ(model.getManuals(), QStringList{entry("Bridge equipment", "bridge")});
    ASSERT_TRUE(QDir(help + "/bridge").removeRecursively());
    // The same model object saw no manual, then one, then none again, with no call to refresh it:
    // a list kept from an earlier call would fail here.
    EXPECT_TRUE(model.getManuals().isEmpty());
}

// A name with ";" is listed as it is; the help page cannot split it into name and path.
TEST_F(DocsModelTest, ANameWithASemicolonIsKeptAsItIs)
{
    manual("x", named("Radar; ARPA"));
    const QStringList manuals = DocsModel::manualsIn(help);
    ASSERT_EQ(manuals.size(), 1);
    EXPECT_EQ(manuals.first(), entry("Radar; ARPA", "x"));
    // The parts are "Radar", " ARPA" and the path, where an ordinary entry gives two.
    EXPECT_EQ(manuals.first().split(';').size(), 3);
}

// The start page's address names the very file, whatever characters its path holds.
TEST_F(DocsModelTest, TheAddressOfAStartPageKeepsItsPath)
{
    DocsModel model;
    // In a URL "#" begins the fragment, "?" the query and "%" an escape. Taken as URL text, the
    // path of "no#1" would end at "no" and the rest would become the fragment.
    const char* const folders[] = {"plain", "with space", "no#1", "100%", "Руководство", "a?b"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        manual(QString::fromUtf8(folder), named("M"));
        const QString path = QDir(help + "/" + QString::fromUtf8(folder)).absoluteFilePath("index.html");
        const QUrl url = model.getManualUrl(path);
        EXPECT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        // The way there and back must give the same string, so the special characters have to be
        // encoded in the address and decoded again.
        EXPECT_EQ(url.toLocalFile(), path);
        EXPECT_TRUE(url.fragment().isEmpty());
        EXPECT_TRUE(url.query().isEmpty());
        EXPECT_TRUE(QFile::exists(url.toLocalFile()));
    }
    EXPECT_TRUE(model.getManualUrl("").isEmpty());
}

}  // namespace
