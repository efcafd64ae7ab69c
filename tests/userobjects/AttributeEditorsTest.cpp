// The attribute editor model, the slaves editor and the class dictionary.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "FakeSdkManager.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesDictionaryModel.h"
#include "userobjects/ManualUpdatesSlavesEditorModel.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using Model = ManualUpdatesAttributesModel;

// The code is the length of the name, which keeps it predictable: Colour gets 6, Name 4 and Depth
// 5. It is not unique, since Height gets 6 as well, so a test that looks up by code must choose
// its names with care.
MU::AttributeDescription describe(const wchar_t* name, int type, bool listed = false, QVariant defaultValue = {},
                                  std::vector<std::pair<std::wstring, int32_t>> allowed = {})
{
    MU::AttributeDescription d;
    d.code = static_cast<int>(std::wstring(name).size());
    d.name = name;
    d.type = type;
    d.listed = listed;
    d.defaultValue = defaultValue;
    d.allowedValues = std::move(allowed);
    return d;
}

MU::AttributeObject value(const wchar_t* name, QVariant v)
{
    MU::AttributeObject o;
    o.name = name;
    o.value = v;
    return o;
}

QVariant role(const Model& model, int row, int role)
{
    return model.data(model.index(row), role);
}

// Colour (listed choice), Name (text), Depth (number).
struct Attributes : ::testing::Test
{
    Model model;
    QSignalSpy available{&model, &Model::availableAttributesChanged};
    // Both spies are connected before SetUp runs, so they also see what the fixture's own calls
    // emit. A test that counts signals clears its spy first or allows for them.
    QSignalSpy changed{&model, &Model::dataChanged};

    void SetUp() override
    {
        // Only Colour comes with a value and becomes a row; Name and Depth are described without
        // one and are left to be offered. The value 5 is not among Colour's allowed codes 3, 4 and
        // 9, and red is listed twice, both on purpose.
        model.setAttributesInfo(
            {describe(L"Colour", 2, true, QVariantList{3}, {{L"red", 3}, {L"green", 4}, {L"red", 9}}),
             describe(L"Name", 1, false, "unnamed"), describe(L"Depth", 3, false, 0)},
            {value(L"Colour", QVariantList{3, 5})});
        // Drops the signal of the setup, so a test counts from its own first call.
        available.clear();
    }
};

TEST_F(Attributes, RowsAreTheValuesWithADescriptionAndTheRestIsOffered)
{
    ASSERT_EQ(model.rowCount(), 1);
    // The offer is sorted by name: Name was described before Depth, yet Depth comes first.
    EXPECT_EQ(model.availableAttributes(), QStringList({"Depth", "Name"}));
    // The roles start at Qt::UserRole + 1, which is 257. QML binds to the names, so a change in
    // the numbering or the spelling breaks the pages.
    EXPECT_EQ(model.roleNames().value(257), "AttrNameRole");
    EXPECT_EQ(model.roleNames().value(263), "DataRole");
    EXPECT_EQ(role(model, 0, Model::AttrNameRole).toString(), "Colour");
    EXPECT_EQ(role(model, 0, Model::TypeRole).toString(), "Combobox");
    EXPECT_TRUE(role(model, 0, Model::ListedRole).toBool());
    // A text listed twice keeps its later code.
    EXPECT_EQ(role(model, 0, Model::AvailableDataRole).toMap(), QVariantMap({{"green", 4}, {"red", 9}}));
    // The stored 5 has no allowed text but is kept, so loading does not filter the values against
    // the list.
    EXPECT_EQ(role(model, 0, Model::DataRole).toList(), QVariantList({3, 5}));
    EXPECT_FALSE(role(model, 1, Model::AttrNameRole).isValid());
    EXPECT_FALSE(role(model, 0, Qt::DisplayRole).isValid());
    // The list is flat: a row has no children of its own.
    EXPECT_EQ(model.rowCount(model.index(0)), 0);

    // Types 3 and 5 share one text, and the numbers just outside the range, 0 and 7, give an empty
    // one instead of a neighbour's.
    const struct
    {
        int type;
        const char* text;
    } types[] = {{1, "Text"},   {2, "Combobox"}, {3, "Number"}, {4, "Date"},
                 {5, "Number"}, {6, "PerDate"},  {0, ""},       {7, ""}};
    for (const auto& t : types)
        EXPECT_EQ(Model::typeText(t.type), t.text) << t.type;

    // A value of a name the class does not describe, and a second value of one name, are left out.
    model.setAttributesInfo({describe(L"Name", 1)}, {value(L"Name", "a"), value(L"Name", "b"), value(L"Other", 1)});
    ASSERT_EQ(model.rowCount(), 1);
    // The first of the two values wins. A value that is not listed still comes out as a list of
    // one, so the page reads both kinds in the same way.
    EXPECT_EQ(role(model, 0, Model::DataRole).toList(), QVariantList{"a"});
}

TEST_F(Attributes, AddingAndRemovingRowsKeepsEachNameEitherARowOrOffered)
{
    // The repeated Name makes one row and Unknown none, so the count goes from 1 to 2.
    model.addNewAttributes({"Name", "Name", "Unknown"});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.availableAttributes(), QStringList({"Depth"}));
    model.setNewValue("Name", 0, "Harbour mouth");
    // An existing or unknown name still tells the page.
    model.addNewAttributes({"Colour", "Unknown"});
    // One signal for each of the two addNewAttributes calls since SetUp, also for the second,
    // which added nothing. Setting the value in between emits none.
    EXPECT_EQ(available.count(), 2);

    model.removeAttribute("Name");
    EXPECT_EQ(model.availableAttributes(), QStringList({"Depth", "Name"}));
    // The removal forgot the edited text, so the row returns at the end with the default from its
    // description.
    model.addNewAttributes({"Name"});
    EXPECT_EQ(role(model, 1, Model::DataRole).toList(), QVariantList{"unnamed"});  // the default again
    // 4 is the code describe() derives from the length of "Name", which shows that the new row
    // took its code from the description.
    EXPECT_EQ(model.getAttributeValues().back().code, 4);
    const int before = available.count();
    model.removeAttribute("Nothing");
    EXPECT_EQ(available.count(), before);
}

TEST_F(Attributes, ValuesChangeOnlyWhereTheyApply)
{
    // The cases run in order on the same row, each starting from the list the one before it left:
    // {3, 5}, {3, 4}, {4}, {4, 3}. Moving or dropping one changes what the later ones must expect.
    const struct
    {
        const char* what;
        std::function<void()> edit;
        QVariantList colour;  // the listed row afterwards
        bool signal;
    } cases[] = {
        {"set beyond the list", [&] { model.setNewValue("Colour", 2, 4); }, {3, 5}, false},
        {"set within it", [&] { model.setNewValue("Colour", 1, 4); }, {3, 4}, true},
        {"remove the first", [&] { model.removeValue("Colour", 0); }, {4}, true},
        {"remove beyond", [&] { model.removeValue("Colour", 3); }, {4}, false},
        {"add the first allowed", [&] { model.addValue("Colour"); }, {4, 3}, true},
        {"unknown name", [&] { model.setNewValue("Nothing", 0, 1); }, {4, 3}, false},
    };
    for (const auto& c : cases) {
        changed.clear();
        c.edit();
        EXPECT_EQ(role(model, 0, Model::DataRole).toList(), c.colour) << c.what;
        // An edit that changes nothing must stay silent, and one that does gives exactly one
        // dataChanged.
        EXPECT_EQ(changed.count(), c.signal ? 1 : 0) << c.what;
    }
    // A single value is replaced whatever index comes; it has no list to remove from, a value
    // without allowed texts none to add.
    model.addNewAttributes({"Name"});
    changed.clear();
    model.setNewValue("Name", 7, "Pier");
    model.removeValue("Name", 0);
    model.addValue("Name");
    EXPECT_EQ(role(model, 1, Model::DataRole).toList(), QVariantList{"Pier"});
    // Only setNewValue counts here; the removal and the addition after it leave the row alone and
    // emit nothing.
    EXPECT_EQ(changed.count(), 1);
}

// One attribute that a new slave has from the start and one that is only offered, so the tests can
// tell the two groups apart.
MU::SlaveTemplateObject slaveClass(uint64_t code, const wchar_t* name, bool single)
{
    MU::SlaveTemplateObject t;
    t.code = code;
    t.name = name;
    t.single = single;
    t.defaultAttributes = {describe(L"Colour", 2, true, QVariantList{1}, {{L"white", 1}})};
    t.optionalAttributes = {describe(L"Height", 5, false, 0)};
    return t;
}

// Only the code is set. The editor has to find the class by it, and a name it shows for such a
// slave can only come from that class.
MU::SlaveObject slave(int code)
{
    MU::SlaveObject s;
    s.code = code;
    return s;
}

struct Slaves : ::testing::Test
{
    ManualUpdatesSlavesEditorModel model;
    QSignalSpy availableChanged{&model, &ManualUpdatesSlavesEditorModel::listAvailableSlavesChanged};
    QSignalSpy createdChanged{&model, &ManualUpdatesSlavesEditorModel::listCreatedSlavesChanged};
    // Refers to the editor's own attribute model, so it must be declared after the editor, as
    // members are initialised in the order of declaration. Edits made through it belong to
    // whichever slave is current.
    Model& attributes = *model.getSlaveAttributesModel();

    void SetUp() override
    {
        model.setSlavesInfo({slaveClass(144, L"Topmark", true), slaveClass(75, L"Light", false)}, {});
    }
};

TEST_F(Slaves, ASingleClassLeavesTheOfferWhileItsSlaveExists)
{
    // The second Topmark is refused because its class is single and already used, and Fog signal
    // because there is no such class. Light may be repeated.
    model.createSlaves({"Topmark", "Light", "Light", "Topmark", "Fog signal"});
    EXPECT_EQ(model.listCreatedSlaves(), QStringList({"Topmark", "Light", "Light"}));
    EXPECT_EQ(model.listAvailableSlaves(), QStringList({"Light"}));
    // A new slave starts with the default attribute alone; the optional Height is not added by
    // itself.
    EXPECT_EQ(model.getSlavesInfo()[0].attributes.size(), 1u);
    // Deletes a Light, whose class never left the offer, so only the list of created slaves is
    // announced.
    model.deleteSlave(1);
    EXPECT_EQ(model.listAvailableSlaves(), QStringList({"Light"}));
    model.deleteSlave(0);
    // A returning single class goes to the end of the offer, although Topmark was the first class
    // given.
    EXPECT_EQ(model.listAvailableSlaves(), QStringList({"Light", "Topmark"}));
    model.createSlaves({"Nothing"});
    EXPECT_EQ(model.listCreatedSlaves(), QStringList({"Light"}));
    EXPECT_EQ(availableChanged.count(), 4);  // setSlavesInfo, the creations, a single's return, none
    // One for each call: setSlavesInfo, the two creations and the two deletions, including the
    // creation that made nothing.
    EXPECT_EQ(createdChanged.count(), 5);

    // Stored slaves: a second of a single class and one of a class no longer offered go.
    model.setSlavesInfo({slaveClass(144, L"Topmark", true)}, {slave(144), slave(144), slave(75)});
    EXPECT_EQ(model.listCreatedSlaves(), QStringList({"Topmark"}));
    EXPECT_EQ(model.getSlavesInfo().size(), 1u);
    // The only class is single and its slave exists, so nothing is left to offer.
    EXPECT_TRUE(model.listAvailableSlaves().isEmpty());
    availableChanged.clear();
    model.clearModel();
    EXPECT_TRUE(model.listCreatedSlaves().isEmpty());
    EXPECT_EQ(availableChanged.count(), 0);
}

TEST_F(Slaves, EditsStayWithTheirSlave)
{
    model.createSlaves({"Light", "Light"});
    model.switchToSlave(0);
    ASSERT_EQ(attributes.rowCount(), 1);
    EXPECT_EQ(attributes.availableAttributes(), QStringList{"Height"});
    attributes.addNewAttributes({"Height"});
    // Goes into the attribute model only; the slave itself receives it at the next switch or save.
    attributes.setNewValue("Height", 0, 12);
    model.switchToSlave(1);
    EXPECT_EQ(model.getSlavesInfo()[0].attributes.size(), 2u);  // stored before the switch
    attributes.setNewValue("Colour", 0, 4);
    // Deleting another slave keeps the current one's edits; then none is current.
    model.deleteSlave(0);
    // The deletion first stores the edit of slave 1, then leaves no slave current and empties the
    // attribute model. The edited slave has moved down to index 0, where the value 4 is found.
    EXPECT_EQ(model.currentSlave(), -1);
    EXPECT_EQ(attributes.rowCount(), 0);
    ASSERT_EQ(model.getSlavesInfo().size(), 1u);
    EXPECT_EQ(model.getSlavesInfo()[0].attributes[0].value.toList(), QVariantList{4});
    // Deleting the current slave discards its unsaved edits with it.
    model.createSlaves({"Light"});
    model.switchToSlave(1);
    attributes.setNewValue("Colour", 0, 6);
    model.deleteSlave(1);
    EXPECT_EQ(model.getSlavesInfo().size(), 1u);

    model.switchToSlave(0);
    attributes.setNewValue("Colour", 0, 8);
    model.btnSaveClicked();
    EXPECT_EQ(model.currentSlave(), -1);
    EXPECT_EQ(model.getSlavesInfo()[0].attributes[0].value.toList(), QVariantList{8});
    // One slave is left, so index 0 is the only valid one: -1 lies before it, 1 just past the end
    // and 5 far beyond.
    for (int index : {-1, 1, 5})
        model.switchToSlave(index);
    EXPECT_EQ(model.currentSlave(), -1);
    model.btnSaveClicked();  // none current: nothing
    EXPECT_EQ(model.getSlavesInfo()[0].attributes[0].value.toList(), QVariantList{8});
}

// The loads end on pool threads; their signal is counted on this one.
struct Dictionary : ::testing::Test
{
    testsupport::HostEnv env;
    ManualUpdatesDictionaryModel model;
    // As the context of the connection, this object makes a signal emitted on a pool thread arrive
    // queued on the test's thread, so the counter needs no lock. It is destroyed before the model,
    // which ends the connection.
    QObject receiver;
    int loads = 0;

    void SetUp() override
    {
        QObject::connect(&model, &ManualUpdatesDictionaryModel::dictionaryLoaded, &receiver, [this] { ++loads; });
    }
    // Takes the total of loads since the fixture began, not the number still to come.
    bool ended(int count)
    {
        return testsupport::waitFor([&] { return loads >= count; }, 5000);
    }
    bool load(bool isMU)
    {
        // Read before the load starts, so that an end which arrives early is still counted as this
        // one's.
        const int before = loads;
        model.asyncLoadDictionary(isMU);
        return ended(before + 1);
    }
};

TEST_F(Dictionary, ManualUpdatesLeaveTheMarinersThemeOut)
{
    ASSERT_TRUE(load(false));
    QVariantMap dictionary = model.getDictionary();
    EXPECT_TRUE(dictionary.contains("Mariners Objects"));
    // An absent theme and a theme without classes both read as an empty list here, so this does
    // not tell them apart.
    EXPECT_EQ(dictionary.value("Withdrawn classes").toStringList(), QStringList());
    EXPECT_EQ(dictionary.value("Dangers").toStringList(), QStringList({"Wreck", "Obstruction"}));
    EXPECT_EQ(dictionary.firstKey(), "Aids to navigation");

    QSignalSpy flag(&model, &ManualUpdatesDictionaryModel::isMUChanged);
    ASSERT_TRUE(load(true));
    EXPECT_EQ(flag.count(), 1);
    EXPECT_FALSE(model.getDictionary().contains("Mariners Objects"));

    // A failed load keeps the catalogue and still ends.
    env.sdk->fakeUserObjectsManager().setFailing("getManualUpdateDictionary", true);
    // Asks for the full catalogue, which would bring the mariners' theme back if it succeeded.
    // That the theme is still missing afterwards proves that the old catalogue was kept.
    ASSERT_TRUE(load(false));
    EXPECT_TRUE(env.logged("failed to load dictionary"));
    EXPECT_FALSE(model.getDictionary().contains("Mariners Objects"));
    model.clear();
    EXPECT_TRUE(model.getDictionary().isEmpty());
}

TEST_F(Dictionary, ConcurrentReadersSeeTheOldOrTheNewCatalogueNeverAMix)
{
    ASSERT_TRUE(load(true));
    const QVariantMap before = model.getDictionary();
    auto gate = std::make_shared<sim::Gate>();
    // The gate has to be in place before the load starts, or the load could finish before the
    // reader looks.
    env.sdk->fakeUserObjectsManager().setDictionaryGate(gate);
    model.asyncLoadDictionary(false);
    ASSERT_TRUE(gate->waitHeld());
    // The load is held halfway, and a reader still gets the complete old catalogue.
    EXPECT_EQ(model.getDictionary(), before);
    gate->open();
    // The second end of this test: the first came from load(true) above.
    ASSERT_TRUE(ended(2));
    // The new catalogue has exactly one theme more, the mariners' own.
    EXPECT_EQ(model.getDictionary().size(), before.size() + 1);
}

}  // namespace
